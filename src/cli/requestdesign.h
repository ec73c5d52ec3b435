// SPDX-License-Identifier: GPL-3.0-or-later
// platograph-render and design files: a design's settings put under the
// options given on the command line (--design), and the design of the
// command's own settings (--save-design).
#pragma once

#include <vector>

#include "cli/options.h"
#include "designfile/designfile.h"
#include "measure/sample.h"
#include "model/tube.h"

namespace platograph {

// The request with the design's settings where the command line gives none:
// a box's text unless its option is given; an overlay on when the design or
// the option switches it on; the stage shown when the design's panel shows
// or --stage is given; the design's circuit unless --topology is given; the
// design's inputs that the circuit reads (the choke's only when the design's
// load is a choke, a flag only when on) under the options given; the
// design's tube unless --tube or --fit is given; the design's samples before
// those of --measured. Then the checks of the whole command line
// (CheckWholeRequest) over the result; raises UsageError.
RenderRequest WithDesign(const RenderRequest& request, const DesignDocument& design);

// The design of the request's settings as --save-design writes it: the
// loaded design (if any) under the settings in effect, with the tube drawn
// for and the samples drawn.
DesignDocument DesignOfRequest(const RenderRequest& request, const Tube& tube, const std::vector<Sample>& samples);

}  // namespace platograph
