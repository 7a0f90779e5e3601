#pragma once

#include <Foundation/ioPath.h>

#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>

namespace Zarvel::PDF {

// The document record of the program; the lists hand it on without reading it.
class FileInfo;

// Registers the record and id types that the file and cloud lists' signals carry; the
// constructors call it.
void RegisterFileRecordMetaTypes();

// A list of documents (recent files, cloud files) that the document lists of the program show.
// Rows are indexes into the list, 0 first.
class AbstractFileManager : public QObject {
    Q_OBJECT
public:
    using ImageGetCallback = std::function<QImage(const QString& path)>;

    // Registers the types that the signals carry, so queued connections can deliver them.
    explicit AbstractFileManager(QObject* parent = nullptr);
    ~AbstractFileManager() override;

    virtual void SetImageGetCallback(const ImageGetCallback& callback) = 0;
    // The id of the record of that file, empty when there is none.
    virtual std::string GetIdByPath(const ioPath& path) = 0;
    virtual void Add(const std::shared_ptr<FileInfo>& file) = 0;
    virtual void Remove(const std::shared_ptr<FileInfo>& file) = 0;
    virtual void Rename(const QStringList& paths, const QString& newName) = 0;
    virtual void Clear() = 0;
    // Merges the record into the stored record with the same id.
    virtual void Update(const std::shared_ptr<const FileInfo>& file) = 0;
    virtual int FilesCount() const = 0;
    virtual int Limit() const = 0;
    // A copy of the stored record with that id, or null.
    virtual std::shared_ptr<FileInfo> GetFileInfo(const QString& id) = 0;
    virtual QString GetDocumentName(int index) = 0;
    // Preview size name ("Small", "Medium", "Large") to the preview's URL.
    virtual QMap<QString, QVariant> GetPreviewsSet(int index) = 0;
    virtual QString GetDocumentId(int index) = 0;
    virtual QString GetDocumentPath(int index) = 0;
    virtual QDateTime GetModifiedDateTime(int index) = 0;
    // A FileInfo::CloudStatus value.
    virtual int GetDocumentState(int index) const = 0;
    virtual qint64 GetFileSize(int index) const = 0;

signals:
    void FileAdded();
    void FileAdded(const std::shared_ptr<FileInfo>& file);
    void FileRemoved();
    void FileRemoved(const std::shared_ptr<const FileInfo>& file);
    void Cleared();
    void FilesRenamed();
    void FileUpdated(int index);
    void FileUpdated(const std::string& id);
};

}  // namespace Zarvel::PDF

Q_DECLARE_METATYPE(std::shared_ptr<Zarvel::PDF::FileInfo>)
Q_DECLARE_METATYPE(std::shared_ptr<const Zarvel::PDF::FileInfo>)
Q_DECLARE_METATYPE(std::string)
