#include "SourceFile.h"

#include <Foundation/WorkFolder.h>

#include <glog/logging.h>

#include <QFile>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel::PDF::Core {
namespace {

// An unnamed file of the folder, mode 0600; one under a name removed at once where the file
// system cannot make unnamed files.
int UnnamedFile(const std::string& folder) {
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    std::string name = folder + "/source-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(name.c_str());
    return fd;
}

// Copies the whole file; false when it could not be copied to the end.
bool CopyAll(int from, int to, long long size) {
    loff_t in = 0;
    while (in < size) {
        const ssize_t n = copy_file_range(from, &in, to, nullptr, static_cast<size_t>(size - in), 0);
        if (n > 0)
            continue;
        if (n == 0 || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP))
            return false;
        // Across file systems on older kernels: by hand.
        std::vector<char> buffer(1 << 20);
        while (in < size) {
            const ssize_t got = pread(from, buffer.data(), buffer.size(), in);
            if (got <= 0)
                return false;
            for (ssize_t done = 0; done < got;) {
                const ssize_t put = write(to, buffer.data() + done, static_cast<size_t>(got - done));
                if (put <= 0)
                    return false;
                done += put;
            }
            in += got;
        }
    }
    return true;
}

std::string LinkOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

std::unique_ptr<SourceFile> SourceFile::Open(const std::string& path, FileProblem* problem) {
    *problem = FileProblem::None;
    // Without waiting: a pipe by that name is refused, not waited on.
    const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *problem = errno == EACCES || errno == EPERM ? FileProblem::NoPermission : FileProblem::Missing;
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *problem = S_ISDIR(st.st_mode) ? FileProblem::Folder : FileProblem::NotAFile;
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::unique_ptr<SourceFile> source(new SourceFile);
    source->fd = fd;
    source->identity = FileIdentity::OfDescriptor(fd);
    source->readPath = LinkOf(source->fd);
    return source;
}

void SourceFile::KeepPrivateCopy(std::uint64_t limit) {
    if (copy)
        return;
    const QString folder =
        static_cast<std::uint64_t>(identity.size) <= limit ? Zarvel::Core::RunWorkFolder() : QString();
    if (!folder.isEmpty() && Zarvel::Core::HasRoomFor(folder, identity.size)) {
        // A writer busy with the file while it is copied: copied again once it holds still.
        for (int attempt = 0; attempt < 3 && !copy; ++attempt) {
            const int copyFd = UnnamedFile(QFile::encodeName(folder).toStdString());
            if (copyFd < 0)
                break;
            const bool whole = CopyAll(fd, copyFd, identity.size);
            const FileIdentity after = FileIdentity::OfDescriptor(fd);
            if (whole && identity.HoldsSameAs(after) && after.statusChangedNs == identity.statusChangedNs) {
                copy = true;
                close(fd);
                fd = copyFd;
            } else {
                close(copyFd);
                identity = after;
            }
        }
    }
    if (!copy)
        LOG(INFO) << "No private copy of the document's file (" << identity.size << " bytes): it is read where it is";
    readPath = LinkOf(fd);
}

SourceFile::~SourceFile() {
    if (fd >= 0)
        close(fd);
}

bool SourceFile::Unchanged() const { return copy || identity.HoldsSameAs(FileIdentity::OfDescriptor(fd)); }

}  // namespace Zarvel::PDF::Core
