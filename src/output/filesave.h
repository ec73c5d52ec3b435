// SPDX-License-Identifier: GPL-3.0-or-later
// Writing files whole or not at all: every file the program writes (Save BMP,
// the command-line exports, the window's exports) goes through these routines.
// A target is written through a temporary file in its folder that replaces it
// only when every byte has reached the disk; on any failure the existing file
// stays byte for byte, with its permission bits, and no temporary file is left
// behind. Several files are all replaced or none: every target is checked
// before anything is written, and the replacement itself is undone when one of
// its renames fails.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "output/bitmapexport.h"  // SaveError

namespace platograph {

// Raises SaveError "Cannot create file <full name>" unless fileName can be
// written as a regular file: its folder exists and is writable; the name is
// no longer than the file system allows (then with ": File name too long");
// the name (after following symbolic links) is either free or an existing
// regular file that its owner may write (a file without its owner's write bit
// is refused whoever runs the program) and that the user may write and, in a
// folder with the sticky bit, replace. Devices, pipes, sockets and folders are
// refused. Writes nothing.
void CheckSaveTarget(const QString& fileName);

// How a save goes about its work; the default is the real thing. Tests set
// the rest to reach the paths a real disk seldom takes.
struct SaveOptions {
    // Runs after every temporary file is complete, just before the first rename.
    std::function<void()> beforeRename;
    // Acts as on a file system without hard links (vfat), where the files a
    // save replaces are kept as copies.
    bool noHardLinks = false;
};

// Replaces (or creates) fileName with exactly bytes. Raises SaveError
// "Cannot create file <full name>" as CheckSaveTarget does or when the
// temporary file cannot be made, and "Stream write error" when any write, the
// final flush or the replacement fails (a full disk, a file size limit); both
// carry the file's full name and the system's reason in what(). A replaced
// file keeps its permission bits exactly (and its owner where the user may
// give it).
void SaveBytesWhole(const QString& fileName, const QByteArray& bytes, const SaveOptions& options = {});

// All files or none: every target is checked and written to its temporary
// file first; only when all are complete are they put in place, in order, each
// replaced file kept under a temporary name until the last is in place. When
// one rename fails, the files already put in place are put back as they were.
// Errors as SaveBytesWhole. Two entries naming one file are a logic error of
// the caller (std::invalid_argument).
void SaveFilesWhole(const std::vector<std::pair<QString, QByteArray>>& files, const SaveOptions& options = {});

}  // namespace platograph
