// One main for every test program; FOLVANE_TEST_MAIN picks the application object.
#include <TestSupport/QmlWarnings.h>
#include <TestSupport/Sandbox.h>

#ifdef FOLVANE_TEST_SECRET_SERVICE
// Before Qt, whose "signals" keyword GLib uses as a name.
#include <gio/gio.h>

#include <unistd.h>

#include <csignal>
#include <vector>
#endif

#include <glog/logging.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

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

void SetFlag(gpointer flag) { *static_cast<bool*>(flag) = true; }

// Iterates a GLib context until `done` holds or the time has passed; false then.
bool RunGLibUntil(GMainContext* context, const bool& done, guint timeoutMs) {
    bool timedOut = false;
    GSource* timer = g_timeout_source_new(timeoutMs);
    g_source_set_callback(
        timer, [](gpointer flag) -> gboolean { SetFlag(flag); return G_SOURCE_REMOVE; }, &timedOut, nullptr);
    g_source_attach(timer, context);
    while (!done && !timedOut) {
        g_main_context_iteration(context, TRUE);
    }
    g_source_destroy(timer);
    g_source_unref(timer);
    return done;
}

// A keyring daemon on the private bus, unlocked with a test password, its keyring in the
// sandbox; stopped at the end. Written with GLib on a context of its own, so it runs before
// any application object (a bare main's program makes its own).
class SecretServiceDaemon {
public:
    SecretServiceDaemon() : context_(g_main_context_new()) {
        const gchar* arguments[] = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets",
                                    nullptr};
        const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                    G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
        gint input = -1;
        GError* error = nullptr;
        if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(arguments), nullptr, flags, nullptr, nullptr,
                                      &pid_, &input, nullptr, nullptr, &error)) {
            std::fprintf(stderr, "cannot start the test keyring: %s\n", error->message);
            g_error_free(error);
            return;
        }
        static const char password[] = "folvane-test\n";
        // A daemon that ended at once must not end the tests with SIGPIPE.
        const auto previous = std::signal(SIGPIPE, SIG_IGN);
        if (::write(input, password, sizeof password - 1) < 0) {
            std::perror("the test keyring's password");
        }
        std::signal(SIGPIPE, previous);
        ::close(input);
        // The name is owned a little after the start; a request before it would start a
        // second, locked daemon through D-Bus activation.
        g_main_context_push_thread_default(context_);
        bool owned = false;
        const guint watch = g_bus_watch_name(
            G_BUS_TYPE_SESSION, "org.freedesktop.secrets", G_BUS_NAME_WATCHER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, gpointer flag) { SetFlag(flag); }, nullptr, &owned,
            nullptr);
        if (!RunGLibUntil(context_, owned, 10000)) {
            std::fprintf(stderr, "the test keyring did not start\n");
        }
        g_bus_unwatch_name(watch);
        g_main_context_pop_thread_default(context_);
    }
    ~SecretServiceDaemon() {
        if (pid_ > 0) {
            bool ended = false;
            GSource* child = g_child_watch_source_new(pid_);
            g_source_set_callback(child, G_SOURCE_FUNC(+[](GPid, gint, gpointer flag) { SetFlag(flag); }), &ended,
                                  nullptr);
            g_source_attach(child, context_);
            ::kill(pid_, SIGTERM);
            if (!RunGLibUntil(context_, ended, 5000)) {
                ::kill(pid_, SIGKILL);
                RunGLibUntil(context_, ended, 5000);
            }
            g_source_destroy(child);
            g_source_unref(child);
            g_spawn_close_pid(pid_);
        }
        g_main_context_unref(context_);
    }
    SecretServiceDaemon(const SecretServiceDaemon&) = delete;
    SecretServiceDaemon& operator=(const SecretServiceDaemon&) = delete;

private:
    GMainContext* context_;
    GPid pid_ = 0;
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
#ifdef FOLVANE_TEST_SECRET_SERVICE
    // Before the application object, which a bare main's program makes itself.
    auto keyring = std::make_unique<SecretServiceDaemon>();
#endif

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
        Zarvel::Test::InstallQmlWarningCheck();
        result = RUN_ALL_TESTS();
    }
    if (result == 0 && Zarvel::Test::QmlWarningsOutsideTests() > 0)
        result = 1;
#ifdef FOLVANE_TEST_SECRET_SERVICE
    keyring.reset();
#endif
    google::ShutdownGoogleLogging();
    Zarvel::Test::Sandbox::Leave();
    return result;
}
