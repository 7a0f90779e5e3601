/*
 * Holds the view settings of one tab page and reports their changes through signals. The mode and
 * flag setters hand their field and its signal to one helper, which drops equal values, so a
 * repeated call stays silent. The tab id is set directly and without a signal, so whoever changes
 * it has to tell its own listeners.
 */
#include <Foliandra/View/TabPageState.h>

#include <Foliandra/QML/QmlRegistration.h>

namespace Zarvel::PDF::UI {

FOLIANDRA_QML_REGISTER(UncreatableType<TabPageState>("TabPageState"), "com.zarvel.qmlitems")

namespace {

// Stores the value and emits once, only when it changes.
template <typename T, typename Signal>
void Write(TabPageState* state, T& field, T value, Signal signal) {
    if (field == value) {
        return;
    }
    // Assigned before the signal, so a slot that reads the state back already gets the new value.
    field = value;
    emit(state->*signal)(value);
}

// The tabs controller hands the state to QML inside a QVariant.
[[maybe_unused]] const int kStatePointerType = qRegisterMetaType<TabPageState*>();

}  // namespace

TabPageState::TabPageState(QObject* parent) : QObject(parent) {}

TabPageState::~TabPageState() = default;

void TabPageState::setEditMode(EditMode mode) { Write(this, m_editMode, mode, &TabPageState::editModeChanged); }

void TabPageState::setAnnotationMode(AnnotationMode mode) {
    Write(this, m_annotationMode, mode, &TabPageState::annotationModeChanged);
}

void TabPageState::setPreviewMode(PreviewMode mode) {
    // Recorded before Write emits, so slots already see the mode just left. Setting A, B, B keeps
    // A as the previous mode; without this check the repeat would replace it with B.
    if (m_previewMode != mode) {
        m_previousPreviewMode = m_previewMode;
    }
    Write(this, m_previewMode, mode, &TabPageState::previewModeChanged);
}

void TabPageState::setZoomMode(ZoomMode mode) { Write(this, m_zoomMode, mode, &TabPageState::zoomModeChanged); }

void TabPageState::setIsAnyPageSelected(bool selected) {
    Write(this, m_isAnyPageSelected, selected, &TabPageState::isAnyPageSelectedChanged);
}

void TabPageState::setAreAllPagesSelected(bool selected) {
    Write(this, m_areAllPagesSelected, selected, &TabPageState::areAllPagesSelectedChanged);
}

void TabPageState::setIsActiveView(bool active) {
    Write(this, m_isActiveView, active, &TabPageState::isActiveViewChanged);
}

void TabPageState::SetTabId(int tabId) { m_tabId = tabId; }

}  // namespace Zarvel::PDF::UI
