/*
 * Keeps a locked table of this process's top-level windows, filled once at construction and then
 * updated from show, hide and destroy notices. Readers get a copy of the table, so they never hold
 * a window. ProcessWindows() shares one snapshot among its callers for as long as one of them
 * keeps it.
 */
#include <WinCompat/WindowEnumerator.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <map>
#include <mutex>

namespace Zarvel::WinCompat {
namespace {

// Keeps a copy of the top-level window list, updated by an application-wide event filter on
// the GUI thread, so that worker threads read it without touching a window.
class WindowSnapshot : public QObject, public IWindowEnumerator {
public:
    // Windows already shown send no new Show event, so they are entered here before the filter
    // starts.
    WindowSnapshot() {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            Track(window, window->isVisible());
        }
        QCoreApplication::instance()->installEventFilter(this);
    }

    std::vector<TopLevelWindow> TopLevelWindows() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<TopLevelWindow> result;
        result.reserve(windows_.size());
        for (const auto& entry : windows_) {
            result.push_back(entry.second);
        }
        return result;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide) {
            // The filter sees the events of all objects, so anything but a top-level window is
            // passed over.
            if (auto* window = qobject_cast<QWindow*>(watched); window && window->isTopLevel()) {
                Track(window, type == QEvent::Show);
            }
        }
        // False lets the event go on to its receiver.
        return false;
    }

private:
    void Track(QWindow* window, bool visible) {
        const auto id = reinterpret_cast<quintptr>(window);
        bool added = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Only the first sighting connects to destroyed; later Show and Hide events just
            // update the entry.
            added = windows_.count(id) == 0;
            windows_[id] = {id, visible, QCoreApplication::applicationPid()};
        }
        if (added) {
            // The window is half destroyed when this runs: only its address is used.
            connect(window, &QObject::destroyed, this, [this, id] {
                std::lock_guard<std::mutex> lock(mutex_);
                // Without this, a new window at the same address would be taken for the old one.
                windows_.erase(id);
            });
        }
    }

    mutable std::mutex mutex_;
    std::map<quintptr, TopLevelWindow> windows_;
};

}  // namespace

std::shared_ptr<IWindowEnumerator> ProcessWindows() {
    // Only a weak reference is kept here: once the last caller lets go, the next call builds a new
    // snapshot and must again be on the GUI thread.
    static std::weak_ptr<IWindowEnumerator> shared;
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<IWindowEnumerator> snapshot = shared.lock();
    if (!snapshot) {
        snapshot = std::make_shared<WindowSnapshot>();
        shared = snapshot;
    }
    return snapshot;
}

}  // namespace Zarvel::WinCompat
