#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QVector>

namespace Zarvel::PDF::UI {

class TabPageState;

// One row per tab of a window, over the tabs' view states. The model only refers to the
// states; each belongs to its tab's widget.
class TabPagesModel : public QAbstractListModel {
public:
    enum Role {
        TabIdRole = Qt::UserRole,
        EditModeRole,
        AnnotationModeRole,
        PreviewModeRole,
        PreviousPreviewModeRole,  // read-only, not named to QML
        IsActiveViewRole,
        ZoomModeRole,
        IsAnyPageSelectedRole,
        AreAllPagesSelectedRole,
    };

    explicit TabPagesModel(QObject* parent = nullptr);
    ~TabPagesModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Enumeration roles take a value of the enumeration's meta type or an int naming an
    // enumerator; anything else is refused. Writing true on IsActiveViewRole first clears
    // the row that was active.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    QModelIndex FindByTabId(int tabId) const;
    // The first active row; invalid when none is.
    QModelIndex FindActive() const;
    void Append(QPointer<TabPageState> state);
    void RemoveByTabId(int tabId);

private:
    TabPageState* StateAt(const QModelIndex& index) const;

    QVector<QPointer<TabPageState>> m_states;
};

}  // namespace Zarvel::PDF::UI
