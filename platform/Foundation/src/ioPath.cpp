/*
 * Wraps a boost path built from UTF-8 text and reports file system failures as plain results, such
 * as false, 0 or an empty path, instead of exceptions. Queries use boost's error_code overloads,
 * while copying and renaming call the kernel directly because both must refuse an existing
 * destination. copy_file holds its two files in FileDescriptor, which closes them on the early
 * returns too, and moves the bytes through copyContents and writeAll.
 */
#include <Foundation/ioPath.h>

#include <QString>

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace Zarvel {

namespace {

// Opens a file and closes it when the scope ends.
class FileDescriptor {
public:
    // Takes over the descriptor. A negative number from a failed open is accepted, and the
    // destructor then has nothing to close.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor number twice, and the second close could hit a file
    // opened in between.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (writes can fail late).
    bool close() {
        const int fd = fd_;
        // Cleared before the close, even if that fails, so the destructor does not close the
        // number again.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Writes until nothing is left, since one write may take fewer bytes than asked: if 65536 are
// offered and 4096 taken, the next round offers the remaining 61440.
bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            // A signal arrived before anything was written, so the same bytes are offered again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Copies the bytes of one open file into another.
bool copyContents(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        // A read of zero bytes means the end of the file, so an empty source copies successfully
        // without a write.
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (!writeAll(to, buffer, got)) {
            return false;
        }
    }
}

bool isRegularFile(const fs::path& path) {
    // With an error_code, a missing file or a denied folder gives false instead of an exception.
    boost::system::error_code error;
    return fs::is_regular_file(path, error) && !error;
}

}  // namespace

// A null pointer becomes the empty path, because building a path from null is undefined.
ioPath::ioPath(const char* utf8) : path_(utf8 ? utf8 : "") {}

ioPath::ioPath(const std::string& utf8) : path_(utf8) {}

ioPath::ioPath(fs::path path) : path_(std::move(path)) {}

ioPath& ioPath::operator=(const char* utf8) {
    path_ = utf8 ? utf8 : "";
    return *this;
}

ioPath& ioPath::operator=(const std::string& utf8) {
    path_ = utf8;
    return *this;
}

ioPath ioPath::operator/(const ioPath& other) const {
    return ioPath(path_ / other.path_);
}

// Joins the texts without a separator: "a/b" + ".txt" gives "a/b.txt", where operator/ would give
// "a/b/.txt".
ioPath ioPath::operator+(const ioPath& other) const {
    return ioPath(path_.string() + other.path_.string());
}

bool ioPath::operator==(const ioPath& other) const {
    return path_ == other.path_;
}

bool ioPath::operator<(const ioPath& other) const {
    return path_ < other.path_;
}

std::string ioPath::utf8string() const {
    return path_.string();
}

std::wstring ioPath::platformString() const {
    // Explicit UTF-8 decoding, so the result does not depend on the process locale.
    return QString::fromStdString(path_.string()).toStdWString();
}

ioPath ioPath::filename() const {
    return ioPath(path_.filename());
}

ioPath ioPath::parent_path() const {
    return ioPath(path_.parent_path());
}

ioPath ioPath::stem() const {
    return ioPath(path_.stem());
}

ioPath ioPath::extension() const {
    return ioPath(path_.extension());
}

bool ioPath::empty() const {
    return path_.empty();
}

bool ioPath::exists() const {
    boost::system::error_code error;
    return !path_.empty() && fs::exists(path_, error) && !error;
}

// Returns 0 for a missing file, a folder or an error as well as for an empty file, so callers
// cannot tell these apart by the result.
std::uint64_t ioPath::file_size() const {
    if (!isRegularFile(path_)) {
        return 0;
    }
    boost::system::error_code error;
    const auto size = fs::file_size(path_, error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

// Seconds since the Unix epoch, or 0 if the path is not a regular file or cannot be read.
std::int64_t ioPath::last_write_time() const {
    if (!isRegularFile(path_)) {
        return 0;
    }
    boost::system::error_code error;
    const auto time = fs::last_write_time(path_, error);
    return error ? 0 : static_cast<std::int64_t>(time);
}

// True means that this call removed something; a path that did not exist gives false.
bool ioPath::remove() const {
    boost::system::error_code error;
    return !path_.empty() && fs::remove(path_, error) && !error;
}

bool ioPath::copy_file(const ioPath& destination) const {
    if (path_.empty() || destination.path_.empty()) {
        return false;
    }
    FileDescriptor from(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    // The check looks at the opened file, not at its name, so it holds for the very file that is
    // read. The same info supplies the permission bits of the copy.
    if (from.get() < 0 || ::fstat(from.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    // O_EXCL: an existing destination is never replaced, not even one that appears meanwhile.
    FileDescriptor to(::open(destination.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                             info.st_mode & 07777));
    if (to.get() < 0) {
        return false;
    }
    // The close belongs to the condition because a late write error may show up only there. If the
    // copying fails, the close is skipped and the destructor does it.
    if (!copyContents(from.get(), to.get()) || !to.close()) {
        // The destination is ours: leave no half-written copy behind.
        ::unlink(destination.path_.c_str());
        return false;
    }
    return true;
}

bool ioPath::rename(const ioPath& destination) const {
    if (path_.empty() || destination.path_.empty()) {
        return false;
    }
    // The kernel checks for the destination and renames in one step, so nothing can appear in
    // between.
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, destination.path_.c_str(),
                    RENAME_NOREPLACE) == 0) {
        return true;
    }
    // These three codes mean that the flag or the call is not supported. Another error, such as
    // EEXIST, is a real answer and ends here.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return false;
    }
    // The file system cannot refuse by itself: check first.
    struct stat info {};
    // lstat does not follow links, so even a dangling link counts as an existing destination. An
    // error other than ENOENT leaves the question open and also refuses.
    if (::lstat(destination.path_.c_str(), &info) == 0 || errno != ENOENT) {
        return false;
    }
    return ::rename(path_.c_str(), destination.path_.c_str()) == 0;
}

// Resolves links and dots against the real file system, so the path must exist; otherwise the
// result is empty.
ioPath ioPath::canonical_path() const {
    if (path_.empty()) {
        return {};
    }
    boost::system::error_code error;
    auto canonical = fs::canonical(path_, error);
    return error ? ioPath() : ioPath(std::move(canonical));
}

// True means that this call made a folder; one that was already there gives false.
bool ioPath::create_directories(const ioPath& path) {
    if (path.path_.empty()) {
        return false;
    }
    boost::system::error_code error;
    return fs::create_directories(path.path_, error) && !error;
}

ioPath ioPath::temp_directory_path() {
    boost::system::error_code error;
    auto temp = fs::temp_directory_path(error);
    return error ? ioPath() : ioPath(std::move(temp));
}

fs::directory_iterator ioPath::iterator() const {
    if (path_.empty()) {
        return {};
    }
    boost::system::error_code error;
    fs::directory_iterator it(path_, error);
    // A default iterator is the end iterator, so a loop over an unreadable folder runs zero times.
    return error ? fs::directory_iterator() : it;
}

std::ostream& operator<<(std::ostream& stream, const ioPath& path) {
    return stream << path.utf8string();
}

}  // namespace Zarvel
