// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/filesave.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platograph {

namespace {

std::string FullName(const QString& fileName) { return QFileInfo(fileName).absoluteFilePath().toStdString(); }

// "Cannot create file <full name>", with the system's reason when it gave one.
[[noreturn]] void CannotCreate(const QString& fileName, int error = 0) {
    const std::string brief = "Cannot create file " + FullName(fileName);
    if (error == 0) throw SaveError(brief);
    throw SaveError(brief, std::strerror(error));
}

[[noreturn]] void StreamWriteError(const QString& fileName, int error) {
    throw SaveError("Stream write error", FullName(fileName) + ": " + std::strerror(error));
}

// A target as the checks found it: where its bytes go and what was there.
struct Target {
    QString name;         // as given, for messages
    std::string path;     // the file replaced: a symbolic link's target, absolute
    std::string folder;   // path's folder
    std::string base;     // path's last part
    long nameMax = 0;     // the file system's longest name in folder, bytes (0: no limit known)
    bool existed = false;
    struct stat old {};  // the replaced file, when existed
};

std::string Encoded(const QString& name) { return QFile::encodeName(name).toStdString(); }

Target Inspect(const QString& fileName) {
    if (fileName.isEmpty()) CannotCreate(fileName);
    Target target;
    target.name = fileName;
    target.path = Encoded(QFileInfo(fileName).absoluteFilePath());
    if (target.path.size() >= PATH_MAX) CannotCreate(fileName, ENAMETOOLONG);
    // stat() follows symbolic links: a link is judged by what it points at,
    // and the file it points at is the one replaced. A link to nothing is
    // replaced itself.
    if (::stat(target.path.c_str(), &target.old) == 0) {
        if (!S_ISREG(target.old.st_mode)) CannotCreate(fileName);
        char* real = ::realpath(target.path.c_str(), nullptr);
        if (real == nullptr) CannotCreate(fileName, errno == ENAMETOOLONG ? ENAMETOOLONG : 0);
        target.path = real;
        std::free(real);
        target.existed = true;
    } else if (errno == ENAMETOOLONG) {
        CannotCreate(fileName, ENAMETOOLONG);
    }
    const auto slash = target.path.rfind('/');
    target.folder = slash == 0 ? std::string("/") : target.path.substr(0, slash);
    target.base = target.path.substr(slash + 1);

    // A missing folder, or a file where the folder should be, is named as such.
    struct stat folder {};
    if (::stat(target.folder.c_str(), &folder) != 0) CannotCreate(fileName, errno);
    if (!S_ISDIR(folder.st_mode)) CannotCreate(fileName, ENOTDIR);
    if (::access(target.folder.c_str(), W_OK | X_OK) != 0) CannotCreate(fileName);
    errno = 0;
    target.nameMax = ::pathconf(target.folder.c_str(), _PC_NAME_MAX);
    if (target.nameMax < 0) target.nameMax = 0;
    if (target.base.empty() || (target.nameMax > 0 && static_cast<long>(target.base.size()) > target.nameMax))
        CannotCreate(fileName, target.base.empty() ? 0 : ENAMETOOLONG);
    if (target.existed) {
        // A file its owner may not write is not replaced, not even by root.
        if ((target.old.st_mode & S_IWUSR) == 0 || ::access(target.path.c_str(), W_OK) != 0) CannotCreate(fileName);
        // In a sticky folder only the file's owner, the folder's owner or root
        // may replace it.
        const uid_t user = ::geteuid();
        if ((folder.st_mode & S_ISVTX) != 0 && user != 0 && user != target.old.st_uid && user != folder.st_uid)
            CannotCreate(fileName);
    }
    return target;
}

// Removes what it holds unless released: the temporary files and the kept
// old files of one save.
class Leftovers {
public:
    ~Leftovers() {
        for (const std::string& path : paths_) ::unlink(path.c_str());
    }
    void Add(const std::string& path) { paths_.insert(path); }
    void Release(const std::string& path) { paths_.erase(path); }

private:
    std::set<std::string> paths_;
};

// Makes something beside target under a name of its own (target's name
// shortened to fit, a dot and six random letters) through make, which returns
// -1 with errno when it fails; tries other names while a name is taken.
// Returns what make returned, the name in made.
template <typename Make>
int MakeBeside(const Target& target, std::string& made, Make make) {
    constexpr std::size_t kSuffix = 7;
    const std::size_t longest = target.nameMax > 0 ? static_cast<std::size_t>(target.nameMax) : NAME_MAX;
    const std::string prefix = target.base.substr(0, longest > kSuffix ? longest - kSuffix : 0);
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + '.';
        for (std::size_t k = 1; k < kSuffix; ++k)
            name += kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))];
        made = (target.folder == "/" ? std::string() : target.folder) + '/' + name;
        const int result = make(made);
        if (result >= 0 || errno != EEXIST) return result;
    }
    errno = EEXIST;
    return -1;
}

// A new empty file beside target; its descriptor, or -1 with errno.
int CreateBeside(const Target& target, std::string& created) {
    return MakeBeside(target, created, [](const std::string& path) {
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    });
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Closes fd, keeping the first errno of a failure.
bool Close(int fd, bool ok) {
    const int saved = errno;
    const bool closed = ::close(fd) == 0;
    if (!ok) errno = saved;
    return ok && closed;
}

// Writes bytes into a temporary file beside target, with the replaced file's
// owner and permission bits; its path.
std::string WriteTemporary(const Target& target, const QByteArray& bytes, Leftovers& leftovers) {
    std::string temporary;
    const int fd = CreateBeside(target, temporary);
    if (fd < 0) CannotCreate(target.name, errno);
    leftovers.Add(temporary);
    bool ok = true;
    if (target.existed) {
        // The owner where the user may give it (root); then the mode, exactly.
        if (target.old.st_uid != ::geteuid() || target.old.st_gid != ::getegid()) {
            // Refused to a user who may not give the file away: the file is theirs then.
            if (::fchown(fd, target.old.st_uid, target.old.st_gid) != 0) {
            }
        }
        ok = ::fchmod(fd, target.old.st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    ok = ok && ::fsync(fd) == 0;
    if (!Close(fd, ok)) StreamWriteError(target.name, errno);
    return temporary;
}

// Keeps the file target replaces under a name of its own until the save is
// over: a second link to it, or where the file system has no links (vfat) a
// copy with the same bytes, owner and mode.
std::string KeepOld(const Target& target, Leftovers& leftovers, bool noHardLinks) {
    std::string kept;
    const auto link = [&](const std::string& path) {
        if (noHardLinks) {
            errno = EPERM;  // what vfat answers
            return -1;
        }
        return ::link(target.path.c_str(), path.c_str());
    };
    if (MakeBeside(target, kept, link) == 0) {
        leftovers.Add(kept);
        return kept;
    }
    QFile old(QFile::decodeName(QByteArray::fromStdString(target.path)));
    if (!old.open(QIODevice::ReadOnly)) StreamWriteError(target.name, EACCES);
    const QByteArray bytes = old.readAll();
    if (old.error() != QFileDevice::NoError) StreamWriteError(target.name, EIO);
    return WriteTemporary(target, bytes, leftovers);
}

}  // namespace

void CheckSaveTarget(const QString& fileName) { (void)Inspect(fileName); }

void SaveBytesWhole(const QString& fileName, const QByteArray& bytes, const SaveOptions& options) {
    SaveFilesWhole({{fileName, bytes}}, options);
}

void SaveFilesWhole(const std::vector<std::pair<QString, QByteArray>>& files, const SaveOptions& options) {
    std::vector<Target> targets;
    for (const auto& file : files) {
        targets.push_back(Inspect(file.first));
        for (std::size_t j = 0; j + 1 < targets.size(); ++j)
            if (targets[j].path == targets.back().path) throw std::invalid_argument("one file named twice");
    }
    Leftovers leftovers;
    std::vector<std::string> temporaries;
    for (std::size_t i = 0; i < files.size(); ++i)
        temporaries.push_back(WriteTemporary(targets[i], files[i].second, leftovers));
    // Every replaced file but the last is kept until all are in place: the
    // last rename is the one that cannot be followed by a failure.
    std::vector<std::string> kept(files.size());
    for (std::size_t i = 0; i + 1 < files.size(); ++i)
        if (targets[i].existed) kept[i] = KeepOld(targets[i], leftovers, options.noHardLinks);

    if (options.beforeRename) options.beforeRename();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (::rename(temporaries[i].c_str(), targets[i].path.c_str()) == 0) {
            leftovers.Release(temporaries[i]);
            continue;
        }
        const int error = errno;
        // Undone in reverse: the old files back in place, the new ones gone.
        for (std::size_t j = i; j-- > 0;) {
            if (kept[j].empty()) {
                ::unlink(targets[j].path.c_str());
            } else {
                // Where even that fails, the old file stays under its kept name.
                (void)::rename(kept[j].c_str(), targets[j].path.c_str());
                leftovers.Release(kept[j]);
            }
        }
        StreamWriteError(targets[i].name, error);
    }
}

}  // namespace platograph
