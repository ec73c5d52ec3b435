// SPDX-License-Identifier: GPL-3.0-or-later
// The command run in the test's own process (RunRenderCommand on a
// QGuiApplication made once): its exit status and what it printed; and a
// file's bytes.
#pragma once

#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cli/rendercommand.h"

namespace platograph::testing {

struct Result {
    int status;
    std::string out, err;
};

inline std::string Contents(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

inline Result RunCommand(std::vector<std::string> args) {
    static std::unique_ptr<QGuiApplication> app = [] {
        PrepareRenderEnvironment();
        static int argc = 1;
        static char name[] = "cli_tests";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = RunRenderCommand(args, out, err);
    return {status, Contents(out), Contents(err)};
}

inline std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace platograph::testing
