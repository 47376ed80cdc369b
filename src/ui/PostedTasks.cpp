#include "ui/PostedTasks.h"

#include <utility>

namespace zarnu {

void PostedTasks::Post(std::function<void()> task) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        wake = tasks_.empty();
        tasks_.push_back(std::move(task));
    }
    // One wake for the tasks that wait: it takes them all. Called by name,
    // Qt makes the queued call inside itself, out of the posting thread's code.
    if (wake)
        QMetaObject::invokeMethod(this, "RunTasks", Qt::QueuedConnection);
}

void PostedTasks::RunTasks() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
    }
    for (const std::function<void()>& task : tasks)
        task();
}

} // namespace zarnu
