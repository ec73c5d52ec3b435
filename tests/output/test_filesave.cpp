// SPDX-License-Identifier: GPL-3.0-or-later
// Files written whole or not at all: short writes at sizes below and above
// Qt's 16 KiB write buffer, targets that are no regular files, read-only
// targets, names too long, sticky folders, permission bits of a replaced file,
// and several files written together, also when a rename fails after the
// checks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "output/filesave.h"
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
    EXPECT_EQ(message, "Stream write error: " + Path("a.bin").toStdString() + ": File too large");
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
    EXPECT_EQ(message, "Cannot create file " + Path("missing/two").toStdString() + ": No such file or directory");
    EXPECT_EQ(Read(Path("one")), "old one");
    EXPECT_EQ(Entries(), QStringList{"one"});

    SaveFilesWhole({{Path("one"), "new one"}, {Path("two"), "new two"}});
    EXPECT_EQ(Read(Path("one")), "new one");
    EXPECT_EQ(Read(Path("two")), "new two");
}

// The mode bits of path, or -1.
int ModeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

ino_t InodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

void ChangeMode(const QString& path, int mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

// Replaced files keep their mode bits exactly, set-id and sticky bits too.
TEST_F(FileSaveTest, AReplacedFileKeepsItsModeExactly) {
    for (const int mode : {0640, 0600, 0200, 0666, 0755, 02750, 0604}) {
        const QString path = Path(QString("m%1").arg(mode, 0, 8));
        Write(path, "old");
        ChangeMode(path, mode);
        SaveBytesWhole(path, "new");
        EXPECT_EQ(Read(path), "new");
        EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
    }
}

// A file without its owner's write bit is refused whoever runs the program,
// root included; it stays as it was.
TEST_F(FileSaveTest, AFileItsOwnerMayNotWriteIsRefused) {
    for (const int mode : {0444, 0400, 0555, 0464, 0000}) {
        const QString path = Path(QString("r%1").arg(mode, 0, 8));
        Write(path, "old");
        ChangeMode(path, mode);
        const std::string expected = "Cannot create file " + path.toStdString();
        EXPECT_EQ(ErrorOf([&] { CheckSaveTarget(path); }), expected) << std::oct << mode;
        EXPECT_EQ(ErrorOf([&] { SaveFilesWhole({{Path("first"), "x"}, {path, "new"}}); }), expected);
        ChangeMode(path, 0600);
        EXPECT_EQ(Read(path), "old");
        EXPECT_EQ(ModeOf(path), 0600);
    }
    EXPECT_FALSE(QFileInfo::exists(Path("first")));
}

// A name longer than the file system allows is refused before anything is
// written, with the system's reason.
TEST_F(FileSaveTest, ANameTooLongIsRefusedBeforeAnythingIsWritten) {
    Write(Path("keep"), "old");
    const QString longName = Path(QString(300, QLatin1Char('a')) + ".csv");
    const std::string expected = "Cannot create file " + longName.toStdString() + ": File name too long";
    EXPECT_EQ(ErrorOf([&] { CheckSaveTarget(longName); }), expected);
    EXPECT_EQ(ErrorOf([&] { SaveFilesWhole({{Path("keep"), "new"}, {longName, "x"}}); }), expected);
    EXPECT_EQ(Read(Path("keep")), "old");
    EXPECT_EQ(Entries(), QStringList{"keep"});
    // A name that just fits is written, its temporary names shortened to fit.
    const QString longest = Path(QString(255, QLatin1Char('b')));
    SaveFilesWhole({{Path("keep"), "new"}, {longest, "long"}});
    EXPECT_EQ(Read(longest), "long");
    EXPECT_EQ(Read(Path("keep")), "new");
}

// A rename refused after every check (here: a folder put in the place of the
// third target just before the renames) undoes the renames already done: the
// old files are back with their bytes and modes, new files are gone, and no
// temporary or kept file is left. The replaced files are kept as second links
// (then the very same files come back) or, on a file system without hard
// links, as copies.
class RenameFailureTest : public FileSaveTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        FileSaveTest::SetUp();
        options.noHardLinks = NoLinks();
    }
    static bool NoLinks() { return GetParam(); }
    SaveOptions options;
};

TEST_P(RenameFailureTest, ARenameThatFailsAfterTheChecksPutsEveryFileBack) {
    Write(Path("one"), "old one");
    Write(Path("two"), "old two");
    Write(Path("three"), "old three");
    ChangeMode(Path("one"), 0640);
    ChangeMode(Path("two"), 0604);
    const ino_t inode = InodeOf(Path("one"));
    options.beforeRename = [&] {
        // The old files, the four temporaries and the three kept files.
        EXPECT_EQ(Entries().size(), 3u + 4u + 3u);  // old, temporary, kept
        ASSERT_TRUE(QFile::remove(Path("three")));
        ASSERT_TRUE(QDir(dir.path()).mkdir("three"));
    };
    const std::string message = ErrorOf([&] {
        SaveFilesWhole({{Path("one"), "new one"}, {Path("two"), "new two"}, {Path("three"), "new three"},
                        {Path("four"), "new four"}},
                       options);
    });
    EXPECT_EQ(message, "Stream write error: " + Path("three").toStdString() + ": Is a directory");
    EXPECT_EQ(Read(Path("one")), "old one");
    EXPECT_EQ(Read(Path("two")), "old two");
    EXPECT_EQ(ModeOf(Path("one")), 0640);
    EXPECT_EQ(ModeOf(Path("two")), 0604);
    if (!NoLinks()) {
        EXPECT_EQ(InodeOf(Path("one")), inode);
    }
    EXPECT_EQ(Entries(), (QStringList{"one", "three", "two"}));
}

TEST_P(RenameFailureTest, ASaveThatSucceedsLeavesNoKeptFile) {
    Write(Path("one"), "old one");
    Write(Path("two"), "old two");
    SaveFilesWhole({{Path("one"), "new one"}, {Path("two"), "new two"}, {Path("three"), "new three"}}, options);
    EXPECT_EQ(Read(Path("one")), "new one");
    EXPECT_EQ(Read(Path("two")), "new two");
    EXPECT_EQ(Read(Path("three")), "new three");
    EXPECT_EQ(Entries(), (QStringList{"one", "three", "two"}));
}

INSTANTIATE_TEST_SUITE_P(KeptAsLinksOrCopies, RenameFailureTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Copies" : "HardLinks");
                         });

// Changes the effective user for a scope (root only).
class AsUser {
public:
    explicit AsUser(uid_t user) { ok_ = ::setegid(user) == 0 && ::seteuid(user) == 0; }
    ~AsUser() {
        // Back to root; nothing more to do if that fails.
        if (::seteuid(0) != 0 || ::setegid(0) != 0) {
        }
    }
    bool Ok() const { return ok_; }

private:
    bool ok_ = false;
};

// In a sticky folder a user replaces only the files the user owns: another
// user's file, writable as it may be, is refused before the user's own file
// is touched.
TEST_F(FileSaveTest, AStickyFoldersRulesAreCheckedBeforeAnythingIsWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    constexpr uid_t kUser = 65534;
    ChangeMode(dir.path(), 0755);
    ASSERT_TRUE(QDir(dir.path()).mkdir("shared"));
    const QString folder = Path("shared");
    ChangeMode(folder, 01777);
    const QString mine = folder + "/mine.png", theirs = folder + "/shared.csv";
    Write(mine, "mine");
    Write(theirs, "theirs");
    ChangeMode(theirs, 0666);
    ASSERT_EQ(::chown(QFile::encodeName(mine).constData(), kUser, kUser), 0);
    std::string refused, own;
    {
        AsUser user(kUser);
        ASSERT_TRUE(user.Ok());
        refused = ErrorOf([&] { SaveFilesWhole({{mine, "new mine"}, {theirs, "new theirs"}}); });
        own = ErrorOf([&] { SaveFilesWhole({{mine, "new mine"}, {folder + "/fresh", "fresh"}}); });
    }
    EXPECT_EQ(refused, "Cannot create file " + theirs.toStdString());
    EXPECT_EQ(own, "");
    EXPECT_EQ(Read(theirs), "theirs");
    EXPECT_EQ(Read(mine), "new mine");
}

// As root, a replaced file keeps its owner too.
TEST_F(FileSaveTest, RootKeepsTheOwnerOfAReplacedFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root gives files away";
    Write(Path("theirs"), "old");
    ASSERT_EQ(::chown(QFile::encodeName(Path("theirs")).constData(), 65534, 65534), 0);
    SaveBytesWhole(Path("theirs"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Path("theirs")).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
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
