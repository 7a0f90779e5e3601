#pragma once

#include <QSortFilterProxyModel>

#include <set>
#include <vector>

namespace Zarvel::PDF::QML {

// Filters a files model by name and keeps its own selection (source rows), so that
// selecting never changes the shared files model. Any change of the source's rows clears it.
class SortedFilteredFilesModel : public QSortFilterProxyModel {
    Q_OBJECT
    Q_PROPERTY(int selectedFilesCount READ selectedFilesCount NOTIFY SelectedFilesCountChanged)
public:
    // Roles of the files model.
    static constexpr int NameRole = 259;
    static constexpr int SelectedRole = 264;

    explicit SortedFilteredFilesModel(QObject* parent = nullptr);

    Q_INVOKABLE void setSource(QAbstractItemModel* model);
    Q_INVOKABLE void unselectAll();
    Q_INVOKABLE QVariant getSelectedFiles(const QList<int>& roles) const;
    int selectedFilesCount() const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void SelectedFilesCountChanged();

private:
    std::set<int> selection_;
    std::vector<QMetaObject::Connection> sourceConnections_;
};

}  // namespace Zarvel::PDF::QML
