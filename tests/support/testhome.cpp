// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/testhome.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace platograph::testing {

namespace {

// Builds a separate set of home and XDG folders for the running test program and points the
// environment at them. UseOwnHome takes the folder name from argv0, and MakeFolder creates each
// path before its variable is set. The final chmod is needed because mkdir's mode is cut by the
// umask and has no effect on an existing folder.
void MakeFolder(const std::string& path, mode_t mode) {
    // Each level in turn; an existing one is fine.
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        ::mkdir(path.substr(0, at).c_str(), 0755);
    ::mkdir(path.c_str(), mode);
    ::chmod(path.c_str(), mode);
}

}  // namespace

void UseOwnHome(const char* argv0) {
    std::string program = argv0 != nullptr ? argv0 : "tests";
    // "/build/ui_tests" becomes "ui_tests"; a name without a slash is used whole.
    if (const auto slash = program.rfind('/'); slash != std::string::npos) program = program.substr(slash + 1);
    const std::string home = std::string(PLATOGRAPH_TEST_HOMES) + "/" + program;
    const struct {
        const char* variable;
        const char* folder;
        mode_t mode;
    } folders[] = {{"HOME", "", 0755},
                   {"XDG_CONFIG_HOME", "/config", 0755},
                   {"XDG_DATA_HOME", "/data", 0755},
                   {"XDG_CACHE_HOME", "/cache", 0755},
                   {"XDG_RUNTIME_DIR", "/runtime", 0700}};
    for (const auto& f : folders) {
        const std::string path = home + f.folder;
        MakeFolder(path, f.mode);
        ::setenv(f.variable, path.c_str(), 1);
    }
}

}  // namespace platograph::testing
