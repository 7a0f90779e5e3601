/*
 * Checks how PreferredBrowser finds the browser's path and how web links opened through
 * QDesktopServices reach that browser. The path is looked up among running processes, the shell's
 * name cache and the registered internet clients, and is remembered in the product settings. The
 * fixture replaces the process list, the program starter and the desktop opener with its own
 * functions, so no test starts a real browser. The last test is the exception in using real
 * processes, to check GetCurrentProcessMap itself.
 */
#include <Application/LookAndFeel/LookAndFeelManager.h>
#include <Application/LookAndFeel/PreferredBrowser.h>

#include <TestSupport/LogCapture.h>
#include <TestSupport/SettingsSandbox.h>
#include <TestSupport/TempDir.h>
#include <WinCompat/Processes.h>
#include <WinCompat/Registry.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>

#include <memory>
#include <vector>

using namespace Zarvel::App;
using Zarvel::WinCompat::Registry;

namespace {

const QString kMuiCache =
    R"(HKEY_CURRENT_USER\Software\Classes\Local Settings\Software\Microsoft\Windows\Shell\MuiCache)";

// Ignores other keys, so the count tells how often the browser path itself was saved.
class WriteCounter : public ISettingsManagerObserver {
public:
    void OnSettingChanged(const std::string& key) override {
        if (key == "PreferredBrowser") {
            ++writes;
        }
    }
    int writes = 0;
};

class PreferredBrowserTest : public testing::Test {
protected:
    void SetUp() override {
        // The registry is kept in files here. They are deleted so that entries from an earlier
        // test cannot be found by this one.
        QFile::remove(Registry::HiveFile("HKEY_CURRENT_USER"));
        QFile::remove(Registry::HiveFile("HKEY_LOCAL_MACHINE"));
        PreferredBrowser::SetProcessMapProvider(
            [this](const std::function<bool(const QString&)>&) { return processes; });
        URLHandler::SetProcessStarter([this](const QString& program, const QStringList& arguments) {
            // Recorded before the result is returned, so a start that is made to fail is still
            // counted.
            started.push_back({program, arguments});
            return startSucceeds;
        });
        URLHandler::SetDefaultOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        sandbox.product()->RegisterObserver(&counter);
    }
    // The replaced functions are static and capture this fixture, so they must be dropped before
    // it is destroyed.
    void TearDown() override {
        sandbox.product()->UnregisterObserver(&counter);
        PreferredBrowser::SetProcessMapProvider({});
        URLHandler::SetProcessStarter({});
        URLHandler::SetDefaultOpener({});
    }

    // Both settings are written before the browser object is created, and the counter is reset
    // after them, so it counts only what the browser itself saves.
    std::unique_ptr<PreferredBrowser> MakeBrowser(const std::string& installerBrowser,
                                                  const QString& remembered = {}) {
        sandbox.installer()->SetString("Browser", installerBrowser);
        sandbox.product()->SetString("PreferredBrowser", remembered.toStdString());
        counter.writes = 0;
        return std::make_unique<PreferredBrowser>(lookAndFeel, sandbox.product(), sandbox.installer());
    }
    // Creates a real file, because a path counts only if the file exists.
    QString Executable(const QString& relative) { return files.writeFile(relative, "#!"); }
    // Registers an internet client under the given registry root, with the command line that opens
    // it.
    static void Client(const QString& root, const QString& name, const QString& command) {
        Registry(root + R"(\SOFTWARE\Clients\StartMenuInternet\)" + name + R"(\shell\open\command)")
            .setValue(".", command);
    }
    // The "?" would show a setting that was never written, as opposed to one saved as empty.
    std::string Remembered() { return sandbox.product()->GetString("PreferredBrowser", "?"); }

    Zarvel::Test::SettingsSandbox sandbox;
    Zarvel::Test::TempDir files;
    // Uses the temporary folder as its root, so files must be declared before it.
    std::shared_ptr<LookAndFeelManager> lookAndFeel =
        std::make_shared<LookAndFeelManager>(files.filePathUtf8(""), "ThemeName",
                                             std::list<std::string>{}, std::list<std::string>{});
    std::map<QString, QString> processes;
    WriteCounter counter;
    struct Start {
        QString program;
        QStringList arguments;
    };
    std::vector<Start> started;
    std::vector<QUrl> opened;
    bool startSucceeds = true;
};

}  // namespace

TEST_F(PreferredBrowserTest, RememberedPathServesWhenTheInstallerNamesNone) {
    const QString remembered = Executable("Opera/launcher.exe");
    // A running process has the same file name in another folder. It must not replace the
    // remembered path, since the installer named no browser to look for.
    processes = {{"launcher.exe", Executable("Other/launcher.exe")}};
    auto browser = MakeBrowser("", remembered);
    EXPECT_EQ(browser->Path(), remembered);
    EXPECT_EQ(browser->Path(), remembered);
    EXPECT_EQ(counter.writes, 1);  // written back once, at the first resolution
    EXPECT_EQ(Remembered(), remembered.toStdString());
    EXPECT_EQ(browser->Name(), "launcher.exe");
}

// All three candidates exist on disk, so the order of the sources alone decides: the running
// process beats the name cache and the remembered path.
TEST_F(PreferredBrowserTest, RunningProcessComesFirst) {
    const QString running = Executable("Chrome/chrome.exe");
    processes = {{"chrome.exe", running}};
    Registry(kMuiCache).setValue(Executable("Cache/chrome.exe") + ".FriendlyAppName", "Chrome");
    EXPECT_EQ(MakeBrowser("chrome.exe", Executable("Old/chrome.exe"))->Path(), running);
    EXPECT_EQ(Remembered(), running.toStdString());
}

TEST_F(PreferredBrowserTest, NameCacheRewritesTheCandidateAndChecksItExists) {
    const QString firefox = Executable("Mozilla/FIREFOX.exe");
    // Drops the four characters of ".exe", so the cache entries can be written with ".EXE" while
    // the file on disk ends in ".exe". The path found must carry the lower-case ending, or it
    // would not match the file.
    const QString stem = firefox.left(firefox.size() - 4);
    Registry cache(kMuiCache);
    // Matches by name, but the file was never created, so the search has to go on to the next
    // entry.
    cache.setValue(files.filePath("Gone/firefox.exe") + ".FriendlyAppName", "Gone");
    cache.setValue(stem + ".EXE.FriendlyAppName", "Firefox");
    cache.setValue(stem + ".EXE.ApplicationCompany", "Mozilla");
    EXPECT_EQ(MakeBrowser("firefox.exe")->Path(), firefox);
}

TEST_F(PreferredBrowserTest, InternetClientsOfTheUserComeBeforeTheMachine) {
    const QString user = Executable("User/opera.exe");
    const QString withArguments = Executable("Args/opera.exe");
    // This client comes first and its file exists, but its command carries arguments, so it is
    // passed over.
    Client("HKEY_CURRENT_USER", "A", "\"" + withArguments + "\" --single-argument %1");
    Client("HKEY_CURRENT_USER", "B", "\"" + user + "\"");
    Client("HKEY_LOCAL_MACHINE", "A", "\"" + Executable("Machine/opera.exe") + "\"");
    EXPECT_EQ(MakeBrowser("opera.exe")->Path(), user);

    Registry(R"(HKEY_CURRENT_USER\SOFTWARE\Clients\StartMenuInternet)").remove("B");
    // With B gone the user's client A is still passed over, and the search moves on to the
    // machine's clients.
    EXPECT_EQ(MakeBrowser("opera.exe")->Path(), files.filePath("Machine/opera.exe"));
}

// The installer's name is compared as written: with a capital it matches none of the three
// sources, although all of them name an existing file. The other way round works, as the cache
// test finds FIREFOX from a lower-case name.
TEST_F(PreferredBrowserTest, CapitalisedInstallerNameFindsNothing) {
    const QString firefox = Executable("Mozilla/firefox.exe");
    processes = {{"firefox.exe", firefox}};
    Registry(kMuiCache).setValue(firefox + ".FriendlyAppName", "Firefox");
    Client("HKEY_CURRENT_USER", "Firefox", "\"" + firefox + "\"");
    EXPECT_EQ(MakeBrowser("Firefox.exe")->Path(), "");
    EXPECT_EQ(counter.writes, 0);  // nothing held before, nothing found
}

TEST_F(PreferredBrowserTest, RemovedBrowserIsLookedUpAgain) {
    const QString chrome = Executable("Chrome/chrome.exe");
    processes = {{"chrome.exe", chrome}};
    auto browser = MakeBrowser("chrome.exe");
    ASSERT_EQ(browser->Path(), chrome);
    // A path already found is checked again at each call, so deleting the file starts a new
    // lookup.
    QFile::remove(chrome);
    const QString moved = Executable("Moved/chrome.exe");
    processes = {{"chrome.exe", moved}};
    EXPECT_EQ(browser->Path(), moved);
    QFile::remove(moved);
    processes.clear();
    EXPECT_EQ(browser->Path(), "");
    // One write for the first path, one for the moved one and one for the empty result. Losing a
    // path is saved, whereas finding nothing when none was held is not.
    EXPECT_EQ(counter.writes, 3);
    EXPECT_EQ(Remembered(), "");
}

// The match is case-sensitive: MSEDGE.EXE misses the entry for msedge.exe. An unlisted name such
// as opera.exe, or no path at all, gets the value stored for browser.exe.
TEST_F(PreferredBrowserTest, UserAgentIsLookedUpByExactFileName) {
    const QString first = AbstractPreferredBrowser::m_UserAgentMap.at("browser.exe");
    struct Case {
        const char* file;  // null: no path yet
        QString expected;
    };
    const Case cases[] = {
        {"Edge/msedge.exe", AbstractPreferredBrowser::m_UserAgentMap.at("msedge.exe")},
        {"Opera/launcher.exe", AbstractPreferredBrowser::m_UserAgentMap.at("launcher.exe")},
        {"EDGE/MSEDGE.EXE", first},
        {"Opera/opera.exe", first},
        {nullptr, first},
    };
    for (const Case& c : cases) {
        PreferredBrowser browser(sandbox.product());
        if (c.file) {
            browser.Init({"en_US", "", Executable(c.file)});
        }
        EXPECT_EQ(browser.UserAgent(), c.expected) << (c.file ? c.file : "no path");
    }
    EXPECT_TRUE(first.contains("YaBrowser"));
}

TEST_F(PreferredBrowserTest, WebLinksStartTheBrowserWithTheLinkAlone) {
    const QString remembered = Executable("Opera/launcher.exe");
    auto browser = MakeBrowser("", remembered);
    EXPECT_TRUE(QDesktopServices::openUrl(QUrl("https://example.com/a?b=c")));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, remembered);
    // The link is passed as a single argument of its own, query included, with nothing added
    // around it.
    EXPECT_EQ(started[0].arguments, QStringList({"https://example.com/a?b=c"}));
    EXPECT_TRUE(opened.empty());
}

TEST_F(PreferredBrowserTest, DesktopOpensWhatTheBrowserCannot) {
    auto browser = MakeBrowser("");  // no browser at all
    QDesktopServices::openUrl(QUrl("http://example.com/"));
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("http://example.com/")});

    opened.clear();
    // Destroys the first browser before the next is made. Assignment alone would build the new one
    // while the old one and its link handler still existed.
    browser.reset();
    startSucceeds = false;
    browser = MakeBrowser("", Executable("Broken/browser.exe"));
    QDesktopServices::openUrl(QUrl("https://example.com/"));
    // The browser is tried once, and only after that failure does the link go to the desktop.
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://example.com/")});
}

TEST_F(PreferredBrowserTest, OtherSchemesAreRefused) {
    auto browser = MakeBrowser("", Executable("Opera/launcher.exe"));
    // The handler is a child of the application object, which is how the test reaches it to call
    // it directly.
    auto* handler = QCoreApplication::instance()->findChild<URLHandler*>();
    ASSERT_NE(handler, nullptr);
    Zarvel::Test::LogCapture log;
    handler->OpenURLWithPreferredBrowser(QUrl("file:///etc/passwd"));
    // This text has no scheme at all. It must be refused like the file link, or it could reach the
    // browser as a command-line switch.
    handler->OpenURLWithPreferredBrowser(QUrl("--remote-debugging-port=1"));
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(log.count(google::GLOG_WARNING, "Not opening a link"), 2) << log.dump();
}

// Built from the settings alone, the browser installs no link handler and has no path until Init
// supplies one.
TEST_F(PreferredBrowserTest, SettingsOnlyFormHasNoHandler) {
    PreferredBrowser browser(sandbox.product());
    EXPECT_EQ(QCoreApplication::instance()->findChild<URLHandler*>(), nullptr);
    EXPECT_EQ(browser.Path(), "");
    const QString path = Executable("Edge/msedge.exe");
    browser.Init({"en_US", "", path});
    EXPECT_EQ(browser.Path(), path);
}

TEST_F(PreferredBrowserTest, HandlerDeletedWithTheApplicationFirst) {
    auto browser = MakeBrowser("");
    // What the application's destruction does to its children.
    delete QCoreApplication::instance()->findChild<URLHandler*>();
    // The handler is already gone here, so the browser's destructor must not delete it a second
    // time.
    browser.reset();
    SUCCEED();
}

// Runs two copies of one program under the same file name in different folders. The map is keyed
// by file name, so they share one entry, and the process listed later fills it.
TEST(GetCurrentProcessMap, LaterProcessOfTheSameNameWins) {
    Zarvel::Test::TempDir dir;
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QString folder : {"a", "b"}) {
        dir.makeDir(folder);
        const QString copy = dir.filePath(folder + "/chrome.exe");
        ASSERT_TRUE(QFile::copy("/bin/sleep", copy));
        children.push_back(std::make_unique<QProcess>());
        children.back()->start(copy, {"60"});
        // Both copies must be running before the map is taken, or it could miss one of them.
        ASSERT_TRUE(children.back()->waitForStarted());
    }
    const auto map = GetCurrentProcessMap([](const QString& name) { return name == "chrome.exe"; });

    // The reference order is the enumeration's own.
    std::vector<Zarvel::WinCompat::ProcessId> ids;
    ASSERT_TRUE(Zarvel::WinCompat::EnumProcesses(ids));
    QString last;
    // Walks the process ids in listing order and keeps the last one that belongs to a child. The
    // order in which the children were started is not relied on.
    for (const auto id : ids) {
        for (const auto& child : children) {
            if (static_cast<qint64>(id) == child->processId()) {
                last = child->program();
            }
        }
    }
    // The children are stopped only after the map and the id list are both taken, and before the
    // final checks, which may leave the test early.
    for (const auto& child : children) {
        child->kill();
        child->waitForFinished();
    }
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at("chrome.exe"), last);
}
