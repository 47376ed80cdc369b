// How long the event loop goes without turning, measured by the ticks of a
// 10 ms timer from the meter's start.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace zarnu::test {

class StallMeter {
  public:
    StallMeter() {
        tick_.setInterval(10);
        QObject::connect(&tick_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, clock_.restart()); });
        clock_.start();
        tick_.start();
    }
    StallMeter(const StallMeter&) = delete;
    StallMeter& operator=(const StallMeter&) = delete;

    // The longest gap between two ticks so far.
    qint64 Longest() const { return longest_; }
    // The same, with the time since the last tick as a gap too.
    qint64 LongestUntilNow() const { return std::max(longest_, clock_.elapsed()); }

  private:
    QElapsedTimer clock_;
    qint64 longest_ = 0;
    QTimer tick_;
};

} // namespace zarnu::test
