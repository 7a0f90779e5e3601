// The enabled and checked states of the menu bar's items.
#include "MenuBarImpl.h"

#include <Application/LookAndFeel/ILookAndFeelManager.h>
#include <Foliandra/Model/FilesModel.h>
#include <Foliandra/Model/ModelController.h>
#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/Statistics/StatisticsController.h>
#include <Foliandra/View/ApplicationWindow.h>
#include <Foliandra/View/TabPagesModel.h>
#include <Foliandra/View/TabWidget.h>
#include <Foliandra/View/TabsController.h>

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace Zarvel::PDF::UI {

namespace {

// An unreadable role (no active row) reads as the fallback, never as the enumeration's 0.
template <typename Enum>
Enum ReadEnum(const QVariant& value, Enum fallback) {
    // Tested first because converting an invalid variant would give 0, which may be a real value
    // of the enumeration.
    if (!value.isValid())
        return fallback;
    if (value.userType() == qMetaTypeId<Enum>())
        return value.value<Enum>();
    // Accepts a role stored as a plain number too: an int 2 becomes the enumerator with value 2,
    // while a text that is not a number gives the fallback.
    bool ok = false;
    const int raw = value.toInt(&ok);
    return ok ? static_cast<Enum>(raw) : fallback;
}

}  // namespace

// Returns -1 when there is no window, tab strip or controller; ReadInputs passes that on and tests
// the result of the model lookup.
int MenuBar::Impl::ActiveDocumentId() const {
    // The window's active document is its tabs controller's; the controller is reached through
    // the tab strip that the window embeds.
    QWidget* root = window ? static_cast<QWidget*>(window) : bar->parentWidget();
    // Searches all descendants of the window, so the strip is found however deeply it is nested.
    const auto* tabWidget = root ? root->findChild<TabWidget*>() : nullptr;
    const QPointer<TabsController> tabs = tabWidget ? tabWidget->GetTabsController() : nullptr;
    return tabs ? tabs->GetActiveDocumentId() : -1;
}

// Takes one snapshot for a whole update. A missing source leaves the defaults of MenuInputs in
// place, so the update methods need no checks for absent controllers or models.
MenuInputs MenuBar::Impl::ReadInputs() const {
    MenuInputs in;
    if (modelController) {
        if (const auto model = modelController->GetModel(ActiveDocumentId()))
            in.model = *model;
    }
    if (tabPagesModel) {
        const QModelIndex active = tabPagesModel->FindActive();
        in.editMode = ReadEnum(tabPagesModel->data(active, TabPagesModel::EditModeRole), TabPageState::EditMode::None);
        in.previewMode =
            ReadEnum(tabPagesModel->data(active, TabPagesModel::PreviewModeRole), TabPageState::PreviewMode::None);
        in.zoomMode =
            ReadEnum(tabPagesModel->data(active, TabPagesModel::ZoomModeRole), TabPageState::ZoomMode::FreeSize);
        // Without an active row the variant is invalid and toBool gives false, so nothing counts
        // as selected.
        in.anyPageSelected = tabPagesModel->data(active, TabPagesModel::IsAnyPageSelectedRole).toBool();
        in.allPagesSelected = tabPagesModel->data(active, TabPagesModel::AreAllPagesSelectedRole).toBool();
        in.tabCount = tabPagesModel->rowCount();
    }
    in.pagesClipboardEmpty = !modelController || modelController->IsPagesClipboardEmpty();
    in.recentEmpty = !recentFiles || recentFiles->IsEmpty();
    if (settingsController) {
        in.autoUpdate = settingsController->getAutoUpdate();
        in.sendStatistics = settingsController->getSendStatistics();
    }
    return in;
}

void MenuBar::Impl::SetEnabled(const QString& itemName, bool enabled) {
    // The lookup throws for an unknown name, so the names used here must match the menu table
    // exactly.
    form.Item(itemName)->setEnabled(enabled);
}

void MenuBar::Impl::UpdateFileMenu(const MenuInputs& in) {
    PagesModel* p = in.model;
    // False without a document, so the conditions below that start with it do not reach a null
    // pointer.
    const bool e = p && !p->isEditContentProtected();
    // A submenu is greyed out through the action that represents it in its parent menu.
    form.Menu("recentFilesMenu")->menuAction()->setEnabled(!in.recentEmpty);
    // With a single tab, moving its file to a new window is not offered; two tabs are the least
    // that enable it.
    SetEnabled("openFileIntoNewWindowFileMenu", p && in.tabCount > 1);
    // A temporary document can be saved even when it has no changes.
    SetEnabled("saveMenuItem", e && (p->HasChanges() || p->containsTempDoc()));
    SetEnabled("saveAsMenuItem", e);
    SetEnabled("saveAndSaveAsMenuItem", e && p->HasChanges());
    SetEnabled("sendFileByEmailMenuItem", p);
    SetEnabled("printMenuItem", p && !p->isPrintProtected());
    SetEnabled("openSearchMenuItem", p);
    SetEnabled("showDocumentProperties", p);
    // Stays last, after all the states of this menu are set.
    UpdateControls(form.Menu("fileMenu"));
}

void MenuBar::Impl::UpdateEditMenu(const MenuInputs& in) {
    PagesModel* p = in.model;
    const bool e = p && !p->isEditContentProtected();
    SetEnabled("undoMenuItem", e && p->IsUndoAllowed());
    SetEnabled("redoMenuItem", e && p->IsRedoAllowed());
    SetEnabled("editTextMenuItem", e && in.previewMode != TabPageState::PreviewMode::FSP);
    // Ticked in every edit mode, so in AddText both this item and "Text" are ticked. setChecked
    // does not emit triggered, so refreshing a tick sends no request.
    form.Item("editTextMenuItem")->setChecked(in.editMode != TabPageState::EditMode::None);
    SetEnabled("addTextMenuItem", e);
    form.Item("addTextMenuItem")->setChecked(in.editMode == TabPageState::EditMode::AddText);
    SetEnabled("addImageMenuItem", e);
    SetEnabled("addSignatureMenuItem", e);
    SetEnabled("searchEditMenuItem", p);
}

void MenuBar::Impl::UpdateSignatureMenu(const MenuInputs& in) {
    // The same action and the same condition as in UpdateEditMenu. They must stay equal, or the
    // item's state would depend on which menu was updated last.
    SetEnabled("addSignatureMenuItem", in.model && !in.model->isEditContentProtected());
    UpdateControls(form.Menu("signatureMenu"));
}

void MenuBar::Impl::UpdateManagePagesMenu(const MenuInputs& in) {
    PagesModel* p = in.model;
    const bool s = in.anyPageSelected;
    // The pages acted on are the selection or, without one, the current page: a document's
    // page is always chosen. Copy keeps to a selection, as its key copies text without one.
    const int pages = p ? p->rowCount() : 0;
    // True for any document with pages, whether or not something is selected.
    const bool chosen = pages > 0;
    const bool ep = p && p->isEditPagesProtected();
    const bool xp = p && p->isExtractingPagesProtected();
    SetEnabled("copyMenuItem", s && !xp);
    SetEnabled("pasteMenuItem", !in.pagesClipboardEmpty && !ep);
    // Keeps at least one page in the document: a one-page document or a full selection disables
    // the item, while three pages with none selected allow deleting the current one.
    SetEnabled("deleteMenuItem", chosen && pages > 1 && !in.allPagesSelected && !ep);
    for (const char* rotate : {"rotateLeftMenuItem", "rotateRightMenuItem", "rotate180MenuItem"})
        SetEnabled(rotate, chosen && !ep);
    SetEnabled("extractMenuItem", chosen && !xp);
    SetEnabled("saveAsImageMenuItem", chosen && !xp);
}

void MenuBar::Impl::UpdateViewMenu(const MenuInputs& in) {
    using Preview = TabPageState::PreviewMode;
    using Zoom = TabPageState::ZoomMode;
    const bool d = in.model;
    // The sizes, zoom and full screen are off in FSP mode and without a document.
    const bool notFsp = d && in.previewMode != Preview::FSP;
    SetEnabled("withPreviewMenuItem", d);
    form.Item("withPreviewMenuItem")->setChecked(in.previewMode == Preview::Original);
    SetEnabled("thumbnailsMenuItem", d && !in.model->isEditPagesProtected());
    form.Item("thumbnailsMenuItem")->setChecked(in.previewMode == Preview::FSP);
    const std::pair<const char*, Zoom> sizes[] = {{"actualSizeMenuItem", Zoom::ActualSize},
                                                  {"fitToWidthMenuItem", Zoom::FitToWidth},
                                                  {"fitToHeightMenuItem", Zoom::FitToHeight}};
    for (const auto& [name, zoom] : sizes) {
        SetEnabled(name, notFsp);
        // Set one by one from the zoom mode, so at most one size is ticked and FreeSize ticks
        // none. This also corrects a tick that a click has just toggled.
        form.Item(name)->setChecked(in.zoomMode == zoom);
    }
    for (const char* name : {"fullScreenMenuItem", "zoomInMenuItem", "zoomOutMenuItem"})
        SetEnabled(name, notFsp);
}

void MenuBar::Impl::UpdateTabMenu(const MenuInputs& in) {
    const bool several = in.tabCount > 1;
    SetEnabled("nextTabMenuItem", several);
    SetEnabled("prevTabMenuItem", several);
    // A lone tab can be closed only while it shows a document; with several tabs an empty one can
    // be closed too.
    SetEnabled("closeCurrentTabAction", several || in.model);
    SetEnabled("closeAllTabsAction", several);
    SetEnabled("closeOtherTabsMenuItem", several);
    UpdateControls(form.Menu("tabMenu"));
}

void MenuBar::Impl::UpdateWindowMenu(const MenuInputs& in) {
    SetEnabled("openFileIntoNewWindowMacMenuItem", in.model && in.tabCount >= 2);
}

void MenuBar::Impl::UpdateSettingsMenu(const MenuInputs& in) {
    // By code, as when the items were made: two codes may share a display name.
    if (lookAndFeel) {
        const std::string& current = lookAndFeel->GetCurrentLocale();
        // The group returns its actions in the order FillLanguageMenu added them, so position n
        // belongs to locale n.
        const QList<QAction*> items = form.languagesGroup->actions();
        int index = 0;
        for (const std::string& code : lookAndFeel->GetLocales()) {
            // Guards against a locale list that is now longer than the menu built from it at
            // construction.
            if (index < items.size())
                items[index]->setChecked(code == current);
            ++index;
        }
    }
    // Inverted because the item is worded as a refusal: with automatic updates on it is unticked.
    form.Item("doNotCheckForUpdatesMenuItem")->setChecked(!in.autoUpdate);
    form.Item("useStatisticsMenuItem")->setChecked(in.sendStatistics);
}

// Refreshes all states from one snapshot, so the menus agree with each other. The help menu has no
// varying states and is absent.
void MenuBar::Impl::UpdateMenus() {
    const MenuInputs in = ReadInputs();
    UpdateFileMenu(in);
    UpdateEditMenu(in);
    UpdateSignatureMenu(in);
    UpdateManagePagesMenu(in);
    UpdateViewMenu(in);
    UpdateTabMenu(in);
    UpdateWindowMenu(in);
    UpdateSettingsMenu(in);
}

// Brings one menu up to date just before it appears, then reports the opening with the kind of
// content on screen.
void MenuBar::Impl::OnMenuAboutToShow(const QString& menuName) {
    using Type = Statistics::MenuType;
    struct Entry {
        void (Impl::*update)(const MenuInputs&);
        int menuType;  // -1: no event
    };
    // Needs a key for every top-level menu in the table, since the lookup below throws for a
    // missing one.
    static const std::map<QString, Entry> entries = {
        {"fileMenu", {&Impl::UpdateFileMenu, Type::File}},
        {"editMenu", {&Impl::UpdateEditMenu, Type::Edit}},
        {"signatureMenu", {&Impl::UpdateSignatureMenu, -1}},
        {"manageMenu", {&Impl::UpdateManagePagesMenu, Type::Pages}},
        {"viewMenu", {&Impl::UpdateViewMenu, Type::View}},
        {"tabMenu", {&Impl::UpdateTabMenu, Type::Tab}},
        {"windowMacMenu", {&Impl::UpdateWindowMenu, -1}},
        {"settingsMenu", {&Impl::UpdateSettingsMenu, Type::Settings}},
        {"helpMenu", {nullptr, Type::Help}},
    };
    const Entry& entry = entries.at(menuName);
    // Recent names change with renames too, which the model does not announce.
    if (menuName == "fileMenu")
        UpdateRecentFilesSubMenu();
    const MenuInputs in = ReadInputs();
    // Null for the help menu, which is only counted.
    if (entry.update)
        (this->*entry.update)(in);
    // The signature and window menus end here without an event.
    if (entry.menuType < 0 || !statisticsController)
        return;
    using Mode = Statistics::ContentMode;
    // The missing document is tested first, so a start page counts as StartPage whatever preview
    // mode was read.
    const Mode::Mode mode = !in.model                                        ? Mode::StartPage
                            : in.previewMode == TabPageState::PreviewMode::FSP ? Mode::FSP
                                                                               : Mode::Content;
    statisticsController->TrackMenuClicked(static_cast<Type::Type>(entry.menuType), mode);
}

}  // namespace Zarvel::PDF::UI
