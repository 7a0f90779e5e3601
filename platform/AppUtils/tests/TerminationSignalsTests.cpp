#include <AppUtils/TerminationSignals.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <csignal>

namespace {

// The signal ends the event loop as a quit does; the process goes on to its teardown.
TEST(TerminationSignalsTest, ASignalEndsTheEventLoopThroughTheNormalQuit) {
    Zarvel::App::QuitOnTerminationSignals();
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    // Should the quit never come, the loop ends with another code.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(Zarvel::App::TerminationSignal(), SIGTERM);
    for (const int signal : {SIGINT, SIGHUP}) {
        std::signal(signal, SIG_DFL);
    }
}

}  // namespace
