/*
 * Holds shared records in a vector and answers by path, id or row number. Add and Remove change
 * the vector first and then emit two signals, the one with the record before the one without
 * arguments, so a listener that reads back sees the new state. Sizes can be set per row, which
 * lets a test claim a huge document without having one.
 */
#pragma once

#include <Docfila/FileInfo.h>
#include <Facetta/AbstractFileManager.h>

#include <QFileInfo>

#include <map>
#include <vector>

namespace Zarvel::Test {

// A document list in memory that answers and signals as the cloud document list does: it
// matches paths by their canonical form, so an empty path matches a record without a local
// copy.
class FakeFileManager : public PDF::AbstractFileManager {
    Q_OBJECT
public:
    using Record = std::shared_ptr<PDF::FileInfo>;

    // With a local path the record starts as a local file and receives the cloud data afterwards;
    // without one it is built from the cloud data alone. The hash follows the id either way, so id
    // c1 gives md5-c1.
    static Record CloudRecord(const std::string& id, const std::string& name,
                              const ioPath& localPath = {}) {
        const PDF::FileInfo::CloudInfo info(id, name, 0, true, QUrl(), QDateTime(), QDateTime(), 0,
                                            "md5-" + id);
        if (localPath.empty()) {
            return std::make_shared<PDF::FileInfo>(info);
        }
        auto record = std::make_shared<PDF::FileInfo>(localPath, "md5-" + id);
        record->UpdateCloudInfo(info);
        return record;
    }

    // Adds quietly, as a list loaded at start-up.
    void Preload(const Record& record) { records_.push_back(record); }
    // Keyed by row number, so the size belongs to the position and not to the record.
    void SetSize(int index, qint64 size) { sizes_[index] = size; }

    void SetImageGetCallback(const ImageGetCallback&) override {}
    // The first match wins, and an empty id means that nothing matched.
    std::string GetIdByPath(const ioPath& path) override {
        const ioPath wanted = path.canonical_path();
        for (const auto& record : records_) {
            if (record->GetPath().canonical_path() == wanted) {
                return record->GetId();
            }
        }
        return {};
    }
    void Add(const Record& record) override {
        records_.push_back(record);
        emit FileAdded(record);
        emit FileAdded();
    }
    // Matches by id, so another FileInfo object with the same id removes the stored one. An
    // unknown id emits nothing.
    void Remove(const Record& record) override {
        for (auto it = records_.begin(); it != records_.end(); ++it) {
            if ((*it)->GetId() == record->GetId()) {
                // This copy keeps the record alive for the signal after the erase, which also
                // invalidates the iterator, hence the return below.
                const Record removed = *it;
                records_.erase(it);
                emit FileRemoved(std::shared_ptr<const PDF::FileInfo>(removed));
                emit FileRemoved();
                return;
            }
        }
    }
    void Rename(const QStringList&, const QString&) override {}
    void Clear() override {}
    // Only announces the row of the matching id; the stored record is left as it is.
    void Update(const std::shared_ptr<const PDF::FileInfo>& record) override {
        for (std::size_t i = 0; i < records_.size(); ++i) {
            if (records_[i]->GetId() == record->GetId()) {
                emit FileUpdated(record->GetId());
                emit FileUpdated(static_cast<int>(i));
            }
        }
    }
    int FilesCount() const override { return static_cast<int>(records_.size()); }
    int Limit() const override { return 0; }
    Record GetFileInfo(const QString& id) override {
        for (const auto& record : records_) {
            if (record->GetId() == id.toStdString()) {
                // A copy, so changes made by the caller do not reach the list.
                return std::make_shared<PDF::FileInfo>(*record);
            }
        }
        return nullptr;
    }
    QString GetDocumentName(int index) override { return Text(at(index).GetFileName()); }
    QMap<QString, QVariant> GetPreviewsSet(int) override {
        return {{"Small", QUrl::fromLocalFile("/previews/small.png")}};
    }
    QString GetDocumentId(int index) override { return Text(at(index).GetId()); }
    QString GetDocumentPath(int index) override { return Text(at(index).GetPath().utf8string()); }
    QDateTime GetModifiedDateTime(int index) override { return at(index).GetModifyTime(); }
    int GetDocumentState(int index) const override { return at(index).GetCloudStatus(); }
    qint64 GetFileSize(int index) const override {
        const auto found = sizes_.find(index);
        return found != sizes_.end() ? found->second : static_cast<qint64>(at(index).GetSize());
    }

private:
    static QString Text(const std::string& text) { return QString::fromStdString(text); }
    // at() throws for a row that does not exist. A negative index becomes a huge unsigned number
    // in the cast and throws as well.
    const PDF::FileInfo& at(int index) const { return *records_.at(static_cast<std::size_t>(index)); }

    std::vector<Record> records_;
    std::map<int, qint64> sizes_;
};

}  // namespace Zarvel::Test
