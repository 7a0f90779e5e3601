/*
 * Turns a converter's signals into data a test can check: connected lambdas append text lines,
 * keep results or the error, and pass each ended task to End, which quits the event loop that Wait
 * runs. A test builds the recorder before it calls ConvertFile, so that early reports are not
 * missed. Merges report through a callback instead, so a separate helper polls for their result.
 */
#pragma once

#include <Converters/IMergeWorker.h>
#include <Facetta/AbstractConverter.h>

#include <QEventLoop>
#include <QTest>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace Zarvel::PDF::Converter::Testing {

// Every report of one converter, as text lines in arrival order, until a task ends.
struct ConverterRun {
    // The connections belong to `context`, so they end with this object even if the converter
    // lives on.
    explicit ConverterRun(AbstractConverter& converter) {
        using C = AbstractConverter;
        QObject::connect(&converter, &C::UploadProgress, &context, [this](const QString&, qint64 a, qint64 b) {
            events << QString("upload %1/%2").arg(a).arg(b);
        });
        QObject::connect(&converter, &C::ConvertationStarted, &context, [this](const QString&) { events << "started"; });
        QObject::connect(&converter, &C::ConvertationProgress, &context,
                         [this](const QString&, double p) { events << QString("progress %1").arg(p, 0, 'f', 1); });
        QObject::connect(&converter, &C::DownloadProgress, &context, [this](const QString&, qint64 a, qint64 b) {
            events << QString("download %1/%2").arg(a).arg(b);
        });
        // A failure ends a task too, so Wait returns true for it; tests tell the outcomes apart by
        // `error` and `results`.
        QObject::connect(&converter, &C::Failed, &context, [this](const QString& s, C::ErrorType e) {
            events << QString("failed %1").arg(int(e));
            error = e;
            End(s);
        });
        QObject::connect(&converter, QOverload<const QString&, const QString&, C::ResultOptions>::of(&C::Finished),
                         &context, [this](const QString& s, const QString& r, C::ResultOptions) {
                             events << "finished";
                             results = QStringList{r};
                             End(s);
                         });
        QObject::connect(&converter, QOverload<const QString&, const QStringList&, C::ResultOptions>::of(&C::Finished),
                         &context, [this](const QString& s, const QStringList& r, C::ResultOptions o) {
                             events << QString("finished list %1").arg(int(o));
                             results = r;
                             End(s);
                         });
    }

    // Waits until `count` tasks have ended; false on time-out.
    bool Wait(int count = 1, int timeoutMs = 60000) {
        // A task may end before Wait is called; End quits nothing then, so the loop would run
        // until the time-out. The count is cumulative: with one task ended, Wait(2) waits for one
        // more.
        if (ended.size() >= count)
            return true;
        wanted = count;
        QTimer::singleShot(timeoutMs, &loop, [this] { loop.exit(1); });
        return loop.exec() == 0;
    }

    void End(const QString& source) {
        ended << source;
        if (wanted > 0 && ended.size() >= wanted)
            loop.exit(0);
    }

    QObject context;
    QEventLoop loop;
    QStringList events;
    // Replaced by each finished task, not added to.
    QStringList results;
    QStringList ended;
    // Stays 0 until a failure arrives.
    int error = 0;
    int wanted = 0;
};

// The result of one merge, waited for on the event loop (a minute at most).
inline Service::IMergeWorker::Result Merged(Service::IMergeWorker& merger, const Service::IMergeWorker::Task& task) {
    std::optional<Service::IMergeWorker::Result> result;
    merger.MergeDocs(task, [&result](const Service::IMergeWorker::Result& merged) { result = merged; });
    // EXPECT, since ASSERT cannot return from a non-void function; after a time-out the caller
    // gets a default Result.
    EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 60000)) << "the merge never ended";
    return result.value_or(Service::IMergeWorker::Result{});
}

}  // namespace Zarvel::PDF::Converter::Testing
