/*
 * Shows the file list held by a shared AbstractFileManager to QML as a list model with named
 * roles. No rows are stored here: the count and the cells are read from the manager whenever a
 * view asks. SetFileManager ties the manager's signals to the model's own, so changes there reach
 * the views, and until a manager is set the model is empty.
 */
#include <Foliandra/Model/FilesModel.h>

#include <Facetta/AbstractFileManager.h>
#include <Foliandra/QML/QmlRegistration.h>

#include <QCoreApplication>

#include <cmath>

namespace Zarvel::PDF {

FOLIANDRA_QML_REGISTER(UncreatableType<FilesModel>("FilesModel"), "com.zarvel.qmlmodel")

FilesModel::FilesModel(QObject* parent) : QAbstractListModel(parent) {
    qRegisterMetaType<ModelRoles>("FilesModel::ModelRoles");
}

FilesModel::~FilesModel() = default;

void FilesModel::SetFileManager(const std::shared_ptr<AbstractFileManager>& manager) {
    // The old manager may live on with other holders, so its connections are cut first; otherwise
    // its signals would still drive this model. Passing null leaves the model detached and empty.
    for (const auto& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
    manager_ = manager;
    if (!manager_) {
        return;
    }
    const auto layoutChanged = [this] { emit this->layoutChanged({}, NoLayoutChangeHint); };
    const auto* source = manager_.get();
    connections_ = {
        connect(source, qOverload<>(&AbstractFileManager::FileAdded), this,
                [this, layoutChanged] {
                    emit filesQuantityChanged();
                    layoutChanged();
                }),
        connect(source, qOverload<>(&AbstractFileManager::FileRemoved), this,
                [this, layoutChanged] {
                    layoutChanged();
                    emit filesQuantityChanged();
                }),
        connect(source, &AbstractFileManager::Cleared, this,
                [this, layoutChanged] {
                    layoutChanged();
                    emit filesQuantityChanged();
                }),
        connect(source, &AbstractFileManager::FilesRenamed, this, layoutChanged),
        connect(source, qOverload<int>(&AbstractFileManager::FileUpdated), this,
                [this](int row) {
                    // A row outside the current count gives an invalid index, so an update for a
                    // row that is already gone is dropped. The empty role list in dataChanged
                    // tells the views that any role may have changed.
                    const QModelIndex changed = index(row);
                    if (changed.isValid()) {
                        emit dataChanged(changed, changed, {});
                    }
                }),
    };
}

bool FilesModel::IsEmpty() const {
    return !manager_ || manager_->FilesCount() == 0;
}

int FilesModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !manager_) {
        return 0;
    }
    return manager_->FilesCount();
}

QVariant FilesModel::data(const QModelIndex& index, int role) const {
    // An index can be older than a removal, so its row is checked against the manager's present
    // count.
    if (!index.isValid() || !manager_ || index.row() >= manager_->FilesCount()) {
        return {};
    }
    const int row = index.row();
    switch (role) {
        case Preview:
            return QVariantMap(manager_->GetPreviewsSet(row));
        case Id:
            return manager_->GetDocumentId(row);
        case Name:
            return manager_->GetDocumentName(row);
        case Url: {
            const QString path = manager_->GetDocumentPath(row);
            return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
        }
        case Path:
            return manager_->GetDocumentPath(row);
        case Size:
            return SizeText(manager_->GetFileSize(row));
        case Date:
            return manager_->GetModifiedDateTime(row).toString("dd.MM.yyyy, hh:mm");
        case Selected:
            return false;
        case State:
            return manager_->GetDocumentState(row);
        default:
            return {};
    }
}

QHash<int, QByteArray> FilesModel::roleNames() const {
    // The base names stay, so the standard Qt roles remain usable beside these.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(Preview, "Preview");
    names.insert(Id, "Id");
    names.insert(Name, "Name");
    names.insert(Url, "Url");
    names.insert(Path, "Path");
    names.insert(Size, "Size");
    names.insert(Date, "Date");
    names.insert(Selected, "Selected");
    names.insert(State, "State");
    return names;
}

// Units step by 1024 and stop at MB: 1023 gives "1023 bytes", 1536 gives "1.5 KB" and 5 GiB gives
// "5120 MB". The unit is chosen before rounding, so 1048575 becomes "1024 KB". Format 'g' drops
// trailing zeros and keeps six significant digits, so 12345.67 MB shows as "12345.7 MB".
QString FilesModel::SizeText(qint64 bytes) {
    const double value = static_cast<double>(bytes);
    double number = value;
    const char* unit = "bytes";
    if (value / 1048576.0 >= 1.0) {
        number = value / 1048576.0;
        unit = "MB";
    } else if (value / 1024.0 >= 1.0) {
        number = value / 1024.0;
        unit = "KB";
    }
    number = std::round(number * 100.0) / 100.0;  // halves away from zero
    return QString("%1 %2").arg(QString::number(number, 'g', 6),
                                QCoreApplication::translate("FilesModel", unit));
}

}  // namespace Zarvel::PDF
