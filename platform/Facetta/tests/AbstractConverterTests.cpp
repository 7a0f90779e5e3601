/*
 * Checks that a converter's signals, emitted on a worker thread, arrive on the test's thread in
 * order and with their arguments intact. Each connected lambda turns its arguments into one line
 * of text and appends it to a common list. The worker is joined before the queued calls are
 * handled, so only the test's thread touches the list, which can then be compared as a whole.
 */
#include <Facetta/AbstractConverter.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

namespace Zarvel::PDF::Converter {
namespace {

// Gives the interface's methods fixed answers, since the test only needs an object that can emit
// the signals.
class NullConverter : public AbstractConverter {
public:
    bool ConvertFile(const Task&) override { return false; }
    bool CancelConvertation() override { return true; }
    std::map<QString, QStringList> GetSupportedFormats() const override { return {}; }
    bool DoesServiceAvailable() override { return true; }
};

// Every signal emitted on another thread reaches a receiver on this one through a queued
// connection, its enumerations intact.
TEST(AbstractConverterTest, QueuedSignalsCarryTheirArguments) {
    NullConverter converter;
    // A queued lambda runs on the thread its context object lives in, so this object brings the
    // calls back to the test's thread.
    QObject receiver;
    QStringList seen;
    auto record = [&seen](const QString& text) { seen << text; };
    using C = AbstractConverter;
    QObject::connect(&converter, &C::ConvertationStarted, &receiver, [&](const QString& s) { record("started " + s); },
                     Qt::QueuedConnection);
    QObject::connect(&converter, &C::ConvertationFinished, &receiver, [&](const QString& s) { record("done " + s); },
                     Qt::QueuedConnection);
    QObject::connect(&converter, &C::ConvertationProgress, &receiver,
                     [&](const QString& s, double p) { record(QString("progress %1 %2").arg(s).arg(p)); },
                     Qt::QueuedConnection);
    QObject::connect(&converter, &C::UploadProgress, &receiver,
                     [&](const QString& s, qint64 a, qint64 b) { record(QString("up %1 %2/%3").arg(s).arg(a).arg(b)); },
                     Qt::QueuedConnection);
    QObject::connect(&converter, &C::DownloadProgress, &receiver,
                     [&](const QString& s, qint64 a, qint64 b) { record(QString("down %1 %2/%3").arg(s).arg(a).arg(b)); },
                     Qt::QueuedConnection);
    QObject::connect(&converter, &C::Failed, &receiver,
                     [&](const QString& s, C::ErrorType e) { record(QString("failed %1 %2").arg(s).arg(int(e))); },
                     Qt::QueuedConnection);
    // Finished is overloaded for a single result and for a list, so the member pointer has to name
    // the overload it means.
    QObject::connect(&converter, QOverload<const QString&, const QString&, C::ResultOptions>::of(&C::Finished),
                     &receiver,
                     [&](const QString& s, const QString& r, C::ResultOptions o) {
                         // Passing s and r together fills both markers in one pass, so a "%2"
                         // inside s would not be taken for a marker.
                         record(QString("finished %1 %2 %3").arg(s, r).arg(int(o)));
                     },
                     Qt::QueuedConnection);
    QObject::connect(&converter, QOverload<const QString&, const QStringList&, C::ResultOptions>::of(&C::Finished),
                     &receiver,
                     [&](const QString& s, const QStringList& r, C::ResultOptions o) {
                         record(QString("list %1 %2 %3").arg(s, r.join('|')).arg(int(o)));
                     },
                     Qt::QueuedConnection);

    std::unique_ptr<QThread> thread(QThread::create([&converter] {
        emit converter.ConvertationStarted("a");
        emit converter.ConvertationProgress("a", 50.5);
        emit converter.UploadProgress("a", 1, 2);
        emit converter.DownloadProgress("a", 3, 4);
        emit converter.ConvertationFinished("a");
        emit converter.Failed("a", C::WriteFailed);
        emit converter.Failed("a", C::ConversionFailed);
        emit converter.Finished("a", QString("r"), C::DestinationName);
        emit converter.Finished("a", QStringList{"p", "q"}, C::OwnNames);
    }));
    thread->start();
    ASSERT_TRUE(thread->wait(10000));
    // One pass is enough, because all nine calls were posted before the thread ended.
    QCoreApplication::processEvents();
    // The last numbers are the enumerators' values: WriteFailed is 4, ConversionFailed 5,
    // DestinationName 0 and OwnNames 1. The list "p", "q" shows as "p|q" because its lambda joins
    // the entries.
    EXPECT_EQ(seen, (QStringList{"started a", "progress a 50.5", "up a 1/2", "down a 3/4", "done a", "failed a 4",
                                 "failed a 5", "finished a r 0", "list a p|q 1"}));
}

}  // namespace
}  // namespace Zarvel::PDF::Converter
