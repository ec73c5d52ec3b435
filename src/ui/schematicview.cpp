// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/schematicview.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <functional>

namespace platograph {

namespace {

// Draws a tube stage's schematic from a static table of parts placed on a grid. Small builder
// functions return lists of parts, and SchematicDrawings joins them into one entry per circuit.
// SchematicView keeps a pointer to one entry, which it does not own, and a map of values. On each
// paint it drops the parts whose Needs or Unless key rules them out and hands the rest, in table
// order, to a SchematicPainter that lives for that paint. The whole table also fixes the widget's
// size, so a new entry can change the size for every circuit.
constexpr double kStep = 16;          // pixels per grid step
constexpr double kMarginLeft = 1.5;  // grid steps for the texts left of the parts
constexpr double kMarginRight = 3;   // and right of them
constexpr double kMarginTop = 1;
constexpr double kMarginBottom = 1;
// Smaller than the two steps from the centre to a pin, so 0.7 step of each lead shows outside the
// envelope.
constexpr double kTriodeRadius = 1.3;  // grid steps
const QColor kVoltageColour(0, 0, 190);

using K = PartKind;
using S = LabelSide;

// Keeps the pieces in the order given. That is also the order of painting, so a later piece is
// drawn over an earlier one.
std::vector<SchematicPart> Joined(std::initializer_list<std::vector<SchematicPart>> pieces) {
    std::vector<SchematicPart> parts;
    for (const auto& piece : pieces) parts.insert(parts.end(), piece.begin(), piece.end());
    return parts;
}

// B+ at (6, 0), wired down to (6, y).
std::vector<SchematicPart> SupplyDownTo(double y) {
    // y must be the plate pin of the triode below: a triode centred at (6, 4) has its plate at (6,
    // 2), hence SupplyDownTo(2) in UpperTriode.
    return {
        {K::Supply, {6, 0}, {}, "B+"},
        {K::Wire, {6, 0}, {6, y}, nullptr},
    };
}

// The input triode centred at (6, y), its grid wired to the input, through
// the coupling capacitor Cin where there is one.
std::vector<SchematicPart> InputTriode(double y) {
    // The pins follow from the centre: plate (6, y - 2), cathode (6, y + 2), grid (4, y), where
    // the last wire ends. Cin's capacitor and the plain wire fill the same gap from -1 to 1. One
    // needs the key "Cin" and the other is dropped by it, so exactly one of them is drawn.
    return {
        {K::Triode, {6, y}, {}, "V1"},
        {K::Terminal, {-1, y}, {}, "in", S::Left},
        {K::Capacitor, {-1, y}, {1, y}, "Cin", S::Above, "Cin"},
        {K::Wire, {-1, y}, {1, y}, nullptr, S::Right, nullptr, "Cin"},
        {K::Wire, {1, y}, {4, y}, nullptr},
    };
}

// The grid resistor Rg from the input grid's wire at (2, y) to ground.
std::vector<SchematicPart> GridToGround(double y) {
    // The junction sits on the wire from (1, y) to (4, y) that InputTriode draws, so both builders
    // must get the same y.
    return {
        {K::Junction, {2, y}, {}, nullptr},
        {K::Resistor, {2, y}, {2, y + 4}, "Rg", S::Left},
        {K::Ground, {2, y + 4}, {}, nullptr},
    };
}

// The upper triode of a stacked pair, fed from B+, centred at (6, 4), its
// cathode resistor Rk2 from (6, 6) down to (6, y).
std::vector<SchematicPart> UpperTriode(double y) {
    // Rk2 starts at the cathode pin (6, 6). The y passed in is the node where it ends: 10 for the
    // srpp, 9 for the mu-follower.
    return Joined({SupplyDownTo(2),
                   {
                       {K::Triode, {6, 4}, {}, "V2"},
                       {K::Resistor, {6, 6}, {6, y}, "Rk2", S::Right},
                   }});
}

// The lower section: the input triode centred at (6, y), its cathode through
// Rk (and Ck when bypassed) to ground.
std::vector<SchematicPart> LowerSection(double y) {
    // The four parts of the bypass branch (two wires, the capacitor and the junction) all need the
    // key "Ck", so they appear or vanish together and leave Rk alone. With y = 6 the cathode is at
    // (6, 8) and the ground at (6, 12).
    return Joined({InputTriode(y), GridToGround(y),
                   {
                       {K::Resistor, {6, y + 2}, {6, y + 6}, "Rk", S::Left},
                       {K::Ground, {6, y + 6}, {}, nullptr},
                       {K::Wire, {6, y + 2}, {8, y + 2}, nullptr, S::Right, "Ck"},
                       {K::Capacitor, {8, y + 2}, {8, y + 6}, "Ck", S::Right, "Ck"},
                       {K::Wire, {8, y + 6}, {6, y + 6}, nullptr, S::Right, "Ck"},
                       {K::Junction, {6, y + 2}, {}, nullptr, S::Right, "Ck"},
                       {K::Voltage, {6, y + 2}, {5.7, y + 2.6}, "Vk", S::Left},
                   }});
}

// The output at node (6, y): through the coupling capacitor Cout to "out",
// RL and the capacitance CL across the load.
std::vector<SchematicPart> Output(double y) {
    // The output terminal is drawn in any case. RL and CL each share a key with their own ground
    // symbol, so a missing load leaves no loose ground behind.
    return {
        {K::Junction, {6, y}, {}, nullptr},
        {K::Wire, {6, y}, {8, y}, nullptr},
        {K::Capacitor, {8, y}, {10, y}, "Cout", S::Above},
        {K::Wire, {10, y}, {12, y}, nullptr},
        {K::Wire, {12, y}, {16, y}, nullptr, S::Right, "CL"},
        {K::Capacitor, {16, y}, {16, y + 4}, "CL", S::Right, "CL"},
        {K::Ground, {16, y + 4}, {}, nullptr, S::Right, "CL"},
        {K::Terminal, {12, y}, {}, "out", S::Above},
        {K::Resistor, {12, y}, {12, y + 4}, "RL", S::Right, "RL"},
        {K::Ground, {12, y + 4}, {}, nullptr, S::Right, "RL"},
    };
}

}  // namespace

// Built on the first call and kept for the rest of the program, so pointers to its entries, such
// as those FindSchematic returns, stay valid while a view holds them.
const std::vector<SchematicDrawing>& SchematicDrawings() {
    // The y values passed to the builders must make the pins meet. In the common-cathode entry
    // LowerSection(6) puts the plate at (6, 4), which is where Ra ends and Output(4) starts. In
    // the cathode follower InputTriode(6) puts the cathode at (6, 8), so Output(8) and Rk start
    // there. Ra and Rdc lie in the same place, and the keys in the values decide which one shows.
    static const std::vector<SchematicDrawing> drawings = {
        {"common-cathode",
         Joined({{
                     {K::Supply, {6, 0}, {}, "B+"},
                     {K::Resistor, {6, 0}, {6, 4}, "Ra", S::Left, "Ra"},
                     {K::Choke, {6, 0}, {6, 4}, "Rdc", S::Left, "Rdc"},
                     {K::Voltage, {6, 4}, {5.7, 3.4}, "Vp", S::Left},
                 },
                 Output(4), LowerSection(6)})},
        {"cathode-follower",
         Joined({SupplyDownTo(4), InputTriode(6),
                 {
                     {K::Junction, {2, 6}, {}, nullptr},
                     {K::Resistor, {2, 6}, {2, 10}, "Rg", S::Left},
                     {K::Supply, {2, 10}, {}, "Vg", S::Below},
                     {K::Resistor, {6, 8}, {6, 12}, "Rk", S::Right},
                     {K::Ground, {6, 12}, {}, nullptr},
                     {K::Voltage, {6, 8}, {5.7, 8.6}, "Vk", S::Left},
                 },
                 Output(8)})},
        {"srpp",
         Joined({UpperTriode(10),
                 {
                     {K::Wire, {4, 4}, {3, 4}, nullptr},
                     {K::Wire, {3, 4}, {3, 10}, nullptr},
                     {K::Wire, {3, 10}, {6, 10}, nullptr},
                     {K::Junction, {6, 10}, {}, nullptr},
                     {K::Voltage, {6, 6}, {5.7, 6.6}, "Vk2", S::Left},
                     {K::Voltage, {6, 10}, {5.6, 9.5}, "Vp", S::Left},
                 },
                 Output(6), LowerSection(12)})},
        {"mu-follower",
         Joined({UpperTriode(9),
                 {
                     {K::Resistor, {6, 9}, {6, 12}, "Rm", S::Right},
                     {K::Wire, {4, 4}, {0, 4}, nullptr},
                     {K::Junction, {3, 4}, {}, nullptr},
                     {K::Resistor, {3, 4}, {3, 9}, "Rb", S::Left},
                     {K::Wire, {3, 9}, {6, 9}, nullptr},
                     {K::Junction, {6, 9}, {}, nullptr},
                     {K::Wire, {0, 4}, {0, 8.5}, nullptr},
                     {K::Capacitor, {0, 8.5}, {0, 11.5}, "Cg", S::Right},
                     {K::Wire, {0, 11.5}, {0, 12}, nullptr},
                     {K::Wire, {0, 12}, {6, 12}, nullptr},
                     {K::Junction, {6, 12}, {}, nullptr},
                     {K::Voltage, {6, 6}, {5.7, 6.6}, "Vk2", S::Left},
                     {K::Voltage, {6, 9}, {5.6, 8.5}, "Vx", S::Left},
                     {K::Voltage, {6, 12}, {5.6, 11.5}, "Vp", S::Left},
                 },
                 Output(6), LowerSection(14)})},
    };
    return drawings;
}

// Compares the whole name exactly. An unknown circuit gives nullptr, which SchematicView::Show
// accepts as "no drawing".
const SchematicDrawing* FindSchematic(std::string_view circuit) {
    for (const SchematicDrawing& drawing : SchematicDrawings())
        if (drawing.Circuit == circuit) return &drawing;
    return nullptr;
}

namespace {

// The grid's extent over every drawing, so the view keeps one size whatever the circuit.
QRectF GridBounds() {
    // Starting from 0 keeps the origin inside the bounds. A part with one point leaves B at (0,
    // 0), which isNull() reports, and A is counted in its place. A voltage's B is only a text
    // position, so it is left out too.
    double left = 0, top = 0, right = 0, bottom = 0;
    for (const SchematicDrawing& drawing : SchematicDrawings())
        for (const SchematicPart& part : drawing.Parts)
            for (const QPointF& p : {part.A, part.Kind == PartKind::Voltage || part.B.isNull() ? part.A : part.B}) {
                left = std::min(left, p.x());
                right = std::max(right, p.x());
                top = std::min(top, p.y());
                bottom = std::max(bottom, p.y());
            }
    // With the present table the parts span x from -1 to 16 and y from 0 to 20 (the mu-follower's
    // lowest ground). The margins make that -2.5 to 19 and -1 to 21.
    return QRectF(QPointF(left - kMarginLeft, top - kMarginTop), QPointF(right + kMarginRight, bottom + kMarginBottom));
}

}  // namespace

SchematicView::SchematicView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StageSchematic"));
    // A layout then keeps the widget at sizeHint(), which does not depend on the circuit shown, so
    // changing circuits does not shift its neighbours.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SchematicView::sizeHint() const {
    const QRectF grid = GridBounds();
    // Rounded up so that no fraction of a pixel is cut off. The present bounds of 21.5 by 22 steps
    // give 344 by 352 pixels.
    return {static_cast<int>(std::ceil(grid.width() * kStep)), static_cast<int>(std::ceil(grid.height() * kStep))};
}

// Only the pointer is stored, so the drawing must outlive its use here; entries of
// SchematicDrawings() do.
void SchematicView::Show(const SchematicDrawing* drawing, SchematicValues values) {
    drawing_ = drawing;
    values_ = std::move(values);
    // Only asks for a repaint. Texts() still returns the previous paint's texts until paintEvent
    // has run.
    update();
}

// It is the key's presence that counts, not its value. "Ck" with an empty string still satisfies
// Needs, which is how an ideal capacitor is drawn with its name alone.
bool SchematicView::Shown(const SchematicPart& part) const {
    return (part.Needs == nullptr || values_.count(QString::fromLatin1(part.Needs)) > 0) &&
           (part.Unless == nullptr || values_.count(QString::fromLatin1(part.Unless)) == 0);
}

// A null key, a missing key and an empty value all come back as an empty string. Code that must
// tell them apart has to look in values_ itself, as Shown does.
QString SchematicView::Value(const char* key) const {
    if (key == nullptr) return {};
    const auto it = values_.find(QString::fromLatin1(key));
    return it == values_.end() ? QString() : it->second;
}

namespace {

// One paint of a drawing: the grid-to-pixel mapping, the text writer and one
// function per kind of part.
class SchematicPainter {
public:
    using Written = SchematicView::Written;
    using ValueOf = std::function<QString(const char* key)>;

    // The painter and the written list are held by reference and must outlive this object. The
    // font must be the one set on p, because the text boxes are measured with it while p draws the
    // text.
    SchematicPainter(QPainter& p, const QFont& font, ValueOf value, std::vector<Written>& written)
        : p_(p), fm_(font), grid_(GridBounds()), value_(std::move(value)), written_(written) {}

    void Draw(const SchematicPart& part) {
        // Set afresh for each part, because the functions below leave their own pen or brush
        // behind: Triode a dashed pen, Junction a black fill, Write the text's colour.
        p_.setPen(ink_);
        p_.setBrush(Qt::NoBrush);
        switch (part.Kind) {
            case PartKind::Wire: p_.drawLine(At(part.A), At(part.B)); break;
            case PartKind::Resistor: Resistor(part); break;
            case PartKind::Choke: Choke(part); break;
            case PartKind::Capacitor: Capacitor(part); break;
            case PartKind::Triode: Triode(part); break;
            case PartKind::Ground: Ground(part); break;
            case PartKind::Supply: Supply(part); break;
            case PartKind::Terminal: Terminal(part); break;
            case PartKind::Junction: Junction(part); break;
            case PartKind::Voltage: Voltage(part); break;
        }
    }

private:
    // Grid point (6, 4) lands at ((6 + 2.5) * 16, (4 + 1) * 16) = (136, 80) pixels with the
    // present bounds.
    QPointF At(QPointF g) const { return QPointF((g.x() - grid_.left()) * kStep, (g.y() - grid_.top()) * kStep); }

    // The part's name, then its value after `gap` when it has one.
    QString NameAndValue(const SchematicPart& part, QChar gap) const {
        // An empty value drops the gap as well, so an ideal capacitor reads "Cout" with no
        // trailing space or blank line.
        const QString value = value_(part.Key);
        return QString::fromLatin1(part.Key) + (value.isEmpty() ? QString() : gap + value);
    }

    // A text block whose anchor is `where`, placed on `side` of it.
    void Write(QPointF where, LabelSide side, const QString& text, const QColor& colour) {
        // Returns before anything is recorded, so written_ holds no empty texts.
        if (text.isEmpty()) return;
        const QStringList lines = text.split(QLatin1Char('\n'));
        double width = 0;
        // The box is as wide as its widest line and one font height tall per line.
        for (const QString& line : lines) width = std::max(width, fm_.horizontalAdvance(line));
        const double height = fm_.height() * lines.size();
        QRectF box(0, 0, width, height);
        Qt::Alignment align = Qt::AlignLeft;
        // The anchor touches the edge of the box that faces the part, at its middle. Two lines of
        // 14 pixels each, placed Right of (100, 50), get their top left corner at (100, 36).
        switch (side) {
            case LabelSide::Right: box.moveTopLeft(QPointF(where.x(), where.y() - height / 2)); break;
            case LabelSide::Left:
                box.moveTopRight(QPointF(where.x(), where.y() - height / 2));
                // Lines to the left of a part end flush beside it, so a short name over a long
                // value stays close to the part.
                align = Qt::AlignRight;
                break;
            case LabelSide::Above:
                box.moveBottomLeft(QPointF(where.x() - width / 2, where.y()));
                align = Qt::AlignHCenter;
                break;
            case LabelSide::Below:
                box.moveTopLeft(QPointF(where.x() - width / 2, where.y()));
                align = Qt::AlignHCenter;
                break;
        }
        p_.setPen(colour);
        p_.drawText(box, align | Qt::AlignVCenter, text);
        // The box is in widget pixels only because Write runs outside the rotated frame that Body
        // sets up. A call from within a draw function would record wrong places.
        written_.push_back({text, box});
    }

    // Beside the middle of a two-ended part, `clear` pixels from its axis.
    void Label(const SchematicPart& part, double clear) {
        const QPointF mid = (At(part.A) + At(part.B)) / 2;
        const QString text = NameAndValue(part, QLatin1Char('\n'));
        const QPointF offset = part.Side == LabelSide::Left    ? QPointF(-clear, 0)
                               : part.Side == LabelSide::Right ? QPointF(clear, 0)
                               : part.Side == LabelSide::Above ? QPointF(0, -clear)
                                                               : QPointF(0, clear);
        // A label above or below goes on one line, "Cout 100 nF", while one at the side keeps its
        // name over its value.
        Write(mid + offset, part.Side, part.Side == LabelSide::Above || part.Side == LabelSide::Below
                                           ? text.split(QLatin1Char('\n')).join(QLatin1Char(' '))
                                           : text,
              Qt::black);
    }

    // The part's body between its ends: leads to a body `length` pixels long
    // drawn in the frame where the part runs along +x from the middle.
    template <typename DrawBody>
    void Body(const SchematicPart& part, double length, DrawBody&& draw) {
        // The two ends must differ, since the direction is found by dividing by their distance.
        const QPointF a = At(part.A), b = At(part.B);
        const QPointF d = b - a;
        const double span = std::hypot(d.x(), d.y());
        const QPointF u = d / span;
        p_.setPen(ink_);
        // Each lead takes half of what the body leaves. A resistor four steps long spans 64 pixels
        // with a body of 25.6, so each lead is 19.2.
        p_.drawLine(a, a + u * ((span - length) / 2));
        p_.drawLine(b, b - u * ((span - length) / 2));
        // Restored before the function returns, so the label that follows is written upright and
        // in widget coordinates.
        p_.save();
        p_.translate((a + b) / 2);
        // With y pointing down, atan2 gives the clockwise angle that rotate() takes. A part
        // running down the page is turned by 90 degrees, and +x in its frame then points down.
        p_.rotate(std::atan2(d.y(), d.x()) * 180 / M_PI);
        draw(length);
        p_.restore();
    }

    void Resistor(const SchematicPart& part) {
        const QPointF a = At(part.A);
        // The body is 1.6 steps long, or 70 % of a short part, so leads remain at both ends. Three
        // steps give 25.6 pixels, the full length, while two steps would give 22.4.
        Body(part, std::min(1.6 * kStep, 0.7 * std::hypot((At(part.B) - a).x(), (At(part.B) - a).y())),
             [&](double length) { p_.drawRect(QRectF(-length / 2, -0.22 * kStep, length, 0.44 * kStep)); });
        Label(part, 0.4 * kStep);
    }

    void Choke(const SchematicPart& part) {
        Body(part, 1.6 * kStep, [&](double length) {
            QPainterPath coil;
            const double turn = length / 4;
            coil.moveTo(-length / 2, 0);
            // Each arc runs from the left end of its square over the top to the right end, where
            // the next begins, so the coil is one unbroken path. On a part running downwards the
            // humps point right, away from a label on the left.
            for (int k = 0; k < 4; ++k) coil.arcTo(QRectF(-length / 2 + k * turn, -turn / 2, turn, turn), 180, -180);
            p_.drawPath(coil);
        });
        Label(part, 0.6 * kStep);
    }

    void Capacitor(const SchematicPart& part) {
        // The body's length is the gap between the plates, about 4.5 pixels, so the leads from
        // Body end exactly on them.
        Body(part, 0.28 * kStep, [&](double length) {
            p_.drawLine(QPointF(-length / 2, -0.45 * kStep), QPointF(-length / 2, 0.45 * kStep));
            p_.drawLine(QPointF(length / 2, -0.45 * kStep), QPointF(length / 2, 0.45 * kStep));
        });
        Label(part, 0.6 * kStep);
    }

    void Triode(const SchematicPart& part) {
        const QPointF a = At(part.A);
        const double r = kTriodeRadius * kStep;
        p_.drawEllipse(a, r, r);
        // Plate, grid (dashed) and cathode, and their pins.
        p_.drawLine(a + QPointF(-0.5 * kStep, -0.6 * kStep), a + QPointF(0.5 * kStep, -0.6 * kStep));
        // The pins end two steps from the centre, on the grid points where the table's wires and
        // resistors start. Changing this length means changing the drawings too.
        p_.drawLine(a + QPointF(0, -0.6 * kStep), a + QPointF(0, -2 * kStep));
        p_.drawLine(a + QPointF(-0.5 * kStep, 0.6 * kStep), a + QPointF(0.5 * kStep, 0.6 * kStep));
        p_.drawLine(a + QPointF(0.5 * kStep, 0.6 * kStep), a + QPointF(0.5 * kStep, 0.85 * kStep));
        p_.drawLine(a + QPointF(0, 0.6 * kStep), a + QPointF(0, 2 * kStep));
        p_.drawLine(a + QPointF(-2 * kStep, 0), a + QPointF(-0.7 * kStep, 0));
        // The dashed pen comes after the solid strokes because nothing here sets the solid one
        // again; Draw does so for the next part.
        p_.setPen(QPen(Qt::black, 1.2, Qt::DashLine));
        p_.drawLine(a + QPointF(-0.7 * kStep, 0), a + QPointF(0.6 * kStep, 0));
        Write(a + QPointF(r + 0.3 * kStep, 0), LabelSide::Right, NameAndValue(part, QLatin1Char(' ')), Qt::black);
    }

    void Ground(const SchematicPart& part) {
        const QPointF a = At(part.A);
        for (int k = 0; k < 3; ++k) {
            // Three bars shrinking downwards: half widths of 8, 5.28 and 2.56 pixels, each 3.2
            // pixels below the last.
            const double half = (0.5 - 0.17 * k) * kStep, y = a.y() + (0.2 * k) * kStep;
            p_.drawLine(QPointF(a.x() - half, y), QPointF(a.x() + half, y));
        }
    }

    void Supply(const SchematicPart& part) {
        const QPointF a = At(part.A);
        p_.drawLine(a + QPointF(-0.4 * kStep, 0), a + QPointF(0.4 * kStep, 0));
        const QString text = NameAndValue(part, QLatin1Char(' '));
        // Only Below is honoured; any other side puts the text to the right. Vg uses Below because
        // its bar closes the lower end of Rg.
        if (part.Side == LabelSide::Below) Write(a + QPointF(0, 0.2 * kStep), LabelSide::Below, text, Qt::black);
        else Write(a + QPointF(0.6 * kStep, 0), LabelSide::Right, text, Qt::black);
    }

    void Terminal(const SchematicPart& part) {
        const QPointF a = At(part.A);
        // The white fill hides what was drawn earlier at this point, but parts later in the list
        // still draw over it.
        p_.setBrush(Qt::white);
        p_.drawEllipse(a, 0.2 * kStep, 0.2 * kStep);
        const QPointF side = part.Side == LabelSide::Left    ? QPointF(-0.35 * kStep, 0)
                             : part.Side == LabelSide::Above ? QPointF(0, -0.3 * kStep)
                                                             : QPointF(0.35 * kStep, 0);
        Write(a + side, part.Side, QString::fromLatin1(part.Key), Qt::black);
    }

    void Junction(const SchematicPart& part) {
        p_.setBrush(Qt::black);
        p_.drawEllipse(At(part.A), 0.13 * kStep, 0.13 * kStep);
    }

    void Voltage(const SchematicPart& part) {
        const QString value = value_(part.Key);
        // Without a value the dot is left out as well, so a stage that has no solution shows no
        // voltage marks.
        if (value.isEmpty()) return;
        p_.setPen(kVoltageColour);
        p_.setBrush(kVoltageColour);
        p_.drawEllipse(At(part.A), 0.13 * kStep, 0.13 * kStep);
        // The side comes from where B lies, not from part.Side. A text at x = 5.7 for a node at x
        // = 6 is written to the left.
        Write(At(part.B), part.B.x() < part.A.x() ? LabelSide::Left : LabelSide::Right, value, kVoltageColour);
    }

    QPainter& p_;
    const QPen ink_{Qt::black, 1.2};
    const QFontMetricsF fm_;
    const QRectF grid_;
    ValueOf value_;
    std::vector<Written>& written_;
};

}  // namespace

void SchematicView::paintEvent(QPaintEvent*) {
    // Cleared before the early return below, so Texts() is empty when there is no drawing.
    written_.clear();
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (drawing_ == nullptr) return;
    p.setRenderHint(QPainter::Antialiasing);
    QFont small = font();
    // A size in pixels, like the grid's own step, keeps the proportion of text to parts the same
    // whatever the panel's font size.
    small.setPixelSize(11);
    p.setFont(small);
    // The painter reads values through this function because Value is private to the view.
    SchematicPainter painter(p, small, [this](const char* key) { return Value(key); }, written_);
    for (const SchematicPart& part : drawing_->Parts)
        if (Shown(part)) painter.Draw(part);
}

}  // namespace platograph
