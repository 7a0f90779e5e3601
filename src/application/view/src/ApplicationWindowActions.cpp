/*
 * Wires one window together: menu bar signals come in, and calls on the model, tabs, settings and
 * statistics objects, or signals of the window itself, go out. Many commands share a few shapes,
 * built as small lambdas first: act on the active document's id, write a role of the active tab's
 * row, or pass the request on as a window signal. The opposite direction is wired last, where
 * notifications from the model and the tabs rename tabs, close models and rebuild the window
 * title. The connections are not unique ones, so a second run for the same window would make each
 * command act twice.
 */
#include <Foliandra/View/ApplicationWindow.h>

#include "ApplicationWindowImpl.h"

#include <Foliandra/GuiController/GuiController.h>
#include <Foliandra/GuiController/MenuController.h>
#include <Foliandra/Model/ModelController.h>
#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/Statistics/StatisticsController.h>
#include <Foliandra/View/MenuBar.h>
#include <Foliandra/View/TabPageState.h>
#include <Foliandra/View/TabPagesModel.h>
#include <Foliandra/View/TabWidget.h>

namespace Zarvel::PDF::UI {

namespace {

using Statistics::CreateFile;
using Statistics::NewTabOpen;
using Statistics::OpenMetadataWindow;
using Statistics::PrintParams;
using Statistics::SaveFile;
using Statistics::SearchFile;
using Statistics::SlidaraOpen;
using Edit = TabPageState::EditMode;
using PreviewMode = TabPageState::PreviewMode;
using Zoom = TabPageState::ZoomMode;

// The save path and the statistics use different enums for the origin of a command, so a save
// handler translates the same flag once for each.
Invoker::Type SaveInvoker(bool fromShortcut) { return fromShortcut ? Invoker::Hotkey : Invoker::Menu; }

}  // namespace

// The menu bar's commands, the model controller's and the tabs controller's notifications,
// each acting on this window only.
void ApplicationWindow::ConnectActions() {
    // These plain pointers are read once and captured by value below, so the menu bar and the
    // controllers have to be set in the Impl before this runs. The menu bar pointer starts as
    // nullptr there.
    MenuBar* bar = d->menuBar;
    TabsController* tabs = &d->tabsController;
    ModelController* model = d->modelController.get();
    Statistics::StatisticsController* statistics = d->statisticsController.get();
    MenuController* menu = d->menuController.get();
    Impl* state = d.get();

    // Runs the action with the active tab's document id, when the tab shows a document.
    const auto withDocument = [tabs](auto action) {
        // The id is read when the signal arrives, not when the connection is made, so the handler
        // follows tab switches. The signal's own arguments are appended after the id: an action
        // for a signal with a bool must take (int, bool), and one for a signal without arguments
        // just (int).
        return [tabs, action](auto&&... arguments) {
            const int documentId = tabs->GetActiveDocumentId();
            if (documentId != -1) {
                action(documentId, arguments...);
            }
        };
    };
    // fromValue keeps the enum's own type inside the variant instead of reducing it to an int. The
    // ManagePagesRequested handler depends on such typing when it tests userType() on a mode read
    // back from the model.
    const auto setRole = [state](int role, auto value) { state->SetActiveRole(role, QVariant::fromValue(value)); };
    // Re-emits a request for the tab QML as this window's own signal.
    const auto relay = [this](auto menuSignal, auto windowSignal) {
        // A signal connected to a signal passes its arguments through unchanged, so the window
        // signal's parameters must fit those of the menu signal.
        connect(d->menuBar, menuSignal, this, windowSignal);
    };

    connect(bar, &MenuBar::OpenRecentFileRequest, model, &ModelController::openDocument);
    connect(bar, &MenuBar::CreateNewFileRequested, this, [statistics, model](bool fromShortcut) {
        // Recorded before the model is asked, so the event counts requests and not successfully
        // created documents.
        statistics->trackCreateNewFile(fromShortcut ? CreateFile::Hotkey : CreateFile::Menu);
        model->createNewDocument();
    });
    connect(bar, &MenuBar::OpenFileRequested, this, [this] { openDocumentWithMode(OpenReadMode, "MENU"); });
    connect(bar, &MenuBar::NewTabRequested, this, [tabs, statistics](bool fromShortcut) {
        // The tab is added before the count is read, so the reported number includes it: adding
        // one to two open tabs reports 3.
        tabs->AddEmptyTab();
        statistics->TrackNewTabOpened(fromShortcut ? NewTabOpen::Hotkey : NewTabOpen::Menu, tabs->getTabsCount());
    });
    relay(&MenuBar::OpenNewWindowRequested, &ApplicationWindow::OpenNewWindowRequested);
    connect(bar, &MenuBar::OpenCurrentTabIntoNewWindowRequested, this, [this, tabs] {
        const int tabId = tabs->getActiveTabId();
        // The test is on the tab id, not on a document id, so the tab need not show a document.
        // TakeTab's result goes straight into the signal and is not kept here, which leaves the
        // signal's receiver as the one place that gets it.
        if (tabId != -1) {
            emit OpenCurrentTabIntoNewWindowRequested(tabs->TakeTab(tabId));
        }
    });
    relay(&MenuBar::MergeWindowRequested, &ApplicationWindow::ShowMergeWindowRequested);
    relay(&MenuBar::ConvertWindowRequested, &ApplicationWindow::ShowConvertWindowRequested);
    connect(bar, &MenuBar::SaveRequested, this, [statistics, tabs](bool fromShortcut) {
        statistics->trackSaveClicked(fromShortcut ? SaveFile::HotKeySave : SaveFile::MenuSave);
        tabs->saveCurrentTab(SaveInvoker(fromShortcut));
    });
    connect(bar, &MenuBar::SaveAsRequested, this, [statistics, tabs](bool fromShortcut) {
        statistics->trackSaveClicked(fromShortcut ? SaveFile::HotKeySaveAs : SaveFile::MenuSaveAs);
        tabs->saveAsCurrentTab(SaveInvoker(fromShortcut));
    });
    connect(bar, &MenuBar::SendDocumentByEmailRequested, this,
            withDocument([model](int documentId) { model->sendDocumentByEmail(documentId); }));
    connect(bar, &MenuBar::ShowDocumentPropertiesRequested, this,
            withDocument([model, statistics](int documentId, bool fromShortcut) {
                model->showDocumentPropertiesWindow(documentId);
                statistics->TrackOpenMetadataWindow(fromShortcut ? OpenMetadataWindow::Hotkey
                                                                 : OpenMetadataWindow::FileMenu);
            }));
    connect(bar, &MenuBar::PrintDocumentRequested, this,
            withDocument([model](int documentId, bool fromShortcut) {
                model->printDocument(documentId, fromShortcut ? PrintParams::Hotkey : PrintParams::FileMenu);
            }));
    connect(bar, &MenuBar::PrintRefused, this, withDocument([this, model](int documentId) {
                // The lookup is tested in two steps, first the result itself and then the pointer
                // inside it. The window signal is emitted only if the pages report print
                // protection; a refusal for another reason ends here silently.
                if (const auto pages = model->GetModel(documentId); pages && *pages && (*pages)->isPrintProtected())
                    emit printProtected();
            }));
    connect(bar, &MenuBar::OpenSearchModeRequested, this, [this, tabs, statistics](bool fromShortcut) {
        statistics->trackShowSearch(fromShortcut ? SearchFile::HotKey : SearchFile::Menu);
        // The search field takes the typed keys only while its tab's page holds the keyboard focus.
        if (QWidget* page = tabs->GetTabWidget()->currentWidget())
            page->setFocus(Qt::ShortcutFocusReason);
        // Emitted after the focus has moved, so a directly connected handler already finds the
        // page focused. It is emitted even when there is no current page to focus.
        emit openSearchMode();
    });
    connect(bar, &MenuBar::ExitRequested, this, &QWidget::close);
    // Runs the pages model's operation for the active tab's document, when it has one.
    const auto onActivePages = [model, tabs](void (PagesModel::*operation)()) {
        // The pages model is looked up at each click, so no pointer to a closed document is kept
        // between clicks. The id is not compared with -1 as in withDocument; the two-step test of
        // the lookup result decides instead.
        return [model, tabs, operation] {
            if (const auto pages = model->GetModel(tabs->GetActiveDocumentId()); pages && *pages) {
                ((*pages)->*operation)();
            }
        };
    };
    connect(bar, &MenuBar::UndoRequested, this, onActivePages(&PagesModel::undo));
    connect(bar, &MenuBar::RedoRequested, this, onActivePages(&PagesModel::redo));
    connect(bar, &MenuBar::EditModeRequested, this,
            [setRole](bool checked) { setRole(TabPagesModel::EditModeRole, checked ? Edit::Edit : Edit::None); });
    // Unchecking falls back to Edit, not to None as the edit mode command does: leaving text entry
    // keeps the tab in editing, and a second command is needed to leave that.
    connect(bar, &MenuBar::AddTextModeRequested, this,
            [setRole](bool checked) { setRole(TabPagesModel::EditModeRole, checked ? Edit::AddText : Edit::Edit); });
    relay(&MenuBar::AddImageRequested, &ApplicationWindow::addImage);
    relay(&MenuBar::AddSignatureRequested, &ApplicationWindow::addSignature);
    relay(&MenuBar::CopyRequested, &ApplicationWindow::copyByHotkey);
    relay(&MenuBar::PasteRequested, &ApplicationWindow::pasteByHotkey);
    relay(&MenuBar::CopyPageRequested, &ApplicationWindow::copyPage);
    relay(&MenuBar::PastePageRequested, &ApplicationWindow::pastePage);
    relay(&MenuBar::DeletePagesRequested, &ApplicationWindow::deletePages);
    relay(&MenuBar::RotatePageLeftRequested, &ApplicationWindow::rotatePageLeft);
    relay(&MenuBar::RotatePageRightRequested, &ApplicationWindow::rotatePageRight);
    relay(&MenuBar::RotatePage180Requested, &ApplicationWindow::rotatePage180);
    relay(&MenuBar::ExtractPageRequested, &ApplicationWindow::extractPage);
    relay(&MenuBar::SavePageAsImageRequested, &ApplicationWindow::savePageAsImage);
    connect(bar, &MenuBar::ShowPreviewRequested, this, [setRole](bool checked) {
        setRole(TabPagesModel::PreviewModeRole, checked ? PreviewMode::Original : PreviewMode::None);
    });
    connect(bar, &MenuBar::ManagePagesRequested, this, [state, setRole](bool checked) {
        // Entering page management overwrites the preview mode, so leaving it has to fetch the
        // earlier mode from the active row's PreviousPreviewModeRole.
        if (checked) {
            setRole(TabPagesModel::PreviewModeRole, PreviewMode::FSP);
            return;
        }
        // With no tab model, or no active row, the index is invalid and its data is an invalid
        // variant. The type test below then fails and the fallback is chosen, so no separate check
        // is needed here.
        const QModelIndex active = state->tabPagesModel ? state->tabPagesModel->FindActive() : QModelIndex();
        const QVariant previous = active.data(TabPagesModel::PreviousPreviewModeRole);
        // A stored mode is restored as it is, including None: a row that holds None goes back to
        // None. Original is used only when the variant does not carry a PreviewMode at all.
        setRole(TabPagesModel::PreviewModeRole,
                previous.userType() == qMetaTypeId<PreviewMode>() ? previous.value<PreviewMode>() : PreviewMode::Original);
    });
    connect(bar, &MenuBar::ActualSizeRequested, this,
            [setRole] { setRole(TabPagesModel::ZoomModeRole, Zoom::ActualSize); });
    connect(bar, &MenuBar::FitToWidthRequested, this,
            [setRole] { setRole(TabPagesModel::ZoomModeRole, Zoom::FitToWidth); });
    connect(bar, &MenuBar::FitToHeightRequested, this,
            [setRole] { setRole(TabPagesModel::ZoomModeRole, Zoom::FitToHeight); });
    connect(bar, &MenuBar::FullScreenRequested, this, [this, statistics, tabs](bool fromShortcut) {
        // Recorded before the id is tested, so the command is counted even when the active tab
        // shows no document. Wrapping this handler in withDocument would lose those events.
        statistics->trackFullscreenOpened(fromShortcut ? SlidaraOpen::Hotkey : SlidaraOpen::Menu);
        const int documentId = tabs->GetActiveDocumentId();
        if (documentId != -1) {
            emit slidaraRequested(documentId);
        }
    });
    connect(bar, &MenuBar::ZoomInRequested, this, [this, setRole] {
        // The mode is changed before the step is signalled. A directly connected zoom handler
        // therefore runs with the active tab already out of ActualSize or the fit modes, which
        // would otherwise still claim to determine the zoom.
        setRole(TabPagesModel::ZoomModeRole, Zoom::FreeSize);
        emit zoomIn();
    });
    connect(bar, &MenuBar::ZoomOutRequested, this, [this, setRole] {
        setRole(TabPagesModel::ZoomModeRole, Zoom::FreeSize);
        emit zoomOut();
    });
    connect(bar, &MenuBar::NextTabRequested, this, [tabs] { tabs->SelectNextTab(); });
    connect(bar, &MenuBar::PreviousTabRequested, this, [tabs] { tabs->SelectPreviousTab(); });
    // Closing tabs from the menu keeps the window: when no tab is left it shows the start page.
    const auto showStartPageWhenEmpty = [tabs = QPointer<TabsController>(tabs)](bool) {
        if (tabs && tabs->getTabsCount() == 0) {
            tabs->AddEmptyTab();
        }
    };
    connect(bar, &MenuBar::CloseCurrentTabRequested, this,
            [tabs, showStartPageWhenEmpty] { tabs->CloseCurrentTab(showStartPageWhenEmpty); });
    connect(bar, &MenuBar::CloseAllTabsRequested, this,
            [tabs, showStartPageWhenEmpty] { tabs->CloseAllTabs(showStartPageWhenEmpty); });
    connect(bar, &MenuBar::CloseOtherTabsRequested, this, [tabs] {
        // CloseOtherTabs takes a position, not an id, so the active id is translated first. A
        // negative index means the tab was not found, and closing "the others" would then have no
        // tab to spare.
        const int index = tabs->GetIndexByTabId(tabs->getActiveTabId());
        if (index >= 0) {
            tabs->CloseOtherTabs(index);
        }
    });
    connect(bar, &MenuBar::MinimizeWindowRequested, this, &QWidget::showMinimized);
    connect(bar, &MenuBar::MaximizeWindowRequested, this, &QWidget::showMaximized);
    // The menu item is worded negatively, so its state is inverted: checked (true) stores false
    // for automatic updates. The lambda copies the shared pointer, which keeps the settings
    // controller alive as long as the connection exists.
    connect(bar, &MenuBar::DoNotCheckForUpdatesRequested, this,
            [settings = d->settingsController](bool checked) { settings->setAutoUpdate(!checked); });
    connect(bar, &MenuBar::UseStatisticsRequested, this,
            [settings = d->settingsController](bool checked) { settings->setSendStatistics(checked); });
    connect(bar, &MenuBar::OpenGettingStartedRequested, menu, &MenuController::HandleOpenGettingStarted);
    connect(bar, &MenuBar::HelpUrlRequested, this, [menu] { menu->onHelpUrlClicked(); });
    connect(bar, &MenuBar::ShortcutWindowRequested, menu, &MenuController::HandleShortcutWindowRequest);
    connect(bar, &MenuBar::ContactSupportRequested, menu, &MenuController::onContactSupportClicked);
    connect(bar, &MenuBar::CheckForUpdatesRequested, menu, &MenuController::HandleCheckForUpdatesClicked);
    connect(bar, &MenuBar::PrivacyUrlRequested, menu, &MenuController::onPrivacyUrlClicked);
    connect(bar, &MenuBar::ReloadStyleSheetRequested, this,
            [gui = d->guiController.get()] { gui->reloadStyleSheet(); });
    connect(bar, &MenuBar::ShowAboutDialogRequested, menu, &MenuController::showAboutDialog);
    connect(bar, &MenuBar::LocaleChanged, d->guiController.get(), &GuiController::LocaleChanged);

    // A password request is answered by the windows controller for every window.
    connect(model, &ModelController::tabSwitchRequested, this, &ApplicationWindow::OnTabSwitchRequested);
    connect(model, &ModelController::refreshTabRequest, this, [this, tabs](int documentId, const QUrl& newPath) {
        // The tab is renamed before the title is rebuilt, so that the title is made from the new
        // state. toLocalFile() returns an empty string for a URL that is not a local file, so
        // newPath has to be a file URL for the tab to get a usable path.
        tabs->RenameDocumentTab(documentId, newPath.toLocalFile());
        setWindowTitle(MakeWindowTitle());
    });
    // Back to the default once the whole batch has been opened, so that a mode set for one opening
    // does not carry over to the next.
    connect(model, &ModelController::allDocumentsOpened, this, [state] { state->pendingOpeningMode = OpenReadMode; });

    connect(tabs, &TabsController::TabExtracted, this, &ApplicationWindow::TabMovedFromWindow);
    // The tab goes first and its model follows: the model is closed in answer to this signal.
    connect(tabs, &TabsController::TabWithDocumentClosed, model, &ModelController::closeModel);
    // The title is rebuilt here and also on CurrentTabChanged below, so it stays current without
    // either signal having to imply the other.
    connect(tabs, &TabsController::OpenedDocumentIdsChanged, this, [this] { setWindowTitle(MakeWindowTitle()); });
    connect(tabs, &TabsController::OpenTabFromContextMenuRequested, this,
            &ApplicationWindow::OpenTabIntoNewWindowRequested);
    connect(tabs, &TabsController::CurrentTabChanged, this, [this] { setWindowTitle(MakeWindowTitle()); });
}

}  // namespace Zarvel::PDF::UI
