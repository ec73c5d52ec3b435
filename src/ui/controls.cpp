// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ui/dropdowns.h"
#include "ui/look.h"

namespace platograph {

namespace {

constexpr const char* kArial = "Arial";
const QColor kNavyText(0, 0, 128);

// Shape1: the plot background, white with a black one-pixel outline.
class PlotBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(0, 0, width() - 1, height() - 1);
    }
};

// ShapeI, ShapeV: paint nothing, but lie under the pointer to carry a hint.
class HintShape : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {}
};

// A lowered bevel: a box frame, or one line along its top or bottom.
class Bevel : public QWidget {
public:
    enum class Kind { Box, TopLine, BottomLine };
    Bevel(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor shadow = palette().color(QPalette::Dark);
        const QColor light = palette().color(QPalette::Light);
        const int r = width() - 1, b = height() - 1;
        switch (kind_) {
            case Kind::Box:
                p.setPen(shadow);
                p.drawLine(0, 0, r, 0);
                p.drawLine(0, 0, 0, b);
                p.setPen(light);
                p.drawLine(0, b, r, b);
                p.drawLine(r, 0, r, b);
                break;
            case Kind::TopLine:
                p.setPen(shadow);
                p.drawLine(0, 0, r, 0);
                p.setPen(light);
                p.drawLine(0, 1, r, 1);
                break;
            case Kind::BottomLine:
                p.setPen(shadow);
                p.drawLine(0, b - 1, r, b - 1);
                p.setPen(light);
                p.drawLine(0, b, r, b);
                break;
        }
    }

private:
    Kind kind_;
};

// The drop-down lists show their items 15 pixels high.
class FixedHeightItems : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 15};
    }
};

// An editable drop-down whose list follows its text: the current item is the
// first one the text is a prefix of (none for an empty text or one that no item
// starts with), worked out again on every change of the text, the program's
// changes included. Up and Down (and the wheel, on the focused box only) step
// from there to the item before or after it, or to the first item when there
// is none; the text changes once and so does the box's change signal. The list
// opens with the same item highlighted.
class EntryComboBox : public QComboBox {
public:
    explicit EntryComboBox(QWidget* parent) : QComboBox(parent) {
        setFocusPolicy(Qt::StrongFocus);  // Tab and click; the wheel takes no focus
    }

    // Call after the items and the line edit are in place.
    void FollowText() {
        connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) { followed_ = MatchOf(text); });
        followed_ = MatchOf(lineEdit()->text());
    }

    void showPopup() override {
        QComboBox::showPopup();
        if (followed_ < 0) return;
        const QModelIndex item = model()->index(followed_, modelColumn(), rootModelIndex());
        view()->setCurrentIndex(item);
        view()->scrollTo(item, QAbstractItemView::PositionAtCenter);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool plain = (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) == 0;
        // Page Up and Page Down move one item, as Qt's own box does, but from the same item.
        const int key = event->key();
        if (plain && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
            Step(key == Qt::Key_Up || key == Qt::Key_PageUp ? -1 : 1);
            event->accept();
            return;
        }
        QComboBox::keyPressEvent(event);
    }

    void wheelEvent(QWheelEvent* event) override {
        // Turning the wheel over a box without the focus scrolls past it.
        if (!hasFocus() && !lineEdit()->hasFocus()) {
            event->ignore();
            return;
        }
        const int delta = event->angleDelta().y();
        if (delta != 0) Step(delta > 0 ? -1 : 1);
        event->accept();
    }

private:
    int MatchOf(const QString& text) const {
        if (text.isEmpty()) return -1;
        for (int i = 0; i < count(); ++i)
            if (itemText(i).startsWith(text)) return i;
        return -1;
    }

    void Step(int by) {
        if (count() == 0) return;
        const int target = followed_ < 0 ? 0 : std::clamp(followed_ + by, 0, count() - 1);
        if (followed_ >= 0 && target == followed_ && itemText(target) == currentText()) return;
        setCurrentIndex(target);
        if (currentText() != itemText(target)) setEditText(itemText(target));
        lineEdit()->selectAll();
    }

    int followed_ = -1;  // the item the text names; -1: none
};

QLabel* MakeLabel(const ControlRow& row, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(row.text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(row.align);
    return label;
}

QToolButton* MakeToolButton(const ControlRow& row, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(QString::fromLatin1(row.text));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QComboBox* MakeEntryBox(Entry entry, QWidget* parent) {
    auto* box = new EntryComboBox(parent);
    box->setEditable(true);
    // A pasted text is never cut short: the redraw refuses an overlong one.
    box->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->setMaxVisibleItems(8);
    box->setItemDelegate(new FixedHeightItems(box));
    QStringList items;
    for (const std::string& item : ItemsFor(entry)) items << ToQString(item);
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(ToQString(std::string(DefaultEntryText(entry))));
    box->FollowText();
    return box;
}

}  // namespace

QString ToQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QWidget* MakeControl(const ControlRow& row, QWidget* parent) {
    switch (row.kind) {
        case ControlKind::PlotBackground: return new PlotBackground(parent);
        case ControlKind::BoxBevel: return new Bevel(Bevel::Kind::Box, parent);
        case ControlKind::TopLineBevel: return new Bevel(Bevel::Kind::TopLine, parent);
        case ControlKind::BottomLineBevel: return new Bevel(Bevel::Kind::BottomLine, parent);
        case ControlKind::PlotArea: return new PlotBox(parent);
        case ControlKind::HintArea: return new HintShape(parent);
        case ControlKind::AxisLabel: {
            QLabel* label = MakeLabel(row, AxisLabelFont(), parent);
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, kNavyText);
            label->setPalette(pal);
            return label;
        }
        case ControlKind::Caption: return MakeLabel(row, DesignFont(kArial, 11, true), parent);
        case ControlKind::ToolButton: return MakeToolButton(row, parent);
        case ControlKind::Toggle: {
            QToolButton* button = MakeToolButton(row, parent);
            button->setCheckable(true);
            button->setIcon(QIcon(ToolbarGlyph(std::get<const OverlayRow*>(row.role)->glyph)));
            button->setIconSize(QSize(16, 16));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            return button;
        }
        case ControlKind::AboutButton: {
            auto* button = new QToolButton(parent);
            button->setText(QString::fromLatin1(row.text));
            button->setFont(DesignFont(kArial, 12, true));
            button->setFocusPolicy(Qt::NoFocus);
            return button;
        }
        case ControlKind::EntryBox: return MakeEntryBox(std::get<Entry>(row.role), parent);
        case ControlKind::StatusBar: {
            auto* bar = new QStatusBar(parent);
            bar->setFont(DefaultControlFont(bar));
            bar->setSizeGripEnabled(true);
            return bar;
        }
    }
    return new QWidget(parent);
}

bool FitLabelWidth(QLabel* label, Fit fit) {
    if (fit == Fit::None) return false;
    const int width = label->fontMetrics().horizontalAdvance(label->text());
    if (width == label->width()) return false;
    const int left = fit == Fit::KeepRight ? label->x() + label->width() - width : label->x();
    label->setGeometry(left, label->y(), width, label->height());
    return true;
}

PlotBox::PlotBox(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    // The plot image covers the whole box: Qt need not fill a background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

double PlotBox::Scale() const {
    return std::clamp(scaleOverride_ > 0 ? scaleOverride_ : devicePixelRatioF(), 1.0, 8.0);
}

QSize PlotBox::DeviceSize() const {
    const double r = Scale();
    if (r == 1.0) return size();
    return QSize(static_cast<int>(std::lround(r * width())), static_cast<int>(std::lround(r * height())));
}

bool PlotBox::CanvasFits() const {
    const QSize device = DeviceSize();
    return canvas_.Width() == device.width() && canvas_.Height() == device.height() && canvas_.Scale() == Scale();
}

void PlotBox::FitCanvas() {
    if (CanvasFits()) return;
    const QSize device = DeviceSize();
    canvas_.Resize(device.width(), device.height());
    canvas_.SetScale(Scale());
}

void PlotBox::paintEvent(QPaintEvent* event) {
    const QImage& image = canvas_.Image();
    if (image.isNull()) return;
    QPainter p(this);
    p.setClipRect(event->rect());
    // The same pixels without a share in the canvas's image, so that the next
    // redraw need not copy it; marked as r device pixels per logical one, so
    // that they show 1:1.
    QImage view(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    view.setDevicePixelRatio(canvas_.Scale());
    p.drawImage(QPointF(0, 0), view);
}

void PlotBox::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    const double r = canvas_.Scale();
    if (onMove_)
        onMove_(static_cast<int>(std::lround(pos.x() * r)), static_cast<int>(std::lround(pos.y() * r)));
}

std::string ComboEntries::Text(Entry box) const {
    const QString text = boxes_[static_cast<std::size_t>(box)]->lineEdit()->text();
    CheckEntryLength(box, static_cast<std::size_t>(text.size()));
    return text.toStdString();
}

void ComboEntries::SetText(Entry box, const std::string& text) {
    const QString value = ToQString(text);
    QComboBox* combo = boxes_[static_cast<std::size_t>(box)];
    if (combo->currentText() == value) return;
    const QSignalBlocker blocker(combo);
    combo->setEditText(value);
}

void ComboEntries::CaretToEnd(Entry box) {
    QLineEdit* edit = boxes_[static_cast<std::size_t>(box)]->lineEdit();
    edit->deselect();
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
}

// A label whose text stays as it is keeps its width: nothing is measured.
void LabelSink::SetVoltageLabel(int k, const std::string& text) {
    QLabel* label = voltage_.at(static_cast<std::size_t>(k - 1));
    const QString caption = ToQString(text);
    if (label->text() == caption) return;
    label->setText(caption);
    if (k == 10) fit_(label, Fit::KeepLeft);
}

void LabelSink::SetCurrentLabel(int k, const std::string& text) {
    QLabel* label = current_.at(static_cast<std::size_t>(k - 1));
    const QString caption = ToQString(text);
    if (label->text() == caption) return;
    label->setText(caption);
    fit_(label, Fit::KeepRight);
}

}  // namespace platograph
