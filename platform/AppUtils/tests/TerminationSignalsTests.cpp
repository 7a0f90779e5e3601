#include <AppUtils/TerminationSignals.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <csignal>

namespace {

// The signal ends the event loop as a quit does; the process goes on to its teardown. It comes
// here while a box runs a loop of its own before the program's loop (the test options' help):
// the box closes, and the program's loop ends as soon as it runs. (One signal per process: the
// next takes the default way out.)
TEST(TerminationSignalsTest, ASignalEndsTheEventLoopThroughTheNormalQuit) {
    Zarvel::App::QuitOnTerminationSignals();
    QEventLoop box;
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    // Should the quit never come, the loops end with another code.
    QTimer::singleShot(20000, &box, [&box] { box.exit(7); });
    EXPECT_EQ(box.exec(), 0);
    QTimer::singleShot(20000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(Zarvel::App::TerminationSignal(), SIGTERM);
    for (const int signal : {SIGINT, SIGHUP}) {
        std::signal(signal, SIG_DFL);
    }
}

}  // namespace
