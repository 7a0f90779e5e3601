#include <Foliandra/QML/FilesListModel.h>
#include <Foliandra/QML/QmlRegistration.h>

#include <QFileInfo>

#include <algorithm>

namespace Zarvel::PDF::QML {

FOLIANDRA_QML_REGISTER(CreatableType<FilesListModel>("FilesListModel"), "com.zarvel.qmlmodels")

FilesListModel::FilesListModel(QObject* parent) : QAbstractListModel(parent) {
    qRegisterMetaType<FilesListModel*>("FilesListModel*");
}

FilesListModel::FilesListModel(const FilesListModel& other)
    : QAbstractListModel(other.QObject::parent()), files_(other.files_) {
    qRegisterMetaType<FilesListModel*>("FilesListModel*");
}

int FilesListModel::rowCount(const QModelIndex&) const {
    return files_.size();
}

QVariant FilesListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= files_.size()) {
        return {};
    }
    const QFileInfo info(files_.at(index.row()).url.toLocalFile());
    switch (role) {
        case NameRole:
            return info.fileName();
        case SizeRole:
            // A file with anything in it never shows as 0 KB.
            return info.size() > 0 ? std::max<qint64>(1, info.size() / 1024) : qint64(0);
        default:
            return {};
    }
}

QHash<int, QByteArray> FilesListModel::roleNames() const {
    return {{NameRole, "name"}, {SizeRole, "size"}};
}

void FilesListModel::clear() {
    files_.clear();
    emit Empty();
}

void FilesListModel::append(const QUrl& url) {
    AppendFile({url, QString()});
}

void FilesListModel::append(const QList<QUrl>& urls) {
    for (const auto& url : urls) {
        append(url);
    }
}

// The list view of the windows reads the new row's number from the parent index.
void FilesListModel::AppendFile(const OpeningFileInfo& file) {
    const int row = files_.size();
    beginInsertRows(createIndex(row, row), row, row);
    files_.append(file);
    endInsertRows();
}

// The list view reads the removed row from the parent index, like for insertions.
void FilesListModel::remove(int row) {
    if (row < 0 || row >= files_.size()) {
        return;
    }
    beginRemoveRows(createIndex(row, row), row, row);
    files_.removeAt(row);
    endRemoveRows();
    if (files_.isEmpty()) {
        emit Empty();
    }
}

// The view has already reordered its items; only the rows follow.
void FilesListModel::move(int from, int to) {
    if (from < 0 || from >= files_.size() || to < 0 || to >= files_.size()) {
        return;
    }
    const OpeningFileInfo moved = files_.takeAt(from);
    files_.insert(to, moved);
    emit ItemsWereShuffled();
}

QList<OpeningFileInfo> FilesListModel::GetFiles() const {
    return files_;
}

QList<QUrl> FilesListModel::GetUrls() const {
    QList<QUrl> urls;
    for (const auto& file : files_) {
        urls.append(file.url);
    }
    return urls;
}

}  // namespace Zarvel::PDF::QML
