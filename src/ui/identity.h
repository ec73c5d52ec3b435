// The application's identity (name, maker, version) as both executables give
// it to Qt.
#pragma once

namespace platograph {

// Sets the application name, organisation and version; call once the
// QApplication exists.
void SetApplicationIdentity();

}  // namespace platograph
