#pragma once

#include <QString>

#include <memory>

namespace Zarvel::Core {

// Conversions, their wrappers, the merger and the helper programs they start keep every file
// they write (decrypted copies, inputs, rendered pages, office profiles, TMPDIR of helpers) in
// private working folders of this run:
//
//   <user's cache folder>/folvane-work/<machine>/<pid>-<process start time>/<prefix>XXXXXX/
//
// never in the shared temporary folder, and on disk: a large document's files would fill the
// RAM-backed runtime folder. Every folder below the cache folder is made with mode 0700, and
// the machine's own folder is accepted only when it is a folder of this user with no access
// for others. Naming the run's folder after its process lets a later start on the same machine
// find the folders of runs that died; a home folder shared by several machines keeps each
// machine's runs apart.

// The user's private runtime folder (for local sockets): $XDG_RUNTIME_DIR, or the folder Qt
// makes for the user when it is unset, accepted only when it is a folder of this user with no
// access for others; empty when there is none.
QString PrivateRuntimeFolder();

// This run's folder, made (0700) on first use. Empty when it cannot be made: a conversion then
// fails with a message and writes nothing elsewhere.
QString RunWorkFolder();

// A private folder (0700) of a unique name, removed with everything in it when the object goes,
// as RemoveTree removes: helper programs write into it and may leave links there, or folders
// that keep their owner out, which a removal must neither follow nor open up elsewhere.
class TemporaryFolder {
public:
    // `pattern` is the folder's path ending in "XXXXXX", which becomes the unique part.
    explicit TemporaryFolder(const QString& pattern);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // False when the folder could not be made.
    bool IsValid() const { return !path_.isEmpty(); }
    // Empty when not valid.
    const QString& Path() const { return path_; }
    // Leaves the folder to the caller, who removes it: its path, and the object forgets it.
    QString Release();

private:
    QString path_;
};

// A new private working folder in this run's folder. Never null; not valid when it could not
// be made. Safe to call from any thread.
std::unique_ptr<TemporaryFolder> MakeWorkFolder(const QString& prefix = QStringLiteral("PDFConverter"));

// Removes the run folders of this user's runs whose process is gone (a process id now used by
// a process started later counts as gone), never following a link out of them. Processes still
// at work for such a run (helper programs whose home is inside its folder) are ended first.
// Called once at start; returns how many run folders were removed.
int RemoveDeadRunsWorkFolders();

// Removes this run's folder with whatever is left in it, at the end of the run (a quit, also
// one asked for by a termination signal); a later call to RunWorkFolder makes it anew.
void RemoveRunWorkFolder();

// Whether the disk of `folder` (a working folder) has room for `bytes` more, and some to spare
// for the files that go with them; false when it cannot be told.
bool HasRoomFor(const QString& folder, qint64 bytes);

// Sets every file under `folder` to 0600 and every folder to 0700, without following links;
// for files written by code that does not choose their mode (MuPDF, helper programs).
void MakeTreePrivate(const QString& folder);

// A file that leaves a working folder for the user's own folder gets the mode any new file of
// the user gets (0666 less the umask) instead of the working folder's 0600.
void GiveUsualFileMode(const QString& file);

}  // namespace Zarvel::Core
