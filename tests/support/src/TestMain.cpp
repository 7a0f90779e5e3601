// One main for every test program; FOLVANE_TEST_MAIN picks the application object.
#include <TestSupport/Sandbox.h>

#include <glog/logging.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef FOLVANE_TEST_SECRET_SERVICE
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <unistd.h>

#include <vector>
#endif

namespace {

bool onlyListing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            return true;
        }
    }
    return false;
}

#ifdef FOLVANE_TEST_SECRET_SERVICE
// Runs the program again on a private session bus that ends with it.
int RunOnPrivateBus(int argc, char** argv) {
    ::setenv("FOLVANE_TEST_SECRET_BUS", "1", 1);
    std::vector<char*> arguments{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
    arguments.insert(arguments.end(), argv, argv + argc);
    arguments.push_back(nullptr);
    ::execvp("dbus-run-session", arguments.data());
    std::perror("dbus-run-session");
    return 1;
}

// A keyring daemon on the private bus, unlocked with a test password, its keyring in the
// sandbox; stopped at the end.
class SecretServiceDaemon {
public:
    SecretServiceDaemon() {
        const QString service = QStringLiteral("org.freedesktop.secrets");
        QDBusServiceWatcher watcher(service, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        daemon_.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        daemon_.write("folvane-test\n");
        daemon_.closeWriteChannel();
        if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(service)) {
            loop.exec();
        }
        if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(service)) {
            std::fprintf(stderr, "the test keyring did not start\n");
        }
    }
    ~SecretServiceDaemon() {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }

private:
    QProcess daemon_;
};
#endif

}  // namespace

int main(int argc, char** argv) {
    if (onlyListing(argc, argv)) {
        testing::InitGoogleMock(&argc, argv);
        return RUN_ALL_TESTS();
    }
#ifdef FOLVANE_TEST_SECRET_SERVICE
    if (!std::getenv("FOLVANE_TEST_SECRET_BUS")) {
        return RunOnPrivateBus(argc, argv);
    }
    // No prompt window may appear.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
#endif
    Zarvel::Test::Sandbox::Enter();

    FLAGS_logtostderr = true;
    if (const char* level = std::getenv("GLOG_v")) {
        FLAGS_v = std::atoi(level);
    }
    google::InitGoogleLogging(argv[0]);
    testing::InitGoogleMock(&argc, argv);

    int result = 0;
    {
#if FOLVANE_TEST_MAIN == 2
        QApplication app(argc, argv);
#elif FOLVANE_TEST_MAIN == 1
        QCoreApplication app(argc, argv);
#endif
#ifdef FOLVANE_TEST_SECRET_SERVICE
        SecretServiceDaemon keyring;
#endif
        result = RUN_ALL_TESTS();
    }
    google::ShutdownGoogleLogging();
    Zarvel::Test::Sandbox::Leave();
    return result;
}
