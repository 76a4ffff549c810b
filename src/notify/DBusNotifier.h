#pragma once
// Notifications through the freedesktop.org notification service
// (org.freedesktop.Notifications), which the desktops of Linux and the BSDs run on the
// session bus. Calls never wait: the answer comes back through the event loop.
#include "notify/Notifier.h"

#include <QDBusConnection>

namespace notify {

class DBusNotifier : public Notifier {
    Q_OBJECT
public:
    // appId: the desktop entry's name, for the icon and the desktop's settings for the program.
    DBusNotifier(const QDBusConnection& bus, const QString& appId, QObject* parent = nullptr);
    void show(const Notification& notification) override;

    static inline const QString Service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString Path = QStringLiteral("/org/freedesktop/Notifications");

private:
    QDBusConnection bus_;
    QString appId_;
};

} // namespace notify
