#pragma once

#include <QObject>
#include <QPointer>

#include <initializer_list>

class QSocketNotifier;
class QWidget;

namespace zarnu {

// Set on the window that a signal closes: it asks nobody anything then.
inline constexpr char kClosedBySignal[] = "zarnuClosedBySignal";

// Closes a window, as its close box does, when the process receives one of
// the given signals (SIGTERM, SIGINT and SIGHUP by default). The handler only
// writes a byte into a socket pair; the window is closed from the event loop.
// One instance at a time; the previous handlers come back when it goes.
class SignalClose : public QObject {
  public:
    explicit SignalClose(QWidget* window, std::initializer_list<int> signalNumbers = {});
    ~SignalClose() override;
    SignalClose(const SignalClose&) = delete;
    SignalClose& operator=(const SignalClose&) = delete;

    // While the window starts (nested event loops run then, and the window is
    // not shown yet), a signal is only noted: closing the window then would
    // not end the program. Resume closes it from the event loop when a
    // signal came meanwhile.
    void Defer() { deferred_ = true; }
    void Resume();
    // A signal has arrived since the construction.
    bool Received();
    // Closes the window now, as a signal does; once.
    void CloseWindow();

  private:
    void Drain();

    QPointer<QWidget> window_;
    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    int signals_[8] = {};
    int count_ = 0;
    bool received_ = false;
    bool deferred_ = false;
    bool closed_ = false;
};

} // namespace zarnu
