/*
 * Exercises the application object: its native event filter, day count, default links manager,
 * event delivery, customization, resources and mutexes. Tests on the ApplicationTest fixture get
 * an application object of their own from TestApplication, while the mutex and installer tests
 * create what they need themselves. For a running installer, this executable starts itself again
 * as a child that holds the lock; the child reports over stdout and lets go when its stdin closes.
 * The moc include at the end is needed because a Q_OBJECT class is defined in this source file.
 */
#include "Fakes.h"
#include "TestApplication.h"

#include "BuildInfo.h"
#include "NamedMutexFactory.h"

#include <Application/DirectCallGateway.h>
#include <Application/ISplash.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/SettingsSandbox.h>

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QProcess>
#include <QSysInfo>
#include <QTimerEvent>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdio>
#include <future>
#include <iostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace WebCore {

// Carries the class name of the web view's shared timer.
class SharedTimerQt : public QObject {
    Q_OBJECT
public:
    int timers = 0;

protected:
    void timerEvent(QTimerEvent*) override { ++timers; }
};

}  // namespace WebCore

namespace {

using namespace Zarvel;
using namespace Zarvel::App;
using Zarvel::App::Testing::TestApplication;
using Zarvel::Test::LogCapture;
using Zarvel::Test::SettingsSandbox;

// Inheriting from TestApplication gives each test a new application object, made before its body
// and destroyed after it.
class ApplicationTest : public ::testing::Test, public TestApplication {};

// The counterpart to the web timer: it counts in the same way, but without Q_OBJECT its meta
// object carries only the name QObject.
class PlainTimer : public QObject {
public:
    int timers = 0;

protected:
    void timerEvent(QTimerEvent*) override { ++timers; }
};

// The application object keeps the one X error of Qt's race with a window manager's frames
// (BadWindow from TranslateCoordinates) off stderr, and leaves every other error and event to Qt.
TEST_F(ApplicationTest, OnlyTheFrameRaceErrorIsKeptFromQt) {
    // The first case matches in every field; each of the others changes exactly one, so a filter
    // that skipped one of its checks would fail here.
    const struct {
        const char* name;
        uint8_t responseType, errorCode, majorCode;
        bool kept;
    } cases[] = {
        {"BadWindow from TranslateCoordinates", 0, XCB_WINDOW, XCB_TRANSLATE_COORDINATES, true},
        {"BadWindow from another request", 0, XCB_WINDOW, XCB_GET_GEOMETRY, false},
        {"another error from TranslateCoordinates", 0, XCB_MATCH, XCB_TRANSLATE_COORDINATES, false},
        {"an event, not an error", XCB_CONFIGURE_NOTIFY, XCB_WINDOW, XCB_TRANSLATE_COORDINATES, false},
    };
    // Sending through the dispatcher also proves that the application object installed the filter,
    // not merely that the filter decides correctly.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(dispatcher, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xcb_generic_error_t error{};
        error.response_type = c.responseType;
        error.error_code = c.errorCode;
        error.major_code = c.majorCode;
        long result = 0;
        EXPECT_EQ(dispatcher->filterNativeEvent("xcb_generic_event_t", &error, &result), c.kept);
    }
    // The response type stays 0 from the initialization, so this is the matching error in all but
    // the event type.
    xcb_generic_error_t race{};
    race.error_code = XCB_WINDOW;
    race.major_code = XCB_TRANSLATE_COORDINATES;
    long result = 0;
    EXPECT_FALSE(dispatcher->filterNativeEvent("windows_generic_MSG", &race, &result)) << "another platform's message";
}

TEST_F(ApplicationTest, DaysPassedSinceTheFirstStart) {
    SettingsSandbox settings;
    app.Set<IProductSettingsManager>(settings.product());
    const QDate today = QDate::currentDate();
    // One second after midnight and one second before the next both count as 1 day: calendar dates
    // are compared, not spans of 24 hours. Missing and unreadable values count as 0.
    const struct {
        const char* name;
        QString stored;  // empty: no value
        int expected;    // -1: any negative count
    } cases[] = {
        {"missing", {}, 0},
        {"yesterday, early", QDateTime(today.addDays(-1), QTime(0, 0, 1)).toString(Qt::TextDate), 1},
        {"yesterday, late", QDateTime(today.addDays(-1), QTime(23, 59, 59)).toString(Qt::TextDate), 1},
        {"a future date", QDateTime(today.addDays(3), QTime(12, 0)).toString(Qt::TextDate), -1},
        {"not a date", "next tuesday", 0},
    };
    for (const auto& c : cases) {
        // Clears the value of the preceding case, so that "missing" really finds none.
        settings.product()->Remove("DateOfFirstStart");
        if (!c.stored.isEmpty()) {
            settings.product()->SetString("DateOfFirstStart", c.stored.toStdString());
        }
        if (c.expected < 0) {
            EXPECT_LT(app.GetDaysPassed(), 0) << c.name;
        } else {
            EXPECT_EQ(app.GetDaysPassed(), c.expected) << c.name;
        }
    }
}

// Records which links managers are announced. The using declaration keeps the base's other
// overloads visible, which the override would otherwise hide.
struct LinksWatcher : TopManagerObserver {
    using TopManagerObserver::OnComponentChanged;
    void OnComponentChanged(const std::shared_ptr<ILinksManager>& current,
                            const std::shared_ptr<ILinksManager>&) override {
        seen.push_back(current.get());
    }
    // Addresses for comparison only; they are never dereferenced and keep nothing alive.
    std::vector<const void*> seen;
};

// The four services are set first, because the default links manager cannot be made without them.
TEST_F(ApplicationTest, DefaultLinksManagerIsMadeOnceWithAWarning) {
    SettingsSandbox settings;
    app.Set<IProductSettingsManager>(settings.product());
    app.Set<IMailSettingsManager>(settings.mail());
    app.SetLookAndFeel(std::make_shared<Fakes::LookAndFeel>());
    app.SetCustomizationManager(settings.customization());
    LinksWatcher watcher;
    app.RegisterEventHandler(&watcher);
    LogCapture log;

    const std::shared_ptr<ILinksManager> first = app.GetLinksManager();
    const std::shared_ptr<ILinksManager> second = app.GetLinksManager();
    // Done before the assertions: a failed ASSERT leaves the body at once, and the application
    // would keep a pointer to a watcher that is gone.
    app.UnregisterEventHandler(&watcher);

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Two calls but a single announcement: the second call found the manager the first had made.
    EXPECT_EQ(watcher.seen, (std::vector<const void*>{first.get()}));
    // The border is as long as the message between the two border lines, 63 characters.
    const std::string border(63, '#');
    const auto errors = log.entries(google::GLOG_ERROR);
    ASSERT_EQ(errors.size(), 3u) << log.dump();
    EXPECT_EQ(errors[0].text, border);
    EXPECT_EQ(errors[1].text, "### Deprecated. SetLinksManager before use GetLinksManager! ###");
    EXPECT_EQ(errors[2].text, border);
    EXPECT_EQ(app.GetUrl(PRIVACY_POLICY_URL), first->GetUrl(PRIVACY_POLICY_URL));
}

// Mail settings are deliberately not set, so making the default manager has to fail on them.
TEST_F(ApplicationTest, DefaultLinksManagerNeedsItsServices) {
    SettingsSandbox settings;
    // Product settings, mail settings, look and feel, customization: the first missing one throws.
    app.Set<IProductSettingsManager>(settings.product());
    app.SetLookAndFeel(std::make_shared<Fakes::LookAndFeel>());
    app.SetCustomizationManager(settings.customization());
    LogCapture log;
    try {
        app.GetUrl(HOMEPAGE_URL);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "NotNull can not initialized by null");
    }
    // The failed attempt must not leave a half-made manager published, though its three warning
    // lines are already logged.
    EXPECT_EQ(app.Get<ILinksManager>(), nullptr);
    EXPECT_EQ(log.count(google::GLOG_ERROR), 3);
}

// Throws from its event handler on QEvent::User only, either a standard exception or a bare
// integer; other events are handled as usual.
class Thrower : public QObject {
public:
    enum What { StdError, Integer };
    explicit Thrower(What what) : what_(what) {}
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            if (what_ == StdError) {
                throw std::runtime_error("handler failed");
            }
            throw 7;
        }
        return QObject::event(event);
    }

private:
    What what_;
};

TEST_F(ApplicationTest, NotifyLogsStandardExceptionsAndRethrowsThem) {
    LogCapture log;
    Thrower failing(Thrower::StdError);
    QEvent event(QEvent::User);
    // sendEvent delivers in the same call, so the exception can travel through the application's
    // notify back to this line.
    EXPECT_THROW(QCoreApplication::sendEvent(&failing, &event), std::runtime_error);
    const auto errors = log.entries(google::GLOG_ERROR);
    ASSERT_EQ(errors.size(), 1u) << log.dump();
    const std::string& text = errors[0].text;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("Exception has been caught in event processing\n", 0), 0u) << text;
    // Thrower has no Q_OBJECT, so this name cannot come from its meta object, which would say
    // QObject.
    EXPECT_NE(text.find("\tReceiver: (anonymous namespace)::Thrower\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tEvent class: QEvent. Event type: QEvent::User\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tException details: "), std::string::npos) << text;
    EXPECT_NE(text.find("handler failed"), std::string::npos) << text;

    log.clear();
    // An exception outside the standard hierarchy still reaches the caller, but nothing is logged
    // for it.
    Thrower odd(Thrower::Integer);
    EXPECT_THROW(QCoreApplication::sendEvent(&odd, &event), int);
    EXPECT_EQ(log.count(google::GLOG_ERROR), 0);
}

// A drag begins with a move while a button is held and ends with the release. During it, timer
// events for the web view's class are withheld, and those for other objects still arrive.
TEST_F(ApplicationTest, WebTimersWaitWhileTheMouseDrags) {
    QObject target;
    WebCore::SharedTimerQt webTimer;
    PlainTimer otherTimer;
    // A move names no button of its own, only the buttons held, which is how Qt reports real
    // moves.
    const auto mouse = [&target](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(5, 5), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &event);
    };
    // The result of sendEvent shows whether the event was delivered, and the receivers' counters
    // confirm it.
    const auto timer = [](QObject* receiver) {
        QTimerEvent event(1);
        return QCoreApplication::sendEvent(receiver, &event);
    };

    EXPECT_TRUE(timer(&webTimer));
    EXPECT_EQ(webTimer.timers, 1);

    mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_TRUE(timer(&webTimer)) << "a press alone is no drag";
    mouse(QEvent::MouseMove, Qt::LeftButton);
    // The count stays at 2, from the calls before and after the press: the withheld event never
    // reached the receiver.
    EXPECT_FALSE(timer(&webTimer));
    EXPECT_EQ(webTimer.timers, 2);
    EXPECT_TRUE(timer(&otherTimer));
    EXPECT_EQ(otherTimer.timers, 1);

    mouse(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_TRUE(timer(&webTimer));
    // From 2 to 3: only the new event arrives, and the one withheld during the drag is not made up
    // for.
    EXPECT_EQ(webTimer.timers, 3);
    mouse(QEvent::MouseMove, Qt::NoButton);
    EXPECT_TRUE(timer(&webTimer)) << "moving without a button is no drag";
}

TEST_F(ApplicationTest, CustomizationNamesTheApplicationAndLogsTheVersion) {
    const struct {
        int verbosity;
        bool verboseLine;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases) {
        Zarvel::Test::ScopedVerbosity verbosity(c.verbosity);
        SettingsSandbox fresh;  // a new manager each time
        LogCapture log;
        app.SetCustomizationManager(fresh.customization());
        EXPECT_EQ(QCoreApplication::applicationName(), "Folvane");
        EXPECT_EQ(QCoreApplication::applicationVersion(), "22.1.0");
        EXPECT_EQ(QCoreApplication::organizationName(), "Zarvel");
        const auto infos = log.entries(google::GLOG_INFO);
        // At least two, not exactly two, because the case with verbosity 1 expects a further line.
        ASSERT_GE(infos.size(), 2u) << log.dump();
        EXPECT_EQ(infos[0].text, "Product Version: 22.1.0");
        // The commit changes from build to build, so only its form is checked: seven lower-case
        // hexadecimal digits.
        EXPECT_TRUE(std::regex_match(infos[1].text, std::regex("Build commit: [0-9a-f]{7}")))
            << infos[1].text;
        EXPECT_EQ(log.contains("Verbose logging enabled. Level=1"), c.verboseLine) << log.dump();

        log.clear();
        // The log was cleared just before, so any entry here would come from setting the same
        // manager a second time.
        app.SetCustomizationManager(fresh.customization());
        EXPECT_EQ(log.entries().size(), 0u) << "the same manager again changes nothing";
    }
}

TEST_F(ApplicationTest, PublishesTheLifetimeManagerAndADirectGateway) {
    EXPECT_EQ(app.Get<ILifetimeManager>(), lifetime);
    EXPECT_NE(std::dynamic_pointer_cast<ExternalStimulus::DirectCallGateway>(app.GetExternalStimulusGateway()),
              nullptr);
    // A cast by interface name must return the address of that base, which can differ from the
    // object's own under multiple inheritance; hence the inner static_cast.
    EXPECT_EQ(app.qt_metacast("ITopManager"), static_cast<void*>(static_cast<ITopManager*>(&app)));
    EXPECT_EQ(app.qt_metacast("Zarvel::App::Application"), static_cast<void*>(&app));
    EXPECT_FALSE(QApplication::isEffectEnabled(Qt::UI_AnimateCombo));
}

// Resources are found by path at run time, so a missing or renamed one would not stop the build;
// this test notices it.
TEST_F(ApplicationTest, LibraryResources) {
    for (const char* path :
         {":/About/about.png", ":/About/about@2x.png", ":/WindowIcon/window_icon.png", ":/signature/sign.png",
          ":/signature/sign@2x.png", ":/signature/dotted_line.png", ":/signature/dotted_line@2x.png"}) {
        QImageReader reader(path);
        EXPECT_TRUE(reader.canRead()) << path;
    }
    QImageReader splash(":/Splash/splash.gif");
    EXPECT_EQ(splash.format(), "gif");
    EXPECT_EQ(splash.size(), QSize(800, 200));
    EXPECT_TRUE(splash.supportsAnimation());
    // More than one frame, so a still image in the GIF format would not pass.
    EXPECT_GT(splash.imageCount(), 1);
    EXPECT_FALSE(splash.read().isNull());

    QFile manifest(":/Doxenta/fonts.manifest");
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    EXPECT_EQ(manifest.readAll().trimmed(), ":/Fonts/Aeroport-Monospaced.ttf");
    QFile fonts(":/Doxenta/fonts_win.qss");
    ASSERT_TRUE(fonts.open(QIODevice::ReadOnly));
    // The style sheet has to exist, as the successful open shows, yet hold nothing.
    EXPECT_TRUE(fonts.readAll().isEmpty());
}

// The inner scope destroys the application while the watcher is still listening, so its end is
// covered as well as its start.
TEST(ApplicationMutexTest, DisabledMutexMakesNoGuard) {
    std::vector<std::string> made;
    SetNamedMutexWatcher([&made](const std::string& name) { made.push_back(name); });
    { TestApplication test; }
    // The watcher refers to a local vector, so it must be removed before the test returns.
    SetNamedMutexWatcher({});
    EXPECT_TRUE(made.empty());
}

TEST(ApplicationMutexTest, DefaultConstructorMakesTheGuard) {
    std::vector<std::string> made;
    SetNamedMutexWatcher([&made](const std::string& name) { made.push_back(name); });
    {
        // Declared before the application and therefore destroyed after it.
        auto lifetime = std::make_shared<LifetimeManager>();
        Application app(Testing::g_argc, Testing::g_argv, lifetime);
        // Compares the whole list, so a second mutex or a repeated one would fail too.
        EXPECT_EQ(made, (std::vector<std::string>{BuildInfo::ApplicationMutexName}));
    }
    SetNamedMutexWatcher({});
    EXPECT_EQ(std::string(BuildInfo::ApplicationMutexName).size(), 38u);
    EXPECT_EQ(std::string(BuildInfo::InstallerMutexName).size(), 38u);
}

// The pointer is empty but typed, so the constructor itself is reached and has to refuse it.
TEST(ApplicationMutexTest, EmptyLifetimeManagerIsRefused) {
    EXPECT_THROW(Application(Testing::g_argc, Testing::g_argv, std::shared_ptr<ILifetimeManager>()),
                 std::logic_error);
}

// Run again as a helper process (FOLVANE_INSTALLER_HOLD set): holds the installer lock until
// stdin closes.
TEST(InstallerHelper, HoldsTheInstallerLock) {
    // In an ordinary run the variable is unset and the test skips itself, so it neither takes the
    // lock nor waits on stdin.
    if (qEnvironmentVariableIsEmpty("FOLVANE_INSTALLER_HOLD")) {
        GTEST_SKIP() << "runs only as a helper process";
    }
    Core::NamedMutex installer(BuildInfo::InstallerMutexName);
    ASSERT_TRUE(installer.TryLock());
    std::printf("locked\n");
    // Output to a pipe is buffered in blocks; without the flush the parent would not see the word
    // while the child waits.
    std::fflush(stdout);
    std::string line;
    // Lines are read and dropped. The loop ends when the parent closes the channel, and leaving
    // the body then destroys the mutex object.
    while (std::getline(std::cin, line)) {
    }
}

// Runs the helper test in a child process for as long as the object lives. The environment
// variable is set for the child only, and the filter confines it to that one test.
class InstallerHolder {
public:
    InstallerHolder() {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FOLVANE_INSTALLER_HOLD", "1");
        process_.setProcessEnvironment(environment);
        process_.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=InstallerHelper.*"});
    }
    ~InstallerHolder() { Release(); }
    // Closing the child's stdin ends its reading loop; the wait then lets it finish before the
    // caller goes on. The destructor calls this again, which is harmless once the child has ended.
    void Release() {
        process_.closeWriteChannel();
        process_.waitForFinished(30000);
    }
    bool WaitLocked() {
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        // The output is gathered over several reads, because the test framework prints lines of
        // its own and the word may arrive in pieces. The 30 seconds keep a child that never locks
        // from hanging the test.
        while (!output.contains("locked\n") && timer.elapsed() < 30000) {
            process_.waitForReadyRead(1000);
            output += process_.readAllStandardOutput();
        }
        return output.contains("locked\n");
    }

private:
    QProcess process_;
};

TEST(CheckRunnedInstallerTest, NoInstallerAnswersAtOnce) {
    // A start that waited out this wait would say the installer runs.
    EXPECT_FALSE(Application::CheckRunnedInstaller(std::chrono::seconds(60)));
    EXPECT_FALSE(Application::CheckRunnedInstaller(std::chrono::seconds(60))) << "the first check left nothing held";
}

// A check only looks: a lock left by a holder that is gone stays as it is, and so does the free
// mutex, which a check never holds (fifty starts at once did not see each other as the installer).
TEST(CheckRunnedInstallerTest, TheCheckLooksAtTheLockWithoutTakingIt) {
    // This temporary mutex is never locked; it only supplies the path of the lock file.
    const QString path = QString::fromStdString(Core::NamedMutex(BuildInfo::InstallerMutexName).GetFilePath());
    // A process id above the kernel's limit never runs.
    const QByteArray stale = "99999999\ninstaller\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    {
        // The inner scope closes the file, so its contents are written out before the check looks
        // at it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stale);
    }
    EXPECT_FALSE(Application::CheckRunnedInstaller());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the lock file was taken over";
    EXPECT_EQ(file.readAll(), stale);
    file.close();
    // Removed so that later tests do not meet the stale lock.
    QFile::remove(path);
}

TEST(CheckRunnedInstallerTest, RunningInstallerIsSeenAfterHalfASecond) {
    // QProcess and applicationFilePath need an application object; declared first, it also
    // outlives the holder.
    QCoreApplication app(Testing::g_argc, Testing::g_argv);
    InstallerHolder holder;
    ASSERT_TRUE(holder.WaitLocked());
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(Application::CheckRunnedInstaller());
    // The check answers yes only after its default wait has run out with the lock still held, so
    // the time is tested from below only.
    EXPECT_GE(timer.elapsed(), 500);
}

TEST(CheckRunnedInstallerTest, AnInstallerThatEndsWhileTheStartWaitsIsNotSeen) {
    QCoreApplication app(Testing::g_argc, Testing::g_argv);
    InstallerHolder holder;
    ASSERT_TRUE(holder.WaitLocked());
    // The wait is long so that a loaded machine, slow to end the holder, cannot outlast it.
    auto seen = std::async(std::launch::async,
                           [] { return Application::CheckRunnedInstaller(std::chrono::seconds(60)); });
    holder.Release();
    EXPECT_FALSE(seen.get());
}

}  // namespace

#include "ApplicationObjectTests.moc"
