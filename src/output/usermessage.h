// SPDX-License-Identifier: GPL-3.0-or-later
// What the user is told when something fails: the message of whatever was
// raised, and the full stop the window's error box and the command add to it.
#pragma once

#include <QString>
#include <exception>

namespace platograph {

// The message of a raised error: what() of a std::exception, "Out of system
// resources" for std::bad_alloc, "Unexpected error" for anything else.
QString MessageOf(const std::exception_ptr& error);

// message with a full stop appended when its last character sorts after ".",
// as the error box shows it ("Stream write error" becomes "Stream write
// error.", "Done." and "(1)" stay).
QString WithFullStop(QString message);

}  // namespace platograph
