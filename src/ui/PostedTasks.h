#pragma once

#include <QObject>

#include <functional>
#include <mutex>
#include <vector>

namespace zarnu {

// Runs tasks handed over from any thread on the thread of this object, in
// the order given. The tasks pass under a lock of its own, and the wake that
// Qt queues for the owner's thread carries none of them: Qt's event queue
// locks where a thread checker cannot see it.
class PostedTasks : public QObject {
    Q_OBJECT
  public:
    explicit PostedTasks(QObject* parent = nullptr) : QObject(parent) {}

    void Post(std::function<void()> task);

  private:
    Q_INVOKABLE void RunTasks();

    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

} // namespace zarnu
