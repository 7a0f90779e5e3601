#pragma once

#include <Application/ICrashTracker.h>

#include <QString>

#include <memory>

class QCoreApplication;

namespace Zarvel::App {

// Every running instance keeps a record (process id -> session id) in a file that all
// instances share; a record whose process has gone marks a run that did not end normally.
class CrashTracker : public virtual ICrashTracker {
public:
    // Needs the application object to exist; the pointer is not kept.
    explicit CrashTracker(QCoreApplication* application);
    ~CrashTracker() override;
    CrashTracker(const CrashTracker&) = delete;
    CrashTracker& operator=(const CrashTracker&) = delete;

    bool HasUnreportedCrash() const override;
    // Forgets the bad sessions; the records of running instances stay.
    void ClearHistory() override;
    void StopSession() override;
    void InterruptSession(std::uint64_t processId) override;
    std::string SessionId() override;
    std::deque<std::string> BadSessionsList() const override;
    std::deque<std::string> InterruptedSessions() const override;

    // Returns once this run's record is in the shared file, which the constructor leaves to a
    // thread of its own.
    void WaitUntilRecorded() const;

    // The shared session file.
    static QString SessionFilePath();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::App
