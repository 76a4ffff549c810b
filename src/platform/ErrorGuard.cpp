/*
 * Turns exceptions from event handlers into messages: caught translates what was thrown, and
 * guarded shows that text. NonReentrant stands apart and lets exceptions through.
 */
#include "platform/ErrorGuard.h"

#include "platform/Boxes.h"
#include "platform/Error.h"

#include <new>

namespace platform {

std::optional<QString> caught(const std::function<void()>& handler) {
    QString message;
    try {
        handler();
        return std::nullopt;
    } catch (const Error& e) {
        // Error is caught ahead of its base std::exception, since what() holds UTF-8 and the last
        // branch decodes the local 8-bit encoding.
        message = e.message();
    } catch (const std::bad_alloc&) {
        message = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    }
    return withFullStop(message);
}

bool guarded(const std::function<void()>& handler) {
    // Shown outside the catch block, so the nested event loop runs with no exception in flight.
    const std::optional<QString> message = caught(handler);
    if (!message)
        return true;
    showBox(BoxKind::Error, *message);
    return false;
}

bool NonReentrant::run(const std::function<void()>& handler) {
    if (busy_)
        return false;
    busy_ = true;
    // Clears the flag on every exit; a handler that throws would otherwise block all later runs.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{busy_};
    handler();
    return true;
}

} // namespace platform
