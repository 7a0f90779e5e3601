#pragma once

#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>

namespace Zarvel::WinCompat {
class IWindowEnumerator;
}

namespace Zarvel::App {

// Waits on a worker thread until a window of this process is visible, or about twelve
// seconds have passed, then emits Finished (from the worker thread).
class OpenWindowWaiter : public QObject {
    Q_OBJECT
public:
    static constexpr int kPasses = 40;
    static constexpr std::chrono::milliseconds kPassInterval{300};

    // Make it on the GUI thread. An empty enumerator means this process's own windows.
    explicit OpenWindowWaiter(std::shared_ptr<WinCompat::IWindowEnumerator> windows = nullptr,
                              std::chrono::milliseconds passInterval = kPassInterval);
    // Stops the loop and waits for the worker thread.
    ~OpenWindowWaiter() override;

    void Start();

signals:
    void Finished();

private:
    void Wait();

    QThread thread_;
    std::shared_ptr<WinCompat::IWindowEnumerator> windows_;
    std::chrono::milliseconds passInterval_;
    // Shared by all waiters: waiters running at the same time end together.
    static std::atomic<bool> waiting_;
};

}  // namespace Zarvel::App
