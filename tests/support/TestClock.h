#pragma once
// Needs only the platform layer, so the benchmarks can use it as well.
#include "platform/Clock.h"

#include <QDateTime>
#include <utility>

namespace testsupport {

// A clock that stands still until it is moved. It is the program's clock from its construction
// until it goes out of scope, when the system clock is back.
class TestClock : public platform::Clock {
public:
    explicit TestClock(QDateTime at) : at_(std::move(at)) { platform::setClock(this); }
    ~TestClock() override { platform::setClock(nullptr); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    QDateTime now() const override { return at_; }
    void set(const QDateTime& at) { at_ = at; }
    void advance(qint64 seconds) { at_ = at_.addSecs(seconds); }

private:
    QDateTime at_;
};

} // namespace testsupport
