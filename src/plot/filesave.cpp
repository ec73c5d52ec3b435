#include "plot/filesave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace platograph {

namespace {

[[noreturn]] void CannotCreate(const QString& fileName) {
    throw SaveError("Cannot create file " + QFileInfo(fileName).absoluteFilePath().toStdString());
}

[[noreturn]] void StreamWriteError() { throw SaveError("Stream write error"); }

bool Accessible(const QString& path, int mode) {
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

// Writes bytes into an opened save file and pushes them out of Qt's buffer;
// false when any part did not reach the file.
bool WriteAll(QSaveFile& file, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) return false;
        done += written;
    }
    // QSaveFile::commit() does not report a failing last buffered write.
    return file.flush() && file.error() == QFileDevice::NoError;
}

}  // namespace

void CheckSaveTarget(const QString& fileName) {
    if (fileName.isEmpty()) CannotCreate(fileName);
    // exists() and isFile() follow symbolic links: a link is judged by what it
    // points at, and the file it points at is the one replaced.
    const QFileInfo target(fileName);
    QString folder = target.absolutePath();
    if (target.exists()) {
        if (!target.isFile() || !Accessible(target.absoluteFilePath(), W_OK)) CannotCreate(fileName);
        folder = QFileInfo(target.canonicalFilePath()).absolutePath();
    }
    if (!QFileInfo(folder).isDir() || !Accessible(folder, W_OK | X_OK)) CannotCreate(fileName);
}

void SaveBytesWhole(const QString& fileName, const QByteArray& bytes) {
    SaveFilesWhole({{fileName, bytes}});
}

void SaveFilesWhole(const std::vector<std::pair<QString, QByteArray>>& files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        CheckSaveTarget(files[i].first);
        for (std::size_t j = 0; j < i; ++j)
            if (QFileInfo(files[i].first).absoluteFilePath() == QFileInfo(files[j].first).absoluteFilePath())
                throw std::invalid_argument("one file named twice");
    }
    // Unfinished temporary files are removed when these go out of scope.
    std::vector<std::unique_ptr<QSaveFile>> open;
    for (const auto& [name, bytes] : files) {
        auto file = std::make_unique<QSaveFile>(name);
        file->setDirectWriteFallback(false);
        if (!file->open(QIODevice::WriteOnly)) CannotCreate(name);
        if (!WriteAll(*file, bytes)) {
            file->cancelWriting();
            StreamWriteError();
        }
        open.push_back(std::move(file));
    }
    for (auto& file : open)
        if (!file->commit()) StreamWriteError();
}

}  // namespace platograph
