#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUrl>

namespace Zarvel::PDF {

// One input of a merge or conversion.
struct OpeningFileInfo {
    QUrl url;
    QString password;
};

namespace QML {

// The files of the convert and merge windows, with name and size (KiB) for the list view.
// Passwords never leave through a role.
class FilesListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum ItemRole { NameRole = Qt::UserRole + 1, SizeRole };
    Q_ENUM(ItemRole)

    explicit FilesListModel(QObject* parent = nullptr);
    FilesListModel(const FilesListModel& other);

    Q_INVOKABLE int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    Q_INVOKABLE QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Q_INVOKABLE QHash<int, QByteArray> roleNames() const override;
    Q_INVOKABLE void clear();
    Q_INVOKABLE void append(const QUrl& url);
    Q_INVOKABLE void append(const QList<QUrl>& urls);
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void move(int from, int to);

    void AppendFile(const OpeningFileInfo& file);
    QList<OpeningFileInfo> GetFiles() const;
    QList<QUrl> GetUrls() const;

signals:
    void Empty();
    void ItemsWereShuffled();

private:
    QList<OpeningFileInfo> files_;
};

}  // namespace QML
}  // namespace Zarvel::PDF
