// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ngspice.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "export/spicemodel.h"

namespace platograph::ngspice {

namespace fs = std::filesystem;

// Runs ngspice in a temporary folder and turns its binary raw output into named vectors of complex
// samples. An NgspiceFolder makes the folder and puts the tube's subcircuit there, Run adds a
// netlist and executes it, and ReadRaw parses a raw file. A raw file written into that folder has
// to be read while the folder object lives, because the destructor removes the whole tree. Setup
// and parse problems throw, whereas a failed simulator run is recorded as a test failure and its
// log is still returned.
const std::vector<std::complex<double>>& RawPlot::At(const std::string& name) const {
    const auto it = Vectors.find(name);
    if (it == Vectors.end()) throw std::runtime_error("no vector " + name);
    return it->second;
}

std::vector<double> RawPlot::Real(const std::string& name) const {
    std::vector<double> out;
    for (const std::complex<double>& v : At(name)) out.push_back(v.real());
    return out;
}

RawPlot ReadRaw(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("no raw file " + path.string());
    std::vector<std::string> names;
    std::size_t points = 0;
    bool complex = false;
    std::string line;
    // The header is text; stopping right after the "Binary:" line leaves the stream at the first
    // data byte.
    while (std::getline(in, line) && line.rfind("Binary:", 0) != 0) {
        if (line.rfind("No. Points:", 0) == 0) points = std::stoul(line.substr(11));
        if (line.rfind("Flags:", 0) == 0) complex = line.find("complex") != std::string::npos;
        // Variable rows start with a tab, so peek leaves the first other line for the outer loop.
        if (line == "Variables:")
            while (in.peek() == '\t' && std::getline(in, line)) {
                std::istringstream fields(line);
                std::string index, name;
                fields >> index >> name;
                names.push_back(name);
            }
    }
    if (line.rfind("Binary:", 0) != 0 || names.empty()) throw std::runtime_error("no binary data in " + path.string());
    RawPlot plot;
    // Three complex vectors make a row of 6 doubles (48 bytes), with vector 1 in row[2] and
    // row[3].
    const std::size_t width = complex ? 2 : 1;
    std::vector<double> row(names.size() * width);
    for (std::size_t p = 0; p < points; ++p) {
        in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size() * sizeof(double)));
        if (!in) throw std::runtime_error("raw file ends early: " + path.string());
        for (std::size_t i = 0; i < names.size(); ++i)
            plot.Vectors[names[i]].push_back(complex ? std::complex<double>(row[2 * i], row[2 * i + 1])
                                                     : std::complex<double>(row[i], 0));
    }
    return plot;
}

NgspiceFolder::NgspiceFolder(const Tube& tube) {
    // mkdtemp overwrites the six X in place, so this must be a writable array.
    char name[] = "/tmp/platograph-ngspice-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("no temporary folder");
    dir_ = name;
    std::ofstream(dir_ / "6h30.lib") << SpiceModelText(tube, SpiceDialect::Ngspice, "test");
}

NgspiceFolder::~NgspiceFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

std::string NgspiceFolder::Run(const std::string& name, const std::string& netlist, const std::string& args) {
    std::ofstream(dir_ / name) << netlist;
    const std::string command = "cd '" + dir_.string() + "' && HOME='" + dir_.string() + "' timeout 120 ngspice -b " +
                                args + " " + name + " > log.txt 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream logFile(dir_ / "log.txt");
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    // 127 is the shell's status for a command that was not found.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        ADD_FAILURE() << "ngspice is not installed (scripts/deps.sh installs the Debian package ngspice)";
    else
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
    EXPECT_EQ(log.find("aborted"), std::string::npos) << log;
    return log;
}

}  // namespace platograph::ngspice
