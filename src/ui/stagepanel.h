// SPDX-License-Identifier: GPL-3.0-or-later
// The stage designer's panel: a tool window beside the main window, in the
// window's font. Its own inputs are the circuit (a selector over the table of
// circuits), the load of the common cathode (resistor Ra or a choke) and the
// fields the chosen circuit reads, each built from the circuit's input
// descriptions; B+, Ra and Rk come from the window's entry boxes with every
// redraw. It shows
// the circuit's schematic with its part values and solved node voltages, the
// figures grouped as a designer reads them (the limits broken in red), in a
// tab beside them the frequency response (its parts' fields, its figures and
// the Bode plot), the distortion against drive, and draws the stage's marks
// over the plot; Ctrl+C
// copies the text summary, Escape and Ctrl+W close it. Nothing it does raises
// an error: what cannot be solved is said in its message line.
#pragma once

#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/stage.h"
#include "plot/stageitem.h"
#include "ui/redrawoutcome.h"
#include "ui/schematicview.h"  // SchematicValues

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTabWidget;
class QTableWidget;

namespace platograph {

class DistortionPlot;
class FrequencyGroup;
class SchematicView;

// Where a panel of frame size `panel` opens beside a window's frame on a
// screen's available area: on the window's right where it fits, else on its
// left where that fits, else against the screen's right edge (over the
// window's right side, never its left edge with the current axis); the top
// level with the window's, kept on the screen.
QPoint PanelPlace(const QRect& window, const QSize& panel, const QRect& screen);

// The panel's size for content of size `content` on `room` (the screen's
// available area less the panel's frame): the content's own where it fits,
// else cut to the room with the scroll bar's `scrollBar` pixels beside or
// under what scrolls.
QSize PanelSize(const QSize& content, const QSize& room, int scrollBar);

class StagePanel : public QWidget {  // objectName "StagePanel"
    Q_OBJECT
public:
    // A tool window of `window`, hidden until shown.
    explicit StagePanel(QWidget* window);
    ~StagePanel() override;

    // After a redraw of the window: solves the stage of its settings with the
    // panel's inputs and shows the figures; the distortion against drive
    // follows from the event loop. Never throws.
    void Follow(const RedrawOutcome& outcome);

    // The stage last solved, if the last Follow solved one.
    const std::optional<StageDesign>& Design() const { return design_; }
    // Its marks on the plot; none when no stage is solved.
    std::shared_ptr<const PlotItem> Item() const { return item_; }
    // Its text summary ("name value unit" lines), empty when none.
    QString SummaryText() const { return summary_; }
    // The message line: why there is no stage, or a warning about it.
    QString Message() const;
    // Copies the summary to the clipboard (Ctrl+C).
    void CopySummary() const;
    // Moves the panel beside `window` (see PanelPlace).
    void PlaceBeside(const QWidget& window);

    // The field of an input of StageInputs() (objectName "Stage_" + its key):
    // a QLineEdit, QCheckBox or QComboBox; nullptr for no such input.
    QWidget* Field(const char* key) const;
    // The frequency group: the part fields of the response, its figures and the Bode plot.
    FrequencyGroup& Frequency() const { return *frequency_; }

    // The panel's own inputs as typed, as a design file keeps them: the
    // circuit's key, whether the plate load is a choke, and every input of
    // StageInputs() by its key (a flag "1"/"0" in the command's sense).
    std::string CircuitKey() const;
    bool ChokeLoad() const;
    std::map<std::string, std::string> InputTexts() const;
    // Puts such texts into the fields, the circuit and the load (an input
    // not given, or a choice the field does not offer, keeps its field),
    // without telling Changed: the caller redraws.
    void SetInputTexts(std::string_view circuitKey, bool choke, const std::map<std::string, std::string>& texts);

signals:
    // An input changed, or the panel was shown or hidden:
    // the window redraws (and calls Follow while the panel shows).
    void Changed();

protected:
    // Ctrl+C is the panel's own: the main window's Ctrl+C (the readout), active
    // in its tool windows too, does not take it; a line edit with a selection
    // still copies that.
    bool event(QEvent* event) override;
    // In its text fields, Ctrl+C with no text selected copies the summary too.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // One input's field and the row it stands in.
    struct InputField {
        const CircuitInput* Input;
        QWidget* Widget;  // QLineEdit, QCheckBox or QComboBox
        QWidget* Row;     // the form's field (the widget, or the widget with its unit)
        QLabel* Unit;     // the unit after it, or nullptr
        QFormLayout* Form;  // the form it stands in: the panel's or the frequency group's
    };

    void BuildControls();
    // The scroll area that holds everything, and its content widget.
    void BuildScrollArea();
    void BuildInputs(QFormLayout& form);
    QTabWidget* BuildTabs();
    // The label with its shortcut letter moved, where the window or an
    // earlier field of the panel has it, to the next free letter.
    QString Accelerated(const char* text);
    // The circuit chosen in the selector.
    const Circuit& ChosenCircuit() const;
    // Only the rows the chosen circuit reads.
    void ShowCircuitRows();
    // The choke chosen with its field empty: the field gets a value.
    void StartChoke();
    // A size of the content as the panel's, fitted to its screen (PanelSize).
    QSize Fitted(const QSize& content) const;
    // Whenever the content's layout changes (a circuit's rows, the message
    // line coming or going): the panel grows to the content, as far as its
    // screen allows, and the scroll area's bars follow the content.
    void FitContent();
    // The text an input's field gives to its Apply ("1"/"0" for a flag).
    std::string FieldText(const InputField& field) const;
    // The settings of the window's state and the panel's fields, and the drive.
    StageSettings Settings(const PlotState& state, double& drive) const;
    void ShowDriveUnits();
    void ShowFigures(const StageDesign& design);
    void ShowSchematic(const PlotState* state, const StageDesign* design);
    // The values of the parts of the frequency response that the schematic draws.
    void ShowFrequencyParts(const AcParts& parts, SchematicValues& values) const;
    void ShowProblem(const QString& message);
    // The frequency response of the stage solved, in the frequency group.
    void ShowResponse(const StageDesign& design);
    // The clean output, then the distortion against drive, from the event loop.
    void Sweep();
    void FindClean();

    QLabel* tubeName_ = nullptr;     // objectName "StageTube": the name of the window's tube
    QScrollArea* scroll_ = nullptr;  // objectName "StageScroll": everything below the title
    QWidget* content_ = nullptr;     // objectName "StageContent": inside the scroll area
    QComboBox* circuit_ = nullptr;   // objectName "StageCircuit": the circuits' names
    QComboBox* loadType_ = nullptr;  // objectName "StageLoadType": "Resistor Ra" or "Choke"
    QFormLayout* form_ = nullptr;
    std::vector<InputField> fields_;  // StageInputs() in order
    QLabel* driveUnits_ = nullptr;
    QString accelerators_;  // the letters taken, lower case
    QString marked_;        // the letters the fields' labels mark, kept for them, lower case
    QLabel* message_ = nullptr;
    QTableWidget* figures_ = nullptr;
    SchematicView* schematic_ = nullptr;
    DistortionPlot* plot_ = nullptr;
    FrequencyGroup* frequency_ = nullptr;
    QTimer sweepTimer_;  // zero-time: the sweep after the figures are on screen

    std::optional<StageDesign> design_;
    std::shared_ptr<const StageItem> item_;  // the marks of design_
    QString summary_;
    QString acSummary_;  // the frequency response's lines of the summary, or empty
};

}  // namespace platograph
