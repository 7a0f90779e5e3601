#pragma once

#include <Pagiron/FileIdentity.h>

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace Zarvel::PDF {

class IDocumentView;

// Whether two paths name one file: the same device and inode (through symbolic links and hard
// links alike), or, where neither exists, the same name in the same folder.
bool IsSameFile(const QString& a, const QString& b);

// The file of one open document: the name it goes by among the open documents, and whether
// another program has changed, replaced, moved or removed it since the document read it or
// wrote it, judged against the file the engine read (or last wrote), as the document's view
// tells (IDocumentView::GetFileIdentity). The files of all open documents share one system
// watch (a user may have only a few). GUI thread only.
class DocumentFile : public QObject {
    Q_OBJECT
    // Another program has changed the file and the user has not chosen yet what to do.
    Q_PROPERTY(bool changedOnDisk READ IsChangeNoticed NOTIFY changedOnDiskChanged)
    // What the notice is about: nothing goes by the file's name any more.
    Q_PROPERTY(bool gone READ IsGone NOTIFY changedOnDiskChanged)
    // The file was rewritten in place and the document read part of its bytes from it (no
    // private copy): the version shown cannot be kept whole, only saved elsewhere as it is.
    Q_PROPERTY(bool versionLost READ IsVersionLost NOTIFY changedOnDiskChanged)
    Q_PROPERTY(QString fileName READ FileName NOTIFY fileNameChanged)
public:
    // Without a file (a new, merged or image document) the path is the document's name only.
    DocumentFile(const QString& path, std::shared_ptr<IDocumentView> view, QObject* parent = nullptr);
    ~DocumentFile() override;

    // The document and the file at path hold the same now: just saved to it (the engine took
    // the written file's identity).
    void Synced(const QString& path);
    // How the file at the path differs from the one the document holds.
    FileChange Change() const;
    // The file at the path is no longer the one the document holds: replaced, rewritten, moved
    // or removed. Saving in place then asks first.
    bool ChangedSinceSynced() const { return Change() != FileChange::None; }
    // The document's version can no longer be saved in place whole: the file was rewritten
    // in place and the engine read from it (no private copy).
    bool VersionLost() const;
    bool IsGone() const { return noticed && noticedChange == FileChange::Gone; }
    bool IsVersionLost() const { return noticed && noticedLost; }
    bool IsChangeNoticed() const { return noticed; }
    QString FileName() const;
    // Another open document goes by that file.
    bool IsFileOfAnother(const QString& path) const;

    // The user keeps the document as it is: no notice until the file changes again.
    Q_INVOKABLE void keepOpenVersion();

    const QString& Path() const { return path; }
    // Which file the document holds, as its read (or last write) took it.
    const FileIdentity& Identity() const { return synced; }
    bool HasFile() const { return hasFile; }

signals:
    void changedOnDiskChanged();
    void fileNameChanged();

private:
    friend class DocumentFileWatch;
    // A change reported on the file or its folder: looked at once the writing has calmed.
    void Poke();
    void Check();
    void SetNoticed(bool on, FileChange change = FileChange::None);

    QString path;
    std::shared_ptr<IDocumentView> view;
    bool hasFile = false;
    FileIdentity synced;  // what the document holds
    FileIdentity kept;    // the file the user chose to keep the document over
    FileChange keptChange = FileChange::None;
    FileChange noticedChange = FileChange::None;
    bool noticedLost = false;
    bool noticed = false;
    QTimer settle;
};

}  // namespace Zarvel::PDF
