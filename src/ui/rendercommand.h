// platograph-render's work: the main window without a screen, set from the
// command line, writing the Save BMP picture, the bare plot and cursor
// readouts. Kept apart from main() so that tests and the fuzzer drive it too.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace platograph {

// The environment variables that would change how the command's pictures are
// drawn (scale factors, font dpi) are removed, and the offscreen platform is
// chosen. Call before the QApplication is made.
void PrepareRenderEnvironment();

// Runs the command with args (without the program name); QApplication must
// exist. Readout lines go to out, messages to err. Returns the exit status:
// 0 done, 1 a refused entry or a failed write (no file written), 2 a usage
// error (nothing drawn, no file written).
int RunRenderCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace platograph
