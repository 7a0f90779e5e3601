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
// Points this process's printing at the CUPS server on a socket for the object's life, also
// after libcups has read another one, and puts the previous choice back when it goes. The
// environment is set too, for the tools and child processes.
class PrintServerScope {
public:
    explicit PrintServerScope(const QString& socket);
    ~PrintServerScope();
    PrintServerScope(const PrintServerScope&) = delete;
    PrintServerScope& operator=(const PrintServerScope&) = delete;

private:
    struct Saved {
        const char* name;
        bool set;
        QByteArray value;
    };
    Saved saved[3];
};

class CupsPdfQueue {
public:
    static constexpr const char* kQueueName = "FolvaneTestPdf";

    // Why a queue cannot run here (not root, cupsd confined by AppArmor); empty when it can.
    static QString SkipReason();


    CupsPdfQueue();
    ~CupsPdfQueue();
    CupsPdfQueue(const CupsPdfQueue&) = delete;
    CupsPdfQueue& operator=(const CupsPdfQueue&) = delete;

    // Starts the daemon and adds the default queue kQueueName (A4); without the history a job
    // leaves the server's lists once it is done.
    bool Start(bool keepJobHistory = true);
    const QString& Error() const;
    // A further queue writing PDFs like the first.
    bool AddQueue(const QString& name, const QString& description);

    QString Folder() const;
    QString OutputFolder() const;
    // Completed jobs of the queue so far.
    int CompletedJobs(const QString& queue = kQueueName) const;
    // Jobs of the queue not done yet (waiting, held or printing).
    int PendingJobs(const QString& queue = kQueueName) const;
    // Waits (60 s at most) until the queue is idle and more than `completedBefore` jobs are
    // done; the PDFs the output folder gained since the last call, sorted.
    QStringList WaitForNewOutput(int completedBefore, const QString& queue = kQueueName);
    // Every PDF in the output folder, sorted.
    QStringList OutputFiles() const;
    // The queue keeps new jobs waiting (cupsdisable).
    bool Pause(const QString& queue = kQueueName);
    // The queue takes no new job (cupsreject).
    bool Refuse(const QString& queue = kQueueName);
    // Cancels every job of the queue (cancel -a).
    bool CancelAll(const QString& queue = kQueueName);
    // Kills the daemon as a crash would; the folder stays until the object goes.
    void KillServer();

    class Impl;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace Zarvel::Test
