/*
 * Checks two early steps of a start: the guard that logs an exception before letting it go on, and
 * the decision whether this process runs or hands its files to a running instance. The hand-over
 * cases share a fixture that holds the instance guard and listens on the pipe, while the test
 * plays the second start. BecomeSingleInstance then ends in one of three ways: Run with the files
 * left to open here, HandedOver, or Failed. The tests compare that step with what the listener
 * received and what was logged.
 */
#include "Constants.h"
#include "ExceptionGuard.h"
#include "SingleInstanceStep.h"

#include <AppUtils/InstanceHandOver.h>
#include <AppUtils/SingleInstance.h>
#include <Foundation/CallStack.h>
#include <Foundation/Exception.h>
#include <TestSupport/LocalPeer.h>
#include <TestSupport/LogCapture.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <future>
#include <memory>
#include <stdexcept>

using namespace Zarvel;
using namespace Zarvel::PDF;
using Zarvel::Test::HandOverStandIn;
using Zarvel::Test::LogCapture;

namespace {

// As in main, nothing above the guard catches what it throws on.
void RunToTheEnd(const std::function<int()>& body) noexcept { RunGuarded(body); }

// The wrapper is noexcept, so an exception the guard rethrows ends in std::terminate. EXPECT_DEATH
// runs that in a child process and matches the pattern against its stderr. The last check stays in
// this process: without a throw the guard passes on the body's result, 7.
TEST(ExceptionGuardDeathTest, LogsOneErrorLineAndStillEndsAbnormally) {
    EXPECT_DEATH(RunToTheEnd([]() -> int {
                     StackDebugInfo::Descr scope("main.cpp", "main");
                     ZARVEL_THROW(Zarvel::Exception("composition failed"));
                 }),
                 "A Zarvel::Exception-based exception has been caught: ");
    EXPECT_DEATH(RunToTheEnd([]() -> int { throw std::runtime_error("no engine"); }),
                 "An std::exception-based exception has been caught: ");
    EXPECT_EQ(RunGuarded([] { return 7; }), 7);
}

TEST(ExceptionGuardTest, TheFoundationHandlerComesFirstAndBothRethrowUnchanged) {
    LogCapture log;
    EXPECT_THROW(RunGuarded([]() -> int { throw Zarvel::Exception("x"); }), Zarvel::Exception);
    EXPECT_THROW(RunGuarded([]() -> int { throw std::logic_error("y"); }), std::logic_error);
    EXPECT_THROW(RunGuarded([]() -> int { throw 5; }), int) << "other types pass untouched";
    // Three throws but two error lines, because the int is not logged. One line per exception also
    // shows that a Zarvel::Exception is not logged a second time by the std::exception handler.
    ASSERT_EQ(log.count(google::GLOG_ERROR), 2) << log.dump();
    EXPECT_EQ(log.count(google::GLOG_ERROR, "A Zarvel::Exception-based exception has been caught: "), 1);
    EXPECT_EQ(log.count(google::GLOG_ERROR, "An std::exception-based exception has been caught: "), 1);
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "std::exception::what: y")) << "with the diagnostic information";
}

// A running instance stands in for the first program: it holds the guard and listens on the pipe.
class SingleInstanceStepTest : public ::testing::Test {
protected:
    // The members' initializers have run by now, so the guard is already held when the listener
    // starts. Listening is checked in a separate void method because gtest's fatal assertions
    // cannot be used in a constructor.
    SingleInstanceStepTest() { Listen(); }
    void Listen(HandOverStandIn::Answer answer = HandOverStandIn::Answer::Take) {
        // The old listener goes first. Assigning the new one directly would construct it while the
        // old one still held the same pipe name.
        listener.reset();
        listener = std::make_unique<HandOverStandIn>(pipe, answer);
        ASSERT_TRUE(listener->Listening());
    }

    QByteArray Received() { return listener->Next(); }

    const QString id = QStringLiteral("Doxenta");
    const QString pipe = App::PerUserSocketName(Constants::kInstancesPipe);
    // Declared after the id it is built from, since members are initialized in the order of their
    // declaration.
    App::SingleInstance running{id};
    std::unique_ptr<HandOverStandIn> listener;
};

TEST_F(SingleInstanceStepTest, OneArgumentIsHandedOverAbsoluteAndTheStartEndsWithSuccess) {
    App::SingleInstance second(id);
    LogCapture log;
    // Relative, and with a letter outside ASCII, so the comparison covers both the change to an
    // absolute path and the UTF-8 encoding on the pipe. No such file is needed.
    const QString relative = QStringLiteral("../relative/sëcond.pdf");
    EXPECT_EQ(BecomeSingleInstance(second, id, pipe, {"Doxenta", relative}).step, InstanceStep::HandedOver);
    EXPECT_EQ(QString::fromUtf8(Received()), QFileInfo(relative).absoluteFilePath());
    for (const char* line : {"Other instance of Zarvel Doxenta is already exists",
                             "Try to pass arguments to existing instance", "Bytes were written. Waiting for the answer...",
                             "Exiting from second instance"}) {
        EXPECT_TRUE(log.contains(google::GLOG_INFO, line)) << line << "\n" << log.dump();
    }
}

TEST_F(SingleInstanceStepTest, APeerOfAnotherUserGetsNothingAndTheStartEndsWithAnError) {
    App::SingleInstance second(id);
    LogCapture log;
    // The last argument is asked about the connected peer. Answering false makes it count as
    // another user's process, so the start fails before the path is sent.
    EXPECT_EQ(BecomeSingleInstance(second, id, pipe, {"Doxenta", "/secret.pdf"}, [](qintptr) { return false; }).step,
              InstanceStep::Failed);
    EXPECT_EQ(Received(), QByteArray());
    EXPECT_EQ(log.count(google::GLOG_ERROR, "another user"), 1) << log.dump();
}

// Each file on a connection of its own, ended before the next, so they open in this order.
TEST_F(SingleInstanceStepTest, SeveralFilesAreHandedOverOneByOneInTheirOrder) {
    // The second and third lists hold an entry that is no file, "--" and an option. Neither may
    // reach the listener, and both must leave the order of the files as it was.
    const QStringList starts[] = {{"Doxenta", "/a.pdf", "/b.pdf", "/c.pdf"},
                                  {"Doxenta", "--", "/-a.pdf", "/b.pdf"},
                                  {"Doxenta", "--test-log-urls", "/a.pdf", "/b.pdf"}};
    for (const QStringList& arguments : starts) {
        App::SingleInstance second(id);
        const InstanceDecision decision = BecomeSingleInstance(second, id, pipe, arguments);
        EXPECT_EQ(decision.step, InstanceStep::HandedOver) << arguments.join(' ').toStdString();
        EXPECT_TRUE(decision.files.isEmpty());
        // The expected files come from the same parser, so {"Doxenta", "--", "/-a.pdf", "/b.pdf"}
        // must arrive as "/-a.pdf" and then "/b.pdf".
        for (const QString& file : ParseProgramArguments(arguments.mid(1)).operands) {
            EXPECT_EQ(QString::fromUtf8(Received()), file) << arguments.join(' ').toStdString();
        }
    }
}

// A running instance that refuses the file, or ends the connection without taking it, while it
// still holds the guard: the start fails, and what was not taken is logged.
TEST_F(SingleInstanceStepTest, AFileTheRunningInstanceDidNotTakeFailsTheStart) {
    for (const auto answer : {HandOverStandIn::Answer::Refuse, HandOverStandIn::Answer::Close}) {
        // Replaces the fixture's accepting listener. Being new for each answer, it also starts its
        // connection count again, which the check for a single connection relies on.
        Listen(answer);
        App::SingleInstance second(id);
        LogCapture log;
        EXPECT_EQ(BecomeSingleInstance(second, id, pipe, {"Doxenta", "/a.pdf", "/b.pdf"}).step, InstanceStep::Failed);
        EXPECT_EQ(Received(), QByteArray("/a.pdf"));
        EXPECT_EQ(listener->Connections(), 1u) << "nothing follows a file that was not taken";
        EXPECT_TRUE(log.contains(google::GLOG_ERROR, "the running instance did not take /a.pdf, /b.pdf"))
            << log.dump();
    }
}

// The running instance ends after taking the first file: this start opens the others itself.
TEST_F(SingleInstanceStepTest, WhenTheRunningInstanceEndsDuringTheHandOverTheRestOpensHere) {
    App::SingleInstance second(id);
    int connections = 0;
    const InstanceDecision decision =
        BecomeSingleInstance(second, id, pipe, {"Doxenta", "/a.pdf", "/b.pdf", "/c.pdf"}, [&](qintptr) {
            // The peer check doubles as a hook between files. On its first call it accepts, and
            // "/a.pdf" is delivered. On the second it releases the guard and refuses, so "/b.pdf"
            // cannot be handed over; the start can now take the guard itself and goes on with
            // "/b.pdf" and "/c.pdf".
            if (++connections == 1) {
                return true;
            }
            running.Release();
            return false;
        });
    EXPECT_EQ(decision.step, InstanceStep::Run);
    EXPECT_EQ(decision.files, QStringList({"/b.pdf", "/c.pdf"}));
    EXPECT_EQ(Received(), QByteArray("/a.pdf"));
}

// The link forwarding program's start option names no file, so it is never handed over.
TEST_F(SingleInstanceStepTest, NoFileOrTheIpcStartArgumentHandNothingOverAndRaiseTheRunningInstance) {
    const QStringList starts[] = {{"Doxenta"},
                                  {"Doxenta", "--"},
                                  {"Doxenta", "--ipc-started-for-action=Linkora:magiclink"},
                                  {"Doxenta", "--ipc-started-for-action="}};
    for (const QStringList& arguments : starts) {
        // The spy is connected before the step runs, so no activation can be missed between the
        // step and the wait.
        QSignalSpy raised(&running, &App::SingleInstance::ActivationRequested);
        App::SingleInstance second(id);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(BecomeSingleInstance(second, id, pipe, arguments).step, InstanceStep::HandedOver)
            << arguments.join(' ').toStdString();
        // A tenth of the long wait is well above a prompt answer, yet far below the time a start
        // would need if it sat the wait out.
        EXPECT_LT(timer.elapsed(), Constants::kFirstInstanceLongWaitMs / 10) << "no long wait for an instance that answers";
        EXPECT_TRUE(raised.wait(5000));
        EXPECT_EQ(listener->Connections(), 0u) << "nothing came through the pipe";
    }
}

// The instance holding the lock listens a moment later: the hand-over waits for the pipe.
TEST_F(SingleInstanceStepTest, AFileHandedOverBeforeTheRunningInstanceListensArrives) {
    listener.reset();
    // The step blocks while it waits for the pipe, so it runs on a thread of its own and leaves
    // this one free to start the listener. The second instance is created inside the lambda
    // because a QObject belongs to the thread that makes it.
    auto step = std::async(std::launch::async, [this] {
        App::SingleInstance second(id);
        return BecomeSingleInstance(second, id, pipe, {"Doxenta", "/early.pdf"}).step;
    });
    QTest::qWait(300);  // the start of the running instance, between its lock and its listener
    Listen();
    // Read before get(), which blocks this thread until the step has ended.
    EXPECT_EQ(Received(), QByteArray("/early.pdf"));
    EXPECT_EQ(step.get(), InstanceStep::HandedOver);
}

TEST_F(SingleInstanceStepTest, TheHolderOfTheGuardGoesOnAtOnce) {
    QElapsedTimer timer;
    timer.start();
    // Passes the very object that holds the guard, so this is the first instance's own path. Its
    // files come back as they were given, still relative, and nothing is sent although a listener
    // exists.
    const InstanceDecision decision = BecomeSingleInstance(running, id, pipe, {"Doxenta", "a.pdf", "b.pdf"});
    EXPECT_EQ(decision.step, InstanceStep::Run);
    EXPECT_EQ(decision.files, QStringList({"a.pdf", "b.pdf"}));
    EXPECT_LT(timer.elapsed(), Constants::kFirstInstanceWaitMs);
}

}  // namespace
