/*
 * Supplies the time and the locale from process-wide overrides, falling back to the system's when
 * none is set.
 */
#include "platform/Clock.h"

#include <optional>

namespace platform {
namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// Not owned: a clock set here must stay alive until another one or nullptr takes its place.
const Clock* current = nullptr;
std::optional<QLocale>& localeOverride() {
    static std::optional<QLocale> l;
    return l;
}

} // namespace

const Clock& clock() {
    static const SystemClock system;
    return current ? *current : system;
}

void setClock(const Clock* c) { current = c; }

QLocale locale() { return localeOverride() ? *localeOverride() : QLocale::system(); }
void setLocale(const QLocale& l) { localeOverride() = l; }
void resetLocale() { localeOverride().reset(); }

} // namespace platform
