// SPDX-License-Identifier: GPL-3.0-or-later
// platograph-manpage TEMPLATE OUTPUT: the build's tool that writes
// platograph-render's man page from its template, with the options of the
// option table in place of the marker line (manpage.h). Not installed.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/manpage.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: platograph-manpage TEMPLATE OUTPUT\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string page = platograph::FillManPage(text.str());
        // Written whole under a temporary name, then renamed over the output.
        const std::string temporary = std::string(argv[2]) + ".part";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << page;
            out.flush();
            if (!out) throw std::runtime_error("cannot write " + temporary);
        }
        if (std::rename(temporary.c_str(), argv[2]) != 0) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "platograph-manpage: %s\n", e.what());
        return 1;
    }
    return 0;
}
