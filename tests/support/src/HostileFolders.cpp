/*
 * Plants awkward entries such as links, pipes and closed folders, describes a tree as text, and
 * runs work as a user without root rights. Plant first makes the outside entries that its links
 * point to, then adds one entry. TreeState does not follow links, so damage done through one shows
 * only in the state of the outside folder, which a test has to take as well. NormalUser owns a
 * temporary folder, hands files to its user with Own, and forks in Run and Start; a child from
 * Start still has to be reaped, as WaitForChild does.
 */
#include <TestSupport/HostileFolders.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Zarvel::Test {
namespace {

constexpr uid_t kNobody = 65534;

// The bytes last only as long as the returned array, so constData() has to be used within the same
// expression.
QByteArray Native(const QString& path) { return QFile::encodeName(path); }

bool WriteFile(const QString& path, const QByteArray& bytes, mode_t mode) {
    QFile file(path);
    // The explicit chmod makes the mode exact whatever the umask, and coming after the write it
    // lets a 0444 file be filled first.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
           ::chmod(Native(path).constData(), mode) == 0;
}

// The outside entries the plantings reach.
bool MakeOutside(const QString& outside) {
    // Existing files are kept, so repeated plantings do not undo a change the tested code made to
    // them.
    const QDir dir(outside);
    return QDir().mkpath(outside + "/folder") &&
           (QFile::exists(dir.filePath("file")) || WriteFile(dir.filePath("file"), "outside file", 0644)) &&
           (QFile::exists(dir.filePath("folder/kept")) || WriteFile(dir.filePath("folder/kept"), "kept", 0644)) &&
           (QFile::exists(dir.filePath("read-only")) || WriteFile(dir.filePath("read-only"), "read only", 0444));
}

// Bound under a short name first: a socket's path is limited to 107 bytes, a file name is not.
bool MakeSocket(const QString& path) {
    char folder[] = "/tmp/fvs.XXXXXX";
    if (!::mkdtemp(folder))
        return false;
    // "/tmp/fvs.XXXXXX" and "/s" make 17 bytes, well within the limit. The zeroed address supplies
    // the ending null.
    const std::string bound = std::string(folder) + "/s";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bound.c_str(), bound.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The rename moves the bound socket to its long name; it works only when /tmp and the target
    // are on the same file system, and otherwise the result is false.
    const bool made = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(fd, 1) == 0 && ::rename(bound.c_str(), Native(path).constData()) == 0;
    if (fd >= 0)
        ::close(fd);
    ::unlink(bound.c_str());
    ::rmdir(folder);
    return made;
}

// The entries of a folder, sorted; empty when it cannot be read.
std::vector<std::string> Names(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    // readdir gives no fixed order, and two states of an unchanged tree must compare equal.
    std::sort(names.begin(), names.end());
    return names;
}

// Adds one line per entry, a folder before its contents; the root's own line has an empty name. A
// regular file "a" of 5 bytes and mode 0644 starts as "a type 100000 mode 644 size 5", in octal
// but for the size.
void State(const std::string& root, const std::string& relative, QStringList* lines) {
    const std::string path = relative.empty() ? root : root + "/" + relative;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        *lines << QString::fromStdString(relative) + " missing";
        return;
    }
    // A folder's size is written as 0 because it depends on the file system, not just on the
    // contents.
    QString line = QString("%1 type %2 mode %3 size %4")
                       .arg(QString::fromStdString(relative))
                       .arg(st.st_mode & S_IFMT, 0, 8)
                       .arg(st.st_mode & 07777, 0, 8)
                       .arg(S_ISDIR(st.st_mode) ? 0 : st.st_size);
    if (S_ISLNK(st.st_mode)) {
        line += " to " + QFile::symLinkTarget(QString::fromStdString(path));
    } else if (S_ISREG(st.st_mode)) {
        // Read as root would, whatever the mode; never through a link.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // A file that cannot be opened keeps its line, only without the md5 part.
        QFile file;
        if (fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            line += " md5 " + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
    }
    *lines << line;
    // The type comes from lstat, so a link to a folder stops here and cannot lead out of the tree
    // or into a loop.
    if (!S_ISDIR(st.st_mode))
        return;
    for (const std::string& name : Names(path))
        State(root, relative.empty() ? name : relative + "/" + name, lines);
}

// Opens every folder below `path` to its owner, without following links, so it can go.
void OpenUp(const std::string& path) {
    // The chmod has to precede the listing: a folder without read permission would look empty, and
    // one without write permission would not let its entries be removed.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    ::chmod(path.c_str(), 0700);
    for (const std::string& name : Names(path))
        OpenUp(path + "/" + name);
}

}  // namespace

const char* NameOf(Planted what) {
    switch (what) {
    case Planted::LinkToFile:
        return "a link to a file elsewhere";
    case Planted::LinkToFolder:
        return "a link to a folder elsewhere";
    case Planted::ClosedFolder:
        return "a 0500 folder with a link to a read-only file";
    case Planted::Pipe:
        return "a named pipe";
    case Planted::Socket:
        return "a socket";
    }
    return "?";
}

// `outside` should be absolute, since a relative link target is resolved from the link's own
// folder.
bool Plant(Planted what, const QString& folder, const QString& name, const QString& outside) {
    if (!MakeOutside(outside) || !QDir().mkpath(folder))
        return false;
    const QString path = QDir(folder).filePath(name);
    switch (what) {
    case Planted::LinkToFile:
        return QFile::link(outside + "/file", path);
    case Planted::LinkToFolder:
        return QFile::link(outside + "/folder", path);
    case Planted::ClosedFolder:
        // The link goes in before the chmod, because in a 0500 folder an ordinary owner can no
        // longer create entries.
        return QDir().mkdir(path) && QFile::link(outside + "/read-only", path + "/read-only") &&
               ::chmod(Native(path).constData(), 0500) == 0;
    case Planted::Pipe:
        return ::mkfifo(Native(path).constData(), 0600) == 0;
    case Planted::Socket:
        return MakeSocket(path);
    }
    return false;
}

QStringList TreeState(const QString& folder) {
    QStringList lines;
    State(Native(folder).toStdString(), {}, &lines);
    return lines;
}

int WaitForChild(pid_t child, int timeoutMs) {
    // Waited for through its pidfd: a child that blocks is killed at the time-out.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    pollfd poller{pidfd, POLLIN, 0};
    int ready = -1;
    while (pidfd >= 0 && (ready = ::poll(&poller, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    // Covers the time-out (0) and a failed poll or pidfd (-1). Killing the child keeps the waitpid
    // below from blocking for ever.
    if (ready != 1)
        ::kill(child, SIGKILL);
    if (pidfd >= 0)
        ::close(pidfd);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The raw wait status, to be read with WIFEXITED and the like, or -1 when the child had to be
    // killed.
    return ready == 1 ? status : -1;
}

NormalUser::NormalUser() : uid_(::geteuid() == 0 ? kNobody : ::geteuid()), gid_(::geteuid() == 0 ? kNobody : ::getegid()) {
    char pattern[] = "/tmp/fvu.XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error("cannot make a folder for the normal user");
    folder_ = QString::fromLocal8Bit(pattern);
    // mkdtemp gives a 0700 folder to its creator; under root the normal user could not enter it
    // without this.
    Own(folder_);
}

NormalUser::~NormalUser() {
    // Closed folders are opened first, or an ordinary user could not empty them.
    OpenUp(Native(folder_).toStdString());
    std::error_code ignored;
    std::filesystem::remove_all(Native(folder_).toStdString(), ignored);
}

void NormalUser::Own(const QString& path) const {
    const std::string native = Native(path).toStdString();
    ::lchown(native.c_str(), uid_, gid_);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    // System is needed for pipes, sockets and broken links, which Qt otherwise leaves out. lchown
    // above changes a link itself, not its target.
    for (const QString& name : QDir(path).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        Own(QDir(path).filePath(name));
}

int NormalUser::Run(const std::function<int()>& work, int timeoutMs) const {
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // Groups and gid go before the uid, as setuid gives up the right to change them. `work`
        // runs in a copy of the process: its memory changes are lost and only the low 8 bits of
        // its result return, so 256 reads as 0.
        const bool dropped = ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(gid_) == 0 && ::setuid(uid_) == 0);
        ::_exit(dropped ? work() : 100);
    }
    const int status = WaitForChild(child, timeoutMs);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t NormalUser::Start(const QString& program, const QStringList& arguments, const QStringList& environment) const {
    std::vector<std::string> strings = {Native(program).toStdString()};
    for (const QString& argument : arguments)
        strings.push_back(argument.toStdString());
    const std::size_t firstVariable = strings.size();
    for (const QString& variable : environment)
        strings.push_back(variable.toStdString());
    // Built before the fork, so the child need not allocate, and after `strings` is complete, as
    // growing it could move the text these pointers refer to.
    std::vector<char*> argv, envp;
    for (std::size_t i = 0; i < strings.size(); ++i)
        (i < firstVariable ? argv : envp).push_back(strings[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0))
            ::_exit(100);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(101);
    }
    // This is -1 when the fork failed. Later failures show as exit codes: 100 when the rights
    // could not be dropped, 101 when the program could not be started.
    return child;
}

}  // namespace Zarvel::Test
