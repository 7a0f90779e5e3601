#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace Zarvel::Test {

// A private CUPS server with a PDF-writing queue, for tests that print. It listens only on a
// Unix socket in its own folder, points this process's CUPS_SERVER at it and is stopped,
// with its folder and its cups-pdf configuration removed, when the object goes.
//
//     if (const QString why = CupsPdfQueue::SkipReason(); !why.isEmpty())
//         GTEST_SKIP() << why.toStdString();
//     CupsPdfQueue queue;
//     ASSERT_TRUE(queue.Start()) << queue.Error().toStdString();
class CupsPdfQueue {
public:
    static constexpr const char* kQueueName = "FolvaneTestPdf";

    // Why a queue cannot run here (not root, cupsd confined by AppArmor); empty when it can.
    static QString SkipReason();

    CupsPdfQueue();
    ~CupsPdfQueue();
    CupsPdfQueue(const CupsPdfQueue&) = delete;
    CupsPdfQueue& operator=(const CupsPdfQueue&) = delete;

    // Starts the daemon and adds the default queue kQueueName (A4).
    bool Start();
    const QString& Error() const;
    // A further queue writing PDFs like the first.
    bool AddQueue(const QString& name, const QString& description);

    QString Folder() const;
    QString OutputFolder() const;
    // Completed jobs of the queue so far.
    int CompletedJobs(const QString& queue = kQueueName) const;
    // Waits (60 s at most) until the queue is idle and more than `completedBefore` jobs are
    // done; the PDFs the output folder gained since the last call, sorted.
    QStringList WaitForNewOutput(int completedBefore, const QString& queue = kQueueName);
    // Every PDF in the output folder, sorted.
    QStringList OutputFiles() const;

    class Impl;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace Zarvel::Test
