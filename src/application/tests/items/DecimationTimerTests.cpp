/*
 * Checks the ids, countdowns and silencing of a timer that runs callbacks registered under ids.
 * The tests use real time and only see callbacks while they run the event loop, through Spin or
 * qWaitFor. Limits on elapsed time lie between the outcomes to be told apart.
 */
#include <Foliandra/QML/DecimationTimer.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <memory>

namespace Zarvel::PDF {
namespace {

// Runs the event loop for a while so that timers that should not fire get their chance.
void Spin(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        // This returns once nothing is pending, so the loop keeps polling until the time is up.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The timers share one counter, so this holds only while no earlier test in the process has taken
// an id. An empty callback gets 0 and uses up no number: the next id is 2.
TEST(DecimationTimerTest, IdsStartAtOneAndAreNeverShared) {
    DecimationTimer first;
    DecimationTimer second;
    EXPECT_EQ(first.Add(10, [] {}), 1u) << "this must be the first id of the process";
    EXPECT_EQ(first.Add(10, {}), 0u);
    const auto a = second.Add(10, [] {});
    const auto b = first.Add(10, [] {});
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 3u);
}

TEST(DecimationTimerTest, StartKeepsACountdownRestartRenewsIt) {
    DecimationTimer timer;
    QElapsedTimer clock;
    qint64 firedAt = -1;
    const auto id = timer.StartSingleShot(600, [&] { firedAt = clock.elapsed(); });
    clock.start();
    Spin(300);
    timer.Start(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firedAt >= 0; }, 2000));
    // A kept countdown ends near 600, one reset at 300 would end near 900; 850 separates the two,
    // here and for Restart below.
    EXPECT_LT(firedAt, 850) << "Start on a running task must not reset it";

    firedAt = -1;
    timer.Start(id);
    clock.restart();
    Spin(300);
    timer.Restart(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firedAt >= 0; }, 2000));
    EXPECT_GE(firedAt, 850) << "Restart must begin a new countdown";
}

TEST(DecimationTimerTest, SingleShotStaysRegisteredAndRepeatingKeepsFiring) {
    DecimationTimer timer;
    int shots = 0;
    int repeats = 0;
    const auto shot = timer.StartSingleShot(10, [&] { ++shots; });
    timer.StartRepeating(10, [&] { ++repeats; });
    // Four repeats at the same interval give the single shot ample time to fire twice if it
    // wrongly could.
    ASSERT_TRUE(QTest::qWaitFor([&] { return repeats >= 4; }, 2000));
    EXPECT_EQ(shots, 1);
    timer.Start(shot);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shots == 2; }, 2000));
}

TEST(DecimationTimerTest, RemoveStopAndDestructionSilenceCallbacks) {
    int removed = 0;
    int stopped = 0;
    int destroyed = 0;
    int witness = 0;
    auto timer = std::make_unique<DecimationTimer>();
    const auto removedId = timer->StartRepeating(10, [&] { ++removed; });
    const auto stoppedId = timer->StartRepeating(10, [&] { ++stopped; });
    timer->Remove(removedId);
    timer->Stop(stoppedId);
    timer->Start(0);
    timer->Remove(0);
    // A second timer proves that enough time has passed for the silenced callbacks to have fired.
    DecimationTimer other;
    other.StartRepeating(10, [&] { ++witness; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return witness >= 3; }, 2000));
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(stopped, 0);
    timer->Start(removedId);
    timer->StartRepeating(10, [&] { ++destroyed; });
    timer.reset();
    witness = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return witness >= 3; }, 2000));
    EXPECT_EQ(removed + destroyed, 0);
}

}  // namespace
}  // namespace Zarvel::PDF
