#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>

namespace Zarvel::PDF {

// Follows the job the program hands to CUPS until it is done, and tells when the print server
// loses it: the job never arrived or vanished, was aborted or cancelled there, or the server
// stopped answering. CUPS is asked through libcups on the calling thread.
class PrintJobWatch : public QObject {
    Q_OBJECT
public:
    enum class Fate { Printing, Done, Gone, Aborted, Cancelled, Unreachable };

    // Notes the newest job of this user on the printer; call it before the job is made.
    PrintJobWatch(const QString& printer, const QString& title, QObject* parent = nullptr);

    // After the job was handed over: checks it now and then every interval until it is done,
    // for half an hour at most (a job held on a stopped printer is not followed for ever).
    void Start(int intervalMs = 1000);
    // Asks CUPS once for the state of the job made since the watch was built.
    Fate Check();
    // Cancels that job on the server while it has not printed; whether CUPS took the cancel.
    bool Withdraw();

signals:
    // The job will not print; the text says why, for the user.
    void Lost(const QString& message);
    void Finished();

private:
    // Checks the job and tells its end; true while it is still printing.
    bool Poll();

    QString printer;
    QString title;
    int newestBefore = 0;  // the newest job id when the watch was built
    int job = 0;           // the handed-over job, once found
    QTimer timer;
    QDeadlineTimer deadline;
};

}  // namespace Zarvel::PDF
