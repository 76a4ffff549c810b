#pragma once
#include <QString>
#include <functional>
#include <optional>

namespace platform {

// Runs an event handler; an error raised inside abandons the rest of it and is shown in the
// error box. Returns false when the handler was abandoned.
bool guarded(const std::function<void()>& handler);
// The same without the box: the message the box would show, or nothing when the handler ran to
// its end.
std::optional<QString> caught(const std::function<void()>& handler);

// A handler that must never start inside itself, for instance while a box that an earlier
// run opened is still waiting: such a call is skipped.
class NonReentrant {
public:
    // Returns false when the call was skipped.
    bool run(const std::function<void()>& handler);
    bool busy() const { return busy_; }

private:
    bool busy_ = false;
};

} // namespace platform
