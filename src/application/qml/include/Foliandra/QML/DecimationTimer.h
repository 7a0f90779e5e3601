#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace Zarvel::PDF {

// Timed callbacks ("tasks") on one object's coarse Qt timers. A stopped task stays
// registered until removed. Ids come from one process-wide counter and are never reused.
class DecimationTimer : public QObject {
    Q_OBJECT
public:
    using TaskId = std::uint64_t;

    DecimationTimer();
    ~DecimationTimer() override;

    // 0 for an empty callback; the task is registered but not started.
    TaskId Add(int interval, std::function<void()> callback);
    TaskId StartRepeating(int interval, std::function<void()> callback);
    TaskId StartSingleShot(int interval, std::function<void()> callback);
    // A running task keeps its countdown.
    void Start(TaskId id);
    void Stop(TaskId id);
    void Restart(TaskId id);
    void Remove(TaskId id);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Task {
        TaskId id = 0;
        int timerId = 0;
        std::function<void()> callback;
        int interval = 0;
        bool repeating = false;
    };
    Task* Find(TaskId id);

    std::unique_ptr<std::map<TaskId, Task>> tasks_;
};

}  // namespace Zarvel::PDF
