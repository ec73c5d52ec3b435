// SPDX-License-Identifier: GPL-3.0-or-later
// The window and design files: a design put into the window comes back out
// of it field for field (boxes as typed, toggles, the stage panel shown with
// its circuit, load and inputs, the tube with its limits, the samples drawn);
// the starting design brings a changed window back; a file named to the
// window opens as a design or a sample by its content; a design file that
// cannot be read says why and leaves the window as it was.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "designfile/designfile.h"
#include "measure/sample.h"
#include "support/windowtest.h"
#include "ui/measurements.h"
#include "ui/stagepanel.h"
#include "ui/windowdesign.h"

namespace platograph {
namespace {

class WindowDesignTest : public testing::WindowTest {
protected:
    // The window's design as the bytes of its file: two equal designs are the same bytes.
    std::string Saved() const { return WriteDesign(TakeDesign(*form)); }
};

DesignDocument Unusual() {
    DesignDocument d;
    d.Entries = {"60", "1.5", "6", "350", "4700", "250", "1000"};
    d.Overlays = {true, false, true, true, false};
    d.Stage.Open = true;
    d.Stage.Circuit = "srpp";
    d.Stage.Inputs["rk2"] = "680";
    d.Stage.Inputs["rl"] = "47k";
    d.Stage.Inputs["sections"] = "2";
    d.Stage.Inputs["unbypassed"] = "1";
    d.Stage.Inputs["drive"] = "2";
    d.Tube.Name = "6H30 \xC2\xB7 B1";
    d.Tube.Model = TubeModel{0.2, 13.8, 5.6, 3.2, 12.4, 0.000229, 1.35};
    d.Tube.Limits = {300, 0.06, 5};
    d.Samples = {ReadMeasurementFile(MEASURE_FIXTURES "/B1.utd")};
    return d;
}

TEST_F(WindowDesignTest, ADesignPutInComesBackOut) {
    const DesignDocument unusual = Unusual();
    ApplyDesign(*form, unusual);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(Saved(), WriteDesign(unusual));
    // What the window shows of it.
    EXPECT_EQ(Box("CmbBxEndV")->currentText(), QStringLiteral("350"));
    StagePanel* panel = form->StagePanelWindow();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->findChild<QComboBox*>("StageCircuit")->currentText(), QStringLiteral("SRPP"));
    EXPECT_FALSE(panel->findChild<QCheckBox*>("Stage_unbypassed")->isChecked());  // "Rk bypassed" unchecked
    EXPECT_EQ(panel->findChild<QLineEdit*>("Stage_rl")->text(), QStringLiteral("47k"));
    EXPECT_TRUE(panel->Design().has_value()) << panel->Message().toStdString();
    EXPECT_EQ(form->State().Tube.Limits.Vmax, 300);
    EXPECT_EQ(form->State().EndV, 350);  // redrawn with the design's settings
    ASSERT_EQ(form->MeasuredSamples().Samples().size(), 1u);
    EXPECT_EQ(form->MeasuredSamples().Items().size(), 1u);
    // The design's tube is the one "Use fitted tube" offers.
    ASSERT_TRUE(form->MeasuredSamples().LastFitted().has_value());
    EXPECT_EQ(form->MeasuredSamples().LastFitted()->Name, "6H30 \xC2\xB7 B1");

    // The starting design brings the window back: panel hidden, typical tube, no samples.
    ApplyDesign(*form, DesignDocument{});
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(Saved(), WriteDesign(DesignDocument{}));
    EXPECT_TRUE(form->MeasuredSamples().Samples().empty());
    EXPECT_EQ(form->State().Tube.Name, "6H30");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A window whose panel was never opened holds the panel's starting inputs.
TEST_F(WindowDesignTest, ANewWindowIsTheStartingDesign) {
    EXPECT_EQ(form->StagePanelWindow(), nullptr);
    EXPECT_EQ(Saved(), WriteDesign(DesignDocument{}));
}

// A design's box that is not a number is put in as typed; the redraw says
// what it says when such a text is typed, once.
TEST_F(WindowDesignTest, ATextNotANumberIsKeptAndSaid) {
    DesignDocument d;
    d.Entries[3] = "abc";
    ApplyDesign(*form, d);
    EXPECT_EQ(Box("CmbBxEndV")->currentText(), QStringLiteral("abc"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("'abc' is not a valid integer value.")});
    EXPECT_EQ(Saved(), WriteDesign(d));
}

TEST_F(WindowDesignTest, AFileOpensAsADesignOrASampleByItsContent) {
    const QString design = Path("bench.txt");  // any name: the content decides
    Write(design, QByteArray::fromStdString(WriteDesign(Unusual())));
    OpenDesignOrSample(*form, design);
    EXPECT_EQ(Saved(), WriteDesign(Unusual()));
    OpenDesignOrSample(*form, QStringLiteral(MEASURE_FIXTURES "/B2.dat"));
    ASSERT_EQ(form->MeasuredSamples().Samples().size(), 2u);
    EXPECT_EQ(form->MeasuredSamples().Samples()[1].FileName, "B2.dat");
}

TEST_F(WindowDesignTest, AFileThatCannotBeReadChangesNothing) {
    ApplyDesign(*form, Unusual());
    const std::string before = Saved();
    std::string good = WriteDesign(DesignDocument{});
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {replaced("\"version\": 1", "\"version\": 7"),
         "x.p6d: version: 7 is newer than this program reads (1): made by a newer program"},
        {replaced("\"common-cathode\"", "\"triode-strapped\""), "x.p6d: stage.circuit: no circuit 'triode-strapped'"},
        {replaced("\"rm\": \"10000\"", "\"rmm\": \"10000\""), "x.p6d: stage.inputs.rmm: is no input of the stage designer"},
        {replaced("\"MuBase\": 13.0", "\"MuBase\": 500"), "x.p6d: tube.constants.MuBase: 500 is outside 2 to 200"},
        {good.substr(0, good.size() / 2), nullptr},  // cut short: malformed JSON
    };
    for (const auto& c : cases) {
        Write(Path("x.p6d"), QByteArray::fromStdString(c.text));
        try {
            OpenDesignOrSample(*form, Path("x.p6d"));
            ADD_FAILURE() << "opened";
        } catch (const DesignFileError& e) {
            if (c.message != nullptr) EXPECT_EQ(std::string(e.what()), c.message);
            else EXPECT_EQ(std::string(e.what()).rfind("x.p6d: not a design file (no JSON at byte ", 0), 0u) << e.what();
        }
        EXPECT_EQ(Saved(), before);
    }
    EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
}  // namespace platograph
