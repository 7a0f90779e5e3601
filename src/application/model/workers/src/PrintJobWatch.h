#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Zarvel::PDF {

// Follows the job the program hands to CUPS until it is done, and tells when the print server
// loses it: the job did not reach the server, was aborted or cancelled there, or the server
// stopped answering. CUPS is asked on threads that serve the print questions alone (never behind
// other background work), each question for a few seconds at most, counted from when it was
// asked, so a server that accepts and never answers cannot hold the window.
class PrintJobWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kAnswerTime{5000};

    // Asks in the background for the newest job of this user on the print server; build it
    // before the job is made. `answerTime` bounds each question to the server. FirstAnswer
    // tells, from the event loop, whether the server answered.
    explicit PrintJobWatch(const QString& title, std::chrono::milliseconds answerTime = kAnswerTime,
                           QObject* parent = nullptr);
    // A question still on its way is abandoned.
    ~PrintJobWatch() override;

    // Right after the job was handed to `printer` ("name" or "name/instance"), on the thread
    // that handed it over: checks it now and then every interval until it is done, for half
    // an hour at most (a job held on a stopped printer is not followed for ever).
    void Start(const QString& printer, int intervalMs = 1000);
    // For a print cancelled after the job was handed to `printer`: cancels the job on the server,
    // on a worker thread that outlives the watch, and follows it no more.
    void Withdraw(const QString& printer);

signals:
    // The job will not print; the text says why, for the user.
    void Lost(const QString& message);
    void Finished();
    // The first question, asked when the watch was made, has ended, once, never inside the
    // constructor. `answers` is false when the server did not answer within the answer time
    // from the question, as one that accepts and never answers does: Qt's own printer calls
    // would then hold this thread for a minute each. A server that refuses the connection answers.
    void FirstAnswer(bool answers);

private:
    enum class Fate { Done, Gone, Aborted, Cancelled, Unreachable };
    struct Answer;
    struct Server;

    Server ServerToAsk() const;
    // `deadline` runs from when the question was asked.
    static Answer AskServer(const Server& server, const QByteArray& queue, QDeadlineTimer deadline,
                            const std::shared_ptr<std::atomic<bool>>& gone);
    void Ask(const QByteArray& queue, std::function<void(const Answer&)> then);
    void Poll();
    void Judge(const Answer& answer);
    void End(Fate fate, const QByteArray& why);

    QString title;
    std::chrono::milliseconds answerTime;
    QByteArray server;
    int port = 0;
    int encryption = 0;
    QByteArray queue;
    std::optional<int> newestBefore;  // the newest job id before this print, once known
    std::optional<bool> serverAnswers;  // once the first question has ended
    bool started = false;
    int job = 0;  // the handed-over job, once found
    int unanswered = 0;
    QTimer timer;
    QDeadlineTimer deadline;
    // Set when the watch goes: a question still waiting gives up.
    std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace Zarvel::PDF
