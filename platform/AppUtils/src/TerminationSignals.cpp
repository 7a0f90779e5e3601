#include <AppUtils/TerminationSignals.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>

#include <glog/logging.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Zarvel::App {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int wakeFds[2] = {-1, -1};
std::atomic<int> received{0};

void OnSignal(int signal) {
    const int savedErrno = errno;
    received.store(signal);
    // The next one takes the default way out, should the quit hang.
    ::signal(signal, SIG_DFL);
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

void QuitOnTerminationSignals() {
    QCoreApplication* application = QCoreApplication::instance();
    // One notifier per application object: a process that makes another (tests) gets its own.
    static QPointer<QSocketNotifier> current;
    if (!application || current) {
        return;
    }
    if (wakeFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeFds) != 0) {
        PLOG(ERROR) << "Zarvel::App::QuitOnTerminationSignals: no wake-up pair; signals end the program at once";
        wakeFds[0] = wakeFds[1] = -1;
        return;
    }
    // Lives as long as the application object; the descriptors stay open to the end of the
    // process, so a late signal still writes safely.
    auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, application);
    current = notifier;
    QObject::connect(notifier, &QSocketNotifier::activated, application, [notifier, application] {
        char bytes[16];
        while (::read(wakeFds[0], bytes, sizeof bytes) > 0) {
        }
        notifier->setEnabled(false);
        LOG(INFO) << "Zarvel::App::QuitOnTerminationSignals: " << strsignal(received.load()) << "; quitting";
        QCoreApplication::quit();
        // A quit ends only the loops running now: one that came while a box ran its own loop
        // before the program's started (--test-help) would be lost without this one.
        QMetaObject::invokeMethod(application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

int TerminationSignal() { return received.load(); }

}  // namespace Zarvel::App
