#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace Zarvel::PDF {

// A file as last seen: which file it is (device and inode) and a mark of its contents (size
// and modification time).
struct FileStamp {
    bool exists = false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modifiedNs = 0;

    // Follows symbolic links.
    static FileStamp Of(const QString& path);
    bool IsSameFile(const FileStamp& other) const {
        return exists && other.exists && device == other.device && inode == other.inode;
    }
    bool operator==(const FileStamp& other) const {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
               modifiedNs == other.modifiedNs;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// Whether two paths name one file: the same device and inode (through symbolic links and hard
// links alike), or, where neither exists, the same name in the same folder.
bool IsSameFile(const QString& a, const QString& b);

// The file of one open document: the name it goes by among the open documents, and whether
// another program has changed it since the document read it or wrote it. The files of all open
// documents share one system watch (a user may have only a few). GUI thread only.
class DocumentFile : public QObject {
    Q_OBJECT
    // Another program has changed the file and the user has not chosen yet what to do.
    Q_PROPERTY(bool changedOnDisk READ IsChangeNoticed NOTIFY changedOnDiskChanged)
    Q_PROPERTY(QString fileName READ FileName NOTIFY fileNameChanged)
public:
    // Without a file (a new, merged or image document) the path is the document's name only.
    DocumentFile(const QString& path, bool hasFile, QObject* parent = nullptr);
    ~DocumentFile() override;

    // The document and the file at path hold the same now: just opened from it or saved to it.
    void Synced(const QString& path);
    // The file at the path is no longer the one the document holds (replaced or rewritten);
    // a file that is gone has nothing to lose and does not count.
    bool ChangedSinceSynced() const;
    bool IsChangeNoticed() const { return noticed; }
    QString FileName() const;
    // Another open document goes by that file.
    bool IsFileOfAnother(const QString& path) const;

    // The user keeps the document as it is: no notice until the file changes again.
    Q_INVOKABLE void keepOpenVersion();

    const QString& Path() const { return path; }
    bool HasFile() const { return hasFile; }

signals:
    void changedOnDiskChanged();
    void fileNameChanged();

private:
    friend class DocumentFileWatch;
    // A change reported on the file or its folder: looked at once the writing has calmed.
    void Poke();
    void Check();
    void SetNoticed(bool on);

    QString path;
    bool hasFile = false;
    FileStamp synced;  // what the document holds
    FileStamp kept;    // the change the user chose to keep the document over
    bool noticed = false;
    QTimer settle;
};

}  // namespace Zarvel::PDF
