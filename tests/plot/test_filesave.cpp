// Files written whole or not at all: short writes at sizes below and above
// Qt's 16 KiB write buffer, targets that are no regular files, permission
// bits of a replaced file, and several files written together.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "plot/filesave.h"
#include "plot/rastercanvas.h"

namespace platograph {
namespace {

class FileSaveTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QStringList Entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // The message of the SaveError that body raises, or "" when none.
    template <typename Body>
    static std::string ErrorOf(Body body) {
        try {
            body();
        } catch (const SaveError& e) {
            return e.what();
        }
        return {};
    }
    QTemporaryDir dir;
};

struct FullDiskCase {
    qsizetype bytes;   // size of the new file
    rlim_t limit;      // file size limit, bytes
};

class FullDiskTest : public FileSaveTest, public ::testing::WithParamInterface<FullDiskCase> {};

// A file size limit fails the writes the way a full disk does.
TEST_P(FullDiskTest, AShortWriteIsReportedAndTheOldFileStays) {
    const QByteArray old(3000, 'o');
    Write(Path("a.bin"), old);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = GetParam().limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message =
        ErrorOf([&] { SaveBytesWhole(Path("a.bin"), QByteArray(GetParam().bytes, 'n')); });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(Read(Path("a.bin")), old);
    EXPECT_EQ(Entries(), QStringList{"a.bin"});
}

INSTANTIATE_TEST_SUITE_P(BelowAndAboveTheWriteBuffer, FullDiskTest,
                         ::testing::Values(FullDiskCase{5000, 4096}, FullDiskCase{16000, 8192},
                                           FullDiskCase{16384, 16383}, FullDiskCase{40000, 32768},
                                           FullDiskCase{1 << 20, 4096}));

// A character device to write at: the real /dev/null only where it cannot be
// replaced (without root); as root a null device made in the scratch folder,
// so that a fault in the check can never destroy the system's own.
QString NullDevice(const QString& folder) {
    if (::geteuid() != 0) return QStringLiteral("/dev/null");
    const QString node = QDir(folder).filePath("null");
    if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) return {};
    return node;
}

TEST_F(FileSaveTest, NothingButARegularFileIsReplaced) {
    const QString device = NullDevice(dir.path());
    ASSERT_FALSE(device.isEmpty());
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo")).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(Path("fifo"), Path("to-fifo")));
    ASSERT_TRUE(QFile::link(device, Path("to-device")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const QStringList before = Entries();
    for (const QString& path : {Path("fifo"), Path("to-fifo"), Path("to-device"), device, Path("folder")}) {
        const std::string expected = "Cannot create file " + path.toStdString();
        EXPECT_EQ(ErrorOf([&] { CheckSaveTarget(path); }), expected) << path.toStdString();
        EXPECT_EQ(ErrorOf([&] { SaveBytesWhole(path, "x"); }), expected) << path.toStdString();
    }
    EXPECT_EQ(Entries(), before);
    EXPECT_TRUE(QFileInfo(Path("fifo")).exists() && !QFileInfo(Path("fifo")).isFile());
    EXPECT_TRUE(QFileInfo(device).exists() && !QFileInfo(device).isFile());
}

TEST_F(FileSaveTest, ALinkToARegularFileReplacesThatFile) {
    Write(Path("real"), "old");
    ASSERT_TRUE(QFile::link(Path("real"), Path("link")));
    SaveBytesWhole(Path("link"), "new");
    EXPECT_EQ(Read(Path("real")), "new");
    EXPECT_TRUE(QFileInfo(Path("link")).isSymLink());
}

TEST_F(FileSaveTest, AReplacedFileKeepsItsPermissionBits) {
    Write(Path("p.bin"), "old");
    ASSERT_TRUE(QFile::setPermissions(Path("p.bin"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    SaveBytesWhole(Path("p.bin"), "new");
    EXPECT_EQ(Read(Path("p.bin")), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Path("p.bin")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST_F(FileSaveTest, SeveralFilesAreAllWrittenOrNone) {
    Write(Path("one"), "old one");
    const std::string message = ErrorOf([&] {
        SaveFilesWhole({{Path("one"), "new one"}, {Path("missing/two"), "new two"}});
    });
    EXPECT_EQ(message, "Cannot create file " + Path("missing/two").toStdString());
    EXPECT_EQ(Read(Path("one")), "old one");
    EXPECT_EQ(Entries(), QStringList{"one"});

    SaveFilesWhole({{Path("one"), "new one"}, {Path("two"), "new two"}});
    EXPECT_EQ(Read(Path("one")), "new one");
    EXPECT_EQ(Read(Path("two")), "new two");
}

TEST(RasterCanvasMemoryTest, AnImageThatCannotBeAllocatedLeavesTheCanvasAsItWas) {
    RasterCanvas canvas(20, 10);
    const QImage before = canvas.Image().copy();
    try {
        canvas.Resize(100'000'000, 100'000'000);
        ADD_FAILURE() << "no error";
    } catch (const ResourceError& e) {
        EXPECT_STREQ(e.what(), "Out of system resources");
    }
    EXPECT_EQ(canvas.Width(), 20);
    EXPECT_EQ(canvas.Height(), 10);
    EXPECT_EQ(canvas.Image(), before);
}

}  // namespace
}  // namespace platograph
