// SPDX-License-Identifier: GPL-3.0-or-later
// The window and platograph-render take every entry text alike: a table of
// texts per box, each typed into the window and given to the command, with the
// same drawing (the window's plot and the command's --plot, pixel for pixel)
// or the same message (the window's error box and the command's stderr after
// its name and option) or, for a number still being typed, nothing drawn by
// the window and the command's refusal saying so.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>
#include <QFile>
#include <string>
#include <vector>

#include "plot/rastercanvas.h"
#include "renderprogram.h"
#include "support/process.h"
#include "support/windowtest.h"
#include "ui/mainwindow.h"

namespace platograph {
namespace {

struct BoxTexts {
    const char* option;
    const char* box;  // the window's combo box
    std::vector<std::string> texts;
};

// The texts a user passes through on the way to a number, and a few finished ones.
const std::vector<std::string> kTyping = {"", " ", "-", "-.", ".", "0", "0.", "0.0", ".0", ",0", "0,", ".000000"};

std::vector<BoxTexts> Table() {
    const auto with = [](std::vector<std::string> more) {
        std::vector<std::string> texts = kTyping;
        texts.insert(texts.end(), more.begin(), more.end());
        return texts;
    };
    return {
        {"--end-i", "CmbBxEndI", with({"abc", "2001", "1,5", "-40", "50"})},
        {"--step-v", "CmbBxGridV", with({"1e", "2,5", "1e999", "-3"})},
        {"--grid-lines", "CmbBxGridLines", with({"x", "51", "3"})},
        {"--end-v", "CmbBxEndV", with({"abc", "9000", "+400"})},
        {"--ra", "CmbBxRa", with({"1e999", "5k", "4700"})},
        {"--bplus", "CmbBxBplus", with({"-10", "2,5e2"})},
        {"--rk", "CmbBxRk", with({"0.00", "1e200", "r", "1000"})},
    };
}

class EntryTextsTest : public testing::WindowTest, public ::testing::WithParamInterface<BoxTexts> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Every overlay on, so that each setting shows in the drawing.
        for (const char* toggle : {"SpdBtnImax", "SpdBtnVmax", "SpdBtnWp", "SpdBtnRk", "SpdBtnLoadLine"})
            Child<QToolButton>(toggle)->click();
        RasterCanvas canvas(form->PlotImage().width(), form->PlotImage().height());
        canvas.Clear();
        blank = canvas.Image();
    }

    struct Run {
        int exitCode = -1;
        QString err;
        QImage plot;
    };
    Run Command(const char* option, const std::string& text) {
        const QStringList args{QString::fromLatin1(option), QString::fromStdString(text), "--imax", "--vmax", "--wp",
                               "--rk-line", "--load-line", "--plot", "plot.png"};
        const testing::ProcessResult done =
            testing::RunProcess(testing::RenderProgram(), args, testing::ProcessOptions().In(dir.path()));
        EXPECT_TRUE(done.started);
        Run run{done.exitCode, done.Err().trimmed(), {}};
        run.plot = QImage(dir.filePath("plot.png")).convertToFormat(QImage::Format_RGB32);
        QFile::remove(dir.filePath("plot.png"));
        return run;
    }

    QImage blank;
};

TEST_P(EntryTextsTest, TheWindowAndTheCommandAgree) {
    const BoxTexts& box = GetParam();
    QComboBox* combo = Box(box.box);
    ASSERT_NE(combo, nullptr);
    const QString start = combo->currentText();
    for (const std::string& text : box.texts) {
        SCOPED_TRACE(std::string(box.option) + " '" + text + "'");
        errors.clear();
        combo->setEditText(QString::fromStdString(text));
        QCoreApplication::processEvents();
        const QImage window = form->PlotImage().convertToFormat(QImage::Format_RGB32);
        const Run command = Command(box.option, text);
        const QString prefix = QStringLiteral("platograph-render: %1: ").arg(box.option);
        if (!errors.isEmpty()) {
            // Refused: the same message, naming the option where one text is refused
            // (a fault of the arithmetic belongs to the settings together).
            EXPECT_EQ(command.exitCode, 1);
            const QString message = errors.back();
            EXPECT_TRUE(command.err == prefix + message || command.err == "platograph-render: " + message)
                << command.err.toStdString() << " | " << message.toStdString();
            EXPECT_TRUE(command.plot.isNull());
        } else if (window == blank) {
            // Still being typed: the window draws nothing, the command says so.
            EXPECT_EQ(command.exitCode, 1);
            const QString shown = text.empty() || text.find(' ') != std::string::npos
                                      ? "'" + QString::fromStdString(text) + "'"
                                      : QString::fromStdString(text);
            EXPECT_EQ(command.err.toStdString(),
                      (prefix + shown + " draws nothing (a box holding 0, -, . or nothing is still being typed)")
                          .toStdString());
            EXPECT_TRUE(command.plot.isNull());
        } else {
            EXPECT_EQ(command.exitCode, 0) << command.err.toStdString();
            EXPECT_TRUE(command.err.isEmpty()) << command.err.toStdString();
            EXPECT_TRUE(command.plot == window) << "the command drew another plot";
        }
    }
    combo->setEditText(start);
}

INSTANTIATE_TEST_SUITE_P(Boxes, EntryTextsTest, ::testing::ValuesIn(Table()),
                         [](const ::testing::TestParamInfo<BoxTexts>& info) {
                             std::string name = info.param.option + 2;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace platograph
