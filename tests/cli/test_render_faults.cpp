// SPDX-License-Identifier: GPL-3.0-or-later
// platograph-render under faults, run as a user would run it: targets that are
// no regular files, a full file system (a file size limit), clashing and
// failing outputs, null and overlong entries, an output stream that cannot be
// written. Each case checks the exit status, the message, and that every file
// that was there before is there afterwards byte for byte, with nothing added.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "renderprogram.h"
#include "support/process.h"

namespace {

using platograph::testing::RenderProgram;
using platograph::testing::ProcessOptions;
using platograph::testing::ProcessResult;
using platograph::testing::RunProcess;

// Drives the program into faults and checks that it reports them and leaves the folder as it was.
// Each FaultCase describes one command; RenderFaultTest fills a scratch folder with old files,
// pipes, links and devices, takes a snapshot, runs the command through bash and compares status,
// message and a second snapshot. A row must therefore expect a failure and use only names that
// SetUp provides or that must not appear. Two further tests stand apart: one compares pictures
// under different Qt scale settings, the other measures how peak memory grows with the plot size.
struct FaultCase {
    // Becomes the last part of the test's name in GoogleTest, so it must be unique in the table
    // and consist of letters, digits and underscores only.
    const char* name;
    // Reaches the program as separate words through bash's "$@", so spaces, empty strings and
    // special characters need no quoting here.
    QStringList args;
    QString shell;     // run before the program in bash (limits, extra arguments)
    QString redirect;  // of the program's streams, in bash
    // Also decides how the message is compared: with 2 the usage hint must follow it, with any
    // other value it must stand alone.
    int exitCode;
    QString message;   // stderr, trimmed; %1 stands for the scratch folder; for exit 2 its first line
};

// GoogleTest finds this function by its name and argument type when it prints a parameter. Without
// it a failure would show the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// 32766 zeros and two digits are 32768 characters, one more than the 32767 that the message
// allows. As a number the text is simply 12, so only its length can be the reason for the refusal.
const QString kLongText = QString(32766, QLatin1Char('0')) + QStringLiteral("12");
const QString kLongName = QString(300, QLatin1Char('a'));  // longer than a file system's 255 bytes
// Descriptor 4: the writing end of a pipe that no one reads (a named pipe
// opened for reading and writing, then for writing, then the first closed).
const QString kPipeWithoutReader =
    "p=$(mktemp -u); mkfifo \"$p\"; exec 3<>\"$p\" 4>\"$p\" 3<&-; rm \"$p\";";

// This and the strings above must stay ahead of the table: objects at namespace scope in one file
// are initialised in the order of their definition, and the table copies them.
const QString kB1 = QStringLiteral(MEASURE_FIXTURES "/B1.utd");

// Names starting with "old" exist beforehand and must survive; names starting with "new" must not
// appear. Bash counts "ulimit -f" in units of 1024 bytes, so 8 means 8192 bytes: a 100x70 plot
// makes a 150x100 picture of 8 bits, about 15000 bytes of pixels, and cannot be finished. Several
// rows put a good output before the failing one, to show that the good one is not left behind
// either. The byte written as \377 in name_not_in_locale occurs in no valid UTF-8 text.
const FaultCase kCases[] = {
    {"fifo", {"-o", "pipe"}, "", "", 1, "platograph-render: Cannot create file %1/pipe."},
    {"link_to_fifo", {"--plot", "to-pipe"}, "", "", 1, "platograph-render: Cannot create file %1/to-pipe."},
    {"link_to_device", {"-o", "to-device"}, "", "", 1, "platograph-render: Cannot create file %1/to-device."},
    {"device", {"-o", "device", "--plot", "new.png"}, "", "", 1, "platograph-render: Cannot create file %1/device."},
    {"folder", {"--plot", "folder"}, "", "", 1, "platograph-render: Cannot create file %1/folder."},
    {"full_small_bmp", {"--size", "100x70", "-o", "old.bmp"}, "ulimit -f 8;", "", 1,
     "platograph-render: Stream write error: %1/old.bmp: File too large."},
    {"full_small_png", {"--plot", "old.png"}, "ulimit -f 4;", "", 1, "platograph-render: Stream write error: %1/old.png: File too large."},
    {"full_large_bmp", {"-o", "old.bmp", "--plot", "new.png"}, "ulimit -f 64;", "", 1,
     "platograph-render: Stream write error: %1/old.bmp: File too large."},
    {"same_file", {"-o", "x.bmp", "--plot", "x.bmp"}, "", "", 2, "platograph-render: --plot: names the same file as -o"},
    {"same_file_other_spelling", {"-o", "old.bmp", "--plot", "./folder/../old.bmp"}, "", "", 2,
     "platograph-render: --plot: names the same file as -o"},
    {"second_target_fails", {"-o", "new.bmp", "--plot", "nodir/x.png"}, "", "", 1, "platograph-render: Cannot create file %1/nodir/x.png: No such file or directory."},
    {"second_target_fifo", {"-o", "old.bmp", "--plot", "pipe"}, "", "", 1, "platograph-render: Cannot create file %1/pipe."},
    {"null_end_v", {"--end-v", "", "-o", "old.bmp"}, "", "", 1,
     "platograph-render: --end-v: '' draws nothing (a box holding 0, -, . or nothing is still being typed)"},
    {"null_end_i_comma", {"--end-i", "0,0", "--plot", "new.png"}, "", "", 1,
     "platograph-render: --end-i: 0,0 draws nothing (a box holding 0, -, . or nothing is still being typed)"},
    {"null_ra_minus", {"--ra", "-", "--readout", "1,1"}, "", "", 1,
     "platograph-render: --ra: - draws nothing (a box holding 0, -, . or nothing is still being typed)"},
    {"rk_without_number", {"--rk", "-.", "-o", "new.bmp"}, "", "", 1,
     "platograph-render: --rk: '-.' is not a valid floating point value."},
    {"overlong_entry", {"--grid-lines", kLongText, "-o", "new.bmp"}, "", "", 1,
     "platograph-render: --grid-lines: # Grid Lines holds more than 32767 characters."},
    {"stdout_closed", {"--readout", "1,1", "-o", "new.bmp"}, "", ">&-", 1,
     "platograph-render: Stream write error: standard output: Bad file descriptor."},
    {"stdout_full", {"--readout", "1,1", "--plot", "new.png"}, "", ">/dev/full", 1,
     "platograph-render: Stream write error: standard output: No space left on device."},
    {"option_as_file_name", {"--plot", "--imax"}, "", "", 2, "platograph-render: --plot: needs a value, not '--imax'"},
    {"option_as_value", {"-o", "--size", "10x10"}, "", "", 2, "platograph-render: -o: needs a value, not '--size'"},
    {"name_not_in_locale", {}, "set -- \"$@\" --plot \"$(printf 'bad\\377.png')\";", "", 2,
     "platograph-render: --plot: the file name is not valid in this locale"},
    {"size_too_large", {"--size", "8193x100"}, "", "", 2,
     "platograph-render: --size: '8193x100' is no plot size (WxH, 1 to 8192 pixels each)"},
    // The exports of pictures, curve data and the model follow the same rules.
    {"svg_to_fifo", {"--svg", "pipe"}, "", "", 1, "platograph-render: Cannot create file %1/pipe."},
    {"pdf_to_device_link", {"--pdf", "to-device", "--csv", "new.csv"}, "", "", 1, "platograph-render: Cannot create file %1/to-device."},
    {"csv_to_folder", {"--csv", "folder"}, "", "", 1, "platograph-render: Cannot create file %1/folder."},
    {"last_export_fails", {"--png", "new.png", "--svg", "new.svg", "--pdf", "new.pdf", "--csv", "new.csv", "--spice",
                           "nodir/6H30.cir"}, "", "", 1, "platograph-render: Cannot create file %1/nodir/6H30.cir: No such file or directory."},
    {"full_csv", {"--csv", "old.png", "--spice", "new.cir"}, "ulimit -f 16;", "", 1,
     "platograph-render: Stream write error: %1/old.png: File too large."},
    {"full_large_png", {"--size", "1000x800", "--scale", "4", "--png", "old.png", "--svg", "new.svg"},
     "ulimit -f 64;", "", 1, "platograph-render: Stream write error: %1/old.png: File too large."},
    {"refused_entry_before_exports", {"--ra", "1e999", "--csv", "new.csv", "--pdf", "new.pdf"}, "", "", 1,
     "platograph-render: --ra: '1e999' is not a valid floating point value."},
    {"svg_same_as_png", {"--png", "x.png", "--svg", "./x.png"}, "", "", 2,
     "platograph-render: --svg: names the same file as --png"},
    {"spice_same_as_bmp", {"-o", "old.bmp", "--spice", "folder/../old.bmp"}, "", "", 2,
     "platograph-render: --spice: names the same file as -o"},
    {"csv_same_as_pdf", {"--pdf", "a", "--csv", "a"}, "", "", 2, "platograph-render: --csv: names the same file as --pdf"},
    {"scale_zero", {"--png", "new.png", "--scale", "0"}, "", "", 2,
     "platograph-render: --scale: '0' is no number from 1 to 8"},
    {"scale_negative", {"--png", "new.png", "--scale=-2"}, "", "", 2,
     "platograph-render: --scale: '-2' is no number from 1 to 8"},
    {"scale_absurd", {"--png", "new.png", "--scale", "9"}, "", "", 2,
     "platograph-render: --scale: '9' is no number from 1 to 8"},
    {"scale_not_a_number", {"--png", "new.png", "--scale", "2x"}, "", "", 2,
     "platograph-render: --scale: '2x' is no number from 1 to 8"},
    {"scale_below_one", {"--png", "new.png", "--scale", "0.5"}, "", "", 2,
     "platograph-render: --scale: '0.5' is no number from 1 to 8"},
    {"scale_too_large_for_size", {"--size", "3000x100", "--scale", "3", "--png", "new.png"}, "", "", 2,
     "platograph-render: --scale: the plot size times the scale exceeds 8192 pixels"},
    {"unknown_dialect", {"--spice", "new.cir", "--spice-dialect", "pspice"}, "", "", 2,
     "platograph-render: --spice-dialect: unknown dialect 'pspice' (ngspice or ltspice)"},
    {"no_caption_with_value", {"--no-caption=yes", "--svg", "new.svg"}, "", "", 2,
     "platograph-render: --no-caption: takes no value"},
    {"spice_without_name", {"--spice"}, "", "", 2, "platograph-render: --spice: needs a value"},
    // Options that mean something only with another one.
    {"dialect_without_spice", {"--spice-dialect", "ltspice", "--csv", "new.csv"}, "", "", 2,
     "platograph-render: --spice-dialect: means nothing without --spice"},
    {"scale_without_scaled_picture", {"--scale", "2", "-o", "new.bmp", "--svg", "new.svg"}, "", "", 2,
     "platograph-render: --scale: means nothing without --plot or --png"},
    {"no_caption_without_caption", {"--no-caption", "--plot", "new.png", "-o", "new.bmp"}, "", "", 2,
     "platograph-render: --no-caption: means nothing without --png, --svg or --pdf"},
    // Standard output: one output at most, and only those that can.
    {"two_outputs_to_stdout", {"--csv", "-", "--svg", "-"}, "", "", 2,
     "platograph-render: --svg: standard output already carries --csv"},
    {"stdout_output_with_readout", {"--readout", "1,1", "--spice", "-"}, "", "", 2,
     "platograph-render: --spice: standard output already carries the --readout lines"},
    {"stdout_output_with_stage", {"--stage", "--csv", "-"}, "", "", 2,
     "platograph-render: --csv: standard output already carries the --stage summary"},
    {"bmp_to_stdout", {"-o", "-"}, "", "", 2,
     "platograph-render: -o: cannot write to standard output (--svg, --csv, --spice, --ac, --tube-out and --save-design can)"},
    {"stdout_output_full", {"--svg", "-", "--csv", "new.csv"}, "", ">/dev/full", 1,
     "platograph-render: Stream write error: standard output: No space left on device."},
    {"stdout_output_closed", {"--spice", "-"}, "", ">&-", 1,
     "platograph-render: Stream write error: standard output: Bad file descriptor."},
    // A pipe whose reader has gone: its only reading end is closed before the
    // command starts (SIGPIPE is ignored by the command).
    {"stdout_output_reader_gone", {"--csv", "-"}, kPipeWithoutReader, ">&4", 1,
     "platograph-render: Stream write error: standard output: Broken pipe."},
    {"help_to_full_stdout", {"--help"}, "", ">/dev/full", 1,
     "platograph-render: Stream write error: standard output: No space left on device."},
    // A name too long for the file system is refused before any file is
    // replaced; so is a file its owner may not write, whoever runs the command.
    {"name_too_long_after_png", {"--png", "old.png", "--csv", kLongName + ".csv"}, "", "", 1,
     "platograph-render: Cannot create file %1/" + kLongName + ".csv: File name too long."},
    {"name_too_long_after_bmp", {"-o", "old.bmp", "--spice", kLongName + ".cir"}, "", "", 1,
     "platograph-render: Cannot create file %1/" + kLongName + ".cir: File name too long."},
    // Tube files and measured files: a regular file or standard input, within
    // the limit, refused at once and with the reason otherwise.
    {"tube_device", {"--tube", "/dev/zero", "--readout", "1,1"}, "", "", 1,
     "platograph-render: zero: is a device, not a file"},
    {"tube_fifo", {"--tube", "pipe", "--svg", "new.svg"}, "", "", 1, "platograph-render: pipe: is a pipe, not a file"},
    {"tube_link_to_fifo", {"--tube", "to-pipe", "--svg", "new.svg"}, "", "", 1,
     "platograph-render: to-pipe: is a pipe, not a file"},
    {"tube_folder", {"--tube", "folder", "--csv", "new.csv"}, "", "", 1,
     "platograph-render: folder: is a folder, not a file"},
    {"tube_missing", {"--tube", "nothing.json", "--csv", "new.csv"}, "", "", 1,
     "platograph-render: nothing.json: cannot be opened (No such file or directory)"},
    {"tube_not_json", {"--tube", "old.bmp", "--csv", "new.csv"}, "", "", 1,
     "platograph-render: old.bmp: not a tube file (no JSON at byte 1)"},
    {"tube_stdin_device", {"--tube", "-", "--csv", "new.csv"}, "", "</dev/zero", 1,
     "platograph-render: standard input: holds more bytes than a tube file may (at most 1048576 bytes)"},
    {"fit_fifo", {"--fit", "pipe"}, "", "", 1, "platograph-render: pipe: is a pipe, not a file"},
    {"measured_device", {"--measured", "/dev/zero", "--plot", "new.png"}, "", "", 1,
     "platograph-render: zero: is a device, not a file"},
    {"measured_folder", {"--measured", "folder", "--plot", "new.png"}, "", "", 1,
     "platograph-render: folder: is a folder, not a file"},
    {"fit_stdin_empty", {"--fit", "-"}, "", "</dev/null", 1, "platograph-render: standard input: the file is empty"},
    // Standard input is read once.
    {"stdin_twice", {"--measured", "-", "--fit", "-"}, "", "", 2,
     "platograph-render: --fit: standard input is already read by --measured"},
    {"stdin_twice_match", {"--match", "-", "-"}, "", "", 2,
     "platograph-render: --match: standard input is already read by --match"},
    {"tube_with_fit", {"--fit", kB1, "--tube", "in.json"}, "", "", 2,
     "platograph-render: --tube: cannot be given with --fit (the fitted tube is the command's tube)"},
    // The tube file is written with the other outputs: all or none.
    {"tube_out_bad_entry", {"--fit", kB1, "--tube-out", "t.json", "--end-v", "abc"}, "", "", 1,
     "platograph-render: --end-v: 'abc' is not a valid integer value."},
    {"tube_out_bad_stage", {"--fit", kB1, "--tube-out", "t.json", "--stage", "--rl", "ten"}, "", "", 1,
     "platograph-render: --rl: RL must be a resistance in ohms (e.g. 100000 or 100k), or none."},
    {"tube_out_bad_second_file", {"--fit", kB1, "--tube-out", "t.json", "--plot", "nodir/x.png"}, "", "", 1,
     "platograph-render: Cannot create file %1/nodir/x.png: No such file or directory."},
    {"tube_out_bad_measured", {"--fit", kB1, "--tube-out", "t.json", "--measured", "folder"}, "", "", 1,
     "platograph-render: folder: is a folder, not a file"},
    {"tube_out_full_disk", {"--fit", kB1, "--tube-out", "t.json", "--plot", "old.png"}, "ulimit -f 4;", "", 1,
     "platograph-render: Stream write error: %1/old.png: File too large."},
    {"tube_out_stdout_closed", {"--fit", kB1, "--tube-out", "t.json"}, "", ">&-", 1,
     "platograph-render: Stream write error: standard output: Bad file descriptor."},
    {"tube_out_to_fifo", {"--fit", kB1, "--tube-out", "pipe"}, "", "", 1, "platograph-render: Cannot create file %1/pipe."},
    // No output overwrites an input or another output.
    {"tube_out_is_fit", {"--fit", "in.utd", "--tube-out", "in.utd"}, "", "", 2,
     "platograph-render: --tube-out: names the same file as --fit"},
    {"plot_is_measured", {"--measured", "in.utd", "--plot", "in.utd"}, "", "", 2,
     "platograph-render: --plot: names the same file as --measured"},
    {"csv_is_tube_out", {"--fit", "in.utd", "--tube-out", "same.csv", "--csv", "same.csv"}, "", "", 2,
     "platograph-render: --csv: names the same file as --tube-out"},
    {"svg_is_measured_other_spelling", {"--measured", "in.utd", "--svg", "folder/../in.utd"}, "", "", 2,
     "platograph-render: --svg: names the same file as --measured"},
    {"spice_is_tube_through_link", {"--tube", "in.json", "--spice", "to-in-json"}, "", "", 2,
     "platograph-render: --spice: names the same file as --tube"},
    {"pdf_is_second_match", {"--match", "in.utd", "in.json", "--pdf", "./in.json"}, "", "", 2,
     "platograph-render: --pdf: names the same file as --match"},
    {"bmp_is_hard_link_of_fit", {"--fit", "in.utd", "-o", "hard-in.utd"}, "", "", 2,
     "platograph-render: -o: names the same file as --fit"},
    {"read_only_csv", {"--csv", "read-only.csv"}, "", "", 1, "platograph-render: Cannot create file %1/read-only.csv."},
    {"read_only_after_bmp", {"-o", "old.bmp", "--svg", "read-only.csv"}, "", "", 1,
     "platograph-render: Cannot create file %1/read-only.csv."},
};

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer by this macro; Clang is asked through __has_feature in the branch
// below.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The question stands in an #if of its own, because a preprocessor without __has_feature could not
// parse the call even behind a defined() on the same line.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
// For compilers that offer neither way of asking; the constant must exist in each branch, as two
// tests depend on it.
constexpr bool kAddressSanitizer = false;
#endif

// The table, and where an address-space limit can be set (AddressSanitizer
// reserves terabytes at start), a plot image too large for the memory left.
std::vector<FaultCase> Cases() {
    // Copies the table, so that the extra row can be added when the test starts instead of by
    // another preprocessor branch inside the array.
    std::vector<FaultCase> cases(std::begin(kCases), std::end(kCases));
    // The plot image alone takes 8192 x 8192 x 4 = 268435456 bytes, which is 262144 of the 300000
    // units of 1024 bytes that "ulimit -v" grants. Less than 38000 are left for the program, its
    // libraries and the second picture. A smaller size or a higher limit could let the run
    // succeed.
    if (!kAddressSanitizer)
        cases.push_back({"out_of_memory", {"--size", "8192x8192", "-o", "old.bmp"}, "ulimit -v 300000;", "", 1,
                         "platograph-render: Out of system resources."});
    return cases;
}

// One instance per row of the table, each with a freshly built folder, so the damage done by one
// case cannot reach the next.
class RenderFaultTest : public ::testing::TestWithParam<FaultCase> {
protected:
    // Builds the folder that the rows refer to. A row that needs another kind of target needs it
    // added here; since the snapshot is taken afterwards, new entries are covered by the
    // comparison without further work.
    void SetUp() override {
        ASSERT_TRUE(QFileInfo(RenderProgram()).isExecutable()) << RenderProgram().toStdString();
        ASSERT_TRUE(dir.isValid());
        // Plain filler, unlike any picture the program writes, so that a replaced or shortened
        // file is sure to differ. It doubles as the input that is not JSON in tube_not_json.
        Write("old.bmp", QByteArray(30000, 'b'));
        Write("old.png", QByteArray(5000, 'p'));
        // A pipe that nobody serves: a program that simply opened it would wait for the other end,
        // so the cases on it also show that the program looks at the kind of file first.
        ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe")).constData(), 0644), 0);
        ASSERT_TRUE(QFile::link(Path("pipe"), Path("to-pipe")));
        ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
        // A null device: a link to the system's own only where it cannot be
        // replaced (without root); as root one made here, so that a fault can
        // never destroy the real one.
        if (::geteuid() == 0)
            ASSERT_EQ(::mknod(QFile::encodeName(Path("device")).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        else
            ASSERT_TRUE(QFile::link("/dev/null", Path("device")));
        // Points to the entry in the folder rather than to the system's device, so the same link
        // works for both ways of making it above.
        ASSERT_TRUE(QFile::link(Path("device"), Path("to-device")));
        // Written while it still has normal permissions; they are taken away at the end of SetUp,
        // as Write could not open the file afterwards.
        Write("read-only.csv", "read only");
        // Inputs: a measured sample, a tube file, a link to one and a hard link to the other.
        QFile sample(kB1);
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        // A copy in the scratch folder, because some rows name it as an output as well and the
        // measured file of the source tree must not be put at risk.
        Write("in.utd", sample.readAll());
        // Content is of no concern: the rows that name this file are all refused with exit 2 for
        // their options.
        Write("in.json", "{}");
        // Gives the tube file a second name through a symbolic link; comparing the text of the
        // paths would not reveal that both are one file.
        ASSERT_TRUE(QFile::link(Path("in.json"), Path("to-in-json")));
        // A hard link is harder still: neither name points to the other, so resolving links does
        // not help and only the identity of the file on disk shows that they are the same.
        ASSERT_EQ(::link(QFile::encodeName(Path("in.utd")).constData(), QFile::encodeName(Path("hard-in.utd")).constData()), 0);
        // Takes away write permission from everyone. Root could write regardless, yet the rows
        // expect the same refusal from any user.
        ASSERT_TRUE(QFile::setPermissions(Path("read-only.csv"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    // Absolute path for the calls made by the test itself; the program gets the bare names and
    // runs inside the folder.
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Creates or replaces a file of the folder. It returns nothing because the ASSERT macros need
    // a void function, and the file is closed when it returns, so its bytes are on hand for the
    // program and for Snapshot.
    void Write(const QString& name, const QByteArray& bytes) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Every entry of the folder: its kind and, for regular files, their permissions and bytes.
    QMap<QString, QByteArray> Snapshot() const {
        // Keyed by the path relative to the folder, which keeps the entries sorted and makes two
        // snapshots directly comparable.
        QMap<QString, QByteArray> out;
        // QDir::System is what brings pipes, devices and dangling links into the listing, and
        // Hidden catches temporary dot files. Subfolders are searched too, since a file might be
        // left in "folder".
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            // The link has to be asked for first: isDir and isFile look through a link at its
            // target, so a link would otherwise be recorded as the thing it points to and its
            // replacement by a real file could go unseen.
            QByteArray what = info.isSymLink() ? "link to " + info.symLinkTarget().toUtf8()
                              : info.isDir()   ? QByteArray("folder")
                              : info.isFile()  ? QByteArray("file ")
                                               : QByteArray("special");
            // Only regular files are opened. Reading a pipe would block the test, and a device may
            // have no end.
            if (!info.isSymLink() && info.isFile()) {
                QFile f(info.filePath());
                // The permissions are part of the record, so a file that was rewritten with the
                // same bytes but another mode counts as changed.
                what += "mode " + QByteArray::number(static_cast<int>(info.permissions()), 16) + " ";
                // A file that cannot be opened gets a fixed word, so it still compares equal as
                // long as it stays that way.
                what += f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
            }
            out.insert(QDir(dir.path()).relativeFilePath(info.filePath()), what);
        }
        return out;
    }
    // Removed with its contents after each case, including the pipe, the links and the device made
    // in it.
    QTemporaryDir dir;
};

// Order matters: snapshot, run, checks of status and message, second snapshot. The file comparison
// follows non-fatal checks, so it is made even when the message is wrong.
TEST_P(RenderFaultTest, FailsWithItsMessageAndLeavesEveryFileAsItWas) {
    const FaultCase& c = GetParam();
    const QMap<QString, QByteArray> before = Snapshot();

    // SIGXFSZ ignored: a write beyond the size limit fails as on a full disk.
    const QString script = "trap '' XFSZ; " + c.shell + " exec \"$0\" \"$@\" " + c.redirect;
    // With "bash -c", the word after the script becomes $0 and the rest $1 onwards, so $0 is the
    // program and "$@" its arguments. The row's shell part runs before exec and can set limits or
    // extend the arguments. As exec replaces bash, the limits and the ignored signal carry over
    // and the exit status is the program's own.
    const ProcessResult process =
        RunProcess("bash", QStringList{"-c", script, RenderProgram()} + c.args,
                   ProcessOptions().In(dir.path()).Unset({"DISPLAY", "WAYLAND_DISPLAY"}));
    ASSERT_TRUE(process.started);
    // A crash must not pass for a reported failure, so it is ruled out before the status is
    // compared with the expected one.
    ASSERT_NE(process.exitCode, -1) << "killed by a signal";
    const QString err = process.Err().trimmed();
    // Works on a copy, as replace changes the string in place and the parameter is constant. The
    // folder's name is known only at run time, hence the placeholder in the table.
    const QString expected = QString(c.message).replace("%1", dir.path());

    EXPECT_EQ(process.exitCode, c.exitCode) << err.toStdString();
    if (c.exitCode == 2) {
        // The whole of standard error is compared, so any extra line, such as a warning from a
        // library, fails the case.
        EXPECT_EQ(err, expected + "\nTry 'platograph-render --help'.");
    } else {
        EXPECT_EQ(err, expected);
    }
    const QMap<QString, QByteArray> after = Snapshot();
    // Equal keys mean that no entry was added or removed; the loop after it then needs to look
    // only at the old names.
    EXPECT_EQ(after.keys(), before.keys());
    // Compared inside EXPECT_TRUE so that a failure prints the name of the file and not its
    // contents, which run to 30000 bytes for old.bmp.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString() << " changed";
}

// Makes one test for each row and uses the row's name instead of a running number, so a single
// fault can be selected with a filter such as *tube_fifo.
INSTANTIATE_TEST_SUITE_P(Faults, RenderFaultTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The desktop's scale and font settings do not reach the command's pictures.
TEST(RenderEnvironmentTest, PicturesAreTheSameWhateverQtsScaleAndDpiVariablesSay) {
    // One folder serves all runs of this test; the runs keep apart by the tag in their file names.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Runs the same command with the given environment variables and returns the bytes of both
    // pictures joined together, so one comparison covers the two of them.
    auto run = [&](const QString& tag, const QStringList& variables) {
        const ProcessResult process =
            RunProcess(RenderProgram(), {"--end-v", "250", "-o", tag + ".bmp", "--plot", tag + ".png"},
                       ProcessOptions().In(dir.path()).Set(variables));
        EXPECT_EQ(process.exitCode, 0) << tag.toStdString() << process.err.toStdString();
        QFile bmp(dir.filePath(tag + ".bmp")), png(dir.filePath(tag + ".png"));
        EXPECT_TRUE(bmp.open(QIODevice::ReadOnly) && png.open(QIODevice::ReadOnly));
        return bmp.readAll() + png.readAll();
    };
    // The reference sets the factor to 1 explicitly, so a scale factor in the tester's own
    // environment does not get into it.
    const QByteArray plain = run("plain", {"QT_SCALE_FACTOR=1"});
    // Two runs that wrote nothing would both give empty arrays and compare as equal; this keeps
    // such a result from passing.
    ASSERT_FALSE(plain.isEmpty());
    // Each row is one environment: a factor above 1, a factor of 0, a font resolution, a factor
    // per screen, and several variables together.
    const QStringList settings[] = {{"QT_SCALE_FACTOR=2"},          {"QT_SCALE_FACTOR=0"},
                                    {"QT_FONT_DPI=144"},            {"QT_SCREEN_SCALE_FACTORS=1.5"},
                                    {"QT_SCALE_FACTOR=0.5", "QT_FONT_DPI=50", "QT_USE_PHYSICAL_DPI=1"}};
    // Numbers the runs env0, env1 and so on, so no run can read a picture that an earlier one
    // left.
    int k = 0;
    for (const QStringList& variables : settings)
        EXPECT_TRUE(run(QString("env%1").arg(k++), variables) == plain) << variables.join(' ').toStdString();
}

}  // namespace

namespace {

// Peak resident memory of one run of the command, in kilobytes (wait4 reports
// the child's own peak).
long PeakKilobytes(const QString& folder, const QStringList& args) {
    // Owns the text of the arguments for as long as argv points into it. The list is complete
    // before the first pointer is taken, because a vector that grows may move its elements.
    std::vector<QByteArray> bytes{QFile::encodeName(RenderProgram())};
    for (const QString& a : args) bytes.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    // Converted before the fork, so that the child has nothing left to do but change the folder
    // and start the program.
    const QByteArray where = QFile::encodeName(folder);
    const pid_t pid = ::fork();
    // The child leaves through _exit if anything fails, so it neither flushes the output buffers
    // copied from the test process nor runs its exit handlers. The codes 126 and 127 are not 0, so
    // the parent counts both as a failed run.
    if (pid == 0) {
        if (::chdir(where.constData()) != 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    // A failed fork, a failed wait, death by a signal and a non-zero exit all give -1. The peak of
    // a run that stopped early would be too small and must not enter the comparison.
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    // Linux gives this figure in units of 1024 bytes, which the caller multiplies out again.
    return usage.ru_maxrss;
}

// Beyond the plot image (4 bytes a pixel) the pictures may cost about 3 bytes
// a pixel: a plot four times as large grows the peak by no more than that.
TEST(RenderMemoryTest, PeakMemoryGrowsByAtMostSevenBytesAPlotPixel) {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer keeps freed memory: peaks tell nothing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Sides of 2048 and 4096 make the second plot four times as large. Using the difference of two
    // runs cancels what is the same in both, such as the program and its libraries.
    const long small = PeakKilobytes(dir.path(), {"--size", "2048x2048", "-o", "a.bmp", "--plot", "a.png"});
    const long large = PeakKilobytes(dir.path(), {"--size", "4096x4096", "-o", "b.bmp", "--plot", "b.png"});
    // Sorts out the -1 of a failed run, which would distort the difference or even make it
    // negative and so pass.
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    // 16777216 - 4194304 = 12582912 pixels more, computed in double.
    const double morePixels = 4096.0 * 4096.0 - 2048.0 * 2048.0;
    // With these sizes one byte a pixel equals 12288 KB of growth. A difference of 86016 KB, for
    // example, gives 86016 x 1024 / 12582912 = 7.0.
    const double bytesPerPixel = static_cast<double>(large - small) * 1024.0 / morePixels;
    // The 4 bytes of the plot image and the 3 for the pictures make 7; the half byte on top, 6144
    // KB in all, absorbs the variation from run to run.
    EXPECT_LE(bytesPerPixel, 7.5) << small << " KB at 2048x2048, " << large << " KB at 4096x4096";
}

}  // namespace
