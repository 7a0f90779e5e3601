#include <Foliandra/Model/DocumentFile.h>

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>

#include <algorithm>
#include <map>
#include <vector>

#include <sys/stat.h>

namespace Zarvel::PDF {

namespace {

// Writers save in several steps (truncate, write, rename): the file is looked at once no
// report has come for this long.
constexpr int kSettleMs = 200;

QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

}  // namespace

FileStamp FileStamp::Of(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return stamp;
}

bool IsSameFile(const QString& a, const QString& b) {
    const FileStamp first = FileStamp::Of(a), second = FileStamp::Of(b);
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
            if (FileStamp::Of(file->Path()).exists)
                wantedFiles.insert(file->Path());
        }
        for (auto it = watchedInodes.begin(); it != watchedInodes.end();) {
            const FileStamp now = FileStamp::Of(it->first);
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
            const FileStamp now = FileStamp::Of(path);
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

DocumentFile::DocumentFile(const QString& path_, bool hasFile_, QObject* parent)
    : QObject(parent), path(path_), hasFile(hasFile_) {
    if (hasFile)
        synced = FileStamp::Of(path);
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
    synced = FileStamp::Of(path);
    kept = {};
    settle.stop();
    SetNoticed(false);
    DocumentFileWatch::Get().Sync();
    if (renamed)
        emit fileNameChanged();
}

bool DocumentFile::ChangedSinceSynced() const {
    if (!hasFile)
        return false;
    const FileStamp now = FileStamp::Of(path);
    return now.exists && now != synced;
}

QString DocumentFile::FileName() const { return QFileInfo(path).fileName(); }

bool DocumentFile::IsFileOfAnother(const QString& other) const {
    for (const DocumentFile* file : DocumentFileWatch::Get().Files())
        if (file != this && IsSameFile(file->Path(), other))
            return true;
    return false;
}

void DocumentFile::keepOpenVersion() {
    kept = FileStamp::Of(path);
    SetNoticed(false);
}

void DocumentFile::Poke() { settle.start(); }

void DocumentFile::Check() { SetNoticed(ChangedSinceSynced() && FileStamp::Of(path) != kept); }

void DocumentFile::SetNoticed(bool on) {
    if (noticed == on)
        return;
    noticed = on;
    emit changedOnDiskChanged();
}

}  // namespace Zarvel::PDF
