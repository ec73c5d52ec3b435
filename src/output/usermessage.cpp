// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/usermessage.h"

#include <new>

namespace platograph {

// Turns a caught exception into user text by rethrowing it, so error must not be null; bad_alloc
// is caught before its base std::exception.
QString MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of system resources");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unexpected error");
    }
}

QString WithFullStop(QString message) {
    // The empty test comes first because back() needs a character; digits sort after '.', so
    // "Error 5" becomes "Error 5.".
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) message += QLatin1Char('.');
    return message;
}

}  // namespace platograph
