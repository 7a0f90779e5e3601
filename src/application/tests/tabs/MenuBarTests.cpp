/*
 * Tests the menu bar in a shown window, built on real settings, statistics, model and tab
 * controllers with fakes for the recent list, look and feel, and event tracking. A test first
 * changes state through the tabs, the current tab's page state or an opened document. It then
 * fires a menu's aboutToShow, on which the bar refreshes its items, and compares their flags or
 * texts. Key tests instead send a press to the window, where the bar's listener turns it into a
 * request signal counted by a spy. State must be changed before the menu is opened, or the flags
 * read are those of the earlier state.
 */
#include "../modelController/Harness.h"
#include "../recent/FakeFileManager.h"
#include "../statistics/StatisticsFakes.h"
#include "TabsHarness.h"
#include "TestHelpers.h"

#include <Foliandra/Model/FilesModel.h>
#include <Foliandra/Model/ModelController.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/Statistics/StatisticsController.h>
#include <Foliandra/Utils/ShortcutProvider.h>
#include <Foliandra/View/MenuBar.h>
#include <Foliandra/View/PasswordDialog.h>
#include <Foliandra/View/SaveDialog.h>
#include <Foliandra/View/ShortcutsWindow.h>
#include <Foliandra/View/TabPageState.h>
#include <Foliandra/View/TabPagesModel.h>
#include <Foliandra/View/TabWidget.h>
#include <Foliandra/View/TabsController.h>
#include <FontsProvider/SystemFonts.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/SettingsSandbox.h>
#include <Tracking/ApplicationTrackerFactory.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <map>

using namespace Zarvel;
using namespace Zarvel::PDF;
using UI::MenuBar;
using UI::TabPageState;

namespace {

class OpenedIds : public Statistics::IFileOpenedTrackable {
public:
    void SetTracker(const Tracking::ApplicationTrackerPtr&) override {}
    // Without a "documentId" entry the value stays -1, which OpenDocument reads as not opened yet.
    void TrackFileOpened(const QVariantMap& info) override { last = info.value("documentId", -1).toInt(); }
    int last = -1;
};

// Recent documents from a list; a null name stands for a record without one.
class RecentList : public FilesModel {
public:
    RecentList() : FilesModel(nullptr) {}
    int rowCount(const QModelIndex& = QModelIndex()) const override { return static_cast<int>(rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        // at() throws on a row outside the list instead of reading past its end.
        const auto& row = rows.at(static_cast<std::size_t>(index.row()));
        return role == Name ? row.first : role == Url ? row.second : QVariant();
    }
    // The model's emptiness comes from its file manager.
    void SetFiles(int count) {
        // The rows and the file manager are filled with the same count, so the list shown and the
        // model's emptiness agree. The signal comes last, when both are ready for whoever rebuilds
        // from it.
        rows.clear();
        auto manager = std::make_shared<Zarvel::Test::FakeFileManager>();
        for (int i = 0; i < count; ++i) {
            rows.emplace_back(QString("file%1.pdf").arg(i), QUrl::fromLocalFile(QString("/docs/file%1.pdf").arg(i)));
            manager->Preload(std::make_shared<FileInfo>(ioPath("/docs/file" + std::to_string(i) + ".pdf"), "md5"));
        }
        SetFileManager(manager);
        emit filesQuantityChanged();
    }
    std::vector<std::pair<QVariant, QVariant>> rows;
};

class MenuBarTest : public testing::Test {
protected:
    MenuBarTest()
        : settings(std::make_shared<Settings::SettingsController>(sandbox.application(), sandbox.product())),
          statistics(MakeStatistics()),
          models(std::make_shared<ModelController>(nullptr, harness.registry, settings,
                                                   std::make_shared<Testing::FixedGsHelper>(),
                                                   std::make_shared<Fonts::LazySystemFontProviderFactory>(), nullptr,
                                                   opened, nullptr, nullptr)),
          provider(std::make_shared<PDF::Util::ShortcutProvider>()),
          tabs(&harness.engine, std::make_shared<Testing::ScriptedSaveStrategy>(), provider, &tabPages, nullptr) {
        models->AttachToQmlEngine(&harness.engine);
        window.installEventFilter(&probe);  // runs after the bar's listener, which comes later
        window.setCentralWidget(tabs.GetTabWidget());
        // The window is the parent and owns the bar, so the fixture keeps only a plain pointer.
        // The fixture connects none of the bar's request signals, so tests observe them through
        // spies.
        bar = new MenuBar(nullptr, models, settings, statistics, lookAndFeel, sandbox.customization(), &recent,
                          &tabPages, provider, &window);
        window.setMenuBar(bar);
        tabs.AddEmptyTab();
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // Drops what was recorded while the window and the first tab were set up, so each test
        // sees only its own events.
        tracker->clear();
    }

    // Statistics with the user's consent, which applies from the controller's start.
    std::shared_ptr<Statistics::StatisticsController> MakeStatistics() {
        // Runs from the constructor's initialiser list, so it may use only members declared before
        // statistics. The setting is stored before the controller is made, and StartPageStates
        // expects useStatisticsMenuItem checked because of it.
        sandbox.product()->SetBool("sendStatistics", true);
        return std::make_shared<Statistics::StatisticsController>(lookAndFeel, sandbox.product(),
                                                                  sandbox.customization(),
                                                                  std::make_shared<Zarvel::Test::FakeCrashTracker>(), false);
    }
    QAction* Item(const char* name) {
        // The lookup goes by object name. EXPECT_NE records a missing item but does not stop the
        // test, so the caller still gets null back.
        auto* item = bar->findChild<QAction*>(name);
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    QMenu* Menu(const char* name) { return bar->findChild<QMenu*>(name); }
    // Emits the signal without popping the menu up, so items are refreshed synchronously and no
    // popup takes the focus. Menu() must find the name, as the result is used unchecked.
    void Open(const char* menu) { emit Menu(menu)->aboutToShow(); }
    void UpdateAll() {
        // The help menu is left out, as no item checked by the flag tests needs it. Each of these
        // signals may also be recorded as a menu event, so a test that counts events opens its
        // menus one by one.
        for (const char* menu : {"fileMenu", "editMenu", "signatureMenu", "manageMenu", "viewMenu", "tabMenu",
                                 "windowMacMenu", "settingsMenu"})
            Open(menu);
    }
    // Opens a document through the model controller in a new tab; returns its model.
    PagesModel* OpenDocument(const QString& name, unsigned permissions = Zarvel::Test::Fixtures::kAllPermissions) {
        const std::string path = harness.dir.filePathUtf8(name);
        // PDF permission bits belong to a document's encryption, so only the full mask can use the
        // plain file. Both kinds get two pages.
        const bool written = permissions == Zarvel::Test::Fixtures::kAllPermissions
                                 ? Zarvel::Test::Fixtures::WriteNumberedPdf(path, 2)
                                 : Zarvel::Test::Fixtures::WriteEncryptedPdf(path, 2, "", "owner", permissions);
        EXPECT_TRUE(written);
        // Must be reset before opening. Otherwise, on a second call, the wait below would end at
        // once on the previous id and the earlier document's model would be returned.
        opened->last = -1;
        models->openDocument({{"url", QUrl::fromLocalFile(QString::fromStdString(path))}});
        EXPECT_TRUE(QTest::qWaitFor([&] { return opened->last >= 0; }, 10000));  // read in the background
        const auto model = models->GetModel(opened->last);
        EXPECT_TRUE(model.has_value());
        if (!model)
            return nullptr;
        // A start page is replaced and a document is kept. The first call in a test therefore
        // leaves one tab and a second call would make two, which matters for items that depend on
        // the number of tabs.
        if (tabs.CurrentTabHasDocument())
            tabs.AddTab(*model);
        else
            tabs.ReplaceCurrentTab(*model);
        return *model;
    }
    TabPageState* State() {
        // Finds the state inside the tab that is current at the moment of the call, so a pointer
        // kept across a tab switch would still belong to the old tab. Call it again after
        // switching.
        return qobject_cast<QQuickWidget*>(tabs.GetTabWidget()->currentWidget())->findChild<TabPageState*>();
    }
    std::vector<Zarvel::Test::RecordingTracker::Call> MenuEvents() {
        std::vector<Zarvel::Test::RecordingTracker::Call> events;
        for (const auto& call : tracker->events())
            if (call.name == "MENU_CLICKED")
                events.push_back(call);
        return events;
    }
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // sendEvent delivers the press before it returns, through the event filters installed on
        // the window, so spies can be read on the next line. No release is sent.
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&window, &press);
    }

    // Counts the key presses that reach the window past the bar's listener.
    struct Probe : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress)
                ++presses;
            // False passes the event on, so the probe only observes and never changes what the
            // window receives.
            return false;
        }
        int presses = 0;
    };

    // Members are built in this order, whatever order the constructor lists them in. The sandbox,
    // the tracker override and the fakes come before the controllers that take them, and tabs
    // comes after the engine, provider and tabPages it is given. Reordering these lines could hand
    // a controller something not yet constructed.
    Testing::TabsHarness harness;
    Zarvel::Test::SettingsSandbox sandbox;
    boost::intrusive_ptr<Zarvel::Test::RecordingTracker> tracker{new Zarvel::Test::RecordingTracker};
    Tracking::ApplicationTrackerFactory::ScopedOverride trackerOverride{tracker};
    // Two codes, "en_US" and "eng", both appear as "English", so a test can tell whether the
    // current language is matched by code or by its displayed name.
    std::shared_ptr<Zarvel::Test::FakeLookAndFeel> lookAndFeel = std::make_shared<Zarvel::Test::FakeLookAndFeel>(
        std::list<std::string>{"en_US", "eng", "de_DE"}, "en_US");
    std::shared_ptr<OpenedIds> opened = std::make_shared<OpenedIds>();
    std::shared_ptr<Settings::SettingsController> settings;
    std::shared_ptr<Statistics::StatisticsController> statistics;
    std::shared_ptr<ModelController> models;
    std::shared_ptr<PDF::Util::ShortcutProvider> provider;
    RecentList recent;
    UI::TabPagesModel tabPages;
    Probe probe;
    QMainWindow window;
    UI::TabsController tabs;
    MenuBar* bar = nullptr;
};

TEST_F(MenuBarTest, ShowsSevenMenusWithTheirEnglishTitles) {
    QTranslator catalogue;
    ASSERT_TRUE(catalogue.load(FOLIANDRA_CATALOGUE_DIR "/en_US/Doxenta_en_US.qm"));
    QCoreApplication::installTranslator(&catalogue);
    // Sent straight to the bar so that it retranslates before the titles are read, without waiting
    // for the event loop.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(bar, &change);
    QStringList titles;
    for (QAction* action : bar->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "Signature", "Manage pages", "View", "Setting", "Help"}));
    QCoreApplication::removeTranslator(&catalogue);
    EXPECT_EQ(Item("addSignatureMenuItem")->text(), "Signature");
    // This action sits in no menu or toolbar and works by key alone; TabAndHiddenKeysWork presses
    // it.
    EXPECT_EQ(Item("reloadStyleSheetItem")->associatedWidgets().size(), 0);
    // The tab menu can be found under the bar, yet it is not among the seven titles and has no
    // title of its own.
    EXPECT_EQ(Menu("tabMenu")->title(), "");
}

TEST_F(MenuBarTest, TheFileMenuListsEachItemOnce) {
    OpenDocument("a.pdf");
    Open("fileMenu");
    QStringList shown;
    for (QAction* action : Menu("fileMenu")->actions()) {
        // Separators are skipped because their empty texts would count as duplicates of one
        // another. Hidden items are skipped because only what the user sees must be unique.
        if (action->isVisible() && !action->isSeparator())
            shown << action->text();
    }
    EXPECT_EQ(shown.count("Save as"), 1) << shown.join(", ").toStdString();
    EXPECT_FALSE(Item("saveAndSaveAsMenuItem")->isVisible()) << "the built-in customization shows one";
    // removeDuplicates returns how many entries it removed, so 0 means that every visible text is
    // different.
    EXPECT_EQ(shown.removeDuplicates(), 0) << shown.join(", ").toStdString();
}

TEST_F(MenuBarTest, RecentSubmenuListsTwelveNamedRowsAndFollowsRenames) {
    recent.SetFiles(15);
    // The limit applies to rows, before nameless ones are dropped: rows 0 to 11 are taken and row
    // 3 is skipped, which leaves 11 entries ending in file11.pdf. If the limit counted entries
    // instead, file12.pdf would fill the gap.
    recent.rows[3].first = QVariant();
    // The signal alone must rebuild the submenu, as no menu is opened before the entries are read.
    emit recent.filesQuantityChanged();
    QList<QAction*> entries = Menu("recentFilesMenu")->actions();
    ASSERT_EQ(entries.size(), 11);
    EXPECT_EQ(entries[3]->text(), "file4.pdf");
    EXPECT_EQ(entries.last()->text(), "file11.pdf");

    QSignalSpy requests(bar, &MenuBar::OpenRecentFileRequest);
    entries[0]->trigger();
    ASSERT_EQ(requests.count(), 1);
    const QVariantMap info = requests[0][0].toMap();
    EXPECT_EQ(info.keys(), (QStringList{"method", "url"}));
    EXPECT_EQ(info["method"], "RECENT");
    EXPECT_EQ(info["url"].toUrl(), QUrl::fromLocalFile("/docs/file0.pdf"));

    // The row changes without any signal, so the new name can only come from opening the File
    // menu. The entry is then looked up afresh, because the earlier list may hold actions that the
    // refresh replaced.
    recent.rows[0] = {"renamed.pdf", QUrl::fromLocalFile("/docs/renamed.pdf")};
    Open("fileMenu");
    EXPECT_EQ(Menu("recentFilesMenu")->actions().first()->text(), "renamed.pdf");
    EXPECT_TRUE(Menu("recentFilesMenu")->menuAction()->isEnabled());
}

TEST_F(MenuBarTest, LanguageItemsAreCheckedByCodeAndReemitTheirIndex) {
    // Only the fake's value changes here, and no signal is sent. The check mark moves when the
    // settings menu opens and the locale is read again.
    lookAndFeel->locale = "eng";
    const QList<QAction*> languages = bar->findChild<QActionGroup*>("languagesGroup")->actions();
    ASSERT_EQ(languages.size(), 3);
    EXPECT_EQ(languages[0]->text(), "English");
    EXPECT_EQ(languages[1]->text(), "English");
    Open("settingsMenu");
    EXPECT_FALSE(languages[0]->isChecked());
    EXPECT_TRUE(languages[1]->isChecked());
    QSignalSpy changed(bar, &MenuBar::LocaleChanged);
    languages[1]->trigger();
    // The second click hits a language that is already current and must still be reported, so the
    // count is 2. The argument is the position in the list of languages, here 1 for "eng".
    languages[1]->trigger();
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[1][0].toInt(), 1);

    // Wraps translated texts of the "MenuBar" context in angle brackets, so any text that is not
    // refreshed on a language change stands out. Language names are expected to stay unmarked,
    // each in its own language.
    Zarvel::Test::MarkingTranslator translator({"MenuBar"});
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(bar, &change);
    EXPECT_EQ(Menu("fileMenu")->title(), "<File>");
    EXPECT_EQ(Item("saveMenuItem")->text(), "<Save>");
    EXPECT_EQ(Item("nextTabMenuItem")->text(), "<Next tab>");
    EXPECT_EQ(languages[2]->text(), "Deutsch");
}

TEST_F(MenuBarTest, ItemsEmitTheirRequests) {
    QSignalSpy save(bar, &MenuBar::SaveRequested);
    QSignalSpy saveAs(bar, &MenuBar::SaveAsRequested);
    QSignalSpy thumbnails(bar, &MenuBar::ManagePagesRequested);
    QSignalSpy search(bar, &MenuBar::OpenSearchModeRequested);
    // trigger() does nothing on a disabled action, so the item is enabled by hand, as there is no
    // document here.
    Item("saveMenuItem")->setEnabled(true);
    Item("saveMenuItem")->trigger();
    ASSERT_EQ(save.count(), 1);
    // False marks a request that came from the menu; the key tests expect true for the same kind
    // of argument.
    EXPECT_FALSE(save[0][0].toBool());
    // Triggering a checkable action flips it first, so starting from unchecked the request must
    // carry true, the new state.
    Item("thumbnailsMenuItem")->setChecked(false);
    Item("thumbnailsMenuItem")->trigger();
    ASSERT_EQ(thumbnails.count(), 1);
    EXPECT_TRUE(thumbnails[0][0].toBool());
    Item("saveAsMenuItem")->trigger();
    Item("saveAndSaveAsMenuItem")->trigger();
    // Both save-as items feed the same signal, so one click on each gives 2. The two search items
    // below work the same way.
    EXPECT_EQ(saveAs.count(), 2);
    Item("openSearchMenuItem")->trigger();
    Item("searchEditMenuItem")->trigger();
    EXPECT_EQ(search.count(), 2);
}

// Expected enabled (and, where given, checked) flags of items.
struct Flags {
    // A single value such as {true} leaves checked at -1, so only the enabled flag is compared,
    // while {false, 0} also demands an unchecked item.
    bool enabled;
    int checked = -1;  // -1: not checked here
};
using Expectation = std::map<std::string, Flags>;

void ExpectFlags(QObject* bar, const Expectation& expected, const std::string& label) {
    for (const auto& [name, flags] : expected) {
        // Actions are searched first, then menus by their menuAction, so a submenu such as
        // recentFilesMenu can stand in the same table as plain items.
        QAction* item = bar->findChild<QAction*>(QString::fromStdString(name));
        if (!item) {
            auto* menu = bar->findChild<QMenu*>(QString::fromStdString(name));
            item = menu ? menu->menuAction() : nullptr;
        }
        // ASSERT leaves only this function, so the remaining names go uncompared while the calling
        // test runs on. The map yields names in alphabetical order, not in the order the table is
        // written.
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->isEnabled(), flags.enabled) << label << ": " << name;
        if (flags.checked >= 0) {
            EXPECT_EQ(item->isChecked(), flags.checked == 1) << label << ": " << name << " checked";
        }
    }
}

TEST_F(MenuBarTest, StartPageStates) {
    UpdateAll();
    // Disabled items can still be checked: preview and fit to width show the start page's view
    // state although they cannot be used there.
    ExpectFlags(bar,
                {{"newFileMenuItem", {true}}, {"openFileMenuItem", {true}}, {"recentFilesMenu", {false}},
                 {"newTabMenuItem", {true}}, {"newWindowItemFileMenu", {true}},
                 {"openFileIntoNewWindowFileMenu", {false}}, {"mergeFilesMenuItem", {true}},
                 {"convertFilesMenuItem", {true}}, {"saveMenuItem", {false}}, {"saveAsMenuItem", {false}},
                 {"saveAndSaveAsMenuItem", {false}}, {"sendFileByEmailMenuItem", {false}},
                 {"showDocumentProperties", {false}}, {"printMenuItem", {false}}, {"openSearchMenuItem", {false}},
                 {"exitMenuItem", {true}}, {"undoMenuItem", {false}}, {"redoMenuItem", {false}},
                 {"editTextMenuItem", {false, 0}}, {"addTextMenuItem", {false, 0}}, {"addImageMenuItem", {false}},
                 {"addSignatureMenuItem", {false}}, {"searchEditMenuItem", {false}}, {"copyMenuItem", {false}},
                 {"pasteMenuItem", {false}}, {"deleteMenuItem", {false}}, {"rotateLeftMenuItem", {false}},
                 {"rotateRightMenuItem", {false}}, {"rotate180MenuItem", {false}}, {"extractMenuItem", {false}},
                 {"saveAsImageMenuItem", {false}}, {"withPreviewMenuItem", {false, 1}},
                 {"thumbnailsMenuItem", {false, 0}}, {"actualSizeMenuItem", {false, 0}},
                 {"fitToWidthMenuItem", {false, 1}}, {"fitToHeightMenuItem", {false, 0}},
                 {"fullScreenMenuItem", {false}}, {"zoomInMenuItem", {false}}, {"zoomOutMenuItem", {false}},
                 {"nextTabMenuItem", {false}}, {"prevTabMenuItem", {false}}, {"closeCurrentTabAction", {false}},
                 {"closeAllTabsAction", {false}}, {"closeOtherTabsMenuItem", {false}},
                 {"openFileIntoNewWindowMacMenuItem", {false}}, {"doNotCheckForUpdatesMenuItem", {true, 0}},
                 {"useStatisticsMenuItem", {true, 1}}},
                "start page");

    // Without any active row, no mode counts as on.
    tabPages.setData(tabPages.FindActive(), false, UI::TabPagesModel::IsActiveViewRole);
    // The active flag is held both in the tab's row and in its page state, so both are cleared.
    // Preview and fit to width were checked a moment ago and must now be unchecked.
    State()->setIsActiveView(false);
    UpdateAll();
    ExpectFlags(bar,
                {{"editTextMenuItem", {false, 0}}, {"withPreviewMenuItem", {false, 0}},
                 {"actualSizeMenuItem", {false, 0}}, {"fitToWidthMenuItem", {false, 0}}},
                "no active row");

    // One file is enough to enable the recent submenu. The update item is phrased as a negative,
    // so turning automatic updates off makes it checked.
    recent.SetFiles(1);
    settings->setAutoUpdate(false);
    // A second tab enables closing and switching, but moving to a new window stays off because the
    // current tab holds no document.
    tabs.AddEmptyTab();
    UpdateAll();
    ExpectFlags(bar,
                {{"recentFilesMenu", {true}}, {"closeCurrentTabAction", {true}}, {"nextTabMenuItem", {true}},
                 {"closeOtherTabsMenuItem", {true}}, {"openFileIntoNewWindowFileMenu", {false}},
                 {"doNotCheckForUpdatesMenuItem", {true, 1}}},
                "two start pages");
}

TEST_F(MenuBarTest, DocumentStates) {
    PagesModel* model = OpenDocument("a.pdf");
    ASSERT_TRUE(model);
    UpdateAll();
    ExpectFlags(bar,
                {{"saveMenuItem", {false}}, {"saveAsMenuItem", {true}}, {"saveAndSaveAsMenuItem", {false}},
                 {"printMenuItem", {true}}, {"openSearchMenuItem", {true}}, {"sendFileByEmailMenuItem", {true}},
                 {"closeCurrentTabAction", {true}}, {"editTextMenuItem", {true, 0}}, {"undoMenuItem", {false}},
                 // Ctrl+C copies the page text while no page is selected.
                 {"copyMenuItem", {false}}, {"withPreviewMenuItem", {true, 1}}, {"fitToWidthMenuItem", {true, 1}},
                 {"openFileIntoNewWindowFileMenu", {false}}},
                "unchanged document");
    // Nothing selected, the page actions act on the current page.
    ExpectFlags(bar,
                {{"rotateLeftMenuItem", {true}}, {"rotateRightMenuItem", {true}}, {"rotate180MenuItem", {true}},
                 {"extractMenuItem", {true}}, {"saveAsImageMenuItem", {true}},
                 {"deleteMenuItem", {model->rowCount() > 1}}},
                "unchanged document, no page selected");

    // The edit is what enables plain saving, which was off for the unchanged document above.
    Testing::TabsHarness::Change(*model);
    State()->setIsAnyPageSelected(true);
    // With every page selected, deleting is refused, just as it is for a document with a single
    // page. Rotating, extracting and copying stay available.
    State()->setAreAllPagesSelected(true);
    // Adding text is part of text editing, so this one mode must check both editTextMenuItem and
    // addTextMenuItem.
    State()->setEditMode(TabPageState::EditMode::AddText);
    tabs.AddEmptyTab();
    // The new start page became the current tab, so the test steps back to the document. The
    // second tab matters only as a neighbour: with two tabs, the document can move to a window of
    // its own.
    tabs.SelectPreviousTab();
    UpdateAll();
    ExpectFlags(bar,
                {{"saveMenuItem", {true}}, {"saveAsMenuItem", {true}},
                 {"copyMenuItem", {true}}, {"deleteMenuItem", {false}}, {"rotateLeftMenuItem", {true}},
                 {"extractMenuItem", {true}}, {"editTextMenuItem", {true, 1}}, {"addTextMenuItem", {true, 1}},
                 {"openFileIntoNewWindowFileMenu", {true}}, {"openFileIntoNewWindowMacMenuItem", {true}}},
                "changed document, all pages selected, text mode, two tabs");

    // Only the preview mode changes. The edit mode set above is still in place, yet text editing
    // and the items for size and zoom must all be disabled.
    State()->setPreviewMode(TabPageState::PreviewMode::FSP);
    UpdateAll();
    ExpectFlags(bar,
                {{"thumbnailsMenuItem", {true, 1}}, {"withPreviewMenuItem", {true, 0}}, {"editTextMenuItem", {false}},
                 {"actualSizeMenuItem", {false}}, {"fitToWidthMenuItem", {false}}, {"fitToHeightMenuItem", {false}},
                 {"fullScreenMenuItem", {false}}, {"zoomInMenuItem", {false}}, {"zoomOutMenuItem", {false}}},
                "thumbnails");
}

TEST_F(MenuBarTest, ProtectedAndNewDocumentStates) {
    using Zarvel::Test::Fixtures::Permission;
    // Clears four permissions and keeps the others, so editing, saving and printing are refused
    // while searching stays available.
    OpenDocument("locked.pdf", Zarvel::Test::Fixtures::kAllPermissions & ~Permission::Modify & ~Permission::Print &
                                   ~Permission::PrintHigh & ~Permission::Assemble);
    UpdateAll();
    ExpectFlags(bar,
                {{"undoMenuItem", {false}}, {"redoMenuItem", {false}}, {"editTextMenuItem", {false}},
                 {"addTextMenuItem", {false}}, {"addImageMenuItem", {false}}, {"addSignatureMenuItem", {false}},
                 {"saveMenuItem", {false}}, {"saveAsMenuItem", {false}}, {"saveAndSaveAsMenuItem", {false}},
                 {"printMenuItem", {false}}, {"thumbnailsMenuItem", {false}}, {"searchEditMenuItem", {true}},
                 {"openSearchMenuItem", {true}}},
                "protected");

    // A new document has no file yet: saving it is possible at once.
    QSignalSpy created(models.get(), &ModelController::documentOpened);
    models->createNewDocument();
    Testing::TabsHarness::Settle();
    // Asserted rather than expected, because the next line reads the first recorded signal. Its
    // second argument is the new document's id.
    ASSERT_EQ(created.count(), 1);
    const auto fresh = models->GetModel(created[0][1].toInt());
    ASSERT_TRUE(fresh.has_value());
    // The locked document stays open in its own tab, so the flags below must come from the new
    // current tab and not from the earlier one.
    tabs.AddTab(*fresh);
    UpdateAll();
    EXPECT_TRUE((*fresh)->containsTempDoc());
    ExpectFlags(bar, {{"saveMenuItem", {true}}, {"saveAsMenuItem", {true}}}, "new document");
}

TEST_F(MenuBarTest, PasteNeedsOnlyPagesOnTheClipboard) {
    PagesModel* model = OpenDocument("a.pdf");
    models->copyPages(model->getDocumentId(), {0});
    ASSERT_FALSE(models->IsPagesClipboardEmpty());
    // The clipboard belongs to the model controller and not to a tab, so pasting is possible even
    // from a start page, where no document is open.
    tabs.AddEmptyTab();
    Open("manageMenu");
    EXPECT_TRUE(Item("pasteMenuItem")->isEnabled());
}

TEST_F(MenuBarTest, OpenedMenusAreReported) {
    Open("fileMenu");
    OpenDocument("a.pdf");
    // Switched before the help menu opens, because an event carries the mode in force at that
    // moment: the first says START_PAGE, the second FSP.
    State()->setPreviewMode(TabPageState::PreviewMode::FSP);
    Open("helpMenu");
    Open("signatureMenu");
    const auto events = MenuEvents();
    // Three menus were opened but two events are expected, as the signature menu is not reported.
    // The assertion also guards the indexing below.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].parameters.at("CLICK_MENU_ITEM"), "FILE");
    EXPECT_EQ(events[0].parameters.at("MODE"), "START_PAGE");
    EXPECT_EQ(events[1].parameters.at("CLICK_MENU_ITEM"), "HELP");
    EXPECT_EQ(events[1].parameters.at("MODE"), "FSP");
}

// Presses the key of a standard sequence on the window.
#define PRESS_SEQUENCE(sequence) \
    Press((sequence)[0] & ~Qt::KeyboardModifierMask, Qt::KeyboardModifiers((sequence)[0] & Qt::KeyboardModifierMask))

TEST_F(MenuBarTest, CopyAndPasteKeysFallBackWithoutPages) {
    QSignalSpy copyPages(bar, &MenuBar::CopyPageRequested);
    QSignalSpy copy(bar, &MenuBar::CopyRequested);
    QSignalSpy pastePages(bar, &MenuBar::PastePageRequested);
    QSignalSpy paste(bar, &MenuBar::PasteRequested);
    PagesModel* model = OpenDocument("a.pdf");
    // The macro splits the first combination of a sequence into key and modifiers. Where Copy is
    // Ctrl+C, the window gets Key_C with ControlModifier. With no page selected, the press must
    // ask for a plain copy.
    PRESS_SEQUENCE(QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(copy.count(), 1);
    EXPECT_EQ(copyPages.count(), 0);
    PRESS_SEQUENCE(QKeySequence(QKeySequence::Paste));
    EXPECT_EQ(paste.count(), 1);
    EXPECT_EQ(pastePages.count(), 0);

    // Copying pages depends on the selection, pasting them on the clipboard, so both are prepared.
    // Counts add up over the test: copy and paste staying at 1 shows that the plain requests were
    // not sent as well.
    State()->setIsAnyPageSelected(true);
    models->copyPages(model->getDocumentId(), {0});
    PRESS_SEQUENCE(QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(copyPages.count(), 1);
    EXPECT_EQ(copy.count(), 1);
    PRESS_SEQUENCE(QKeySequence(QKeySequence::Paste));
    EXPECT_EQ(pastePages.count(), 1);
    EXPECT_EQ(paste.count(), 1);
}

TEST_F(MenuBarTest, KeysActOnceAndSayTheyCameFromTheKeyboard) {
    QSignalSpy search(bar, &MenuBar::OpenSearchModeRequested);
    QSignalSpy saveAs(bar, &MenuBar::SaveAsRequested);
    QSignalSpy edit(bar, &MenuBar::EditModeRequested);
    // No document is open, so the key must do nothing. No menu is opened anywhere in this test, so
    // the keys have to follow the current state without relying on a refresh by aboutToShow.
    Press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(search.count(), 0);

    PagesModel* model = OpenDocument("a.pdf");
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(search.count(), 1);
    EXPECT_TRUE(search[0][0].toBool());
    Testing::TabsHarness::Change(*model);
    Press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(saveAs.count(), 1);
    EXPECT_TRUE(saveAs[0][0].toBool());

    Press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(edit.count(), 1);
    EXPECT_TRUE(edit[0][0].toBool());
    // The key must also leave the item checked, although the menu that holds it was never opened.
    EXPECT_TRUE(Item("editTextMenuItem")->isChecked());
}

// The menus show each item's key in the platform's own text; the keys still act once (above).
TEST_F(MenuBarTest, ItemsShowTheirKeys) {
    // Standard keys are resolved for the running platform on both sides of the comparison, so the
    // table holds on each system without naming its keys.
    const std::pair<const char*, QKeySequence> cases[] = {
        {"openFileMenuItem", QKeySequence(QKeySequence::Open)},
        {"saveMenuItem", QKeySequence(QKeySequence::Save)},
        {"printMenuItem", QKeySequence(QKeySequence::Print)},
        {"openSearchMenuItem", QKeySequence("Ctrl+F")},
        {"fullScreenMenuItem", QKeySequence(QKeySequence::FullScreen)},
        {"closeCurrentTabAction", QKeySequence("Ctrl+W")},
        {"fitToWidthMenuItem", QKeySequence("Ctrl+1")},
        {"fitToHeightMenuItem", QKeySequence("Ctrl+2")},
    };
    for (const auto& [item, key] : cases) {
        EXPECT_EQ(Item(item)->shortcut().toString(QKeySequence::NativeText), key.toString(QKeySequence::NativeText))
            << item;
        // Needed beside the comparison: a standard key without a binding on this platform would be
        // empty on both sides and count as equal.
        EXPECT_FALSE(Item(item)->shortcut().isEmpty()) << item;
    }
}

// The shortcuts window lists them as "Stretch by width" and "Stretch by height".
TEST_F(MenuBarTest, TheStretchKeysFitTheDocument) {
    QSignalSpy width(bar, &MenuBar::FitToWidthRequested);
    QSignalSpy height(bar, &MenuBar::FitToHeightRequested);
    Press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(width.count(), 0) << "no document";
    OpenDocument("a.pdf");
    Press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(width.count(), 1);
    Press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(height.count(), 1);
    // Width staying at 1 shows that Ctrl+2 did not trigger the other fit as well.
    EXPECT_EQ(width.count(), 1);
}

TEST_F(MenuBarTest, TabAndHiddenKeysWork) {
    QSignalSpy next(bar, &MenuBar::NextTabRequested);
    QSignalSpy close(bar, &MenuBar::CloseCurrentTabRequested);
    QSignalSpy reload(bar, &MenuBar::ReloadStyleSheetRequested);
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(next.count(), 0);  // one tab
    // Switching needs a second tab: the same key gave 0 requests with one tab and gives 1 with
    // two. Closing is tested with two tabs too, as it is disabled on a lone start page.
    tabs.AddEmptyTab();
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(next.count(), 1);
    Press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(close.count(), 1);
    Press(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(reload.count(), 1);
    EXPECT_TRUE(reload[0][0].toBool());
}

TEST_F(MenuBarTest, ListenerConsumesOnlyMatchingKeys) {
    for (int key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta})
        Press(key, Qt::ControlModifier);
    Press(Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // Four bare modifier keys and one combination that belongs to no item make five presses, all
    // passed on. Ctrl+Alt+R is then consumed by the listener, so the count stays at 5.
    EXPECT_EQ(probe.presses, 5);
    Press(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(probe.presses, 5);

    OpenDocument("a.pdf");
    QSignalSpy zoomIn(bar, &MenuBar::ZoomInRequested);
    // The keypad flag is added to the standard zoom key, as when plus is typed on the number pad.
    // The listener must ignore that flag when matching.
    const int zoomKey = QKeySequence(QKeySequence::ZoomIn)[0];
    Press(zoomKey & ~Qt::KeyboardModifierMask,
          Qt::KeyboardModifiers(zoomKey & Qt::KeyboardModifierMask) | Qt::KeypadModifier);
    EXPECT_EQ(zoomIn.count(), 1);
}

}  // namespace

namespace {

// Review grabs with the product's style sheet, written to screenshots/tabs beside the test
// programs: the two dialogs, the shortcuts window, an error box and a window with two tabs and
// its File menu open.
TEST_F(MenuBarTest, ReviewShots) {
    Zarvel::Test::ProductStyle style;
    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots/tabs";
    // Creates missing parent folders too; saving an image does not create any.
    QDir().mkpath(folder);
    // The assertion inside leaves only this lambda, so one window that fails to appear does not
    // keep the other pictures from being taken.
    const auto save = [&](QWidget& widget, const char* name) {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        EXPECT_TRUE(widget.grab().save(folder + "/" + name)) << name;
    };
    UI::PasswordDialog password("Quarterly report 2026.pdf");
    save(password, "password_dialog.png");
    UI::SaveDialog question("Are you sure you want to save changes?", 7);
    save(question, "save_dialog.png");
    UI::ShortcutsWindow shortcuts;
    save(shortcuts, "shortcuts_window.png");

    harness.engine.redirect("ErrorDialog.qml", QUrl("qrc:/components/ErrorDialog.qml"));
    QQmlComponent component(&harness.engine, QUrl("qrc:/components/ErrorDialog.qml"));
    // The properties are set while the object is created, so the dialog starts with them. If the
    // file does not load, the result is null and the assertion below prints the component's
    // errors.
    std::unique_ptr<QObject> error(component.createWithInitialProperties(
        {{"descriptionText", "Could not open the file.<br>report.pdf"}, {"dialogType", 0}}));
    auto* errorWindow = qobject_cast<QQuickWindow*>(error.get());
    ASSERT_NE(errorWindow, nullptr) << component.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(errorWindow));
    // The offscreen window gives no window grab; its content item grabs itself.
    const QSharedPointer<QQuickItemGrabResult> grab = errorWindow->contentItem()->grabToImage();
    ASSERT_TRUE(grab);
    // The grab is asynchronous and its image is empty until ready arrives. The shared pointer is
    // held so that the result outlives the wait.
    QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_TRUE(grab->image().save(folder + "/error_dialog.png"));

    QTranslator catalogue;
    ASSERT_TRUE(catalogue.load(FOLIANDRA_CATALOGUE_DIR "/en_US/Doxenta_en_US.qm"));
    QCoreApplication::installTranslator(&catalogue);
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(bar, &change);
    OpenDocument("report.pdf");
    tabs.AddEmptyTab();
    tabs.SelectPreviousTab();
    recent.SetFiles(3);
    window.resize(1000, 760);
    Testing::TabsHarness::Settle();
    QMenu* file = Menu("fileMenu");
    // Refreshes the items without showing the menu. A menu that was never shown has been neither
    // styled nor sized, so both are done by hand before it is grabbed.
    emit file->aboutToShow();
    file->ensurePolished();
    file->adjustSize();
    QPixmap shot = window.grab();
    const QPixmap menu = file->grab();
    // A menu is a window of its own and does not appear in the main window's grab, so it is
    // painted on top.
    QPainter painter(&shot);
    // actionGeometry is relative to the bar, and adding the bar's position gives window
    // coordinates. With the title's lower left corner at (0, 20) and the bar at (0, 5), the menu
    // is drawn at (0, 25), right under its title.
    painter.drawPixmap(bar->actionGeometry(file->menuAction()).bottomLeft() + bar->pos(), menu);
    // Ends painting before the pixmap is saved, so that nothing still has it open for drawing.
    painter.end();
    EXPECT_TRUE(shot.save(folder + "/window_two_tabs_file_menu.png"));
    // Removed so that later tests in the same process see the untranslated source texts again.
    QCoreApplication::removeTranslator(&catalogue);
}

}  // namespace
