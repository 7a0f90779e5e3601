#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include <sys/types.h>

namespace Zarvel::Test {

// What may be found in a folder the program cleans or reads, planted under a name the caller
// picks so that it passes for one of the folder's own files.
enum class Planted {
    LinkToFile,    // a link to the file "file" of the outside folder
    LinkToFolder,  // a link to the outside folder "folder", which holds a file
    ClosedFolder,  // a 0500 folder holding a link to the read-only (0444) outside file "read-only"
    Pipe,          // a named pipe
    Socket,        // a listening socket's file
};
inline constexpr Planted kEveryPlanting[] = {Planted::LinkToFile, Planted::LinkToFolder, Planted::ClosedFolder,
                                             Planted::Pipe, Planted::Socket};
const char* NameOf(Planted what);

// Plants `what` as `folder`/`name`, with what its links reach made in `outside` (made when
// missing). False when it could not be made.
bool Plant(Planted what, const QString& folder, const QString& name, const QString& outside);

// Everything below `folder` (itself included) as lines of path, type, mode, size, a hash of a
// file's bytes and a link's target, read without following a link: two equal states mean
// nothing there was removed, written, or changed in mode.
QStringList TreeState(const QString& folder);

// Waits at most `timeoutMs` for the child process to end, then kills it: its wait status, or -1
// when it had to be killed (it blocked).
int WaitForChild(pid_t child, int timeoutMs);

// A normal user, for what root's privileges would hide (root ignores file modes): the test's own
// user, or "nobody" when the test runs as root. Its folder, under /tmp with mode 0700, is
// that user's; it goes with the object.
class NormalUser {
public:
    NormalUser();
    ~NormalUser();
    NormalUser(const NormalUser&) = delete;
    NormalUser& operator=(const NormalUser&) = delete;

    QString Folder() const { return folder_; }
    // Gives `path` and everything below it to the user.
    void Own(const QString& path) const;
    // Runs `work` in a child process as the user and gives the child's exit code: what `work`
    // returned, or -1 when the child was killed after `timeoutMs` (it blocked) or died.
    int Run(const std::function<int()>& work, int timeoutMs = 20000) const;
    // Starts `program` as the user with exactly `environment` ("NAME=value"); the caller reaps it.
    pid_t Start(const QString& program, const QStringList& arguments, const QStringList& environment) const;

private:
    uid_t uid_;
    gid_t gid_;
    QString folder_;
};

}  // namespace Zarvel::Test
