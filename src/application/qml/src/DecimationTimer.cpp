/*
 * Runs callbacks on Qt timers, addressed by task ids. A task stays in the map after its timer
 * stops, until Remove, so it can be started again; a timerId of 0 marks it as stopped. Id 0 stands
 * for no task, and the methods that take an id do nothing for it.
 */
#include <Foliandra/QML/DecimationTimer.h>

#include <QTimerEvent>

namespace Zarvel::PDF {

namespace {
// Shared by all instances, so tasks of different timers do not get the same id.
DecimationTimer::TaskId lastTaskId = 0;
}

DecimationTimer::DecimationTimer() : tasks_(std::make_unique<std::map<TaskId, Task>>()) {}

DecimationTimer::~DecimationTimer() {
    for (auto& [id, task] : *tasks_) {
        if (task.timerId != 0) {
            killTimer(task.timerId);
        }
    }
}

DecimationTimer::TaskId DecimationTimer::Add(int interval, std::function<void()> callback) {
    if (!callback) {
        return 0;
    }
    const TaskId id = ++lastTaskId;
    tasks_->emplace(id, Task{id, 0, std::move(callback), interval, false});
    return id;
}

DecimationTimer::TaskId DecimationTimer::StartRepeating(int interval, std::function<void()> callback) {
    const TaskId id = Add(interval, std::move(callback));
    if (Task* task = Find(id)) {
        task->repeating = true;
        Start(id);
    }
    return id;
}

DecimationTimer::TaskId DecimationTimer::StartSingleShot(int interval, std::function<void()> callback) {
    const TaskId id = Add(interval, std::move(callback));
    Start(id);
    return id;
}

void DecimationTimer::Start(TaskId id) {
    Task* task = Find(id);
    // Starting a running task changes nothing; Restart is the way to begin the interval anew.
    if (task != nullptr && task->timerId == 0) {
        task->timerId = startTimer(task->interval, Qt::CoarseTimer);
    }
}

void DecimationTimer::Stop(TaskId id) {
    Task* task = Find(id);
    if (task != nullptr && task->timerId != 0) {
        killTimer(task->timerId);
        task->timerId = 0;
    }
}

void DecimationTimer::Restart(TaskId id) {
    Stop(id);
    Start(id);
}

void DecimationTimer::Remove(TaskId id) {
    // The Qt timer has to be stopped first, while the task still holds its timerId.
    Stop(id);
    tasks_->erase(id);
}

DecimationTimer::Task* DecimationTimer::Find(TaskId id) {
    const auto found = id == 0 ? tasks_->end() : tasks_->find(id);
    return found == tasks_->end() ? nullptr : &found->second;
}

// The task is looked up again after its callback, which may have removed or stopped it.
void DecimationTimer::timerEvent(QTimerEvent* event) {
    for (auto& [id, task] : *tasks_) {
        if (task.timerId != event->timerId()) {
            continue;
        }
        // Both the id and the callback are copied, because Remove inside the callback destroys the
        // map entry they live in.
        const TaskId firedId = id;
        if (const auto callback = task.callback) {
            callback();
        }
        const Task* fired = Find(firedId);
        if (fired != nullptr && !fired->repeating) {
            Stop(firedId);
        }
        // The loop must end here, as the callback may have erased the entry the iterator points
        // to.
        return;
    }
}

}  // namespace Zarvel::PDF
