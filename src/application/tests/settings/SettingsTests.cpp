/*
 * Tests the settings classes for what they load, when they write and what outlives them. Most
 * tests build a settings object on a sandbox store, change it, and then read the store or a second
 * object. Several classes write some time after a change and again on destruction, so inner scopes
 * and waits on the event loop decide which of the two a check sees. RecordingStore is put between
 * object and store where the number of writes matters. The last tests reach the same classes
 * through QML, once created there and once handed out by a SettingsController.
 */
#include "RecordingStore.h"

#include <Foliandra/Settings/DocumentStateSettings.h>
#include <Foliandra/Settings/FoldersSettings.h>
#include <Foliandra/Settings/FontColorSettings.h>
#include <Foliandra/Settings/GeneralApplicationSettings.h>
#include <Foliandra/Settings/HighlightColorSettings.h>
#include <Foliandra/Settings/MainWindowSettings.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/Settings/StartPageSettings.h>
#include <Settings/ByteArrayConverter.h>

#include <QmlTestSupport/QmlTestKit.h>
#include <TestSupport/SettingsSandbox.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace Zarvel::PDF::Settings {
namespace {

using Zarvel::Test::RecordingStore;
using Zarvel::Test::SettingsSandbox;

// Upper limit for waits on delayed writes. qWaitFor returns as soon as its condition holds, so the
// full time is spent only on failure.
constexpr int kDebounceTimeoutMs = 3000;

QString DocumentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

TEST(MainWindowSettingsTest, StoredGeometryIsKeptOnlyWhenItLiesOnAScreen) {
    // QRect counts its last column as inside: a screen 1920 wide starting at 0 has right() = 1919,
    // so right() + 1 is the first column beyond it.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint centre = screen.center();
    // Half of the default 1280 by 690 is taken off the centre, which centres the window. On a 1920
    // by 1080 screen at the origin the centre is (959, 539) and the reset position (319, 194).
    const int resetX = centre.x() - 640;
    const int resetY = centre.y() - 345;
    const struct {
        const char* name;
        // Keys not named in a row stay absent, so the defaults fill in: the last row stores a
        // width of 700 but no height and gets 690.
        std::map<std::string, int> stored;
        // The expected state is the stored one without the minimized bit 1 and the active bit 8: 3
        // = 2 + 1 and 10 = 8 + 2 both give 2, and 1 gives 0.
        int state, width, height, x, y;
    } cases[] = {
        {"empty store", {}, 0, 1280, 690, resetX, resetY},
        {"minimized loads as normal",
         {{"mainWindowSizeType", 1}, {"mainWindowXPosition", 10}, {"mainWindowYPosition", 20}},
         0, 1280, 690, 10, 20},
        {"minimized and maximized loads as maximized",
         {{"mainWindowSizeType", 3}, {"mainWindowXPosition", 10}, {"mainWindowYPosition", 20}},
         2, 1280, 690, 10, 20},
        {"an active bit stored by an older run is dropped",
         {{"mainWindowSizeType", 10}, {"mainWindowXPosition", 10}, {"mainWindowYPosition", 20}},
         2, 1280, 690, 10, 20},
        {"negative y resets",
         {{"mainWindowWidth", 700}, {"mainWindowHeight", 600}, {"mainWindowXPosition", 10},
          {"mainWindowYPosition", -5}},
         0, 1280, 690, resetX, resetY},
        {"zero width resets the position too",
         {{"mainWindowWidth", 0}, {"mainWindowXPosition", 10}, {"mainWindowYPosition", 20}},
         0, 1280, 690, resetX, resetY},
        {"a point on no screen resets",
         {{"mainWindowXPosition", screen.right() + 1}, {"mainWindowYPosition", 20}},
         0, 1280, 690, resetX, resetY},
        {"a point on the screen's edge is inside",
         {{"mainWindowWidth", 700}, {"mainWindowXPosition", screen.right()},
          {"mainWindowYPosition", screen.bottom()}},
         0, 700, 690, screen.right(), screen.bottom()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sandbox for each row keeps the keys of one row out of the next.
        SettingsSandbox sandbox;
        for (const auto& [key, value] : c.stored) {
            sandbox.application()->SetInt(key, value);
        }
        // Built after the store is filled, so values read at construction are the stored ones too.
        const MainWindowSettings settings(sandbox.application());
        EXPECT_EQ(settings.GetWindowState(), c.state);
        EXPECT_EQ(settings.GetWidth(), c.width);
        EXPECT_EQ(settings.GetHeight(), c.height);
        EXPECT_EQ(settings.GetXPosition(), c.x);
        EXPECT_EQ(settings.GetYPosition(), c.y);
        EXPECT_EQ(settings.GetMinimumWidth(), 595);
        EXPECT_EQ(settings.GetMinimumHeight(), 585);
    }
}

TEST(MainWindowSettingsTest, MaximizedOrFullScreenSavesOnlyTheState) {
    // Only the maximized and full-screen bits decide; the active bit that raising a window
    // leaves behind must not make a maximized window store its screen-sized geometry.
    const struct {
        int state;
        // One write is the state alone; five are the state, both coordinates, width and height.
        int writes;
        // The value left in the store, without the active and minimized bits: maximized and active
        // is 2 + 8 = 10 and is stored as 2.
        int stored;
    } cases[] = {{Qt::WindowMaximized, 1, 2},
                 {Qt::WindowFullScreen, 1, 4},
                 {Qt::WindowMaximized | Qt::WindowFullScreen, 1, 6},
                 {Qt::WindowMaximized | Qt::WindowActive, 1, 2},
                 {Qt::WindowFullScreen | Qt::WindowActive, 1, 4},
                 {Qt::WindowNoState, 5, 0},
                 {Qt::WindowActive, 5, 0},
                 {Qt::WindowMinimized, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        SettingsSandbox sandbox;
        auto store = std::make_shared<RecordingStore>(sandbox.application());
        MainWindowSettings settings(store);
        settings.SaveWindowGeometry(11, 22, 900, 700, c.state);
        EXPECT_EQ(store->totalWrites(), c.writes);
        // The default of -1 tells a missing key from a stored 0, which three of the rows expect.
        EXPECT_EQ(store->GetInt("mainWindowSizeType", -1), c.stored);
        // The other rows need no look at the geometry keys: their single write is the state, so
        // there was none left for geometry.
        if (c.writes == 5) {
            EXPECT_EQ(store->GetInt("mainWindowXPosition", 0), 11);
            EXPECT_EQ(store->GetInt("mainWindowYPosition", 0), 22);
            EXPECT_EQ(store->GetInt("mainWindowWidth", 0), 900);
            EXPECT_EQ(store->GetInt("mainWindowHeight", 0), 700);
        }
    }
}

TEST(FoldersSettingsTest, EmptyStoreCreatesTheProductAndGettingStartedFolders) {
    SettingsSandbox sandbox;
    const QString product = DocumentsFolder() + "/Folvane by Zarvel";
    // Clears what an earlier run may have left, so that the folders found below were made by the
    // constructor.
    QDir(product).removeRecursively();
    FoldersSettings folders(sandbox.application());
    EXPECT_TRUE(QDir(product + "/GettingStarted22").exists());
    EXPECT_EQ(folders.getDocumentsFolder(), QUrl::fromLocalFile(product));
    EXPECT_TRUE(QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) +
                     "/Folvane by Zarvel")
                    .exists());
}

TEST(FoldersSettingsTest, ChosenFileGivesItsFolderWrittenSoonAndAtDestruction) {
    SettingsSandbox sandbox;
    Zarvel::Test::TempDir dir;
    const QString chosen = dir.writeFile("reports/q1.pdf", "%PDF");
    const QString folder = dir.filePath("reports");
    {
        FoldersSettings folders(sandbox.application());
        folders.setDocumentsFolder(QUrl::fromLocalFile(chosen));
        // The URL named a file, and the setter keeps the folder that holds it: reports/q1.pdf
        // becomes reports.
        EXPECT_EQ(folders.getDocumentsFolder(), QUrl::fromLocalFile(folder));
        // The wait runs the event loop, without which a delayed write could not happen.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return sandbox.application()->GetString("lastDocumentsFolder", "") ==
                         folder.toStdString(); },
            kDebounceTimeoutMs));
        // Wipes the value already written, so that the one found after the scope can only come
        // from the destructor.
        sandbox.application()->SetString("lastDocumentsFolder", "");
    }
    EXPECT_EQ(sandbox.application()->GetString("lastDocumentsFolder", ""), folder.toStdString());
    // A stored folder is used as it is, even when it is gone.
    FoldersSettings again(sandbox.application());
    dir.makeDir("unused");
    // Removed after the object has loaded; the getter must still answer with the stored folder and
    // not fall back to the product folder.
    QDir(folder).removeRecursively();
    EXPECT_EQ(again.getDocumentsFolder(), QUrl::fromLocalFile(folder));
}

TEST(GeneralApplicationSettingsTest, OnlyRealChangesAreWritten) {
    SettingsSandbox sandbox;
    auto store = std::make_shared<RecordingStore>(sandbox.application());
    GeneralApplicationSettings settings(store);
    EXPECT_FALSE(settings.getAlwaysCloseMultipleTabs());
    EXPECT_EQ(settings.getHideSetDefaultAppDialog(), 0);
    settings.setAlwaysCloseMultipleTabs(true);
    // Repeats the value just set, so the count below must stay at 1.
    settings.setAlwaysCloseMultipleTabs(true);
    // The dialog flag was read as 0 above, so false is no change and must cause no write.
    settings.setHideSetDefaultAppDialog(false);
    EXPECT_EQ(store->writes("alwaysCloseMultipleTabs"), 1);
    EXPECT_EQ(store->writes("hideRestoreAssociationDialog"), 0);
    settings.setHideSetDefaultAppDialog(true);
    EXPECT_EQ(settings.getHideSetDefaultAppDialog(), 1);
    // A second object on the same store reads the value while the first still lives, so the setter
    // has already written it.
    EXPECT_TRUE(GeneralApplicationSettings(store).getAlwaysCloseMultipleTabs());
}

TEST(ColorSettingsTest, StoredTextsSplitAndJoinAtSemicolons) {
    const QStringList seven{"#ff0000", "#00ff00", "#0000ff", "#ffffff",
                            "#000000", "#123456", "#abcdef"};
    // Empty text means no colours, not one empty colour. Otherwise each semicolon separates two
    // entries and empty ones keep their place: ";" gives two, and "#aa0000;;#00bb00" gives three
    // with an empty middle.
    const struct {
        const char* stored;
        QStringList loaded;
    } loads[] = {
        {"", {}},
        {";", {"", ""}},
        {"#aa0000;;#00bb00", {"#aa0000", "", "#00bb00"}},
        {"#ff0000;#00ff00;#0000ff;#ffffff;#000000;#123456;#abcdef", seven},
    };
    for (const auto& c : loads) {
        SCOPED_TRACE(c.stored);
        SettingsSandbox sandbox;
        // The same text goes under a font key and a highlight key, so both classes are held to the
        // same splitting rules.
        sandbox.application()->SetString("recentUsedFontColors", c.stored);
        sandbox.application()->SetString("userGeneratedCustomHighlightColors", c.stored);
        EXPECT_EQ(FontColorSettings(sandbox.application()).getRecentUsedColors(), c.loaded);
        EXPECT_EQ(HighlightColorSettings(sandbox.application()).getUserGeneratedCustomColors(),
                  c.loaded);
    }

    SettingsSandbox sandbox;
    {
        FontColorSettings font(sandbox.application());
        // A list of one empty colour joins to empty text, the same as an empty list, so it comes
        // back with no entries.
        font.setUserGeneratedCustomColors({""});
        font.setRecentUsedColors(seven);
        EXPECT_EQ(font.getRecentUsedColors(), seven);
    }
    // The default "x" would show up if the key were missing, so this proves that empty text was
    // really written.
    EXPECT_EQ(sandbox.application()->GetString("userGeneratedCustomFontColors", "x"), "");
    EXPECT_EQ(FontColorSettings(sandbox.application()).getUserGeneratedCustomColors(), QStringList());
    EXPECT_EQ(FontColorSettings(sandbox.application()).getRecentUsedColors(), seven);
}

TEST(ColorSettingsTest, ListsReachTheStoreSoonAfterAChange) {
    SettingsSandbox sandbox;
    // Stays alive through the wait, so the text must get to the store without the help of the
    // destructor.
    HighlightColorSettings highlight(sandbox.application());
    highlight.setRecentUsedColors({"#ff0000", "#00ff00"});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return sandbox.application()->GetString("recentUsedHighlightColors", "") ==
                     "#ff0000;#00ff00"; },
        kDebounceTimeoutMs));
}

TEST(ColorSettingsTest, LastSelectedColour) {
    SettingsSandbox sandbox;
    {
        HighlightColorSettings highlight(sandbox.application());
        EXPECT_EQ(highlight.getLastSelectedColor(), "");
        highlight.setLastSelectedColor("red");
        // The name is turned into #AARRGGBB form: ff for full opacity, then ff, 00 and 00 for red,
        // green and blue.
        EXPECT_EQ(highlight.getLastSelectedColor(), "#ffff0000");
        // Text that names no colour leaves the last valid one in place.
        highlight.setLastSelectedColor("no such colour");
        EXPECT_EQ(highlight.getLastSelectedColor(), "#ffff0000");
    }
    // The choice lives in the object alone; a new one on the same store starts empty.
    EXPECT_EQ(HighlightColorSettings(sandbox.application()).getLastSelectedColor(), "");

    FontColorSettings font(sandbox.application());
    font.setLastSelectedColor("red");
    // Unlike the highlight class, the font class does not keep a last selected colour, so its
    // getter stays empty after the setter.
    EXPECT_EQ(font.getLastSelectedColor(), "");
    const IColorSettings* asInterface = qobject_cast<IColorSettings*>(&font);
    EXPECT_NE(asInterface, nullptr);
}

TEST(SettingsControllerTest, ProductValuesAndTheGroupsItHandsOut) {
    SettingsSandbox sandbox;
    SettingsController controller(sandbox.application(), sandbox.product());
    EXPECT_TRUE(controller.getAutoUpdate());
    EXPECT_FALSE(controller.getSendStatistics());
    // Reads by property name, the way QML does, so the property must be declared as well as the
    // getter.
    EXPECT_FALSE(controller.property("sendStatistics").toBool());

    // A spy records just the signals sent after its creation, so it has to exist before the setter
    // runs.
    QSignalSpy autoUpdate(&controller, &SettingsController::autoUpdateChanged);
    controller.setAutoUpdate(false);
    // Must be an ASSERT, since the next line indexes into the recorded signal.
    ASSERT_EQ(autoUpdate.count(), 1);
    EXPECT_FALSE(autoUpdate.at(0).at(0).toBool());
    // The default is the opposite of the expected value, so a key that was never written fails
    // here.
    EXPECT_FALSE(sandbox.product()->GetBool("autoUpdate", true));
    EXPECT_FALSE(controller.getAutoUpdate());
    // The value belongs to the product store and must not leak into the application's.
    EXPECT_FALSE(sandbox.application()->Contains("autoUpdate"));

    QSignalSpy statistics(&controller, &SettingsController::sendStatisticsChanged);
    controller.setProperty("sendStatistics", true);
    EXPECT_EQ(statistics.count(), 1);
    EXPECT_TRUE(controller.getSendStatistics());

    // Two calls must give the same object, so that a change made through one caller is seen by the
    // others.
    EXPECT_EQ(controller.getFoldersSettings(), controller.getFoldersSettings());
    EXPECT_EQ(controller.getHighlightColorSettings(), controller.getHighlightColorSettings());
    EXPECT_EQ(controller.getFontColorSettings(), controller.getFontColorSettings());
    EXPECT_EQ(controller.getGeneralApplicationSettings(), controller.getGeneralApplicationSettings());
    EXPECT_EQ(controller.getStartPageSettings(), controller.getStartPageSettings());
    // The parent makes the controller the owner. It also matters to QML, whose engine may take
    // over and delete an object that a method returns without a parent.
    EXPECT_EQ(controller.getFoldersSettings()->parent(), &controller);
    EXPECT_EQ(controller.GetMainWindowSettings(), controller.GetMainWindowSettings());
    EXPECT_EQ(controller.GetDocumentStateSettings(), controller.GetDocumentStateSettings());
    ASSERT_NE(controller.GetCloudAccountSetting(), nullptr);
}

TEST(SettingsControllerTest, ChildrenWriteTheirValuesWhenTheControllerGoes) {
    SettingsSandbox sandbox;
    {
        SettingsController controller(sandbox.application(), sandbox.product());
        controller.getFontColorSettings()->setRecentUsedColors({"#010203"});
        // No event loop runs in this scope, so a timer cannot do the saving; both values must be
        // in the store once the controller and its children are gone.
        controller.GetDocumentStateSettings()->SetLastOpenedPage("/tmp/a.pdf", 3);
    }
    EXPECT_EQ(sandbox.application()->GetString("recentUsedFontColors", ""), "#010203");
    EXPECT_EQ(DocumentStateSettings(sandbox.application()).GetLastOpenedPage("/tmp/a.pdf"), 3);
}

TEST(StartPageSettingsTest, StartsAtZeroEveryRun) {
    StartPageSettings first;
    first.setFilesMode(1);
    first.setFilesView(1);
    EXPECT_EQ(first.getFilesMode(), 1);
    EXPECT_EQ(first.getFilesView(), 1);
    // Created while the first still holds 1 and 1, so the values are also shown not to be shared
    // between objects.
    StartPageSettings second;
    EXPECT_EQ(second.getFilesMode(), 0);
    EXPECT_EQ(second.getFilesView(), 0);
}

TEST(DocumentStateSettingsTest, PagesByFileUrlSurviveARestart) {
    SettingsSandbox sandbox;
    {
        DocumentStateSettings pages(sandbox.application());
        // An unknown file gives -1, which cannot be confused with a page number of 0.
        EXPECT_EQ(pages.GetLastOpenedPage("/docs/unknown.pdf"), -1);
        pages.SetLastOpenedPage("/docs/a.pdf", 5);
        EXPECT_EQ(pages.GetLastOpenedPage("/docs/a.pdf"), 5);
        pages.SetLastOpenedPage("/docs/b.pdf", 7);
        // All pages share one byte array, so any content there shows that the delayed write has
        // taken place.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !sandbox.application()->GetByteArray("LastOpenedPages", {}).empty(); },
            kDebounceTimeoutMs));
        // Reads through a second object while the first is alive, so page 5 comes from the delayed
        // write and not from destruction.
        EXPECT_EQ(DocumentStateSettings(sandbox.application()).GetLastOpenedPage("/docs/a.pdf"), 5);
    }
    const DocumentStateSettings reloaded(sandbox.application());
    EXPECT_EQ(reloaded.GetLastOpenedPage("/docs/a.pdf"), 5);
    EXPECT_EQ(reloaded.GetLastOpenedPage("/docs/b.pdf"), 7);
}

TEST(DocumentStateSettingsTest, SameUrlSharesOneEntry) {
    SettingsSandbox sandbox;
    DocumentStateSettings pages(sandbox.application());
    const ioPath first("/docs/a b.pdf");
    // Built from a boost path instead of plain text, and with a space in the name, which a URL may
    // encode. Both forms must lead to one entry, so page 2 replaces page 1.
    const ioPath second(boost::filesystem::path("/docs/a b.pdf"));
    pages.SetLastOpenedPage(first, 1);
    pages.SetLastOpenedPage(second, 2);
    EXPECT_EQ(pages.GetLastOpenedPage(first), 2);
}

TEST(DocumentStateSettingsTest, BlobCutInsideAnEntryLoadsEmpty) {
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // Fixes the stream format, so the bytes do not change with the Qt version the test is
        // built with.
        stream.setVersion(QDataStream::Qt_5_12);
        QMap<QUrl, int> map{{QUrl::fromLocalFile("/docs/a.pdf"), 1},
                            {QUrl::fromLocalFile("/docs/b.pdf"), 2}};
        stream << map;
    }
    SettingsSandbox sandbox;
    // The data ends with the last entry's page, a 4-byte int. Cutting 6 bytes removes it and the
    // last 2 bytes of that entry's URL, while the entry before stays whole; even so neither page
    // may load, as a damaged blob counts as empty.
    sandbox.application()->SetByteArray(
        "LastOpenedPages", App::ByteArrayConverter<QByteArray>::ToVector(bytes.left(bytes.size() - 6)));
    const DocumentStateSettings pages(sandbox.application());
    EXPECT_EQ(pages.GetLastOpenedPage("/docs/a.pdf"), -1);
    EXPECT_EQ(pages.GetLastOpenedPage("/docs/b.pdf"), -1);
}

// Every file below the sandbox's config folder with its content.
QMap<QString, QByteArray> ConfigFiles() {
    // Sorted by path, so two snapshots compare equal whatever order the folders are walked in.
    QMap<QString, QByteArray> files;
    QDirIterator it(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                    QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        files.insert(file.fileName(), file.readAll());
    }
    return files;
}

TEST(SettingsQmlTest, TypesCreatedFromQmlUseNoUserSettings) {
    // Set up before the engine, so it is in place while the QML loads.
    Zarvel::Test::QmlMessageGuard messages;
    Zarvel::Test::QmlTestEngine engine;
    SettingsSandbox sandbox;
    // A marker: if the QML-made FoldersSettings read the user's store, documents would be this
    // path instead of the product folder.
    sandbox.application()->SetString("lastDocumentsFolder", "/stored/by/user");
    // Taken after the marker is set, so that the only changes it can reveal are those made by the
    // QML objects.
    const auto before = ConfigFiles();
    std::unique_ptr<QObject> root(engine.createFromText(R"(
import QtQuick 2.12
import com.zarvel.qmlsettings 1.0
Item {
    property var folders: FoldersSettings {}
    property var common: CommonApplicationSettings {}
    property var font: FontColorSettings {}
    property var highlight: HighlightColorSettings {}
    property var startPage: StartPageSettings {}
    property url documents: folders.getDocumentsFolder()
    property url images: folders.getImagesFolder()
    property bool closeTabs: common.getAlwaysCloseMultipleTabs()
    property int recentCount: font.getRecentUsedColors().length
    property int filesMode: startPage.getFilesMode()
    Component.onCompleted: {
        highlight.setLastSelectedColor("red")
        common.setAlwaysCloseMultipleTabs(true)
    }
}
)"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->property("documents").toUrl().toLocalFile(), DocumentsFolder() + "/Folvane by Zarvel");
    // Still false although onCompleted sets true: the binding was evaluated earlier, and a plain
    // method call gives it no change signal to run again.
    EXPECT_FALSE(root->property("closeTabs").toBool());
    EXPECT_EQ(root->property("recentCount").toInt(), 0);
    EXPECT_EQ(root->property("filesMode").toInt(), 0);
    // Destroys the QML objects first, so that anything they save on destruction would show in the
    // second snapshot.
    root.reset();
    EXPECT_EQ(ConfigFiles(), before);
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

TEST(SettingsQmlTest, ControllerHandsItsGroupsToQml) {
    Zarvel::Test::QmlMessageGuard messages;
    Zarvel::Test::QmlTestEngine engine;
    SettingsSandbox sandbox;
    // Declared after the sandbox and so destroyed before it, which leaves the stores in place for
    // the writes its children make at the end.
    SettingsController controller(sandbox.application(), sandbox.product());
    std::unique_ptr<QObject> root(engine.createFromText(R"(
import QtQuick 2.12
import com.zarvel.qmlsettings 1.0
Item {
    property bool sameFolders: settingsController.getFoldersSettings() === settingsController.getFoldersSettings()
    property int filesView: settingsController.getStartPageSettings().getFilesView()
    Component.onCompleted: settingsController.getFontColorSettings().setRecentUsedColors(["#101010"])
}
)",
                                                        {{"settingsController", QVariant::fromValue<QObject*>(&controller)}}));
    ASSERT_NE(root, nullptr);
    // In QML, === on two objects holds only for the same object, so the controller must not build
    // a new group for each call.
    EXPECT_TRUE(root->property("sameFolders").toBool());
    EXPECT_EQ(root->property("filesView").toInt(), 0);
    // The change made in onCompleted is seen from C++, so QML worked on the controller's own group
    // and not on a copy.
    EXPECT_EQ(controller.getFontColorSettings()->getRecentUsedColors(), QStringList{"#101010"});
    root.reset();
    // The group must outlive the QML that used it: it is still there, with the controller as its
    // parent, after the root item is gone.
    EXPECT_EQ(controller.getFoldersSettings()->parent(), &controller);
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

}  // namespace
}  // namespace Zarvel::PDF::Settings
