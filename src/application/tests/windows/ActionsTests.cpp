/*
 * Checks that the commands of a window's menu bar, and some notifications from the model
 * controller and the tab widget, reach what they should. The fixture builds an ApplicationWindow
 * over one open document and attaches spies and recorders to what a command can touch. Tests emit
 * a signal, let the event loop settle and call Effects, which turns everything new since its last
 * call into text lines. Changes that leave no such line, such as edit or zoom mode, are read from
 * the tab's state. Because Effects also moves the recorders' positions on, it is called once
 * beforehand to drop whatever the preparation caused.
 */
#include "WindowsHarness.h"

#include <Foliandra/GuiController/GuiController.h>
#include <Foliandra/GuiController/MenuController.h>
#include <Foliandra/Model/FilesModel.h>
#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/View/ApplicationWindow.h>
#include <Foliandra/View/MenuBar.h>
#include <Foliandra/View/TabPageState.h>
#include <Foliandra/View/TabPagesModel.h>
#include <Foliandra/View/TabWidget.h>
#include <Foundation/URLKeys.h>
#include <TestSupport/UrlRecorder.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMetaMethod>
#include <QTest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <map>

namespace Zarvel::PDF::UI {
namespace {

using Edit = TabPageState::EditMode;
using PreviewMode = TabPageState::PreviewMode;
using Zoom = TabPageState::ZoomMode;

// One window made directly (no windows controller), over one open document, with everything
// its actions can reach recorded as effect lines.
class ActionsTest : public WindowsTest {
protected:
    void SetUp() override {
        path = Pdf("a.pdf");
        NewWindow();
    }
    void TearDown() override {
        // The spies watch the window, so they go before it.
        spies.clear();
        delete window;
        Settle();
    }

    // A fresh window whose only tab shows the document, opened again when a row closed it.
    void NewWindow() {
        // On the first call there are no spies and the window is null, which makes both lines do
        // nothing.
        spies.clear();
        delete window;
        Settle();
        // A document left with changes is closed, and the check after this one then opens the file
        // again, so a rotation made by one row does not carry into the next.
        if (PagesModel* model = Model(documentId); model && model->HasChanges()) {
            controller->closeModel(documentId);
        }
        // True on the first call, when the id is still -1, and after the document was closed, by a
        // row or just above. The reopened document's id is stored, so code that needs it has to
        // read documentId afterwards.
        if (documentId < 0 || !controller->GetModel(documentId)) {
            documentId = OpenId(path);
        }
        window = new ApplicationWindow(engine.get(), lookAndFeel, settingsSandbox.customization(), controller,
                                       settings, nullptr, statistics, gsHelper, gui, 7);
        window->show();
        window->AddDocumentTab(documentId);
        Settle();
        const QMetaObject& meta = ApplicationWindow::staticMetaObject;
        // Starting at methodOffset takes the signals ApplicationWindow declares itself and leaves
        // out those of its Qt bases. They are found through the meta-object, so a signal added to
        // the window is recorded here without a change to this loop.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            if (meta.method(i).methodType() == QMetaMethod::Signal) {
                // When a name occurs more than once among the signals, emplace keeps the first spy
                // and drops the later ones.
                spies.emplace(meta.method(i).name(), std::make_unique<QSignalSpy>(window, meta.method(i)));
            }
        }
        // Some commands end in the menu controller and not in a signal of the window, so its
        // signals are watched separately.
        MenuController* menu = gui->GetMenuController().get();
        menuSpies.clear();
        for (const auto& [name, signal] : std::initializer_list<std::pair<const char*, void (MenuController::*)()>>{
                 {"HandleOpenGettingStarted", &MenuController::HandleOpenGettingStarted},
                 {"HandleShortcutWindowRequest", &MenuController::HandleShortcutWindowRequest},
                 {"HandleCheckForUpdatesClicked", &MenuController::HandleCheckForUpdatesClicked}}) {
            menuSpies.emplace(name, std::make_unique<QSignalSpy>(menu, signal));
        }
        localeSpy = std::make_unique<QSignalSpy>(gui.get(), &GuiController::LocaleChanged);
        // Throws away what building the window and opening the document caused, so the next call
        // starts from nothing.
        Effects();
    }

    // What happened since the last call, one line per effect.
    QStringList Effects() {
        // Lines are grouped by where they come from, not by time: window, menu, locale, stat,
        // model, mail, properties, print, url, dialog. Window signals are further sorted by name,
        // as the map holds them. An expected list must follow that order, which is why a window
        // line stands before a stat line even if the event was sent first.
        QStringList lines;
        for (auto& [name, spy] : spies) {
            // However often a signal fired since the last call, it gives one line; the spy is then
            // emptied for the next.
            if (!spy->isEmpty()) {
                lines << "window " + name;
                spy->clear();
            }
        }
        for (auto& [name, spy] : menuSpies) {
            if (!spy->isEmpty()) {
                lines << QString("menu ") + name;
                spy->clear();
            }
        }
        if (localeSpy && !localeSpy->isEmpty()) {
            // Reports the argument of the first change and drops later ones: LocaleChanged(2)
            // gives the line "locale 2".
            lines << "locale " + localeSpy->takeFirst().at(0).toString();
            localeSpy->clear();
        }
        const auto events = tracker->events();
        // The tracker keeps its events, so trackerSeen remembers how many were already reported.
        for (size_t i = trackerSeen; i < events.size(); ++i) {
            const auto source = events[i].parameters.find("SOURCE");
            // The source is added only when the event has one, as in "stat NEW_TAB_OPENED HOTKEY".
            lines << QString::fromStdString("stat " + events[i].name +
                                            (source != events[i].parameters.end() ? " " + source->second : ""));
        }
        trackerSeen = events.size();
        for (int i = eventsSeen; i < events_().size(); ++i) {
            // The first word of an event line is its kind. Other kinds give no line but still
            // count as seen.
            const QString kind = events_()[i].section(' ', 0, 0);
            if (kind == "documentOpened" || kind == "tabSwitchRequested") {
                lines << "model " + kind;
            }
        }
        eventsSeen = events_().size();
        if (ui->sentPaths.size() != sentSeen) {
            // Names only the latest path, even if several were sent since the last call.
            lines << "mail " + ui->sentPaths.back();
            sentSeen = ui->sentPaths.size();
        }
        if (ui->shownProperties.size() != propertiesSeen) {
            lines << "properties";
            propertiesSeen = ui->shownProperties.size();
        }
        // A print has no signal to watch here, so it is recognized by a growing number of these
        // log lines.
        if (log.count(google::GLOG_INFO, "PrintWorker::Print: Printer name: ") != printsSeen) {
            lines << "print";
            printsSeen = log.count(google::GLOG_INFO, "PrintWorker::Print: Printer name: ");
        }
        for (int i = urlsSeen; i < urls.urls().size(); ++i) {
            lines << "url " + urls.urls()[i].toString();
        }
        urlsSeen = urls.urls().size();
        for (const QString& dialog : dialogs.seen) {
            // Keeps what follows the last "::", so a class inside namespaces shows by its bare
            // name, while QFileDialog stays as it is.
            lines << "dialog " + dialog.section("::", -1);
        }
        dialogs.seen.clear();
        return lines;
    }
    // Gives Effects the inherited event list, which its own local variable named events hides.
    const QStringList& events_() const { return events; }
    int TabCount() const { return window->findChild<TabWidget*>()->count(); }
    TabPageState* State() const { return ActiveState(window); }
    PagesModel* Document() const { return Model(documentId); }
    // An id without an open document, including the initial -1, gives null; the checks use this to
    // see that a document was closed.
    PagesModel* Model(int id) const {
        const auto model = controller->GetModel(id);
        return model ? *model : nullptr;
    }

    QString path;
    int documentId = -1;
    ApplicationWindow* window = nullptr;
    std::map<QByteArray, std::unique_ptr<QSignalSpy>> spies;
    std::map<QString, std::unique_ptr<QSignalSpy>> menuSpies;
    std::unique_ptr<QSignalSpy> localeSpy;
    Zarvel::Test::UrlRecorder urls{"test"};
    DialogWatch dialogs;
    // These positions belong to recorders that outlive a single window, so NewWindow moves them on
    // through Effects and does not set them back to zero.
    size_t trackerSeen = 0;
    int eventsSeen = 0;
    size_t sentSeen = 0;
    size_t propertiesSeen = 0;
    int printsSeen = 0;
    int urlsSeen = 0;
};

QString Link(int key) { return QString("test://link/%1").arg(key); }

// Runs each row in a window of its own: prepare, drop the effects so far, emit the menu bar's
// signal, settle, compare the effects, then check the state. The signals are emitted directly, so
// this covers the way from the menu bar to the handler and not the menu items or shortcuts that
// lead to it.
TEST_F(ActionsTest, EveryCommandReachesItsHandler) {
    // No print server: the print request reports its missing printer instead of a dialog.
    const QTemporaryDir noPrinter;
    // The path lies in a fresh temporary directory where no such socket exists, so a connection to
    // the print server cannot succeed. The directory has to live as long as the rows run.
    qputenv("CUPS_SERVER", (noPrinter.path() + "/no-cups.sock").toLocal8Bit());
    struct Row {
        const char* name;
        std::function<void()> prepare;
        std::function<void(MenuBar*)> fire;
        QStringList effects;
        std::function<void()> check;
    };
    const auto none = [] {};
    // Leaves two tabs, the document and a start page, with the start page active.
    const auto addTab = [this] { emit Bar(window)->NewTabRequested(false); Effects(); };
    // Rotates the page at index 0, which gives the document one step to undo.
    const auto change = [this] {
        controller->rotatePages(documentId, {0}, true);
        Settle();
    };
    const QString b = Pdf("b.pdf");
    // The row lambdas reach documentId and window through this when they run, not when the table
    // is built; both can change with each NewWindow. Empty effects mean that the command shows
    // only in the state its check reads. Where a command takes a flag and sends a statistics
    // event, the flag selects the source, with true for the hotkey.
    const Row rows[] = {
        {"OpenRecentFileRequest", none,
         [&b](MenuBar* bar) { emit bar->OpenRecentFileRequest({{"url", QUrl::fromLocalFile(b)}}); },
         {"model documentOpened"}, none},
        {"LocaleChanged", none, [](MenuBar* bar) { emit bar->LocaleChanged(2); }, {"locale 2"}, none},
        {"CreateNewFileRequested", none, [](MenuBar* bar) { emit bar->CreateNewFileRequested(true); },
         {"stat CREATED_NEW_FILE HOTKEY", "model documentOpened"}, none},
        {"OpenFileRequested", none, [](MenuBar* bar) { emit bar->OpenFileRequested(); }, {"dialog QFileDialog"},
         none},
        {"NewTabRequested", none, [](MenuBar* bar) { emit bar->NewTabRequested(true); },
         {"stat NEW_TAB_OPENED HOTKEY"},
         [this] {
             EXPECT_EQ(TabCount(), 2);
             // The event is sent after the tab was added: document and start page make two.
             EXPECT_EQ(tracker->events().back().parameters.at("OPENED_TABS"), "2");
         }},
        {"OpenNewWindowRequested", none, [](MenuBar* bar) { emit bar->OpenNewWindowRequested(); },
         {"window OpenNewWindowRequested"}, none},
        {"OpenCurrentTabIntoNewWindowRequested", none,
         [](MenuBar* bar) { emit bar->OpenCurrentTabIntoNewWindowRequested(); },
         {"window OpenCurrentTabIntoNewWindowRequested"}, [this] { EXPECT_EQ(TabCount(), 0); }},
        {"MergeWindowRequested", none, [](MenuBar* bar) { emit bar->MergeWindowRequested(); },
         {"window ShowMergeWindowRequested"}, none},
        {"ConvertWindowRequested", none, [](MenuBar* bar) { emit bar->ConvertWindowRequested(); },
         {"window ShowConvertWindowRequested"}, none},
        {"SaveRequested", none, [](MenuBar* bar) { emit bar->SaveRequested(true); },
         {"stat SAVE_CLICKED HOTKEY_SAVE"}, none},
        {"SaveAsRequested", none, [](MenuBar* bar) { emit bar->SaveAsRequested(false); },
         {"stat SAVE_CLICKED MENU_SAVE_AS", "dialog QFileDialog"}, none},
        {"SendDocumentByEmailRequested", none, [](MenuBar* bar) { emit bar->SendDocumentByEmailRequested(); },
         {"mail " + path}, none},
        {"ShowDocumentPropertiesRequested", none,
         [](MenuBar* bar) { emit bar->ShowDocumentPropertiesRequested(true); },
         {"stat METADATA_OPENED HOTKEY", "properties"}, none},
        {"PrintDocumentRequested", none,
         [this](MenuBar* bar) {
             // The emission returns before the print is under way, so the row waits up to a minute
             // for the log line. The wait leaves printsSeen alone, so Effects still finds the
             // difference and reports it.
             emit bar->PrintDocumentRequested(true);
             // The print goes on once the print server's first question has its answer.
             EXPECT_TRUE(QTest::qWaitFor(
                 [this] { return log.count(google::GLOG_INFO, "PrintWorker::Print: Printer name: ") != printsSeen; },
                 60000));
         },
         {"print"}, none},
        {"OpenSearchModeRequested", none, [](MenuBar* bar) { emit bar->OpenSearchModeRequested(true); },
         {"window openSearchMode", "stat SEARCH_SHOWED HOTKEY"}, none},
        {"UndoRequested", change, [](MenuBar* bar) { emit bar->UndoRequested(); }, {},
         [this] { EXPECT_TRUE(Document()->IsRedoAllowed()); }},
        {"RedoRequested",
         [this, change] {
             // A rotation that is then undone leaves one step to redo; after the command none may
             // be left.
             change();
             Document()->undo();
         },
         [](MenuBar* bar) { emit bar->RedoRequested(); }, {}, [this] { EXPECT_FALSE(Document()->IsRedoAllowed()); }},
        {"EditModeRequested", none, [](MenuBar* bar) { emit bar->EditModeRequested(true); }, {},
         [this] { EXPECT_EQ(State()->editMode(), Edit::Edit); }},
        {"EditModeRequested unchecked", [this] { State()->setEditMode(Edit::AddText); },
         [](MenuBar* bar) { emit bar->EditModeRequested(false); }, {},
         [this] { EXPECT_EQ(State()->editMode(), Edit::None); }},
        {"AddTextModeRequested", none, [](MenuBar* bar) { emit bar->AddTextModeRequested(true); }, {},
         [this] { EXPECT_EQ(State()->editMode(), Edit::AddText); }},
        {"AddTextModeRequested unchecked", [this] { State()->setEditMode(Edit::AddText); },
         [](MenuBar* bar) { emit bar->AddTextModeRequested(false); }, {},
         [this] { EXPECT_EQ(State()->editMode(), Edit::Edit); }},
        {"AddImageRequested", none, [](MenuBar* bar) { emit bar->AddImageRequested(); }, {"window addImage"}, none},
        {"AddSignatureRequested", none, [](MenuBar* bar) { emit bar->AddSignatureRequested(); },
         {"window addSignature"}, none},
        {"CopyRequested", none, [](MenuBar* bar) { emit bar->CopyRequested(); }, {"window copyByHotkey"}, none},
        {"PasteRequested", none, [](MenuBar* bar) { emit bar->PasteRequested(); }, {"window pasteByHotkey"}, none},
        {"CopyPageRequested", none, [](MenuBar* bar) { emit bar->CopyPageRequested(); }, {"window copyPage"}, none},
        {"PastePageRequested", none, [](MenuBar* bar) { emit bar->PastePageRequested(); }, {"window pastePage"},
         none},
        {"DeletePagesRequested", none, [](MenuBar* bar) { emit bar->DeletePagesRequested(); },
         {"window deletePages"}, none},
        {"RotatePageLeftRequested", none, [](MenuBar* bar) { emit bar->RotatePageLeftRequested(); },
         {"window rotatePageLeft"}, none},
        {"RotatePageRightRequested", none, [](MenuBar* bar) { emit bar->RotatePageRightRequested(); },
         {"window rotatePageRight"}, none},
        {"RotatePage180Requested", none, [](MenuBar* bar) { emit bar->RotatePage180Requested(); },
         {"window rotatePage180"}, none},
        {"ExtractPageRequested", none, [](MenuBar* bar) { emit bar->ExtractPageRequested(); },
         {"window extractPage"}, none},
        {"SavePageAsImageRequested", none, [](MenuBar* bar) { emit bar->SavePageAsImageRequested(); },
         {"window savePageAsImage"}, none},
        {"ShowPreviewRequested", none, [](MenuBar* bar) { emit bar->ShowPreviewRequested(false); }, {},
         [this] { EXPECT_EQ(State()->previewMode(), PreviewMode::None); }},
        {"ManagePagesRequested", none, [](MenuBar* bar) { emit bar->ManagePagesRequested(true); }, {},
         [this] { EXPECT_EQ(State()->previewMode(), PreviewMode::FSP); }},
        {"ManagePagesRequested unchecked",
         [this] {
             // Passing through None first fixes the mode that precedes FSP, so the result does not
             // depend on the mode a new window starts in.
             State()->setPreviewMode(PreviewMode::None);
             State()->setPreviewMode(PreviewMode::FSP);
         },
         [](MenuBar* bar) { emit bar->ManagePagesRequested(false); }, {},
         [this] { EXPECT_EQ(State()->previewMode(), PreviewMode::None); }},
        {"ActualSizeRequested", none, [](MenuBar* bar) { emit bar->ActualSizeRequested(); }, {},
         [this] { EXPECT_EQ(State()->zoomMode(), Zoom::ActualSize); }},
        {"FitToWidthRequested", [this] { State()->setZoomMode(Zoom::FreeSize); },
         [](MenuBar* bar) { emit bar->FitToWidthRequested(); }, {},
         [this] { EXPECT_EQ(State()->zoomMode(), Zoom::FitToWidth); }},
        {"FitToHeightRequested", none, [](MenuBar* bar) { emit bar->FitToHeightRequested(); }, {},
         [this] { EXPECT_EQ(State()->zoomMode(), Zoom::FitToHeight); }},
        {"FullScreenRequested", none, [](MenuBar* bar) { emit bar->FullScreenRequested(true); },
         {"window slidaraRequested", "stat FULLSCREEN_OPENED HOTKEY"}, none},
        {"ZoomInRequested", none, [](MenuBar* bar) { emit bar->ZoomInRequested(true); }, {"window zoomIn"},
         [this] { EXPECT_EQ(State()->zoomMode(), Zoom::FreeSize); }},
        {"ZoomOutRequested", none, [](MenuBar* bar) { emit bar->ZoomOutRequested(false); }, {"window zoomOut"},
         [this] { EXPECT_EQ(State()->zoomMode(), Zoom::FreeSize); }},
        {"NextTabRequested",
         [this, addTab] {
             // The new start page is active, so going back to the document first gives the command
             // a next tab to move to.
             addTab();
             emit Bar(window)->PreviousTabRequested();
         },
         [](MenuBar* bar) { emit bar->NextTabRequested(); }, {},
         [this] { EXPECT_EQ(window->GetActiveDocumentId(), -1); }},
        {"PreviousTabRequested", addTab, [](MenuBar* bar) { emit bar->PreviousTabRequested(); }, {},
         [this] { EXPECT_EQ(window->GetActiveDocumentId(), documentId); }},
        {"CloseCurrentTabRequested", addTab, [](MenuBar* bar) { emit bar->CloseCurrentTabRequested(); }, {},
         [this] {
             EXPECT_EQ(TabCount(), 1);
             EXPECT_NE(Document(), nullptr) << "a start-page tab closes no document";
         }},
        {"CloseCurrentTabRequested on the last tab", none,
         [](MenuBar* bar) { emit bar->CloseCurrentTabRequested(); }, {},
         [this] {
             // The stored id now leads to no model, which also makes the next NewWindow open the
             // file again.
             EXPECT_EQ(Document(), nullptr) << "the document closed with its tab";
             EXPECT_EQ(TabCount(), 1) << "the start page takes the last tab's place";
             EXPECT_EQ(window->GetActiveDocumentId(), -1);
         }},
        {"CloseAllTabsRequested", addTab, [](MenuBar* bar) { emit bar->CloseAllTabsRequested(); }, {},
         [this] {
             EXPECT_EQ(Document(), nullptr) << "the document closed with its tab";
             EXPECT_EQ(TabCount(), 1) << "the start page takes the last tab's place";
             EXPECT_EQ(window->GetActiveDocumentId(), -1);
             // Closing the tabs keeps the window, whereas ExitRequested hides it.
             EXPECT_TRUE(window->isVisible());
         }},
        {"CloseOtherTabsRequested",
         [this, addTab] {
             // Makes three tabs with the second start page active, so the document's tab is among
             // those closed and the remaining tab has no document.
             addTab();
             addTab();
         },
         [](MenuBar* bar) { emit bar->CloseOtherTabsRequested(); }, {},
         [this] {
             EXPECT_EQ(TabCount(), 1);
             EXPECT_EQ(window->GetActiveDocumentId(), -1);
         }},
        {"MinimizeWindowRequested", none, [](MenuBar* bar) { emit bar->MinimizeWindowRequested(); }, {},
         [this] { EXPECT_TRUE(window->isMinimized()); }},
        {"MaximizeWindowRequested", none, [](MenuBar* bar) { emit bar->MaximizeWindowRequested(); }, {},
         [this] { EXPECT_TRUE(window->isMaximized()); }},
        {"DoNotCheckForUpdatesRequested", none, [](MenuBar* bar) { emit bar->DoNotCheckForUpdatesRequested(true); },
         {}, [this] { EXPECT_FALSE(settings->getAutoUpdate()); }},
        {"UseStatisticsRequested", none, [](MenuBar* bar) { emit bar->UseStatisticsRequested(false); }, {},
         [this] { EXPECT_FALSE(settings->getSendStatistics()); }},
        {"OpenGettingStartedRequested", none, [](MenuBar* bar) { emit bar->OpenGettingStartedRequested(); },
         {"menu HandleOpenGettingStarted"}, none},
        {"HelpUrlRequested", none, [](MenuBar* bar) { emit bar->HelpUrlRequested(true); },
         {"url " + Link(HELP_URL_menu)}, none},
        {"ShortcutWindowRequested", none, [](MenuBar* bar) { emit bar->ShortcutWindowRequested(); },
         {"menu HandleShortcutWindowRequest"}, none},
        {"ContactSupportRequested", none, [](MenuBar* bar) { emit bar->ContactSupportRequested(); },
         {"url " + Link(CONTACT_SUPPORT_menu)}, none},
        {"CheckForUpdatesRequested", none, [](MenuBar* bar) { emit bar->CheckForUpdatesRequested(); },
         {"menu HandleCheckForUpdatesClicked"}, none},
        {"PrivacyUrlRequested", none, [](MenuBar* bar) { emit bar->PrivacyUrlRequested(); },
         {"url " + Link(PRIVACY_POLICY_URL)}, none},
        {"ReloadStyleSheetRequested", none, [](MenuBar* bar) { emit bar->ReloadStyleSheetRequested(true); }, {},
         none},
        {"ShowAboutDialogRequested", none, [](MenuBar* bar) { emit bar->ShowAboutDialogRequested(); },
         {"dialog AboutBoxDialog"}, none},
        {"ExitRequested", none, [](MenuBar* bar) { emit bar->ExitRequested(); },
         {"window closeWindowRequested"},
         [this] { EXPECT_FALSE(window->isVisible()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Renews the window and, where needed, the document, but not the settings: what the update
        // and statistics rows switch off stays off for the rows after them, which matters when
        // rows are moved.
        NewWindow();
        row.prepare();
        // Has to stand between prepare and fire, or the effects of the preparation would count as
        // the command's.
        Effects();
        // The menu bar is looked up here because each new window has its own.
        row.fire(Bar(window));
        Settle();
        QStringList effects = Effects();
        // Size and focus signals depend on layout and on the window system, not on the command, so
        // they are taken out before the exact comparison.
        effects.removeAll("window sizeChanged");
        effects.removeAll("window Focused");
        effects.removeAll("window FocusLost");
        EXPECT_EQ(effects, row.effects);
        // Runs before the next row, whose NewWindow deletes the window these checks look at.
        row.check();
    }
}

// Covers what reaches the window from below: requests of the model controller to show a file, the
// opening mode for new documents, and the tab widget's signals for a tab dragged out or
// right-clicked.
TEST_F(ActionsTest, ModelAndTabNotifications) {
    // With the start page active, a switch to the document's tab can be seen in the active id.
    emit Bar(window)->NewTabRequested(false);
    ASSERT_EQ(window->GetActiveDocumentId(), -1);
    emit controller->tabSwitchRequested(QUrl::fromLocalFile(Pdf("elsewhere.pdf")));
    EXPECT_EQ(window->GetActiveDocumentId(), -1) << "not a file of this window";
    emit controller->tabSwitchRequested(QUrl::fromLocalFile(path));
    EXPECT_EQ(window->GetActiveDocumentId(), documentId);

    // The opening mode holds until the model controller reports the end of the request.
    auto routed = QObject::connect(controller.get(), &ModelController::documentOpened, window,
                                   [this](const QUrl&, int id) { window->AddDocumentTab(id); });
    QSignalSpy allOpened(controller.get(), &ModelController::allDocumentsOpened);
    // No windows controller is there to bring an opened document into a window, so the connection
    // just made does it, while the opening mode still holds.
    window->openDocumentWithMode({QUrl::fromLocalFile(Pdf("b.pdf"))}, ApplicationWindow::OpenAnnotationMode, "BROWSE");
    // The wait counts only emissions that come while it runs, so this relies on the opening to
    // finish after openDocumentWithMode has returned.
    ASSERT_TRUE(allOpened.wait(10000));
    EXPECT_EQ(State()->annotationMode(), TabPageState::AnnotationMode::Annotation);
    // Left connected, it would add a tab for the next document as well, next to the one added by
    // hand.
    QObject::disconnect(routed);
    window->AddDocumentTab(OpenId(Pdf("c.pdf")));
    // The document opened after the end of the request no longer takes over the annotation mode.
    EXPECT_EQ(State()->annotationMode(), TabPageState::AnnotationMode::None);
    Effects();

    auto* tabs = window->findChild<TabWidget*>();
    emit tabs->TabHasLeft(tabs->currentIndex());
    // Read without settling, so the window has to pass the signal on during the emission itself.
    EXPECT_EQ(Effects(), QStringList{"window TabMovedFromWindow"});

    const int before = TabCount();
    QTimer menuDriver;
    QObject::connect(&menuDriver, &QTimer::timeout, [] {
        // Until a popup is open there is no active popup widget, the cast gives null and the tick
        // does nothing.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menu->findChild<QAction*>("openFileIntoNewWindow")->trigger();
            // Triggering an action from code does not close its menu, so that is done here.
            menu->close();
        }
    });
    // Started before the menu is requested: if the menu runs an event loop of its own, the
    // emission does not return until the menu closes, but the timer still fires inside that loop.
    menuDriver.start(10);
    emit tabs->ContextMenuRequested(0, window->mapToGlobal(QPoint(20, 20)));
    Settle();
    // The popup menu may take the window's activation while it is open.
    QStringList effects = Effects();
    effects.removeAll("window Focused");
    effects.removeAll("window FocusLost");
    EXPECT_EQ(effects, QStringList{"window OpenTabIntoNewWindowRequested"});
    // Moving a tab to a new window takes it out of this one.
    EXPECT_EQ(TabCount(), before - 1);
}

// On a start page only the full-screen command sends its statistics event; closing the tab
// closes no document.
TEST_F(ActionsTest, StartPageTabIgnoresDocumentCommands) {
    // The document stays open in the other tab, so a command that wrongly fell back to it would
    // leave a properties, print or mail line.
    emit Bar(window)->NewTabRequested(false);
    Effects();
    MenuBar* bar = Bar(window);
    emit bar->ShowDocumentPropertiesRequested(false);
    emit bar->PrintDocumentRequested(false);
    emit bar->SendDocumentByEmailRequested();
    emit bar->FullScreenRequested(false);
    Settle();
    // The list is compared whole: unlike in a document tab, no "window slidaraRequested" comes
    // with the event.
    EXPECT_EQ(Effects(), QStringList{"stat FULLSCREEN_OPENED MENU"});
    emit bar->CloseCurrentTabRequested();
    Settle();
    // Closing the start page leaves the document's tab as the only one, with its model still open.
    EXPECT_NE(Document(), nullptr);
    EXPECT_EQ(TabCount(), 1);
}

}  // namespace
}  // namespace Zarvel::PDF::UI
