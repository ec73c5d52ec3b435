// SPDX-License-Identifier: GPL-3.0-or-later
// Running ngspice from a test: a temporary folder holding the exported 6H30
// subcircuit as 6h30.lib, a batch run there with its own HOME (no user
// .spiceinit), and the reader of its binary raw files. The simulator is the
// Debian package ngspice (scripts/deps.sh); a missing one fails the test.
#pragma once

#include <complex>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "model/tube.h"

namespace platograph::ngspice {

// One plot of an ngspice binary raw file: every vector by its lower-case name.
struct RawPlot {
    std::map<std::string, std::vector<std::complex<double>>> Vectors;

    const std::vector<std::complex<double>>& At(const std::string& name) const;
    // The real parts of a vector.
    std::vector<double> Real(const std::string& name) const;
};

// Reads the first plot of a binary raw file (real or complex). Throws
// std::runtime_error when it is missing or cut short.
RawPlot ReadRaw(const std::filesystem::path& path);

class NgspiceFolder {
public:
    // A fresh folder with the tube's subcircuit as 6h30.lib.
    explicit NgspiceFolder(const Tube& tube = Typical6H30());
    ~NgspiceFolder();
    NgspiceFolder(const NgspiceFolder&) = delete;
    NgspiceFolder& operator=(const NgspiceFolder&) = delete;

    const std::filesystem::path& Dir() const { return dir_; }
    // Writes the netlist as `name` and runs `ngspice -b <args> name` there
    // (under `timeout 120`). Returns its output; records a test failure when
    // ngspice is missing, fails, or reports an error or an aborted analysis.
    std::string Run(const std::string& name, const std::string& netlist, const std::string& args = "");

private:
    std::filesystem::path dir_;
};

}  // namespace platograph::ngspice
