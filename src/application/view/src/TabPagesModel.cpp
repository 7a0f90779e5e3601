/*
 * Presents the states of the tab pages as a flat list model, one row per state, in the order they
 * were appended. Reads and writes both resolve the row to its state first, then go through that
 * state's getters and setters. Writes also announce the row as changed, and activating a row
 * clears the one active before. Callers locate rows by tab id, since positions shift when a row is
 * removed.
 */
#include <Foliandra/View/TabPagesModel.h>

#include <Foliandra/View/TabPageState.h>

#include <QMetaEnum>

#include <optional>

namespace Zarvel::PDF::UI {

namespace {

// The enumerator a value stands for: a value of the enumeration's own meta type, or a plain
// integer that names one of its enumerators. Anything else (texts, numbers outside) is none.
template <typename Enum>
std::optional<Enum> ToEnum(const QVariant& value) {
    // Taken as it is, without the enumerator lookup that plain integers go through below.
    if (value.userType() == qMetaTypeId<Enum>()) {
        return value.value<Enum>();
    }
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const int number = value.toInt(&ok);
        // The lookup returns null for a number without an enumerator: if none has the value 7,
        // then 7 ends as no value instead of being cast.
        if (ok && QMetaEnum::fromType<Enum>().valueToKey(number) != nullptr) {
            return static_cast<Enum>(number);
        }
        return std::nullopt;
    }
    // Stops QVariant's own conversions: the text "1" would turn into the integer 1, but is refused
    // here.
    default:
        return std::nullopt;
    }
}

// Runs the writer with the converted value; false when the value names no enumerator.
template <typename Enum>
bool WriteEnum(TabPageState* state, const QVariant& value, void (TabPageState::*writer)(Enum)) {
    const auto converted = ToEnum<Enum>(value);
    if (!converted) {
        return false;
    }
    (state->*writer)(*converted);
    return true;
}

}  // namespace

TabPagesModel::TabPagesModel(QObject* parent) : QAbstractListModel(parent) {}

TabPagesModel::~TabPagesModel() = default;

// A list: rows have no children, or views and testers would descend forever.
int TabPagesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_states.size(); }

// Gives null for an index outside the list and also for a row whose state has been destroyed,
// because the guarded pointer then reads as null. Callers have to check the result.
TabPageState* TabPagesModel::StateAt(const QModelIndex& index) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_states.size()) {
        return nullptr;
    }
    return m_states.at(index.row()).data();
}

QVariant TabPagesModel::data(const QModelIndex& index, int role) const {
    const TabPageState* state = StateAt(index);
    if (state == nullptr) {
        return {};
    }
    switch (role) {
    case TabIdRole:
        return state->GetTabId();
    case EditModeRole:
        // Wrapped with the enumeration's own meta type, so a value read here can be passed back to
        // setData and is accepted by ToEnum at once.
        return QVariant::fromValue(state->editMode());
    case AnnotationModeRole:
        return QVariant::fromValue(state->annotationMode());
    case PreviewModeRole:
        return QVariant::fromValue(state->previewMode());
    case PreviousPreviewModeRole:
        return QVariant::fromValue(state->previousPreviewMode());
    case IsActiveViewRole:
        return state->isActiveView();
    case ZoomModeRole:
        return QVariant::fromValue(state->zoomMode());
    case IsAnyPageSelectedRole:
        return state->isAnyPageSelected();
    case AreAllPagesSelectedRole:
        return state->areAllPagesSelected();
    default:
        return {};
    }
}

bool TabPagesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TabPageState* state = StateAt(index);
    if (state == nullptr) {
        return false;
    }
    switch (role) {
    case TabIdRole:
        state->SetTabId(value.toInt());
        break;
    case EditModeRole:
        // A refused value leaves before dataChanged, with the state untouched.
        if (!WriteEnum(state, value, &TabPageState::setEditMode)) {
            return false;
        }
        break;
    case AnnotationModeRole:
        if (!WriteEnum(state, value, &TabPageState::setAnnotationMode)) {
            return false;
        }
        break;
    case PreviewModeRole:
        if (!WriteEnum(state, value, &TabPageState::setPreviewMode)) {
            return false;
        }
        break;
    case ZoomModeRole:
        if (!WriteEnum(state, value, &TabPageState::setZoomMode)) {
            return false;
        }
        break;
    case IsAnyPageSelectedRole:
        state->setIsAnyPageSelected(value.toBool());
        break;
    case AreAllPagesSelectedRole:
        state->setAreAllPagesSelected(value.toBool());
        break;
    case IsActiveViewRole: {
        const bool active = value.toBool();
        // Looked up before the new row is marked, or the search could return that row instead of
        // the old one. With row 0 active and row 2 being activated, row 0 is cleared first and
        // then row 2 is set.
        const QModelIndex previous = FindActive();
        if (active && previous.isValid()) {
            // The nested call passes false, so it skips this branch and the recursion ends after
            // one level.
            setData(previous, false, IsActiveViewRole);
            emit dataChanged(previous, previous);
        }
        state->setIsActiveView(active);
        break;
    }
    default:
        return false;
    }
    // Sent without a role list, which tells views that any role may have changed; a new preview
    // mode also changes the previous one. It is sent even if the setter found an equal value.
    emit dataChanged(index, index);
    return true;
}

QHash<int, QByteArray> TabPagesModel::roleNames() const {
    return {
        {TabIdRole, "tabId"},
        {EditModeRole, "editMode"},
        {AnnotationModeRole, "annotationMode"},
        {PreviewModeRole, "previewMode"},
        {IsActiveViewRole, "isActiveView"},
        {ZoomModeRole, "zoomMode"},
        {IsAnyPageSelectedRole, "isAnyPageSelected"},
        {AreAllPagesSelectedRole, "areAllPagesSelected"},
    };
}

QModelIndex TabPagesModel::FindByTabId(int tabId) const {
    for (int row = 0; row < m_states.size(); ++row) {
        // The id lives in the state, so a row whose state is gone is passed over and cannot be
        // found by id.
        if (m_states.at(row) && m_states.at(row)->GetTabId() == tabId) {
            return index(row, 0);
        }
    }
    return {};
}

QModelIndex TabPagesModel::FindActive() const {
    for (int row = 0; row < m_states.size(); ++row) {
        if (m_states.at(row) && m_states.at(row)->isActiveView()) {
            return index(row, 0);
        }
    }
    return {};
}

void TabPagesModel::Append(QPointer<TabPageState> state) {
    // The new row's position is the old size: with three rows present, row 3 is announced as both
    // first and last.
    const int row = m_states.size();
    beginInsertRows({}, row, row);
    m_states.append(std::move(state));
    endInsertRows();
}

// Has to run while the state still exists, since the row is found through it. An unknown id
// changes nothing.
void TabPagesModel::RemoveByTabId(int tabId) {
    const QModelIndex found = FindByTabId(tabId);
    if (!found.isValid()) {
        return;
    }
    // Announced before the list shrinks, so views and persistent indexes can adjust while the old
    // rows are still in place.
    beginRemoveRows({}, found.row(), found.row());
    m_states.removeAt(found.row());
    endRemoveRows();
}

}  // namespace Zarvel::PDF::UI
