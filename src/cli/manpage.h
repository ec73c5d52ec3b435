// SPDX-License-Identifier: GPL-3.0-or-later
// The OPTIONS section of platograph-render's man page, made from the option
// table (options.h) as --help and the bash completion are, so that the man
// page lists every option with the same description, unit, default, range and
// the options it needs.
#pragma once

#include <string>

namespace platograph {

// The roff text of the options: one ".SS" per group of the table, one ".TP"
// paragraph per option, in the order --help lists them.
std::string RenderManOptions();

// The man page: the template's line that is exactly kManOptionsMarker replaced
// by RenderManOptions(). Raises std::runtime_error when the template has no
// such line or more than one.
std::string FillManPage(const std::string& manTemplate);

inline constexpr const char* kManOptionsMarker = ".\\\" OPTIONS FROM THE TABLE";

}  // namespace platograph
