/*
 * Creates and tracks the program's main windows and sends document events to the window concerned.
 * The windows are kept in one list: ConnectWindow adds a window at the end, OnWindowActivated
 * moves it to the front, and OnWindowClosed removes it and reports when none is left. A newly
 * opened document goes to the last active window; other events look for the window that holds the
 * document. A tab dragged out gets a frameless window, which on release becomes a normal one or
 * gives its tab to the window beneath. The convert and merge windows and the password prompt start
 * here too.
 */
#include <Foliandra/Model/WindowsController.h>

#include <Foliandra/GuiController/GuiController.h>
#include <Foliandra/GuiController/MenuController.h>
#include <Foliandra/Model/FilesModel.h>
#include <Foliandra/Model/ModelController.h>
#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/Settings/MainWindowSettings.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/Statistics/StatisticsController.h>
#include <Foliandra/UI/ConvertWindowController.h>
#include <Foliandra/UI/InfoDialog.h>
#include <Foliandra/UI/MergeWindowController.h>
#include <Foliandra/View/PasswordDialog.h>
#include <Foliandra/View/ShortcutsWindow.h>
#include <Foliandra/View/ApplicationWindow.h>
#include <Foliandra/View/TabData.h>
#include <Customization/ICustomizationManager.h>
#include <Foundation/Secret.h>
#include <QtUtils/SpontaneousDialog.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSharedPointer>

#include <glog/logging.h>

#include <algorithm>
#include <list>

namespace Zarvel::PDF::UI {

namespace {

// How far, in pixels, a new window is shifted right and down from its default place, so that it
// does not cover another one exactly.
constexpr int kCascadeOffset = 30;

std::string Qualified(const char* function) { return std::string("Zarvel::PDF::UI::WindowsController::") + function; }

}  // namespace

struct WindowsController::Impl {
    std::shared_ptr<MergeWindowController> mergeWindowController;
    std::shared_ptr<ConvertWindowController> convertWindowController;
    QQmlApplicationEngine* engine = nullptr;
    std::shared_ptr<ModelController> modelController;
    std::shared_ptr<Settings::SettingsController> settingsController;
    std::shared_ptr<const App::ICustomizationManager> customizationManager;
    std::shared_ptr<const App::ILookAndFeelManager> lookAndFeelManager;
    std::shared_ptr<GuiController> guiController;
    std::shared_ptr<MenuController> menuController;
    // The model belongs to someone else; the pointer turns null if it is deleted first.
    QPointer<const FilesModel> recentFilesModel;
    std::shared_ptr<Statistics::StatisticsController> statisticsController;
    std::shared_ptr<const IGSHelper> gsHelper;
    std::function<bool()> isSyncRunning;
    // The front is the window used last, and a new window stands at the end until it gets the
    // focus. The list owns the windows, and releasing an entry deletes the window later on the
    // event loop.
    std::list<QSharedPointer<ApplicationWindow>> windows;
    // Counts up and is not reduced when a window closes, so an id is not used twice.
    int nextWindowId = 0;

    auto Find(const ApplicationWindow* window) {
        // Compares addresses only, so it may be asked about a window that is no longer in the
        // list; the result is then the end of the list.
        return std::find_if(windows.begin(), windows.end(),
                            [window](const QSharedPointer<ApplicationWindow>& entry) { return entry.data() == window; });
    }

    // A new window built with the collaborators every window shares.
    template <typename... Tab>
    ApplicationWindow* NewWindow(Tab&&... tab) {
        // The optional tab data picks the constructor: without it the window starts with an empty
        // tab. The window is not in the list yet, so the caller must pass it to ConnectWindow,
        // which takes ownership.
        return new ApplicationWindow(engine, lookAndFeelManager, customizationManager, modelController,
                                     settingsController, recentFilesModel, statisticsController, gsHelper,
                                     guiController, nextWindowId++, std::forward<Tab>(tab)..., nullptr);
    }

    void TrackNewWindow(Statistics::NewWindowOpen::Source source) const {
        // Called before the new window is made, so the count leaves it out: opening a third window
        // reports 2.
        statisticsController->trackNewWindowOpened(source, static_cast<int>(windows.size()));
    }
};

WindowsController::WindowsController(
    QQmlApplicationEngine* engine, const std::shared_ptr<MergeWindowController>& mergeWindowController,
    const std::shared_ptr<ConvertWindowController>& convertWindowController,
    const std::shared_ptr<ModelController>& modelController,
    const std::shared_ptr<Settings::SettingsController>& settingsController,
    const std::shared_ptr<const App::ICustomizationManager>& customizationManager,
    const std::shared_ptr<const App::ILookAndFeelManager>& lookAndFeelManager,
    const std::shared_ptr<GuiController>& guiController, const FilesModel* recentFilesModel,
    const std::shared_ptr<Statistics::StatisticsController>& statisticsController,
    const std::shared_ptr<const IGSHelper>& gsHelper, const std::function<bool()>& isSyncRunning, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>()) {
    d->mergeWindowController = mergeWindowController;
    d->convertWindowController = convertWindowController;
    d->engine = engine;
    d->modelController = modelController;
    d->settingsController = settingsController;
    d->customizationManager = customizationManager;
    d->lookAndFeelManager = lookAndFeelManager;
    d->guiController = guiController;
    d->menuController = guiController->GetMenuController();
    d->recentFilesModel = recentFilesModel;
    d->statisticsController = statisticsController;
    d->gsHelper = gsHelper;
    d->isSyncRunning = isSyncRunning;

    // QML reaches the public slots of this object under this name.
    engine->rootContext()->setContextProperty("windowsController", this);

    connect(mergeWindowController.get(), &MergeWindowController::MergeWindowShown, this,
            &WindowsController::mergeWindowShown);
    connect(mergeWindowController.get(), &MergeWindowController::MergeWindowClosing, this,
            &WindowsController::mergeWindowClosing);
    connect(convertWindowController.get(), &ConvertWindowController::ConvertWindowShown, this,
            &WindowsController::convertWindowShown);
    connect(convertWindowController.get(), &ConvertWindowController::ConvertWindowClosing, this,
            &WindowsController::convertWindowClosing);
    connect(convertWindowController.get(), &ConvertWindowController::OpenDocuments, this,
            [this](const QList<QUrl>& urls) { d->modelController->openDocuments({{"urls", QVariant::fromValue(urls)}}); });

    ModelController* model = modelController.get();
    connect(model, &ModelController::documentOpened, this, [this](const QUrl&, int documentId) {
        // A document opens in the last active window that is not presenting, and that window is
        // brought to the front so that the user sees the new tab. Without any window the event is
        // ignored.
        if (const QPointer<ApplicationWindow> window = GetLastActiveWindow()) {
            window->AddDocumentTab(documentId);
            window->activateWindow();
        }
    });
    connect(model, &ModelController::slidaraEntered, this, [this](int documentId) {
        if (ApplicationWindow* window = FindWindowWithDocument(documentId)) {
            window->SetPresenting(true);
        }
    });
    connect(model, &ModelController::switchToNormalModeRequested, this, [this](int documentId) {
        if (ApplicationWindow* window = FindWindowWithDocument(documentId)) {
            window->SetPresenting(false);
        }
    });
    connect(model, &ModelController::closeWindowFromPreviewModeRequested, this, [this](int documentId) {
        if (ApplicationWindow* window = FindWindowWithDocument(documentId)) {
            // The presentation is ended before its window is closed. Closing can take the window
            // out of the list through OnWindowClosed, so the list is checked again before another
            // window is activated.
            d->modelController->closePreviewMode();
            window->close();
            if (!d->windows.empty()) {
                d->windows.front()->activateWindow();
            }
        }
    });
    // A document read again from its file keeps its tab.
    connect(model, &ModelController::documentReloaded, this, [this](int documentId, int reloadedId) {
        ApplicationWindow* window = FindWindowWithDocument(documentId);
        // If no window holds the old document, or its window can't swap it in place, the reloaded
        // one gets a tab of its own in the last active window.
        if (window == nullptr || !window->ShowReloadedDocument(documentId, reloadedId)) {
            if (const QPointer<ApplicationWindow> last = GetLastActiveWindow()) {
                last->AddDocumentTab(reloadedId);
            }
        }
    });
    connect(model, &ModelController::CloseDocumentRequested, this, [this](int documentId) {
        if (ApplicationWindow* window = FindWindowWithDocument(documentId)) {
            window->CloseDocumentTab(documentId);
        }
    });
    // Asked here for every window, so that a file from a second instance is asked for too
    // while no program window is active.
    connect(model, &ModelController::passwordRequested, this, &WindowsController::OnPasswordRequested);

    // Queued because ShowShortcutsWindow runs a modal loop: the code that sent the request returns
    // first and does not wait for the dialog to close.
    connect(d->menuController.get(), &MenuController::HandleShortcutWindowRequest, this,
            &WindowsController::ShowShortcutsWindow, Qt::QueuedConnection);

    // Comes last, since building a window reads the fields set above and its signals need the
    // connections in place.
    CreateApplicationWindowWithEmptyTab();
}

// The windows go first: each is deleted on the event loop once its entry is released.
WindowsController::~WindowsController() { d->windows.clear(); }

QPointer<ApplicationWindow> WindowsController::GetLastActiveWindow() const {
    if (d->windows.empty()) {
        return nullptr;
    }
    // The list is searched from the front, so this finds the window used last among those not
    // presenting. If all of them are presenting, the front one is returned; without windows the
    // result is null, which callers must expect.
    for (const auto& window : d->windows) {
        if (!window->IsPresenting()) {
            return window.data();
        }
    }
    return d->windows.front().data();
}

void WindowsController::OnActivateMainWindowRequested() {
    // Takes the front window even if it is presenting, unlike GetLastActiveWindow.
    if (!d->windows.empty()) {
        d->windows.front()->activateWindow();
    }
}

int WindowsController::windowsCount() { return static_cast<int>(d->windows.size()); }

void WindowsController::showConvertWindowRequested() { TryShowConvertWindow({}); }

void WindowsController::showConvertWindowAndAppendFilesRequested(QList<QUrl> urls) { TryShowConvertWindow(urls); }

void WindowsController::showMergeWindowRequested() { TryShowMergeWindow(); }

void WindowsController::showMergeWindowAndAppendFilesRequested(QList<QUrl> urls) {
    d->mergeWindowController->ShowWindowAndAppendFiles(urls, GetLastActiveWindow());
}

bool WindowsController::isDialogOwner(QObject* window) {
    // Needed because GetLastActiveWindow also gives null when there are no windows, and the
    // comparison at the end would then be true for a null argument.
    if (window == nullptr) {
        return false;
    }
    for (const auto& entry : d->windows) {
        // An active window is the owner and the others are not. If none is active, for example
        // while another program has the focus, the last active window is the owner, so one window
        // at most shows a dialog.
        if (entry->isActiveWindow()) {
            return entry.data() == window;
        }
    }
    return GetLastActiveWindow().data() == window;
}

namespace {

// The convert and merge windows take the current document: nothing for a start page, a
// temporary copy of a changed or never saved document, else its file. The copy is written in
// the background and the window shown once it is; a copy that could not be made is reported to
// the user and nothing is shown.
template <typename Controller>
void ShowForCurrentDocument(QPointer<Controller> controller, ModelController& modelController,
                            QPointer<ApplicationWindow> parent, const char* operation) {
    // Without a main window the tool window still opens, just without a parent and without files.
    if (parent == nullptr) {
        controller->ShowWindow(nullptr);
        return;
    }
    const int documentId = parent->GetActiveDocumentId();
    const std::optional<PagesModel*> model = modelController.GetModel(documentId);
    // A tab that shows no document, such as a start page, has no model to take a file from.
    if (!model || *model == nullptr) {
        controller->ShowWindow(parent);
        return;
    }
    // The file on disk would lack the unsaved changes, so a copy of the document as it is now is
    // used instead.
    if ((*model)->HasChanges() || (*model)->containsTempDoc()) {
        // The callback runs later, so it holds guarded pointers to the controller and the window
        // and copies the other values. It must not use the references this function was called
        // with.
        modelController.MakeTemporaryCopy(documentId, [controller, parent, documentId, operation](const QUrl& copy) {
            // The window it was for may have closed while the copy was written.
            if (!controller || !parent)
                return;
            if (copy.isEmpty()) {
                LOG(ERROR) << Qualified(operation) << ": no temporary copy of document " << documentId;
                const QString text = QCoreApplication::translate(
                    "WindowsController", "The document could not be prepared. Save it and try again.");
                InfoDialog notice(text, parent);
                notice.exec();
                return;
            }
            controller->ShowWindowAndAppendTempFile(copy, parent);
        });
        return;
    }
    // An unchanged document is passed by its own path, without a copy.
    controller->ShowWindowAndAppendFiles({QUrl::fromLocalFile((*model)->GetFilePath())}, parent);
}

}  // namespace

void WindowsController::TryShowConvertWindow(const QList<QUrl>& urls) {
    // Given files are used as they are; the current document is considered only when the list is
    // empty.
    if (!urls.isEmpty()) {
        d->convertWindowController->ShowWindowAndAppendFiles(urls, GetLastActiveWindow());
        return;
    }
    // The guarded pointer lets the callback notice that the controller was deleted while the copy
    // was being written.
    ShowForCurrentDocument(QPointer(d->convertWindowController.get()), *d->modelController, GetLastActiveWindow(),
                           "TryShowConvertWindow");
}

void WindowsController::TryShowMergeWindow() {
    ShowForCurrentDocument(QPointer(d->mergeWindowController.get()), *d->modelController, GetLastActiveWindow(),
                           "showMergeWindowRequested");
}

void WindowsController::ConnectWindow(ApplicationWindow* window) {
    // From here on the list owns the window. It is deleted through deleteLater because
    // OnWindowClosed releases the entry while the window is still sending its own signal; deleting
    // it at once would destroy an object whose code is still running.
    d->windows.push_back(QSharedPointer<ApplicationWindow>(window, &QObject::deleteLater));
    Zarvel::Util::SpontaneousDialog::SetMainWindow(window);

    connect(window, &ApplicationWindow::slidaraRequested, d->modelController.get(), &ModelController::enterPreviewMode);
    // The window pointer is captured to tell the handlers which window sent the signal. The
    // connection ends when the window is destroyed, so the pointer is not used after that.
    connect(window, &ApplicationWindow::Focused, this, [this, window] { OnWindowActivated(window); });
    connect(window, &ApplicationWindow::Moved, this, [this, window] { OnWindowMoved(window); });
    connect(window, &ApplicationWindow::closeWindowRequested, this, [this, window] { OnWindowClosed(window); });
    connect(window, &ApplicationWindow::Released, this, [this, window] { OnWindowReleased(window); });
    connect(window, &ApplicationWindow::TabMovedFromWindow, this, [this](const TabData& tabData) {
        // The statistics come first in these handlers, so that the reported count is the number of
        // windows before the new one.
        d->TrackNewWindow(Statistics::NewWindowOpen::TabDrag);
        CreateFramelessApplicationWindowStaysOnTop(tabData);
    });
    connect(window, &ApplicationWindow::OpenCurrentTabIntoNewWindowRequested, this, [this](const TabData& tabData) {
        d->TrackNewWindow(Statistics::NewWindowOpen::Menu);
        CreateApplicationWindow(tabData);
    });
    connect(window, &ApplicationWindow::OpenTabIntoNewWindowRequested, this, [this](const TabData& tabData) {
        d->TrackNewWindow(Statistics::NewWindowOpen::ContextMenu);
        CreateApplicationWindow(tabData);
    });
    connect(window, &ApplicationWindow::OpenNewWindowRequested, this, [this] {
        d->TrackNewWindow(Statistics::NewWindowOpen::Menu);
        CreateApplicationWindowWithEmptyTab();
    });
    connect(window, &ApplicationWindow::ShowMergeWindowRequested, this, &WindowsController::showMergeWindowRequested);
    connect(window, &ApplicationWindow::ShowConvertWindowRequested, this,
            &WindowsController::showConvertWindowRequested);
}

namespace {

// The test a window asks before it closes: only the last window warns about a running sync.
std::function<bool()> SyncCheckFor(WindowsController* controller, const std::function<bool()>& isSyncRunning) {
    // The closing window is still counted here: with one window open the count is 1 and the sync
    // is asked about, with two it is not. The controller is held by a plain pointer, so it must be
    // alive whenever a window runs this check.
    return [controller, isSyncRunning] { return controller->windowsCount() < 2 && isSyncRunning(); };
}

}  // namespace

ApplicationWindow* WindowsController::CreateApplicationWindow(TabData tabData) {
    return ShowNewWindow(d->NewWindow(std::move(tabData)));
}

ApplicationWindow* WindowsController::CreateApplicationWindowWithEmptyTab() { return ShowNewWindow(d->NewWindow()); }

ApplicationWindow* WindowsController::ShowNewWindow(ApplicationWindow* window) {
    // The function may be empty, and calling an empty one would throw, so the window gets no check
    // in that case.
    if (d->isSyncRunning) {
        window->SetSyncRunningCheck(SyncCheckFor(this, d->isSyncRunning));
    }
    window->show();
    // Placed before ConnectWindow adds the window to the list: SetUpWindowPosition leaves the
    // first window where it is, which it recognises by an empty list.
    SetUpWindowPosition(window);
    ConnectWindow(window);
    // A window manager hands the keyboard to a window that opens; without one it would stay
    // with the window behind.
    window->activateWindow();
    return window;
}

ApplicationWindow* WindowsController::CreateFramelessApplicationWindowStaysOnTop(TabData tabData) {
    ApplicationWindow* window = d->NewWindow(std::move(tabData));
    // Connected before it is moved and shown, so that its Moved and Released signals already reach
    // the handlers that handle the drag.
    ConnectWindow(window);
    window->SetFramelessStaysOnTop(true);
    window->move(QCursor::pos());
    window->show();
    // Must follow show, since Qt lets only a visible widget grab the mouse. The grab sends the
    // rest of the drag to this window until OnWindowReleased gives it up.
    window->grabMouse();
    return window;
}

ApplicationWindow* WindowsController::FindWindowWithDocument(int documentId) const {
    for (const auto& window : d->windows) {
        // The first window that lists the document is taken. The result is null when no window has
        // it, which callers must check.
        if (window->GetOpenedDocumentIds().contains(documentId)) {
            return window.data();
        }
    }
    return nullptr;
}

ApplicationWindow* WindowsController::GetIntersectedWindow(const ApplicationWindow* window) const {
    // The top left corner alone decides, not the overlap: a window at 130, 90 lies over one that
    // covers 0, 0 to 800, 600, but one at 790, 650 does not.
    const QPoint corner = window->geometry().topLeft();
    for (const auto& entry : d->windows) {
        // The window itself is left out, as it would contain its own corner. Hidden and minimized
        // windows can't be a visible target. Where several windows match, the one used last is
        // found first.
        if (entry.data() != window && !entry->isMinimized() && !entry->isHidden() &&
            entry->geometry().contains(corner)) {
            return entry.data();
        }
    }
    return nullptr;
}

void WindowsController::OnWindowActivated(ApplicationWindow* window) {
    if (d->windows.empty() || window == nullptr) {
        return;
    }
    // Only the user's return to a shown window ends the presentation. A presenting window is
    // hidden, and the activation that the window system hands back to it when the menu that
    // started the presentation closes must not end what that menu just began.
    if (window->IsPresenting() && window->isVisible()) {
        d->modelController->closePreviewMode();
    }
    const auto found = d->Find(window);
    if (found != d->windows.end()) {
        // Splice moves the entry without copying or releasing it: A, B, C becomes C, A, B when C
        // is activated. GetLastActiveWindow and the search for a drop target depend on this order.
        d->windows.splice(d->windows.begin(), d->windows, found);
        Zarvel::Util::SpontaneousDialog::SetMainWindow(window);
    }
}

void WindowsController::OnWindowClosed(ApplicationWindow* window) {
    const auto found = d->Find(window);
    // A window that has already been taken out is ignored, so a second close request does not
    // report the end of the windows again.
    if (found == d->windows.end()) {
        return;
    }
    // Read before the entry is released, since the window should not be relied on once the list
    // has given it up.
    const QRect geometry = window->geometry();
    const int state = static_cast<int>(window->windowState());
    d->windows.erase(found);
    if (d->windows.empty()) {
        // With the end of the event loop and the teardown's own line, this times the quit.
        LOG(INFO) << "Zarvel::PDF::UI::WindowsController: the last window closed";
        // The geometry is stored for the last window closed only, so closing one of several
        // windows does not change the saved place.
        d->settingsController->GetMainWindowSettings()->SaveWindowGeometry(geometry.x(), geometry.y(),
                                                                           geometry.width(), geometry.height(), state);
        emit AllWindowsClosed();
    }
}

void WindowsController::OnWindowMoved(ApplicationWindow* window) const {
    // Moves of ordinary windows are ignored; just a window that carries a dragged tab raises the
    // window under its corner, which shows the user where the tab would go.
    if (!window->IsFramelessStaysOnTop()) {
        return;
    }
    if (ApplicationWindow* target = GetIntersectedWindow(window)) {
        target->activateWindow();
    }
}

void WindowsController::OnWindowReleased(ApplicationWindow* window) {
    // Ends the grab made when the tab was dragged out; without this the mouse would stay tied to
    // this window.
    window->releaseMouse();
    ApplicationWindow* target = GetIntersectedWindow(window);
    if (target == nullptr) {
        // Dropped over no other window, it gets its frame back and stays as a window of its own.
        window->SetFramelessStaysOnTop(false);
        return;
    }
    // The tab is taken out before the window closes, so its document moves to the target instead
    // of closing with the window.
    target->AppendTab(window->TakeActiveTab());
    window->close();
}

void WindowsController::OnPasswordRequested(const QUrl& filePath, bool afterWrongPassword) {
    // The prompt is a state of the request, not a loop of its own: the open queue waits for its
    // answer while the event loop goes on, and a new dialog comes for each attempt.
    auto* dialog = new PasswordDialog(filePath.toLocalFile(), afterWrongPassword, GetLastActiveWindow());
    // The dialog is made with new and shown without waiting, so it has to delete itself once it is
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog may outlive the model controller, so both handlers check this pointer before they
    // use it.
    const QPointer<ModelController> model(d->modelController.get());
    // Shared by the two handlers below, because the second one runs while the dialog is being
    // destroyed and can no longer ask it anything. Closing sends finished before destroyed, so an
    // answered dialog is not cancelled a second time.
    const auto answered = std::make_shared<bool>(false);
    connect(dialog, &QDialog::finished, dialog, [dialog, model, filePath, answered](int result) {
        *answered = true;
        if (!model)
            return;
        if (result != QDialog::Accepted) {
            // The refusal has to be reported, because the open queue waits for an answer to this
            // file.
            model->cancelPassword(filePath);
            return;
        }
        // The file is read with it in the background; a wrong one asks again from there. The
        // request carries the one owner of the typed text, which the open wipes once its read
        // has used it.
        model->openDocumentWithPassword(
            {{"url", filePath}, {"password", QVariant::fromValue(Core::Secret::Take(dialog->GetPassword()))}});
    });
    // A dialog that goes with its window unanswered refuses, so the files after it go on.
    connect(dialog, &QObject::destroyed, [model, filePath, answered] {
        if (!*answered && model)
            model->cancelPassword(filePath);
    });
    // Unlike exec, open returns at once, and the answer comes through the handlers above.
    dialog->open();
}

void WindowsController::SetUpWindowPosition(ApplicationWindow* window) {
    // The first window has nothing to be shifted from and keeps its place.
    if (window == nullptr || d->windows.empty()) {
        return;
    }
    // The state is a set of flags, so each is tested by its bit. A maximized or full screen window
    // fills its screen and must not be moved.
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        return;
    }
    // By the client area: a window just shown may not know its frame yet.
    window->setGeometry(window->geometry().translated(kCascadeOffset, kCascadeOffset));
}

void WindowsController::ShowShortcutsWindow() {
    ShortcutsWindow window(nullptr);
    // The window's controls are adjusted before it is shown. It lives on the stack, which works
    // because exec returns only after it is closed.
    d->customizationManager->UpdateControls(&window);
    window.exec();
}

}  // namespace Zarvel::PDF::UI
