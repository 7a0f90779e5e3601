/*
 * Sorts and filters a source model and keeps a selection on top of it. data and setData answer
 * SelectedRole from that selection, after mapping the proxy row to its source row, and pass other
 * roles on to the base class. Sorting or filtering here therefore leaves the selection intact, and
 * selected rows that the filter hides are still counted and still returned by getSelectedFiles.
 * Attach a model through setSource, which connects the signals that drop the selection.
 */
#include <Foliandra/QML/SortedFilteredFilesModel.h>
#include <Foliandra/QML/QmlRegistration.h>

namespace Zarvel::PDF::QML {

FOLIANDRA_QML_REGISTER(CreatableType<SortedFilteredFilesModel>("SortedFilteredFilesModel"),
                       "com.zarvel.qmlmodel")

SortedFilteredFilesModel::SortedFilteredFilesModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setDynamicSortFilter(true);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setFilterRole(NameRole);
}

QVariant SortedFilteredFilesModel::data(const QModelIndex& index, int role) const {
    if (role != SelectedRole) {
        return QSortFilterProxyModel::data(index, role);
    }
    const QModelIndex source = mapToSource(index);
    return source.isValid() && selection_.count(source.row()) > 0;
}

bool SortedFilteredFilesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != SelectedRole) {
        return QSortFilterProxyModel::setData(index, value, role);
    }
    const QModelIndex source = mapToSource(index);
    if (!source.isValid()) {
        return false;
    }
    const bool wanted = value.toBool();
    // Writing the state a row already has returns false and emits nothing, so a view that writes
    // back what it read sets off no further signals.
    if (wanted == (selection_.count(source.row()) > 0)) {
        return false;
    }
    if (wanted) {
        selection_.insert(source.row());
    } else {
        selection_.erase(source.row());
    }
    emit dataChanged(index, index, {SelectedRole});
    emit SelectedFilesCountChanged();
    return true;
}

void SortedFilteredFilesModel::unselectAll() {
    selection_.clear();
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {SelectedRole});
    emit SelectedFilesCountChanged();
}

// The selection holds source row numbers: whenever the source's rows move under them,
// they would name other files, so the selection is dropped.
void SortedFilteredFilesModel::setSource(QAbstractItemModel* model) {
    // The old model's connections go first, or its later changes would clear a selection made on
    // the new one.
    for (const auto& connection : sourceConnections_) {
        disconnect(connection);
    }
    sourceConnections_.clear();
    setSourceModel(model);
    if (model == nullptr) {
        return;
    }
    unselectAll();
    const auto clear = [this] { unselectAll(); };
    sourceConnections_ = {
        connect(model, &QAbstractItemModel::layoutChanged, this, clear),
        connect(model, &QAbstractItemModel::rowsInserted, this, clear),
        connect(model, &QAbstractItemModel::rowsRemoved, this, clear),
        connect(model, &QAbstractItemModel::rowsMoved, this, clear),
        connect(model, &QAbstractItemModel::modelReset, this, clear),
    };
}

QVariant SortedFilteredFilesModel::getSelectedFiles(const QList<int>& roles) const {
    QAbstractItemModel* source = sourceModel();
    if (source == nullptr) {
        return {};
    }
    const auto names = roleNames();
    QVariantList files;
    for (const int row : selection_) {
        const QModelIndex sourceIndex = source->index(row, 0);
        // With rows 1 and 4 selected, one role gives two bare values and no role gives two null
        // variants, so the list's length still matches the selection. From two roles on, each
        // entry is a map keyed by role name.
        if (roles.size() < 2) {
            files.append(roles.isEmpty() ? QVariant() : source->data(sourceIndex, roles.first()));
            continue;
        }
        QVariantMap file;
        for (const int role : roles) {
            file.insert(QString::fromUtf8(names.value(role)), source->data(sourceIndex, role));
        }
        files.append(file);
    }
    return files;
}

int SortedFilteredFilesModel::selectedFilesCount() const {
    return static_cast<int>(selection_.size());
}

}  // namespace Zarvel::PDF::QML
