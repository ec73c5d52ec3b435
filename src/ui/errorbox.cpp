// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/errorbox.h"

namespace platograph {

// Runs show under a static flag, which the guard object clears again on return or when show
// throws.
bool ShowErrorBoxOnce(const std::function<void()>& show) {
    static bool open = false;
    if (open) return false;
    struct Open {
        bool& flag;
        explicit Open(bool& value) : flag(value) { flag = true; }
        ~Open() { flag = false; }
    } guard(open);
    show();
    return true;
}

}  // namespace platograph
