// SPDX-License-Identifier: GPL-3.0-or-later
// The stage panel's schematic: the chosen circuit drawn with QPainter, each
// part with its name and value and each solved node's voltage beside it.
// Every circuit's drawing is one entry of a table (parts placed on a grid of
// 16-pixel steps, node labels, the parts shown only when a value is given for
// them), so a new circuit is a new entry and no new drawing code.
#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>
#include <map>
#include <string_view>
#include <vector>

namespace platograph {

enum class PartKind {
    Wire,       // a line from A to B
    Resistor,   // from A to B, with its name and value
    Choke,      // a winding from A to B, with its name and value
    Capacitor,  // from A to B, with its name (and value when given)
    Triode,     // centred on A: plate pin A + (0, -2), cathode pin A + (0, 2), grid pin A + (-2, 0)
    Ground,     // at A
    Supply,     // the supply's terminal at A, its name and value beside it
    Terminal,   // an open circle at A: an input or output, its name beside it
    Junction,   // a dot at A
    Voltage,    // a node's voltage: the dot at A, the text at B (left of B when B lies left of A)
};

enum class LabelSide { Right, Left, Above, Below };

// One part of a drawing; points in grid steps, y down.
struct SchematicPart {
    PartKind Kind;
    QPointF A, B;
    const char* Key;              // the part's name, the key of its value (and of a node's voltage)
    LabelSide Side = LabelSide::Right;
    const char* Needs = nullptr;  // drawn only when the values hold this key; nullptr: always
    const char* Unless = nullptr; // not drawn when the values hold this key; nullptr: always
};

struct SchematicDrawing {
    std::string_view Circuit;  // the circuit's name as the command spells it: "srpp"
    std::vector<SchematicPart> Parts;
};

// The drawings, one per circuit.
const std::vector<SchematicDrawing>& SchematicDrawings();
const SchematicDrawing* FindSchematic(std::string_view circuit);

// What is written beside the parts and nodes, by key: "Ra" -> "10.00 kΩ",
// "Vp" -> "104.2 V", "V1" -> "×2" (the sections of a triode position),
// "Cin" -> "100 nF"; a capacitor with an empty value is drawn with its name
// alone (an ideal one), and Cin and CL are drawn only when they have a key.
using SchematicValues = std::map<QString, QString>;

class SchematicView : public QWidget {  // objectName "StageSchematic"
public:
    explicit SchematicView(QWidget* parent = nullptr);

    // The drawing to show (nullptr: none) with its values.
    void Show(const SchematicDrawing* drawing, SchematicValues values);
    const SchematicDrawing* Drawing() const { return drawing_; }
    const SchematicValues& Values() const { return values_; }
    // The texts the last paint wrote and where (widget pixels), for the tests.
    struct Written {
        QString Text;
        QRectF Box;
    };
    const std::vector<Written>& Texts() const { return written_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool Shown(const SchematicPart& part) const;
    QString Value(const char* key) const;

    const SchematicDrawing* drawing_ = nullptr;
    SchematicValues values_;
    std::vector<Written> written_;
};

}  // namespace platograph
