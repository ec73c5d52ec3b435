// SPDX-License-Identifier: GPL-3.0-or-later
// The whole export command: arbitrary argument lists (split at NUL bytes) run
// through platograph-render's parsing, drawing and writing, inside a scratch
// folder that holds an old file, a named pipe, a folder and links to them
// (standard input is empty).
// A crash, a sanitizer report, an exit status other than 0, 1 or 2, a failed
// run that changed or added anything in the folder, or a successful run that
// touched anything but the files its output options (the command's own table)
// name, is a failure.
#include <QGuiApplication>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fuzz_common.h"
#include "cli/options.h"
#include "cli/rendercommand.h"

namespace fs = std::filesystem;
using platograph::fuzz::Fail;

namespace {

// Lives until the process ends, as in the other targets.
QGuiApplication* app = nullptr;
int appArgc = 1;
char appName[] = "fuzz_render";
char* appArgv[] = {appName, nullptr};
std::FILE* sink = nullptr;
// The command's outputs, taken once the program has started (the option
// table and the circuits' table it reads are made at their first use, so
// taking them earlier would be safe too).
std::vector<std::string> outputs;
fs::path scratch;

constexpr std::int64_t kLargestPixels = 200'000;  // larger plots take too long per input

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void ResetScratch() {
    for (const auto& entry : fs::directory_iterator(scratch)) fs::remove_all(entry.path());
    std::ofstream(scratch / "old.bmp") << "an older picture";
    std::ofstream(scratch / "old.png") << "an older plot";
    fs::create_directory(scratch / "folder");
    if (::mkfifo((scratch / "pipe").c_str(), 0644) != 0) Fail("mkfifo");
    fs::create_symlink("pipe", scratch / "to-pipe");
    fs::create_symlink("old.bmp", scratch / "to-old");
}

// Every entry with its kind and, for regular files, its bytes.
std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(scratch)) {
        const fs::path relative = fs::relative(entry.path(), scratch);
        std::string what;
        if (entry.is_symlink())
            what = "link " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            what = "folder";
        else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            what = "file " + std::string(std::istreambuf_iterator<char>(in), {});
        } else
            what = "special";
        out[relative.string()] = what;
    }
    return out;
}

// Nothing may be written outside the scratch folder, and huge plots (their
// size times the square of the scale) are skipped.
bool Allowed(const std::vector<std::string>& args) {
    std::int64_t pixels = 462 * 224;
    double scale = 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.empty()) continue;
        if (a.front() == '/' || a.find("..") != std::string::npos || a.find("=/") != std::string::npos) return false;
        std::string_view size;
        if (a == "--size" && i + 1 < args.size()) size = args[i + 1];
        if (a.rfind("--size=", 0) == 0) size = std::string_view(a).substr(7);
        if (const auto x = size.find('x'); x != std::string_view::npos) {
            std::int64_t w = 0, h = 0;
            std::from_chars(size.data(), size.data() + x, w);
            std::from_chars(size.data() + x + 1, size.data() + size.size(), h);
            if (w > kLargestPixels || h > kLargestPixels || w * h > kLargestPixels) return false;
            pixels = std::max<std::int64_t>(w * h, 1);
        }
        std::string_view factor;
        if (a == "--scale" && i + 1 < args.size()) factor = args[i + 1];
        if (a.rfind("--scale=", 0) == 0) factor = std::string_view(a).substr(8);
        if (!factor.empty()) {
            double value = 1;
            std::from_chars(factor.data(), factor.data() + factor.size(), value);
            if (value > 1 && value <= 8) scale = value;
        }
    }
    return static_cast<double>(pixels) * scale * scale <= kLargestPixels;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platograph::PrepareRenderEnvironment();
    outputs = platograph::OutputOptionNames();
    qInstallMessageHandler(Quiet);
    app = new QGuiApplication(appArgc, appArgv);
    sink = std::fopen("/dev/null", "w");
    // "--fit -", "--measured -" and "--tube -" read standard input: an empty one.
    if (std::freopen("/dev/null", "r", stdin) == nullptr) Fail("standard input");
    char folder[] = "/tmp/fuzz_render-XXXXXX";
    if (::mkdtemp(folder) == nullptr || sink == nullptr) Fail("scratch folder");
    scratch = folder;
    // Fonts and image writers load on first use: once here, so that the first
    // input is timed like every other.
    const fs::path home = fs::current_path();
    fs::current_path(scratch);
    platograph::RunRenderCommand({"-o", "warm.bmp", "--plot", "warm.png", "--svg", "warm.svg", "--readout", "1,1"},
                                 sink, sink);
    fs::current_path(home);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (size > 0) args.push_back(current);
    if (args.size() > 40 || !Allowed(args)) return 0;

    ResetScratch();
    const auto before = Snapshot();
    // Relative names land in the scratch folder; libFuzzer's own paths are
    // relative to where it was started.
    const fs::path home = fs::current_path();
    fs::current_path(scratch);
    const int status = platograph::RunRenderCommand(args, sink, sink);
    fs::current_path(home);
    const auto after = Snapshot();
    if (status < 0 || status > 2) Fail("exit status", std::to_string(status));
    if (status != 0 && after != before) Fail("a failed run changed the folder");
    if (status == 0) {
        // Only the named outputs may differ: every other entry is as it was.
        // The outputs are the command's own: every option of its table that names a file.
        std::set<std::string> named;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            for (const std::string& option : outputs) {
                if (a == option && i + 1 < args.size()) named.insert(fs::path(args[i + 1]).lexically_normal().string());
                if (a.rfind(option + "=", 0) == 0)
                    named.insert(fs::path(a.substr(option.size() + 1)).lexically_normal().string());
            }
        }
        if (named.count("to-old")) named.insert("old.bmp");
        for (const auto& [name, what] : after)
            if (!named.count(name) && (!before.count(name) || before.at(name) != what)) Fail("unnamed file written", name);
        for (const auto& [name, what] : before) {
            if (!after.count(name)) Fail("file removed", name);
            // Only regular files are ever replaced, named or not.
            if (what.rfind("file ", 0) != 0 && after.at(name) != what) Fail("not a regular file replaced", name);
        }
    }
    return 0;
}
