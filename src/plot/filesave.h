// Writing files whole or not at all: every file the program writes (Save BMP,
// the command-line exports) goes through these routines. A target is written
// through a temporary file in its folder that replaces it only when every byte
// has reached the disk; on any failure the existing file stays byte for byte,
// with its permission bits, and no temporary file is left behind.
#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

#include "plot/bitmapexport.h"  // SaveError

namespace platograph {

// Raises SaveError "Cannot create file <full name>" unless fileName can be
// written as a regular file: its folder exists and is writable, and the name
// (after following symbolic links) is either free or an existing writable
// regular file. Devices, pipes, sockets and folders are refused. Writes nothing.
void CheckSaveTarget(const QString& fileName);

// Replaces (or creates) fileName with exactly bytes. Raises SaveError
// "Cannot create file <full name>" as CheckSaveTarget does or when the
// temporary file cannot be made, and "Stream write error" when any write, the
// final flush or the replacement fails (a full disk, a file size limit).
void SaveBytesWhole(const QString& fileName, const QByteArray& bytes);

// All files or none: every target is checked and written to its temporary
// file first; only when all are complete are they put in place, in order.
// Errors as SaveBytesWhole. Two entries naming one file are a logic error of
// the caller (std::invalid_argument).
void SaveFilesWhole(const std::vector<std::pair<QString, QByteArray>>& files);

}  // namespace platograph
