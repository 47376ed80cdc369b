#include "ui/PostedTasks.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace zarnu {

namespace {

const QEvent::Type kTasksPosted = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

void PostedTasks::Post(std::function<void()> task) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        wake = tasks_.empty();
        tasks_.push_back(std::move(task));
    }
    // One wake for the tasks that wait: its handler takes them all.
    if (wake)
        QCoreApplication::postEvent(this, new QEvent(kTasksPosted));
}

void PostedTasks::customEvent(QEvent*) {
    // Only the wakes come here; the event itself is not read, since it was
    // made on the posting thread.
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
    }
    for (const std::function<void()>& task : tasks)
        task();
}

} // namespace zarnu
