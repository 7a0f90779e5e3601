// The watch of a handed-over job: a server that never answers, and the servers and printer
// names on which a job that printed must raise no alarm.
#include "PrintJobWatch.h"

#include "PrintTestSupport.h"

#include <TestSupport/CupsPdfQueue.h>
#include <TestSupport/PdfFixtures.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace Zarvel::PDF::Testing {
namespace {

using ::Zarvel::Test::CupsPdfQueue;
using ::Zarvel::Test::PrintServerScope;

// Whether the server answered the watch's first question; waits for it with the event loop.
bool FirstAnswerOf(PrintJobWatch& watch, int timeoutMs = 20000) {
    QSignalSpy answered(&watch, &PrintJobWatch::FirstAnswer);
    EXPECT_TRUE(answered.wait(timeoutMs)) << "no first answer";
    EXPECT_EQ(answered.count(), 1);
    return !answered.isEmpty() && answered.front().front().toBool();
}

// While a question waits for a server that never answers, this thread goes on; the server
// counts as gone once a few questions in a row went unanswered in their time.
TEST(PrintJobWatchTest, AServerThatNeverAnswersHoldsNothing) {
    SilentServer silent;
    const PrintServerScope scope(silent.Address());
    PrintJobWatch watch(QStringLiteral("doc.pdf"), std::chrono::milliseconds(500));
    QSignalSpy lost(&watch, &PrintJobWatch::Lost);
    QSignalSpy finished(&watch, &PrintJobWatch::Finished);
    watch.Start(QStringLiteral("FolvaneTestPdf"), 50);
    EXPECT_EQ(finished.count(), 0);
    // The server reads the questions on this thread, while they wait for their answers.
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent.received > 0; }, 5000));
    EXPECT_EQ(lost.count(), 0);
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_EQ(lost.count(), 1);
    EXPECT_TRUE(lost.front().front().toString().contains(QLatin1String("cannot be reached")))
        << lost.front().front().toString().toStdString();
}

// Before Qt's printer calls, which would hold this thread, the watch's first question tells
// whether the server answers: one that never does is told in its time while this thread goes
// on; one that refuses the connection answers at once (Qt then finds no printer). The question
// has threads of its own: with every thread of the global pool busy it is asked at once, and
// its time runs from the question.
TEST(PrintJobWatchTest, AServerThatDoesNotAnswerTheFirstQuestionIsToldBeforePrinting) {
    const BusyGlobalPool busy;
    constexpr std::chrono::milliseconds kAnswerTime(500);
    SilentServer silent;
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refusing = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    const struct {
        const char* what;
        QString address;
        bool answers;
    } cases[] = {
        {"a server that never answers", silent.Address(), false},
        {"no server", refusing, true},
    };
    for (const auto& c : cases) {
        const PrintServerScope scope(c.address);
        QElapsedTimer asked;
        asked.start();
        PrintJobWatch watch(QStringLiteral("doc.pdf"), kAnswerTime);
        const qint64 receivedBefore = silent.received;
        EXPECT_EQ(FirstAnswerOf(watch), c.answers) << c.what;
        // The silent server read the question on this thread while it waited.
        if (!c.answers) {
            EXPECT_GT(silent.received, receivedBefore) << c.what;
            EXPECT_GE(asked.elapsed(), kAnswerTime.count()) << c.what;
        }
    }
}

// A job that printed raises no alarm, whatever the server keeps and however the printer is named.
TEST(PrintJobWatchTest, AJobThatPrintedRaisesNoAlarm) {
    if (const QString why = CupsPdfQueue::SkipReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const struct {
        const char* what;
        bool keepJobHistory;
        const char* printer;
    } cases[] = {
        {"a printer instance", true, "FolvaneTestPdf/draft"},
        {"a server that keeps no job history", false, "FolvaneTestPdf"},
    };
    ::Zarvel::Test::TempDir dir;
    const std::string pdf = dir.filePathUtf8("doc.pdf");
    ASSERT_TRUE(::Zarvel::Test::Fixtures::WriteNumberedPdf(pdf, 1));
    for (const auto& c : cases) {
        CupsPdfQueue queue;
        ASSERT_TRUE(queue.Start(c.keepJobHistory)) << queue.Error().toStdString();
        PrintJobWatch watch(QStringLiteral("doc.pdf"));
        QSignalSpy lost(&watch, &PrintJobWatch::Lost);
        QSignalSpy finished(&watch, &PrintJobWatch::Finished);
        // The newest job before the print is known before the job is made, as while the
        // print dialog is open.
        ASSERT_TRUE(FirstAnswerOf(watch)) << c.what;
        ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/lp"),
                                    {QStringLiteral("-d"), QLatin1String(CupsPdfQueue::kQueueName), QStringLiteral("-t"),
                                     QStringLiteral("doc.pdf"), QString::fromStdString(pdf)}),
                  0)
            << c.what;
        watch.Start(QLatin1String(c.printer), 50);
        ASSERT_TRUE(finished.count() > 0 || finished.wait(60000)) << c.what;
        EXPECT_EQ(lost.count(), 0) << c.what << ": " << (lost.isEmpty() ? "" : lost.front().front().toString().toStdString());
    }
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
