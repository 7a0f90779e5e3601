/*
 * Runs one main window around a tabs controller, which holds the tabs while the window supplies
 * the menu bar, title, stored geometry and keyboard focus. Construction goes in a fixed order: the
 * widgets, then the first tab (a start page or an adopted one), then geometry, title and actions,
 * since the title reads the current tab. Opening is split in two: openDocumentWithMode notes the
 * wanted mode and asks the model controller for the documents, and AddDocumentTab later reads that
 * mode for the new tab. Moves, resizes and state changes are written to the settings that
 * SetUpWindow reads. Closing may outlast its close event, because saves can answer later; the
 * window then closes a second time with an approval already set.
 */
#include <Foliandra/View/ApplicationWindow.h>

#include "ApplicationWindowImpl.h"

#include <Foliandra/GuiController/GuiController.h>
#include <Foliandra/Model/FilesModel.h>
#include <Foliandra/Model/ModelController.h>
#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/Model/SaveDialogStrategy.h>
#include <Foliandra/QML/QmlRegistration.h>
#include <Foliandra/Settings/GeneralApplicationSettings.h>
#include <Foliandra/Settings/MainWindowSettings.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/UI/CloseAllTabsDialog.h>
#include <Foliandra/Utils/FileUtils.h>
#include <Foliandra/Utils/ShortcutProvider.h>
#include <Foliandra/View/Invoker.h>
#include <Foliandra/View/MenuBar.h>
#include <Foliandra/View/TabPageState.h>
#include <Foliandra/View/TabPagesModel.h>
#include <Foliandra/View/TabWidget.h>
#include <Customization/ICustomizationManager.h>
#include <QtUtils/AlertBox.h>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QResizeEvent>
#include <QWindow>

namespace Zarvel::PDF::UI {

// The enumerations that the tabs' QML names as Invoker.Toolbar and
// ApplicationWindowEnums.OpenEditMode.
FOLIANDRA_QML_REGISTER(Enumerations(Invoker::staticMetaObject, "Invoker"), "com.zarvel.qmlitems")
FOLIANDRA_QML_REGISTER(UncreatableType<ApplicationWindow>("ApplicationWindowEnums"), "com.zarvel.qmlitems")

namespace {

// CustomizeWindowHint switches off the platform's default title bar hints, so the buttons wanted
// have to be named one by one.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint |
                                         Qt::WindowCloseButtonHint | Qt::WindowFullscreenButtonHint;
// Worn while the window follows the mouse as a frameless one; see SetFramelessStaysOnTop.
constexpr Qt::WindowFlags kDragWindowFlags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
constexpr Qt::WindowFlags kNormalAgainFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                                              Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

// Used in the title when there is no customization manager to name the product.
constexpr const char* kProductName = "Folvane by Zarvel";
// Must stay identical to the first entry of kOpenFilter: the file dialog preselects a filter by
// comparing its whole text.
constexpr const char* kAllSupported = "All supported formats (*.pdf *.png *.jpg *.jpeg *.bmp *.tiff *.tif)";
constexpr const char* kOpenFilter =
    "All supported formats (*.pdf *.png *.jpg *.jpeg *.bmp *.tiff *.tif);;PDF documents (*.pdf);;"
    "All supported image formats (*.png *.jpg *.jpeg *.bmp *.tiff *.tif)";

// Names for the arguments of the window's signals and invokables.
void RegisterMetaTypes() {
    // A queued connection copies its arguments by registered type name, so the names here have to
    // match those written in the signals and invokables.
    qRegisterMetaType<Invoker::Type>("Invoker::Type");
    qRegisterMetaType<ApplicationWindow::OpeningMode>("ApplicationWindow::OpeningMode");
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here:
// shortcutProvider, tabPagesModel and saveStrategy must be declared before tabsController, which
// receives all three. The guiController must not be null, as its menu controller is fetched here.
ApplicationWindow::Impl::Impl(ApplicationWindow* window, QQmlApplicationEngine* engine,
                              const std::shared_ptr<const App::ICustomizationManager>& customizationManager,
                              const std::shared_ptr<ModelController>& modelController,
                              const std::shared_ptr<Settings::SettingsController>& settingsController,
                              const std::shared_ptr<Statistics::StatisticsController>& statisticsController,
                              const std::shared_ptr<const IGSHelper>& gsHelper,
                              const std::shared_ptr<GuiController>& guiController, int windowId)
    : shortcutProvider(std::make_shared<Util::ShortcutProvider>()),
      customizationManager(customizationManager),
      modelController(modelController),
      settingsController(settingsController),
      statisticsController(statisticsController),
      guiController(guiController),
      menuController(guiController->GetMenuController()),
      tabPagesModel(new TabPagesModel(window)),
      saveStrategy(std::make_shared<SaveDialogStrategy>(gsHelper, window)),
      tabsController(engine, saveStrategy, shortcutProvider, tabPagesModel, window),
      windowId(windowId) {}

ApplicationWindow::Impl::~Impl() = default;

// Writes to the row of the active tab, so a tab has to be made current before its mode is set
// through here. Without a model it does nothing.
void ApplicationWindow::Impl::SetActiveRole(int role, const QVariant& value) const {
    if (tabPagesModel) {
        tabPagesModel->setData(tabPagesModel->FindActive(), value, role);
    }
}

ApplicationWindow::ApplicationWindow(QQmlApplicationEngine* engine,
                                     const std::shared_ptr<const App::ILookAndFeelManager>& lookAndFeelManager,
                                     const std::shared_ptr<const App::ICustomizationManager>& customizationManager,
                                     const std::shared_ptr<ModelController>& modelController,
                                     const std::shared_ptr<Settings::SettingsController>& settingsController,
                                     QPointer<const FilesModel> recentFilesModel,
                                     const std::shared_ptr<Statistics::StatisticsController>& statisticsController,
                                     const std::shared_ptr<const IGSHelper>& gsHelper,
                                     const std::shared_ptr<GuiController>& guiController, int windowId,
                                     QWidget* parent)
    : QMainWindow(parent),
      d(std::make_unique<Impl>(this, engine, customizationManager, modelController, settingsController,
                               statisticsController, gsHelper, guiController, windowId)) {
    // The tab widget must exist before a tab is added, and the tab question is settled before the
    // title is made in FinishConstruction.
    BuildUserInterface(lookAndFeelManager, recentFilesModel.data());
    AddStartPageUnlessStartupFilesCome();
    FinishConstruction();
}

// Makes a window around a tab that another window gave up: the record is moved in, so no start
// page is built.
ApplicationWindow::ApplicationWindow(QQmlApplicationEngine* engine,
                                     const std::shared_ptr<const App::ILookAndFeelManager>& lookAndFeelManager,
                                     const std::shared_ptr<const App::ICustomizationManager>& customizationManager,
                                     const std::shared_ptr<ModelController>& modelController,
                                     const std::shared_ptr<Settings::SettingsController>& settingsController,
                                     QPointer<const FilesModel> recentFilesModel,
                                     const std::shared_ptr<Statistics::StatisticsController>& statisticsController,
                                     const std::shared_ptr<const IGSHelper>& gsHelper,
                                     const std::shared_ptr<GuiController>& guiController, int windowId,
                                     TabData tabData, QWidget* parent)
    : QMainWindow(parent),
      d(std::make_unique<Impl>(this, engine, customizationManager, modelController, settingsController,
                               statisticsController, gsHelper, guiController, windowId)) {
    BuildUserInterface(lookAndFeelManager, recentFilesModel.data());
    d->tabsController.AppendWidget(std::move(tabData));
    // Comes after the adopted tab is in place, so the first title already carries that tab's
    // document.
    FinishConstruction();
}

void ApplicationWindow::BuildUserInterface(const std::shared_ptr<const App::ILookAndFeelManager>& lookAndFeelManager,
                                           const FilesModel* recentFilesModel) {
    d->menuBar = new MenuBar(this, d->modelController, d->settingsController, d->statisticsController,
                             lookAndFeelManager, d->customizationManager, recentFilesModel, d->tabPagesModel,
                             d->shortcutProvider, this);
    d->menuBar->setObjectName("menuBar");
    // The tabs controller made this widget; the window only takes it as a child and, below, as its
    // central widget.
    d->tabWidget = d->tabsController.GetTabWidget();
    d->tabWidget->setParent(this);
    // The keyboard goes to the page view of the tab that becomes current, so that keys such as
    // PgDn work at once in a document just opened, without a click.
    connect(d->tabWidget, &QTabWidget::currentChanged, this,
            [this] { QMetaObject::invokeMethod(this, &ApplicationWindow::FocusPageView, Qt::QueuedConnection); });
    setMenuBar(d->menuBar);
    setCentralWidget(d->tabWidget);
    RegisterMetaTypes();
}

namespace {

// Hands the keyboard back to the window's page view when a modal dialog closes, wherever the
// dialog came from (a widget dialog or a QML window).
class ModalDialogWatch : public QObject {
public:
    // Filters the events of the whole application, since a dialog may belong to any part of it. As
    // a child of the window it goes with the window, and Qt drops the filter of a destroyed object
    // by itself.
    explicit ModalDialogWatch(ApplicationWindow* window) : QObject(window), window_(window) {
        qApp->installEventFilter(this);
    }

    // Only observes: the event goes on to its receiver in every case. Widget dialogs have a
    // QWindow of their own, so testing for QWindow covers both kinds of dialog and passes over the
    // widget's separate Hide event. The window is the context of the queued call, which is dropped
    // if the window is destroyed first.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            const auto* closed = qobject_cast<QWindow*>(watched);
            if (closed && closed->modality() != Qt::NonModal && closed != window_->windowHandle()) {
                // After the dialog's own hiding has finished and activation has moved on.
                QMetaObject::invokeMethod(window_, [window = window_] { window->FocusPageView(); },
                                          Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ApplicationWindow* window_;
};

}  // namespace

// A window made while the files named at start are read waits for the first one's tab instead
// of building a start page that this tab would replace at once. If none of them opens (all
// missing, unreadable or their passwords not given), it gets its start page then.
void ApplicationWindow::AddStartPageUnlessStartupFilesCome() {
    ModelController* model = d->modelController.get();
    if (!model->IsOpeningStartupFiles()) {
        d->tabsController.AddEmptyTab();
        return;
    }
    // Listens until then, and goes with the window.
    auto* waiting = new QObject(this);
    // The signal also comes when reading begins, hence the check inside. With `waiting` as the
    // context, deleting that object ends the connection.
    connect(model, &ModelController::openingStartupFilesChanged, waiting, [this, model, waiting] {
        if (model->IsOpeningStartupFiles())
            return;
        // Deleted later, not at once, because the running lambda belongs to a connection of this
        // object.
        waiting->deleteLater();
        // A document that opened meanwhile has brought its own tab; a start page is added only to
        // a window that is still empty.
        if (d->tabsController.getTabsCount() == 0)
            d->tabsController.AddEmptyTab();
    });
}

// Needs the widgets and the first tab, if there is one: the title is made from the current tab.
void ApplicationWindow::FinishConstruction() {
    SetUpWindow();
    ConnectActions();
    new ModalDialogWatch(this);
}

// Often runs from a queued call, so the situation is checked anew: a hidden window, a running
// presentation or another modal dialog keeps the keyboard where it is.
void ApplicationWindow::FocusPageView() {
    if (isHidden() || d->presenting || QGuiApplication::modalWindow() != nullptr)
        return;
    // Null for a window without tabs as well as for a page of another kind; both end here.
    auto* page = qobject_cast<QQuickWidget*>(d->tabWidget ? d->tabWidget->currentWidget() : nullptr);
    if (!page)
        return;
    // Focus has two levels: the widget must have it to receive keys at all, and inside its scene
    // one item must have the active focus. A page without an item named pagesView gets the first
    // level only.
    page->setFocus(Qt::OtherFocusReason);
    if (QQuickItem* root = page->rootObject())
        if (auto* pagesView = root->findChild<QQuickItem*>(QStringLiteral("pagesView")))
            pagesView->forceActiveFocus(Qt::OtherFocusReason);
}

// The room a window placed at that point has on its screen (the primary one for a point on
// none), less what a window manager's frame may take.
QRect ApplicationWindow::RoomFor(const QPoint& at) {
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    // With no screen to measure, the room is made as large as a widget may be, so that FittedInto
    // changes nothing.
    if (screen == nullptr)
        return QRect(at, QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    constexpr int kFrameSides = 8, kFrameTop = 32;
    // An available area of 1920 x 1080 at (0, 0) leaves 1904 x 1040 at (8, 32): 8 off the left,
    // right and bottom, 32 off the top.
    return screen->availableGeometry().adjusted(kFrameSides, kFrameTop, -kFrameSides, -kFrameSides);
}

// A window that fits keeps its geometry; one larger than the room (a small screen, a large
// scale) takes as much of it as it may, centred.
QRect ApplicationWindow::FittedInto(const QRect& window, const QRect& room) {
    // Sizes alone are compared; the position plays no part in the test.
    if (window.width() <= room.width() && window.height() <= room.height())
        return window;
    // Each side is cut on its own: 2400 x 900 in a room of 1904 x 1040 at (8, 32) becomes 1904 x
    // 900, and centring puts it at (8, 102).
    QRect fitted(QPoint(), window.size().boundedTo(room.size()));
    fitted.moveCenter(room.center());
    return fitted;
}

// Members are destroyed before the QMainWindow base, so the tabs controller inside Impl goes while
// the window's child widgets still exist.
ApplicationWindow::~ApplicationWindow() = default;

void ApplicationWindow::SetUpWindow() {
    const std::shared_ptr<Settings::MainWindowSettings> settings = d->settingsController->GetMainWindowSettings();
    // The flags first: setting them later makes a new native window, which would place the
    // window again, with its frame, away from the stored position.
    setWindowFlags(kWindowFlags);
    // Read in full before the geometry is set, because the move and resize handlers write to these
    // same settings.
    const QRect stored(settings->GetXPosition(), settings->GetYPosition(), settings->GetWidth(), settings->GetHeight());
    const QRect area = RoomFor(stored.topLeft());
    // The minimum is cut to the room too: Qt enforces it in setGeometry, so a stored minimum wider
    // than the screen would undo the fitting below.
    setMinimumSize(QSize(settings->GetMinimumWidth(), settings->GetMinimumHeight()).boundedTo(area.size()));
    setGeometry(FittedInto(stored, area));
    setAcceptDrops(true);
    // Set after the geometry, so that a window restored as maximised has a normal size to return
    // to.
    setWindowState(Qt::WindowStates(settings->GetWindowState()));
    setObjectName(QString("DoxentaMainWindow%1").arg(d->windowId));
    setWindowTitle(MakeWindowTitle());
    // Last, when the menu bar, the tabs and the title are there to be adjusted.
    if (d->customizationManager) {
        d->customizationManager->UpdateControls(this);
    }
}

// The active tab id is -1 when there is no tab; such a window and one on its start page show the
// product name alone.
QString ApplicationWindow::MakeWindowTitle() const {
    const QString product = d->customizationManager
                                ? QString::fromStdString(d->customizationManager->GetProductNameVersioned())
                                : QString(kProductName);
    const int tabId = d->tabsController.getActiveTabId();
    if (d->tabsController.TabHasDocument(tabId)) {
        return d->tabsController.GetTabTitle(tabId) + " - " + product;
    }
    return product;
}

// Hides the QWidget function of the same name, which is not virtual: only calls made through
// ApplicationWindow get the restoring and raising done here.
void ApplicationWindow::activateWindow() {
    if (windowState() & Qt::WindowMinimized) {
        // Clears the minimised bit and keeps the rest, so a window that was maximised before it
        // was minimised comes back maximised.
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    } else {
        show();
    }
    raise();
    QWidget::activateWindow();
    // A modal dialog still holds the input: left under the window, it would make the window
    // ignore every click while it looks ready.
    if (QWindow* modal = QGuiApplication::modalWindow();
        modal && modal != windowHandle() && modal->isVisible() &&
        (modal->modality() == Qt::ApplicationModal || modal->transientParent() == windowHandle())) {
        // Raised after the window itself, or the window would cover it again.
        modal->raise();
        modal->requestActivate();
    }
}

bool ApplicationWindow::isActiveWindow() { return QWidget::isActiveWindow(); }

void ApplicationWindow::switchToUnsavedDocumentTab() { d->tabsController.SwitchToUnsavedDocumentTab(); }

// Leaves the state of this window alone and only asks for the active document to be shown; a start
// page has no document, so nothing happens.
void ApplicationWindow::toggleFullScreen() {
    const int documentId = d->tabsController.GetActiveDocumentId();
    if (documentId != -1) {
        emit slidaraRequested(documentId);
    }
}

void ApplicationWindow::openDocumentWithMode(QList<QUrl> urls, OpeningMode mode, QString source) {
    // Stored before the request, since AddDocumentTab reads it when a document arrives. It stays
    // until the next call, so all documents of one list open in the same mode.
    d->pendingOpeningMode = mode;
    d->modelController->openDocuments({{"urls", QVariant::fromValue(urls)}, {"method", source}});
}

// Asks for the files first and then goes on as the other overload. A cancelled dialog gives an
// empty list and leaves the pending mode as it was.
void ApplicationWindow::openDocumentWithMode(OpeningMode mode, QString source) {
    QString selectedFilter = kAllSupported;
    const QUrl folder = QUrl::fromLocalFile(Util::FileUtils().getDefaultDocumentsFolder().toLocalFile());
    const QList<QUrl> urls = QFileDialog::getOpenFileUrls(
        this, QCoreApplication::translate("ApplicationWindow", "Open File"), folder, kOpenFilter, &selectedFilter);
    if (!urls.isEmpty()) {
        openDocumentWithMode(urls, mode, source);
    }
}

void ApplicationWindow::AddDocumentTab(int documentId) {
    // Two ways to have no model are checked: an empty optional and a null pointer in it.
    const std::optional<PagesModel*> model = d->modelController->GetModel(documentId);
    if (!model || *model == nullptr) {
        return;
    }
    // A document takes the place of a start page but opens beside another document.
    if (d->tabsController.CurrentTabHasDocument()) {
        d->tabsController.AddTab(*model);
    } else {
        d->tabsController.ReplaceCurrentTab(*model);
    }
    // A document protected against content editing opens for reading whatever mode was asked for.
    if (d->pendingOpeningMode == OpenReadMode || (*model)->isEditContentProtected()) {
        return;
    }
    // The new tab is current by now, so SetActiveRole reaches it and not the tab shown before.
    switch (d->pendingOpeningMode) {
    case OpenEditMode:
        d->SetActiveRole(TabPagesModel::EditModeRole, QVariant::fromValue(TabPageState::EditMode::Edit));
        break;
    case OpenAnnotationMode:
        d->SetActiveRole(TabPagesModel::AnnotationModeRole,
                         QVariant::fromValue(TabPageState::AnnotationMode::Annotation));
        break;
    case OpenFSPPreviewMode:
        d->SetActiveRole(TabPagesModel::PreviewModeRole, QVariant::fromValue(TabPageState::PreviewMode::FSP));
        break;
    case OpenReadMode:
        break;
    }
}

void ApplicationWindow::CloseDocumentTab(int documentId) { d->tabsController.CloseTabWithDocument(documentId); }

// The first id is that of the document now in the tab, the second that of the newly read one.
// False when the new document has no model or no tab here shows the old one.
bool ApplicationWindow::ShowReloadedDocument(int documentId, int reloadedId) {
    const std::optional<PagesModel*> model = d->modelController->GetModel(reloadedId);
    return model && *model && d->tabsController.ReplaceTabDocument(documentId, *model);
}

void ApplicationWindow::AppendTab(TabData tabData) { d->tabsController.AppendWidget(std::move(tabData)); }

// The record leaves this window with its page still alive, ready for AppendTab or the constructor
// that adopts a tab.
TabData ApplicationWindow::TakeActiveTab() { return d->tabsController.TakeTab(d->tabsController.getActiveTabId()); }

int ApplicationWindow::GetActiveDocumentId() const { return d->tabsController.GetActiveDocumentId(); }

QSet<int> ApplicationWindow::GetOpenedDocumentIds() const { return d->tabsController.GetOpenedDocumentIds(); }

bool ApplicationWindow::IsFramelessStaysOnTop() const { return d->framelessStaysOnTop; }

void ApplicationWindow::SetFramelessStaysOnTop(bool on) {
    if (on == d->framelessStaysOnTop) {
        return;
    }
    d->menuBar->setVisible(!on);
    // Changing the flags of a widget hides it, so it has to be shown again right after.
    setWindowFlags(on ? kDragWindowFlags : kNormalAgainFlags);
    show();
    // Changed after the window is shown again: moves that arrive during the switch are still
    // judged by the old value in moveEvent. It is set before the signal, so listeners read the new
    // one.
    d->framelessStaysOnTop = on;
    emit IsFramelessStaysOnTopChanged();
}

bool ApplicationWindow::IsPresenting() const { return d->presenting; }

void ApplicationWindow::SetPresenting(bool on) {
    if (on == d->presenting) {
        return;
    }
    // Set before the window is hidden or activated, because FocusPageView looks at it: it refuses
    // the keyboard during a presentation and must work again when the window returns.
    d->presenting = on;
    if (on) {
        hide();
    } else {
        activateWindow();
    }
}

// May be left empty; closeEvent then takes it that no synchronisation is running.
void ApplicationWindow::SetSyncRunningCheck(std::function<bool()> check) { d->syncRunningCheck = std::move(check); }

// A window that has no tab for the file ignores the request, without coming to the front.
void ApplicationWindow::OnTabSwitchRequested(const QUrl& filePath) {
    const int tabId = d->tabsController.FindTabIdByPath(filePath.toLocalFile());
    if (tabId < 0) {
        return;
    }
    if (!isActiveWindow()) {
        activateWindow();
    }
    d->tabsController.SetActiveTab(tabId);
}

// Turns activation changes into signals and still passes the events on, so Qt's own handling is
// kept.
bool ApplicationWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        emit Focused();
    } else if (event->type() == QEvent::WindowDeactivate) {
        emit FocusLost();
    }
    return QMainWindow::event(event);
}

// Outside the frameless state a release reports nothing; in it, the window names itself by id so
// that the listener knows which one was let go.
void ApplicationWindow::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (d->framelessStaysOnTop) {
        emit Released(d->windowId);
    }
}

void ApplicationWindow::mouseMoveEvent(QMouseEvent* event) {
    if (d->framelessStaysOnTop) {
        // Puts the window's top left corner at the cursor. The move that follows reaches
        // moveEvent, which emits Moved with the new geometry.
        move(event->globalPos());
    }
    QWidget::mouseMoveEvent(event);
}

void ApplicationWindow::moveEvent(QMoveEvent* event) {
    const std::shared_ptr<Settings::MainWindowSettings> settings = d->settingsController->GetMainWindowSettings();
    // The client area's position, as the next window's setGeometry reads it; the event's
    // position includes the frame on some platforms, which would shift every new window.
    settings->SetXPosition(geometry().x());
    settings->SetYPosition(geometry().y());
    if (d->framelessStaysOnTop) {
        emit Moved(d->windowId, geometry());
    }
    QWidget::moveEvent(event);
}

void ApplicationWindow::resizeEvent(QResizeEvent* event) {
    const std::shared_ptr<Settings::MainWindowSettings> settings = d->settingsController->GetMainWindowSettings();
    // The size of the client area, without the frame, which is what setGeometry expects when a
    // window is restored.
    settings->SetWidth(event->size().width());
    settings->SetHeight(event->size().height());
    emit sizeChanged();
    QWidget::resizeEvent(event);
}

void ApplicationWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        setWindowTitle(MakeWindowTitle());
    } else if (event->type() == QEvent::WindowStateChange) {
        // Stored as a plain integer; SetUpWindow turns it back into Qt::WindowStates.
        d->settingsController->GetMainWindowSettings()->SetWindowState(static_cast<int>(windowState()));
    }
    QWidget::changeEvent(event);
}

void ApplicationWindow::dragEnterEvent(QDragEnterEvent* event) {
    // A drag has a source object only when it began in this application, so files dragged in from
    // elsewhere do not bring the window forward.
    if (qobject_cast<QWidget*>(event->source()) != nullptr) {
        activateWindow();
    }
    QWidget::dragEnterEvent(event);
}

namespace {

// Shown when the last window closes during a cloud synchronisation; true when the user
// closes anyway.
bool ConfirmCloseWhileSyncing() {
    Zarvel::Util::AlertBox box(Zarvel::Util::AlertBox::Warning, QCoreApplication::translate("WindowsController", " "),
                               QCoreApplication::translate("WindowsController", "Sync is still in progress"),
                               QMessageBox::Ok | QMessageBox::Cancel, nullptr,
                               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setInformativeText(QCoreApplication::translate(
        "WindowsController",
        "If you close the program, the sync will be reset, and the changes won't be saved to Zarvel Cloud."));
    box.button(QMessageBox::Cancel)->setText(QCoreApplication::translate("WindowsController", "Don't Close"));
    // The first letter is U+0421 CYRILLIC CAPITAL LETTER ES, as in the translation source.
    box.button(QMessageBox::Ok)->setText(QCoreApplication::translate("WindowsController", "Сlose Anyway"));
    // Any answer but Cancel counts as consent.
    return box.Exec() != QMessageBox::Cancel;
}

}  // namespace

void ApplicationWindow::closeEvent(QCloseEvent* event) {
    // Uses the event itself, so it may run only while closeEvent is on the stack; a later answer
    // has to go through close() instead. The flag is set before the signal, so listeners already
    // find the window closed.
    const auto accept = [this, event] {
        event->accept();
        d->closed = true;
        emit closeWindowRequested();
    };
    // The approval is used up by reading it: it covers one close event, and the questions below
    // are not asked again.
    if (std::exchange(d->closeApproved, false)) {
        accept();
        return;
    }
    const bool syncRunning = d->syncRunningCheck && d->syncRunningCheck();
    const QSet<int> documents = GetOpenedDocumentIds();
    // Start pages hold nothing to lose, so without documents or a running synchronisation the
    // window closes unasked.
    if (documents.isEmpty() && !syncRunning) {
        accept();
        return;
    }

    Settings::GeneralApplicationSettings* general = d->settingsController->getGeneralApplicationSettings();
    // The default when no dialog is shown: one document beside two start pages makes three tabs,
    // so all are closed, while a single tab goes through CloseCurrentTab. With two documents or
    // more, the setting or the dialog decides.
    bool closeAll = d->tabsController.getTabsCount() > 1;
    if (general->getAlwaysCloseMultipleTabs()) {
        closeAll = true;
    } else if (documents.size() > 1) {
        CloseAllTabsDialog dialog(this);
        const int result = dialog.exec();
        if (result == CloseAllTabsDialog::Cancel) {
            event->ignore();
            return;
        }
        general->setAlwaysCloseMultipleTabs(dialog.IsAlwaysCloseChecked());
        closeAll = result == CloseAllTabsDialog::CloseAll;
    }

    // The tabs close as their saves answer. Closed at once, the window goes with this event;
    // closed later, it closes again.
    auto inEvent = std::make_shared<bool>(true);
    // Both flags are shared with the callback, because it may be called long after this function
    // has returned.
    auto closeNow = std::make_shared<bool>(false);
    QPointer<ApplicationWindow> alive(this);
    const auto closed = [alive, inEvent, closeNow](bool tabsClosed) {
        // Tabs left over keep the window open: closing only the current one of three leaves two,
        // and the close event is ignored.
        if (!alive || !tabsClosed || alive->d->tabsController.getTabsCount() > 0)
            return;
        // Asked again here, since saving may have taken a while. The start page is added before
        // the question, so a user who decides to stay has a tab to work in.
        if (alive->d->syncRunningCheck && alive->d->syncRunningCheck()) {
            alive->d->tabsController.AddEmptyTab();
            if (!ConfirmCloseWhileSyncing())
                return;
        }
        // Still inside closeEvent: the result is only noted, and the end of the function accepts
        // the event.
        if (*inEvent) {
            *closeNow = true;
            return;
        }
        // A window closed meanwhile (asked twice during the save) is not closed again.
        if (alive->d->closed)
            return;
        // Must come before close(), which sends the next close event at once; that event finds the
        // approval and is accepted.
        alive->d->closeApproved = true;
        alive->close();
    };
    if (closeAll)
        d->tabsController.CloseAllTabs(closed);
    else
        d->tabsController.CloseCurrentTab(closed);
    *inEvent = false;
    // Still false when the user cancelled, a save failed, tabs remain or a save has yet to answer.
    // In the last case the callback closes the window later.
    if (*closeNow)
        accept();
    else
        event->ignore();
}

}  // namespace Zarvel::PDF::UI
