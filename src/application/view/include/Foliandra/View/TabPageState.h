/*
 * Keeps the tool, thumbnail, zoom and page-selection settings of one tab in plain members, exposed
 * as Qt properties so that QML can bind to them. Modes and selection flags can be written from QML
 * as well as from C++, and each has its own change signal. The active flag is read-only to QML,
 * and the tab id is no property at all, so both are set from C++ alone.
 */
#pragma once

#include <QObject>

namespace Zarvel::PDF::UI {

// The view state of one tab: which tools are on, how thumbnails and zoom are shown and
// whether the tab is the active one of its window. The tab's QML reads and writes it as
// "tabPageState"; the widget side reaches it through the window's TabPagesModel.
class TabPageState : public QObject {
    Q_OBJECT
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(EditMode editMode READ editMode WRITE setEditMode NOTIFY editModeChanged)
    Q_PROPERTY(AnnotationMode annotationMode READ annotationMode WRITE setAnnotationMode NOTIFY annotationModeChanged)
    Q_PROPERTY(PreviewMode previewMode READ previewMode WRITE setPreviewMode NOTIFY previewModeChanged)
    Q_PROPERTY(PreviewMode previousPreviewMode READ previousPreviewMode)
    Q_PROPERTY(ZoomMode zoomMode READ zoomMode WRITE setZoomMode NOTIFY zoomModeChanged)
    Q_PROPERTY(bool isAnyPageSelected READ isAnyPageSelected WRITE setIsAnyPageSelected NOTIFY isAnyPageSelectedChanged)
    Q_PROPERTY(bool areAllPagesSelected READ areAllPagesSelected WRITE setAreAllPagesSelected NOTIFY areAllPagesSelectedChanged)
    Q_PROPERTY(bool isActiveView READ isActiveView NOTIFY isActiveViewChanged)
public:
    // The numbers matter outside this class: TabPagesModel also accepts a mode as an int. So 3
    // names a ZoomMode (FreeSize) but no EditMode. QML must write the enumeration's name too, as
    // in EditMode.None, because None occurs in three of them.
    enum class EditMode { Edit = 0, AddText = 1, None = 2 };
    Q_ENUM(EditMode)
    enum class AnnotationMode { Annotation = 0, AddHighlight = 1, None = 2 };
    Q_ENUM(AnnotationMode)
    enum class PreviewMode { Original = 0, FSP = 1, None = 2 };
    Q_ENUM(PreviewMode)
    enum class ZoomMode { ActualSize = 0, FitToWidth = 1, FitToHeight = 2, FreeSize = 3 };
    Q_ENUM(ZoomMode)

    explicit TabPageState(QObject* parent = nullptr);
    ~TabPageState() override;

    EditMode editMode() const { return m_editMode; }
    AnnotationMode annotationMode() const { return m_annotationMode; }
    PreviewMode previewMode() const { return m_previewMode; }
    // The property has no notify signal, so a QML binding to it does not update by itself.
    PreviewMode previousPreviewMode() const { return m_previousPreviewMode; }
    ZoomMode zoomMode() const { return m_zoomMode; }
    bool isAnyPageSelected() const { return m_isAnyPageSelected; }
    bool areAllPagesSelected() const { return m_areAllPagesSelected; }
    bool isActiveView() const { return m_isActiveView; }
    int GetTabId() const { return m_tabId; }

    void setEditMode(EditMode mode);
    void setAnnotationMode(AnnotationMode mode);
    // Remembers the mode it replaces as previousPreviewMode.
    void setPreviewMode(PreviewMode mode);
    void setZoomMode(ZoomMode mode);
    void setIsAnyPageSelected(bool selected);
    void setAreAllPagesSelected(bool selected);
    void setIsActiveView(bool active);
    void SetTabId(int tabId);

signals:
    void areAllPagesSelectedChanged(bool areAllPagesSelected);
    // The enumeration is spelled with its full namespace because moc records parameter types as
    // text, and string-based connections match on that text.
    void editModeChanged(Zarvel::PDF::UI::TabPageState::EditMode editMode);
    void annotationModeChanged(Zarvel::PDF::UI::TabPageState::AnnotationMode annotationMode);
    void isActiveViewChanged(bool isActiveView);
    void isAnyPageSelectedChanged(bool isAnyPageSelected);
    void previewModeChanged(Zarvel::PDF::UI::TabPageState::PreviewMode previewMode);
    void zoomModeChanged(Zarvel::PDF::UI::TabPageState::ZoomMode zoomMode);

private:
    EditMode m_editMode = EditMode::None;
    AnnotationMode m_annotationMode = AnnotationMode::None;
    PreviewMode m_previewMode = PreviewMode::Original;
    // Equals the current mode until the first switch. Going from Original to None and then to FSP
    // leaves None here.
    PreviewMode m_previousPreviewMode = PreviewMode::Original;
    ZoomMode m_zoomMode = ZoomMode::FitToWidth;
    bool m_isAnyPageSelected = false;
    bool m_areAllPagesSelected = false;
    // A new state counts as active until setIsActiveView(false) is called.
    bool m_isActiveView = true;
    // Stays -1 until SetTabId gives the tab its id.
    int m_tabId = -1;
};

}  // namespace Zarvel::PDF::UI
