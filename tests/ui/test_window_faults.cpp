// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own writes and entries under faults: Save BMP at targets that
// are no regular files and on a full file system (a small picture, below Qt's
// 16 KiB write buffer), and a pasted text longer than a box takes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QTemporaryDir>
#include <QToolButton>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "ui/savebmp.h"
#include "support/windowtest.h"
#include "ui/mainwindow.h"

namespace platograph {
namespace {

class WindowFaultTest : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Write(Path("old.bmp"), QByteArray(30000, 'b'));
        ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe")).constData(), 0644), 0);
        ASSERT_TRUE(QFile::link(Path("pipe"), Path("to-pipe")));
        // The system's null device only where it cannot be replaced (without
        // root); as root one made here, so that a fault never destroys the real one.
        if (::geteuid() == 0)
            ASSERT_EQ(::mknod(QFile::encodeName(Path("device")).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        else
            ASSERT_TRUE(QFile::link("/dev/null", Path("device")));
        ASSERT_TRUE(QFile::link(Path("device"), Path("to-device")));
    }
    void SaveBmpAs(const QString& name) {
        form->Hooks().saveBmpFileName = [name](QWidget*, const SaveDialogSettings&) { return name; };
        form->findChild<QToolButton*>("SpeedButton2")->click();
    }
    QMap<QString, QByteArray> Snapshot() const {
        QMap<QString, QByteArray> out;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            QByteArray what = info.isSymLink() ? "link " + info.symLinkTarget().toUtf8()
                              : info.isFile()  ? QByteArray("file ")
                                               : QByteArray("special");
            if (!info.isSymLink() && info.isFile()) {
                QFile f(info.filePath());
                what += f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
            }
            out.insert(info.fileName(), what);
        }
        return out;
    }
};

TEST_F(WindowFaultTest, SaveBmpReplacesNothingButARegularFile) {
    const auto before = Snapshot();
    for (const char* name : {"pipe", "to-pipe", "device", "to-device"}) {
        errors.clear();
        SaveBmpAs(Path(name));
        EXPECT_EQ(errors, QStringList{"Cannot create file " + Path(name) + "."}) << name;
    }
    EXPECT_TRUE(Snapshot() == before);
}

TEST_F(WindowFaultTest, SaveBmpOfASmallPictureOnAFullFileSystemKeepsTheOldFile) {
    // A 100 x 70 plot: a picture of 150 x 100 pixels, 16,278 bytes.
    form->resize(form->size() - QSize(362, 154));
    QCoreApplication::processEvents();
    ASSERT_EQ(form->PlotImage().size(), QSize(100, 70));
    const auto before = Snapshot();
    errors.clear();
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SaveBmpAs(Path("old.bmp"));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(errors, QStringList{"Stream write error."});
    EXPECT_TRUE(Snapshot() == before);

    // With room, the same picture is written.
    errors.clear();
    SaveBmpAs(Path("old.bmp"));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(QFileInfo(Path("old.bmp")).size(), 16278);
}

TEST_F(WindowFaultTest, APastedTextLongerThanABoxTakesIsRefusedWholeNotCut) {
    QLineEdit* edit = form->findChild<QComboBox*>("CmbBxEndV")->lineEdit();
    const QString pasted = QString(40000, QLatin1Char('0')) + "12";
    errors.clear();
    edit->selectAll();
    edit->insert(pasted);  // what a paste does
    EXPECT_EQ(edit->text(), pasted);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.back(), "End V holds more than 32767 characters.");
    EXPECT_EQ(form->State().EndV, 300);
}

}  // namespace
}  // namespace platograph
