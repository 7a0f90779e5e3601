#pragma once

#include <QAbstractListModel>
#include <QMetaObject>

#include <memory>
#include <vector>

namespace Zarvel::PDF {

class AbstractFileManager;

// The list model over one document list (recent or cloud files). It keeps no rows: every
// value is asked of the manager when a view reads it, and the manager's change signals become
// layout and data signals. QML reads the roles as FilesModel.Url and so on.
class FilesModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool isEmpty READ IsEmpty NOTIFY filesQuantityChanged)
public:
    enum ModelRoles {
        Preview = Qt::UserRole + 1,
        Id,
        Name,
        Url,
        Path,
        Size,
        Date,
        Selected,
        State,
    };
    Q_ENUM(ModelRoles)

    explicit FilesModel(QObject* parent);
    ~FilesModel() override;

    // Drops the connections of the previous manager; null leaves the model without one.
    void SetFileManager(const std::shared_ptr<AbstractFileManager>& manager);
    bool IsEmpty() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "1.5 KB", "3072 MB": two decimals at most, no unit above MB.
    static QString SizeText(qint64 bytes);

signals:
    void filesQuantityChanged();

private:
    std::shared_ptr<AbstractFileManager> manager_;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace Zarvel::PDF
