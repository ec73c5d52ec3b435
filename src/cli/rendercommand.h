// SPDX-License-Identifier: GPL-3.0-or-later
// platograph-render's work without a window: the command line parsed into
// the plot's own settings (cli/options.h), the one redraw drawn onto a canvas
// of the asked size, and the window's own picture and export code writing the
// files. Kept apart from main() so that tests and the fuzzer drive it too.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace platograph {

// The environment variables that would change how the command's pictures are
// drawn (scale factors, font dpi) are removed, and the offscreen platform is
// chosen. Call before the QGuiApplication is made.
void PrepareRenderEnvironment();

// True when the arguments ask for help, the version or the completion script
// only: nothing is drawn, and no QGuiApplication is needed.
bool AnswersWithoutDrawing(const std::vector<std::string>& args);

// Runs the command with args (without the program name); a QGuiApplication
// must exist unless AnswersWithoutDrawing(args). Readout lines, the stage
// summary and outputs to "-" go to out, messages to err. Returns the exit
// status: 0 done, 1 a refused setting or a failed write (no file written),
// 2 a usage error (nothing drawn, no file written).
int RunRenderCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace platograph
