#pragma once
// Word of each train: a desktop notification and the user's program (--on-passage) for each row
// the record writes, the "notifications" item of the setup menu, and their notices on the
// notice board. Self-contained, so that the wiring calls it once.
#include <QString>

class QAction;
class Wiring;
namespace notify {
class PassageHook;
class PassageNotifications;
} // namespace notify

struct PassageNews {
    notify::PassageNotifications* notifications;
    notify::PassageHook* hook;
    QAction* notifyItem; // "setup" → "notifications", ticked while they are on

    static inline const QString NotificationsNotice = QStringLiteral("notifications");
    static inline const QString HookNotice = QStringLiteral("on-passage");
};

// Builds them under wiring, after its record, notice board and setup menu.
PassageNews wirePassageNews(Wiring& wiring);
