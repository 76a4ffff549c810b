/*
 * Chooses at compile time which notifier the program gets: the D-Bus one, or one whose show
 * answers at once with a failure. Callers use both through the same interface and need no case of
 * their own.
 */
#include "notify/Notifier.h"

#ifdef SPOORWACHT_HAVE_DBUS
#include "notify/DBusNotifier.h"
#endif

namespace notify {
namespace {

// A system without the freedesktop.org service's bus.
class NoNotifier : public Notifier {
public:
    void show(const Notification&) override {
        emit outcome(QStringLiteral("this system has no desktop notifications"), QString());
    }
};

} // namespace

std::unique_ptr<Notifier> desktopNotifier() {
#ifdef SPOORWACHT_HAVE_DBUS
    return std::make_unique<DBusNotifier>(QDBusConnection::sessionBus(),
                                          QStringLiteral(SPOORWACHT_APP_ID));
#else
    return std::make_unique<NoNotifier>();
#endif
}

} // namespace notify
