#include <Foliandra/Model/DocumentFile.h>

#include <Pagiron/IDocumentView.h>

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>

#include <algorithm>
#include <map>
#include <vector>


namespace Zarvel::PDF {

namespace {

// Writers save in several steps (truncate, write, rename): the file is looked at once no
// report has come for this long.
constexpr int kSettleMs = 200;

QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

FileIdentity IdentityOf(const QString& path, bool readEdges = false) {
    return path.isEmpty() ? FileIdentity{} : FileIdentity::Of(Native(path), readEdges);
}

}  // namespace

bool IsSameFile(const QString& a, const QString& b) {
    const FileIdentity first = IdentityOf(a), second = IdentityOf(b);
    if (first.exists || second.exists)
        return first.IsSameFile(second);
    // Names only: the folders with their links resolved, where they exist.
    const auto name = [](const QString& path) {
        const QFileInfo info(path);
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        return QDir(folder.isEmpty() ? info.absolutePath() : folder).filePath(info.fileName());
    };
    return name(a) == name(b);
}

// The one system watch over the files of the open documents and their folders (a file replaced
// by a rename is seen in its folder). Made with the first document file, gone with the last.
class DocumentFileWatch : public QObject {
public:
    static DocumentFileWatch& Get() {
        if (!instance)
            instance = new DocumentFileWatch;
        return *instance;
    }
    static DocumentFileWatch* Existing() { return instance; }

    void Add(DocumentFile* file) {
        files.push_back(file);
        Sync();
    }
    void Remove(DocumentFile* file) {
        files.erase(std::remove(files.begin(), files.end(), file), files.end());
        if (files.empty()) {
            instance = nullptr;
            delete this;
            return;
        }
        Sync();
    }
    const std::vector<DocumentFile*>& Files() const { return files; }

    // Watches exactly the existing files of the documents that have one, and their folders; a
    // file replaced since it was watched is watched again (the old watch follows the old file).
    void Sync() {
        QSet<QString> wantedFiles, wantedFolders;
        for (const DocumentFile* file : files) {
            if (!file->HasFile())
                continue;
            wantedFolders.insert(FolderOf(file->Path()));
            if (QFileInfo::exists(file->Path()))
                wantedFiles.insert(file->Path());
        }
        for (auto it = watchedInodes.begin(); it != watchedInodes.end();) {
            const FileIdentity now = IdentityOf(it->first);
            if (!wantedFiles.contains(it->first) || !now.exists || now.inode != it->second ||
                !watcher.files().contains(it->first)) {
                if (watcher.files().contains(it->first))
                    watcher.removePath(it->first);
                it = watchedInodes.erase(it);
            } else {
                ++it;
            }
        }
        for (const QString& path : wantedFiles) {
            if (watchedInodes.count(path))
                continue;
            const FileIdentity now = IdentityOf(path);
            if (now.exists && QFileInfo(path).isReadable() && watcher.addPath(path))
                watchedInodes[path] = now.inode;
        }
        for (const QString& folder : watcher.directories())
            if (!wantedFolders.contains(folder))
                watcher.removePath(folder);
        for (const QString& folder : wantedFolders)
            if (!watcher.directories().contains(folder) && QFileInfo(folder).isDir() && QFileInfo(folder).isReadable())
                watcher.addPath(folder);
    }

private:
    DocumentFileWatch() {
        connect(&watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) { Reported(path, {}); });
        connect(&watcher, &QFileSystemWatcher::directoryChanged, this,
                [this](const QString& folder) { Reported({}, folder); });
    }

    void Reported(const QString& path, const QString& folder) {
        // Copied: a document may go while its check runs.
        const std::vector<DocumentFile*> current = files;
        for (DocumentFile* file : current)
            if (file->HasFile() && (file->Path() == path || FolderOf(file->Path()) == folder))
                file->Poke();
        Sync();
    }

    static inline DocumentFileWatch* instance = nullptr;
    QFileSystemWatcher watcher;
    std::vector<DocumentFile*> files;
    std::map<QString, unsigned long long> watchedInodes;
};

DocumentFile::DocumentFile(const QString& path_, std::shared_ptr<IDocumentView> view_, QObject* parent)
    : QObject(parent), path(path_), view(std::move(view_)), hasFile(view && !view->GetFilePath().empty()) {
    // As the engine read it: a file put in its place since the read is already a change.
    if (hasFile)
        synced = view->GetFileIdentity();
    settle.setSingleShot(true);
    settle.setInterval(kSettleMs);
    connect(&settle, &QTimer::timeout, this, &DocumentFile::Check);
    DocumentFileWatch::Get().Add(this);
}

DocumentFile::~DocumentFile() {
    if (DocumentFileWatch* watch = DocumentFileWatch::Existing())
        watch->Remove(this);
}

void DocumentFile::Synced(const QString& newPath) {
    const bool renamed = newPath != path;
    path = newPath;
    hasFile = true;
    synced = view ? view->GetFileIdentity() : FileIdentity{};
    if (!synced.exists)
        synced = IdentityOf(path, true);
    kept = {};
    keptChange = FileChange::None;
    settle.stop();
    SetNoticed(false);
    DocumentFileWatch::Get().Sync();
    if (renamed)
        emit fileNameChanged();
}

FileChange DocumentFile::Change() const {
    if (!hasFile || !synced.exists)
        return FileChange::None;
    return synced.ChangeAt(Native(path));
}

bool DocumentFile::VersionLost() const { return Change() == FileChange::Rewritten && view && !view->KeepsItsBytes(); }

QString DocumentFile::FileName() const { return QFileInfo(path).fileName(); }

bool DocumentFile::IsFileOfAnother(const QString& other) const {
    for (const DocumentFile* file : DocumentFileWatch::Get().Files())
        if (file != this && IsSameFile(file->Path(), other))
            return true;
    return false;
}

void DocumentFile::keepOpenVersion() {
    // A version the program no longer has whole cannot be kept: the notice stays.
    if (VersionLost())
        return;
    keptChange = Change();
    kept = IdentityOf(path, true);
    SetNoticed(false);
}

void DocumentFile::Poke() { settle.start(); }

void DocumentFile::Check() {
    const FileChange change = Change();
    // What the user kept the document over is noticed again once the file changes once more.
    const bool stillKept = change != FileChange::None && change == keptChange &&
                           (change == FileChange::Gone || kept.ChangeAt(Native(path)) == FileChange::None);
    SetNoticed(change != FileChange::None && !stillKept, change);
}

void DocumentFile::SetNoticed(bool on, FileChange change) {
    const bool lost = on && change == FileChange::Rewritten && view && !view->KeepsItsBytes();
    if (noticed == on && noticedChange == change && noticedLost == lost)
        return;
    noticed = on;
    noticedChange = on ? change : FileChange::None;
    noticedLost = lost;
    emit changedOnDiskChanged();
}

}  // namespace Zarvel::PDF
