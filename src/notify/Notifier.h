#pragma once
// A desktop notification, and what shows it: the desktop's notification service where the
// system has one (DBusNotifier.h), else nothing, which says so.
#include <QObject>
#include <QString>
#include <memory>

namespace notify {

struct Notification {
    QString summary; // one line
    QString body;
    QString picture; // an absolute path; empty: none
};

class Notifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Hands the notification on and returns at once; the outcome signal tells later.
    virtual void show(const Notification& notification) = 0;

signals:
    // After each show: an empty failure when it was shown, else why not in a few words, and
    // the service's own words in detail.
    void outcome(const QString& failure, const QString& detail);
};

// The desktop's notification service, on the session bus; where the build has no D-Bus, a
// notifier whose every show fails.
std::unique_ptr<Notifier> desktopNotifier();

} // namespace notify
