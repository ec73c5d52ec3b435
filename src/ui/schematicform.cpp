/*
 * Builds the plot window at a fixed design size, keeps its controls anchored as it grows, and
 * turns edits, clicks, resizes and pointer moves into redraws or status-bar text. A redraw reads
 * the entry boxes and toggles, passes them with the plot state to the plotting code, which paints
 * a retained canvas and writes back through two small adapters, and then schedules a repaint of
 * the plot widget. A resize must first apply the anchors, then place the axis labels, then size
 * the canvas and draw. Errors end at the outermost guard, which shows one message.
 */
#include "ui/schematicform.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <array>
#include <exception>
#include <limits>
#include <new>
#include <vector>

#include "format/axislabels.h"
#include "plot/dropdowns.h"
#include "plot/entries.h"
#include "plot/rastercanvas.h"
#include "plot/readout.h"
#include "plot/redraw.h"
#include "ui/aboutbox.h"
#include "ui/artwork.h"
#include "ui/errorbox.h"
#include "ui/hints.h"

namespace platograph {

namespace {

// All control positions in the constructor are in pixels of this design size. The anchor rules
// take their edge distances from it, so the two sizes and the positions have to change together.
constexpr int kDesignWidth = 510;
constexpr int kDesignHeight = 367;
constexpr int kPlotWidth = 462;  // PaintBox1 at the design size
constexpr int kPlotHeight = 224;

enum Anchor : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8, kAll = 15 };

const QColor kNavyColor(0, 0, 128);

// The function-local static is built on first use and shared by all windows of the process. An
// empty function means that the real message box is used.
std::function<void(const QString&)>& ErrorBoxHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

// Keeps controls at their distances to the window edges they are anchored to.
// A control anchored to two opposite edges stretches with the window. Whenever
// the program moves a control itself, Moved() takes its new place as the rule.
class Anchors {
public:
    // The widget must already have its geometry, because the rule is taken from where it stands at
    // this moment. The pointer is kept without ownership, so no Apply may run after the widget is
    // deleted.
    void Add(QWidget* widget, unsigned anchors) {
        rules_.push_back(Rule{widget, anchors, {}, {}});
        Remember(rules_.back());
    }

    void Moved(QWidget* widget) {
        for (Rule& rule : rules_)
            if (rule.widget == widget) Remember(rule);
    }

    // Each place is worked out from the remembered rule and not from the current geometry, so
    // repeated resizes add up no error and a control squeezed to zero regains its size. Bevel1 at
    // x 36, 465 wide in a 510 window has a right gap of 9; in a 610 window it becomes 610 - 9 - 36
    // = 565 wide.
    void Apply(QSize size) {
        // Stored before the controls move, so that a Moved() call following this resize pairs the
        // new place with the new window size.
        size_ = size;
        for (const Rule& rule : rules_) {
            QRect r = rule.place;  // left, top, width, height at the rule's own size
            int x = r.x(), y = r.y(), w = r.width(), h = r.height();
            const int rightGap = rule.size.width() - (r.x() + r.width());
            const int bottomGap = rule.size.height() - (r.y() + r.height());
            if ((rule.anchors & kLeft) && (rule.anchors & kRight))
                w = std::max(0, size.width() - rightGap - x);
            else if (rule.anchors & kRight)
                x = size.width() - rightGap - w;
            // With only the bottom anchored the control keeps its height and slides. A box at y
            // 312, 23 high in a 367 window has a gap of 32, so at height 467 it lands at 467 - 32
            // - 23 = 412. With neither right nor bottom anchored, the remembered position stays.
            if ((rule.anchors & kTop) && (rule.anchors & kBottom))
                h = std::max(0, size.height() - bottomGap - y);
            else if (rule.anchors & kBottom)
                y = size.height() - bottomGap - h;
            rule.widget->setGeometry(x, y, w, h);
        }
    }

private:
    // The place means something only together with the window size it was taken at; the right and
    // bottom gaps come from the two.
    struct Rule {
        QWidget* widget;
        unsigned anchors;
        QRect place;
        QSize size;
    };

    void Remember(Rule& rule) {
        rule.place = rule.widget->geometry();
        rule.size = size_;
    }

    std::vector<Rule> rules_;
    QSize size_{kDesignWidth, kDesignHeight};
};

// Shape1: the plot background, white with a black one-pixel outline.
class PlotBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QPen(Qt::black, 1));
        // A one-pixel outline reaches one pixel beyond the given width and height, hence the minus
        // one: in a widget 462 wide the right edge falls on column 461, the last visible one.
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
    // Dark above light reads as a groove. In the box the light lines come last, so the two corners
    // they share with the dark lines end up light. BottomLine uses the last two rows: at height 25
    // these are row 23 dark and row 24 light.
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

// PaintBox1: shows the retained plot and reports the pointer.
class PlotBox : public QWidget {
public:
    // The canvas is held by reference and must outlive this widget; the form's destructor deletes
    // the controls first for that reason.
    PlotBox(const RasterCanvas& canvas, std::function<void(int, int)> onMove, QWidget* parent)
        : QWidget(parent), canvas_(canvas), onMove_(std::move(onMove)) {
        setCursor(Qt::CrossCursor);
        // Without tracking, move events would arrive only while a mouse button is held down, and
        // the readout would not follow a plain hover.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const QImage& image = canvas_.Image();
        if (image.isNull()) return;
        QPainter p(this);
        // Only the exposed part is copied, with the same rectangle for source and target. This
        // relies on the image having the widget's size, which the resize and redraw paths see to.
        p.drawImage(event->rect(), image, event->rect());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint pos = event->position().toPoint();
        onMove_(pos.x(), pos.y());
    }

private:
    const RasterCanvas& canvas_;
    std::function<void(int, int)> onMove_;
};

// The drop-down lists show their items 15 pixels high.
class FixedHeightItems : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 15};
    }
};

// An entry box whose list opens at the item its text names.
class EntryComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Typed or default text leaves the current index at -1 or at an older choice, so the list
    // would open in the wrong place. Text that matches no item leaves the index alone. The blocker
    // also keeps editTextChanged from starting a redraw.
    void showPopup() override {
        const int match = findText(currentText(), Qt::MatchExactly);
        if (match >= 0 && match != currentIndex()) {
            const QSignalBlocker quiet(this);  // the text stays as it is
            setCurrentIndex(match);
        }
        QComboBox::showPopup();
    }
};

// The size is in pixels, not points, so the text keeps to the pixel layout of the controls
// whatever the screen's resolution.
QFont ArialFont(int pixelHeight, bool bold = false) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

QString ToQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

void FillItems(QComboBox* box, const std::vector<std::string>& items) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& item : items) list << ToQString(item);
    box->addItems(list);
}

}  // namespace

struct TSchematicForm::Impl {
    // The seven entry boxes as the redraw sees them.
    class ComboEntries : public EntryBoxes {
    public:
        explicit ComboEntries(Impl& d) : d_(d) {}
        // The length is checked in UTF-16 units before the text is converted to UTF-8, so the
        // check sees the text as it stands in the box.
        std::string Text(Entry box) const override {
            const QString text = Edit(box)->text();
            CheckEntryLength(box, static_cast<std::size_t>(text.size()));
            return text.toStdString();
        }
        void SetText(Entry box, const std::string& text) override {
            const QString value = ToQString(text);
            QComboBox* combo = d_.Box(box);
            // Setting equal text again would still move the caret and drop the selection and undo
            // history while the user is typing.
            if (combo->currentText() == value) return;
            // This runs during a redraw, and editTextChanged starts one; without the blocker the
            // redraw would call itself.
            const QSignalBlocker blocker(combo);
            combo->setEditText(value);
        }
        void CaretToEnd(Entry box) override {
            QLineEdit* edit = Edit(box);
            edit->deselect();
            edit->setCursorPosition(static_cast<int>(edit->text().size()));
        }

    private:
        QLineEdit* Edit(Entry box) const { return d_.Box(box)->lineEdit(); }
        Impl& d_;
    };

    // The sixteen axis labels as the redraw sees them.
    class LabelSink : public AxisLabelSink {
    public:
        explicit LabelSink(Impl& d) : d_(d) {}
        // Labels count from 1, so k = 10 is lblV[9]; at() throws for a k outside 1 to 10. Only the
        // tenth is fitted to its text, as the others are centred in a fixed width.
        void SetVoltageLabel(int k, const std::string& text) override {
            QLabel* label = d_.lblV.at(static_cast<std::size_t>(k - 1));
            label->setText(ToQString(text));
            if (k == 10) d_.FitWidth(label, false);
        }
        void SetCurrentLabel(int k, const std::string& text) override {
            QLabel* label = d_.lblI.at(static_cast<std::size_t>(k - 1));
            label->setText(ToQString(text));
            // The right edge stays put so that the figures remain lined up against the current
            // axis however long they get.
            d_.FitWidth(label, true);
        }

    private:
        Impl& d_;
    };

    // The two adapters keep a reference to this object, so it must stay at one address; the form
    // holds it through a unique_ptr.
    explicit Impl(TSchematicForm* owner) : form(owner), entries(*this), labels(*this) {}

    QComboBox* Box(Entry box) const { return boxes[static_cast<std::size_t>(box)]; }

    // An auto-sized label takes the width of its text, keeping its right or left edge.
    void FitWidth(QLabel* label, bool keepRight) {
        const int width = label->fontMetrics().horizontalAdvance(label->text());
        if (width == label->width()) return;
        // A label at x 5, 29 wide has its right edge at 34. If the new text needs 24 pixels, the
        // left edge becomes 5 + 29 - 24 = 10 and the right edge is still 34.
        const int left = keepRight ? label->x() + label->width() - width : label->x();
        label->setGeometry(left, label->y(), width, label->height());
        // The anchors have to learn the new width, or the next resize would bring back the old
        // one.
        anchors.Moved(label);
    }

    Overlays OverlayStates() const {
        Overlays o;
        o.Imax = spdBtnImax->isChecked();
        o.Vmax = spdBtnVmax->isChecked();
        o.Wp = spdBtnWp->isChecked();
        o.RkLine = spdBtnRk->isChecked();
        o.LoadLine = spdBtnLoadLine->isChecked();
        return o;
    }

    TSchematicForm* form;
    PlotState state;
    RasterCanvas canvas;
    Anchors anchors;
    ComboEntries entries;
    LabelSink labels;
    // Null until FormCreate runs at the end of the constructor, and null again once the destructor
    // begins; ShowHint needs it set.
    std::unique_ptr<HintTracker> hints;
    // The number of Guarded calls now running, one inside another. Only at zero may an error be
    // shown.
    int guardDepth = 0;

    QWidget* shape1 = nullptr;
    Bevel* bevel1 = nullptr;
    Bevel* bevel2 = nullptr;
    Bevel* bevel3 = nullptr;
    PlotBox* paintBox1 = nullptr;
    std::array<QLabel*, 10> lblV{};  // index k-1: Lbl{k}V
    std::array<QLabel*, 5> lblI{};   // index k-1: Lbl{k}I
    QLabel* lblZero = nullptr;
    HintShape* shapeI = nullptr;
    HintShape* shapeV = nullptr;
    QToolButton* spdBtnImax = nullptr;
    QToolButton* spdBtnVmax = nullptr;
    QToolButton* spdBtnWp = nullptr;
    QToolButton* spdBtnLoadLine = nullptr;
    QToolButton* spdBtnRedraw = nullptr;
    QToolButton* spdBtnRk = nullptr;
    QToolButton* speedButton1 = nullptr;
    QToolButton* speedButton2 = nullptr;
    std::array<QComboBox*, 7> boxes{};  // indexed by Entry
    QStatusBar* statusBar1 = nullptr;
};

// Controls are created and filled first, then given hints, and connected last, so that setting the
// default texts starts no redraw. The substitutions come before the first font is made, so that
// they apply to the fonts used here.
TSchematicForm::TSchematicForm(QWidget* parent) : QWidget(parent), d_(std::make_unique<Impl>(this)) {
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("ariel"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));

    setObjectName(QStringLiteral("SchematicForm"));
    setWindowTitle(QString::fromUtf8(kMainWindowCaption));
    setFont(ArialFont(12));
    resize(kDesignWidth, kDesignHeight);
    // The plot keeps at least one pixel each way: a plot of no width has no
    // volts per pixel, and every resize would end in an error box.
    setMinimumSize(kDesignWidth - kPlotWidth + 1, kDesignHeight - kPlotHeight + 1);

    Impl& d = *d_;
    // The geometry is set before the anchor rule is added, because the rule copies it.
    auto place = [&d](QWidget* w, const char* name, int x, int y, int width, int height, unsigned anchors) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(x, y, width, height);
        d.anchors.Add(w, anchors);
    };
    auto axisLabel = [&](const char* name, int x, int y, int w, int h, unsigned anchors, const char* text,
                         Qt::Alignment align) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(ArialFont(9));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, kNavyColor);
        label->setPalette(pal);
        label->setAlignment(align);
        place(label, name, x, y, w, h, anchors);
        return label;
    };
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignTop;
    const Qt::Alignment rightTop = Qt::AlignRight | Qt::AlignTop;

    // Controls in creation order: a later one lies above an earlier one.
    d.shape1 = new PlotBackground(this);
    place(d.shape1, "Shape1", 37, 32, kPlotWidth, kPlotHeight, kAll);
    d.bevel1 = new Bevel(Bevel::Kind::Box, this);
    place(d.bevel1, "Bevel1", 36, 31, 465, 226, kAll);
    d.bevel2 = new Bevel(Bevel::Kind::BottomLine, this);
    place(d.bevel2, "Bevel2", 0, 0, 510, 25, kLeft | kTop | kRight);
    // A pointer move enters the program here, so the handler is wrapped in the guard; an exception
    // must not travel up through Qt's event loop.
    d.paintBox1 = new PlotBox(
        d.canvas, [this](int x, int y) { Guarded([&] { PaintBox1MouseMove(x, y); }); }, this);
    place(d.paintBox1, "PaintBox1", 37, 32, kPlotWidth, kPlotHeight, kAll);

    static constexpr int kVoltLefts[9] = {77, 119, 165, 211, 258, 304, 349, 395, 442};
    for (int k = 1; k <= 9; ++k) {
        const QByteArray name = "Lbl" + QByteArray::number(k) + "V";
        // Starting captions run from 50v for k = 1 to 450v for k = 9; a redraw can replace them
        // through LabelSink.
        const QByteArray text = QByteArray::number(50 * k) + "v";
        d.lblV[static_cast<std::size_t>(k - 1)] =
            axisLabel(name.constData(), kVoltLefts[k - 1], 259, 32, 12, kLeft | kBottom, text.constData(), centred);
    }
    d.lblI[4] = axisLabel("Lbl5I", 5, 31, 29, 12, kLeft | kTop, "100mA", rightTop);
    d.lblI[2] = axisLabel("Lbl3I", 10, 102, 24, 12, kLeft | kTop, "60mA", rightTop);
    d.lblI[1] = axisLabel("Lbl2I", 10, 144, 24, 12, kLeft | kTop, "40mA", rightTop);
    d.lblI[0] = axisLabel("Lbl1I", 10, 184, 24, 12, kLeft | kTop, "20mA", rightTop);
    d.lblI[3] = axisLabel("Lbl4I", 10, 61, 24, 12, kLeft | kTop, "80mA", Qt::AlignRight | Qt::AlignVCenter);
    d.lblZero = axisLabel("LblZero", 31, 259, 5, 12, kLeft | kBottom, "0", rightTop);
    d.shapeI = new HintShape(this);
    place(d.shapeI, "ShapeI", 7, 27, 31, 232, kLeft | kTop | kBottom);
    d.shapeV = new HintShape(this);
    place(d.shapeV, "ShapeV", 32, 256, 468, 17, kLeft | kRight | kBottom);
    d.lblV[9] = axisLabel("Lbl10V", 486, 259, 21, 12, kRight | kBottom, "500v", centred);
    // The design widths are only a starting point. The fonts found on the system decide the true
    // widths, and fitting also updates the anchor rules.
    for (QLabel* label : d.lblI) d.FitWidth(label, true);
    d.FitWidth(d.lblZero, true);
    d.FitWidth(d.lblV[9], false);

    auto toolButton = [&](const char* name, int x, int width, const char* caption) {
        auto* button = new QToolButton(this);
        button->setText(QString::fromLatin1(caption));
        button->setAutoRaise(true);
        // A click on the toolbar leaves the keyboard focus in the entry box being edited.
        button->setFocusPolicy(Qt::NoFocus);
        place(button, name, x, 0, width, 23, kLeft | kTop);
        return button;
    };
    auto toggle = [&](const char* name, int x, int width, const char* caption, Glyph glyph) {
        QToolButton* button = toolButton(name, x, width, caption);
        button->setCheckable(true);
        button->setIcon(QIcon(ToolbarGlyph(glyph)));
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        return button;
    };
    d.spdBtnImax = toggle("SpdBtnImax", 93, 52, "Imax", Glyph::Imax);
    d.spdBtnVmax = toggle("SpdBtnVmax", 195, 55, "Vmax", Glyph::Vmax);
    d.spdBtnWp = toggle("SpdBtnWp", 146, 48, " Wp ", Glyph::Wp);
    d.spdBtnLoadLine = toggle("SpdBtnLoadLine", 347, 98, "Ra Load Line", Glyph::LoadLine);
    d.spdBtnRedraw = toolButton("SpdBtnRedraw", 1, 91, "Draw Curves");
    d.spdBtnRk = toggle("SpdBtnRk", 251, 95, "Rk Bias Line", Glyph::RkLine);

    d.speedButton1 = new QToolButton(this);
    d.speedButton1->setText(QStringLiteral("About"));
    d.speedButton1->setFont(ArialFont(12, true));
    d.speedButton1->setFocusPolicy(Qt::NoFocus);
    place(d.speedButton1, "SpeedButton1", 432, 312, 64, 22, kLeft | kBottom);

    // The entry captions; each one's accelerator focuses its box.
    struct Caption {
        const char* name;
        int x, y, w;
        const char* text;
        Entry box;
    };
    static constexpr Caption kCaptions[] = {
        {"Label1", 20, 316, 13, "&Ra", Entry::Ra},          {"Label2", 141, 316, 13, "&B+", Entry::Bplus},
        {"Label3", 270, 316, 14, "R&k", Entry::Rk},         {"Label83", 8, 288, 26, "End &I", Entry::EndI},
        {"Label85", 118, 288, 36, "&Step V", Entry::GridV}, {"lblLines", 240, 288, 66, "# Grid &Lines", Entry::GridLines},
        {"Label82", 397, 288, 31, "E&nd V", Entry::EndV},
    };
    // The captions are made before the boxes they belong to, so the pointers are kept here until
    // the boxes exist and can be set as buddies.
    std::array<QLabel*, 7> captions{};
    for (std::size_t i = 0; i < std::size(kCaptions); ++i) {
        const Caption& c = kCaptions[i];
        auto* label = new QLabel(QString::fromLatin1(c.text), this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(ArialFont(11, true));
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        place(label, c.name, c.x, c.y, c.w, 14, kLeft | kBottom);
        d.FitWidth(label, true);
        captions[i] = label;
    }

    d.bevel3 = new Bevel(Bevel::Kind::TopLine, this);
    place(d.bevel3, "Bevel3", 0, 275, 510, 9, kLeft | kRight | kBottom);
    d.speedButton2 = toolButton("SpeedButton2", 446, 63, "Save BMP");

    struct Box {
        const char* name;
        int x, y;
        Entry entry;
        std::vector<std::string> (*items)();
        const char* defaultText;
    };
    static constexpr Box kBoxes[] = {
        {"CmbBxEndI", 36, 285, Entry::EndI, EndIItems, "80"},
        {"CmbBxEndV", 431, 285, Entry::EndV, EndVItems, "300"},
        {"CmbBxGridLines", 307, 285, Entry::GridLines, GridLinesItems, "8"},
        {"CmbBxGridV", 156, 285, Entry::GridV, StepVItems, "2"},
        {"CmbBxRa", 36, 312, Entry::Ra, RaItems, "10000"},
        {"CmbBxBplus", 156, 312, Entry::Bplus, EndVItems, "200"},
        {"CmbBxRk", 307, 312, Entry::Rk, RkItems, "590"},
    };
    for (const Box& b : kBoxes) {
        auto* box = new EntryComboBox(this);
        box->setEditable(true);
        // A pasted text is never cut short: the redraw refuses an overlong one.
        box->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
        // Pressing Enter does not add the typed text to the list, and with no completer below,
        // nothing alters what is being typed.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setCompleter(nullptr);
        box->setMaxVisibleItems(8);
        box->setItemDelegate(new FixedHeightItems(box));
        FillItems(box, b.items());
        // Adding items to an empty box selects the first one. Clearing the index first leaves no
        // item chosen, and the default text then stands on its own, whether or not the list
        // contains it.
        box->setCurrentIndex(-1);
        box->setEditText(QString::fromLatin1(b.defaultText));
        place(box, b.name, b.x, b.y, 66, 23, kLeft | kBottom);
        // The seven rows name seven different entries, so no slot stays null. Box() hands out the
        // pointer unchecked, so a new Entry needs a row here and a larger array.
        d.boxes[static_cast<std::size_t>(b.entry)] = box;
    }
    for (std::size_t i = 0; i < std::size(kCaptions); ++i) captions[i]->setBuddy(d.Box(kCaptions[i].box));
    // Tab order is chained pair by pair and follows kAllEntries, not the order in which the boxes
    // were created.
    for (std::size_t i = 1; i < kAllEntries.size(); ++i)
        setTabOrder(d.Box(kAllEntries[i - 1]), d.Box(kAllEntries[i]));

    d.statusBar1 = new QStatusBar(this);
    QFont systemFont = QApplication::font();
    // Setting the family and size to their own values looks idle, but marks them as explicitly
    // chosen. Otherwise the status bar would inherit the window's 12-pixel Arial.
    systemFont.setFamily(systemFont.family());
    systemFont.setPointSizeF(systemFont.pointSizeF());
    d.statusBar1->setFont(systemFont);
    d.statusBar1->setSizeGripEnabled(true);
    place(d.statusBar1, "StatusBar1", 0, 339, 510, 28, kLeft | kRight | kBottom);

    // Hints: pop-up tips for the boxes and the About button only.
    SetHint(d.spdBtnImax, QStringLiteral("|Press to see the maximuim current specified for this tube."), true);
    SetHint(d.spdBtnVmax, QStringLiteral("|Press to see the maximuim voltage specified for this tube."), true);
    SetHint(d.spdBtnWp, QStringLiteral("|Press to see the maximuim wattage dissipation specified for this tube."),
            true);
    SetHint(d.spdBtnLoadLine, QStringLiteral("|Press to see the load line imposed by the plate load resistor."), true);
    SetHint(d.spdBtnRedraw, QStringLiteral("|Press to redraw the plate curves."), true);
    SetHint(d.spdBtnRk, QStringLiteral("|Press to see the bias line imposed by the cathode resistor."), false);
    SetHint(d.speedButton1, QStringLiteral("About Platograph| Press to see information about this program."), true);
    SetHint(d.shapeI, QStringLiteral("|Plate Current"), true);
    SetHint(d.shapeV, QStringLiteral("|Plate Voltage"), true);
    SetHint(d.Box(Entry::EndI),
            QStringLiteral("Graph's current limit| Enter the limit to the graph's current axis."), true);
    SetHint(d.Box(Entry::EndV),
            QStringLiteral("Graph's voltage limit| Enter the limit to the graph's voltage axis."), true);
    SetHint(d.Box(Entry::GridLines),
            QStringLiteral("Number of grid lines displayed| Enter the number of grid lines to be displayed."), true);
    SetHint(d.Box(Entry::GridV),
            QStringLiteral("Grid voltage increments| Enter the size of the grid voltage increment per step."), true);
    SetHint(d.Box(Entry::Ra), QStringLiteral("Plate load resistor| Enter the plate load resistor for the load line."),
            true);
    SetHint(d.Box(Entry::Bplus), QStringLiteral("Supply voltage| Enter the supply voltage B+ for the load line."),
            true);
    SetHint(d.Box(Entry::Rk), QStringLiteral("Cathode resistor| Enter the cathode resistor for the bias line."), true);

    // Wiring: every change redraws.
    for (QComboBox* box : d.boxes)
        connect(box, &QComboBox::editTextChanged, this, [this] { DrawGridLines(); });
    // The clicked signal comes after a toggle has changed its checked state, so the redraw reads
    // the new setting. DrawGridLines has its own guard and needs no wrapper here.
    for (QToolButton* button : {d.spdBtnImax, d.spdBtnVmax, d.spdBtnWp, d.spdBtnLoadLine, d.spdBtnRedraw, d.spdBtnRk})
        connect(button, &QToolButton::clicked, this, [this] { DrawGridLines(); });
    connect(d.speedButton1, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });
    connect(d.speedButton2, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton2Click(); }); });

    FormCreate();
}

TSchematicForm::~TSchematicForm() {
    // The controls go while the state they report to still lives.
    d_->hints.reset();
    // Only direct children are listed, since deleting a control also deletes its own children and
    // a recursive list would then hold dangling pointers. The list is a copy, so the deletions do
    // not disturb the loop.
    const auto controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) delete control;
}

void TSchematicForm::FormCreate() {
    d_->hints = std::make_unique<HintTracker>([this] { ShowHint(); });
    d_->state = PlotState{};
}

void TSchematicForm::FormShow() { DrawGridLines(); }

// The anchors must already have been applied, because the plot's new geometry is the input here.
// The height of one current label and the width of one voltage label stand for all when the
// positions are computed.
void TSchematicForm::FormResize() {
    Guarded([this] {
        Impl& d = *d_;
        const QRect plot = d.paintBox1->geometry();
        const AxisLabelPlacement placement = PlaceAxisLabels(plot.x(), plot.y(), plot.width(), plot.height(),
                                                             d.lblI[3]->height(), d.lblV[0]->width());
        // The index goes into lblI without a range check, so the placement may hold no more
        // entries than there are labels; the same goes for lblV below.
        for (std::size_t i = 0; i < placement.currentTops.size(); ++i) {
            QLabel* label = d.lblI[i];
            label->move(label->x(), placement.currentTops[i]);
            // The computed position becomes the new rule; otherwise the next Apply would start
            // from the label's earlier place.
            d.anchors.Moved(label);
        }
        for (std::size_t i = 0; i < placement.voltageLefts.size(); ++i) {
            QLabel* label = d.lblV[i];
            label->move(placement.voltageLefts[i], label->y());
            d.anchors.Moved(label);
        }
        d.canvas.Resize(plot.width(), plot.height());
        // This guard lies inside the one above, so an error in drawing is passed outwards and the
        // user sees one box, not two.
        DrawGridLines();
    });
}

void TSchematicForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TSchematicForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    d_->anchors.Apply(event->size());
    FormResize();
    // No plot image could be made for the new size: back to the size that had one.
    const QSize plot = d_->paintBox1->size();
    // FormResize has already caught and shown any error, so a canvas that differs from the plot
    // widget is the sign of failure. The step back is queued to run after this event has finished,
    // and the old size is copied because the event is gone by then. Without a valid old size there
    // is nothing to return to.
    if (event->oldSize().isValid() && (d_->canvas.Width() != plot.width() || d_->canvas.Height() != plot.height()))
        QMetaObject::invokeMethod(this, [this, old = event->oldSize()] { resize(old); }, Qt::QueuedConnection);
}

void TSchematicForm::DrawGridLines() {
    Guarded([this] {
        Impl& d = *d_;
        // The destructor schedules the repaint on both ways out, so the widget shows what the
        // canvas holds even when the redraw throws.
        struct Repaint {
            QWidget* plot;
            ~Repaint() { plot->update(); }
        } repaint{d.paintBox1};
        const QSize size = d.paintBox1->size();
        // Makes a redraw work even when no resize has yet given the canvas the plot's size.
        if (d.canvas.Width() != size.width() || d.canvas.Height() != size.height())
            d.canvas.Resize(size.width(), size.height());
        // The namespace is spelled out because the plain name would find this member function and
        // recurse.
        platograph::DrawGridLines(d.state, d.entries, d.labels, d.canvas, d.OverlayStates());
    });
}

// The readout is computed from the plot state with the pointer position in plot widget pixels. The
// tracker gets the text before ShowHint, which reads it back from there for the status bar.
void TSchematicForm::PaintBox1MouseMove(int x, int y) {
    Impl& d = *d_;
    const QString hint = ToQString(CursorReadout(d.state, x, y, d.paintBox1->height()));
    SetHint(d.paintBox1, hint, false);
    d.hints->SetCurrentHint(LongHint(hint));
    ShowHint();
}

void TSchematicForm::SpeedButton1Click() {
    // The box frees itself when it closes.
    QPointer<TAboutBox> box = new TAboutBox(this);
    box->exec();
    // The plot is drawn again once the modal box has closed.
    DrawGridLines();
}

const QImage& TSchematicForm::PlotImage() const { return d_->canvas.Image(); }

QString TSchematicForm::StatusText() const { return d_->statusBar1->currentMessage(); }

PlotState& TSchematicForm::State() { return d_->state; }

void TSchematicForm::ShowHint() { d_->statusBar1->showMessage(d_->hints->CurrentHint()); }

void TSchematicForm::CentreOnScreen() {
    const QScreen* screen = this->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The window frame is counted in and the screen area leaves out taskbars and the like. A frame
    // 510 wide on an area 1920 wide starts 960 - 255 = 705 pixels from its left edge.
    move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameGeometry().size(), area).topLeft());
}

// Only the outermost call reports. If a redraw fails during a resize, the depth is 2; unwinding
// lowers it to 1 before the inner handler looks, so that one rethrows. The outer handler then sees
// 0 and shows the message.
bool TSchematicForm::Guarded(const std::function<void()>& body) {
    Impl& d = *d_;
    struct Depth {
        int& depth;
        explicit Depth(int& value) : depth(value) { ++depth; }
        ~Depth() { --depth; }
    };
    QString message;
    try {
        // Lives inside the try block so that its destructor has run before a catch clause tests
        // the depth. Declared outside, the count would never be zero there and no error would be
        // shown.
        const Depth depth(d.guardDepth);
        body();
        return true;
    } catch (const std::bad_alloc&) {
        // This clause has to stand before the one for std::exception, the base class of bad_alloc,
        // or it would not be reached.
        if (d.guardDepth > 0) throw;
        message = QStringLiteral("Out of system resources");
    } catch (const std::exception& error) {
        if (d.guardDepth > 0) throw;  // an outer handler ends and shows it
        message = QString::fromUtf8(error.what());
    } catch (...) {
        if (d.guardDepth > 0) throw;
        message = QStringLiteral("Unexpected error");
    }
    // Compares character codes: letters and digits lie above the full stop, so "Out of system
    // resources" gains one, while a message ending in a full stop or an exclamation mark is left
    // as it is. An empty message stays empty.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) message += QLatin1Char('.');
    // The depth is back at zero here, so a redraw set off while the box is open is guarded as an
    // outermost call of its own.
    ShowErrorBoxOnce([&] {
        if (ErrorBoxHook())
            ErrorBoxHook()(message);
        else
            QMessageBox::critical(this, QString::fromUtf8(kApplicationTitle), message);
    });
    return false;
}

void TSchematicForm::SetErrorBoxForTests(std::function<void(const QString& message)> box) {
    ErrorBoxHook() = std::move(box);
}

}  // namespace platograph
