#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>

namespace Zarvel::PDF::QML {

// Font families with their style names, "Regular" first, for the text side bar.
class FontListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int TextRole = Qt::UserRole + 1;

    explicit FontListModel(QObject* parent = nullptr);
    ~FontListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QStringList getStyleModel(int index) const;
    Q_INVOKABLE QVariantMap get(int row) const;
    // The row of the family, else of the installed family that serves it (a text set in Times
    // is drawn in Nimbus Roman where that stands in for it); -1 when neither is listed.
    Q_INVOKABLE int familyRow(const QString& family) const;

    void SetFonts(const QString& family, QStringList styles);
    void Clear();

private:
    std::unique_ptr<std::map<int, std::pair<QString, QStringList>>> fonts_;
};

}  // namespace Zarvel::PDF::QML
