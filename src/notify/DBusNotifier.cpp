/*
 * Sends each notification as one asynchronous Notify call on the bus and turns what comes back
 * into one outcome signal. show either fails at once, when the bus is not connected, or leaves a
 * watcher behind that reports the reply or the error later. A missing bus and a missing service
 * give the same short failure text; the detail tells them apart.
 */
#include "notify/DBusNotifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>
#include <QVariantMap>

namespace notify {
namespace {

// Long enough for a service that is slow to start, short enough that a hung one is noticed.
constexpr int CallTimeoutMs = 10000;

const QString NoService = QStringLiteral("no notification service is running");

} // namespace

DBusNotifier::DBusNotifier(const QDBusConnection& bus, const QString& appId, QObject* parent)
    : Notifier(parent), bus_(bus), appId_(appId) {}

void DBusNotifier::show(const Notification& notification) {
    if (!bus_.isConnected()) {
        // This outcome is emitted before show returns, so a receiver has to be connected before
        // the call.
        emit outcome(NoService,
                     QStringLiteral("No session bus: %1").arg(bus_.lastError().message()));
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), appId_);
    if (!notification.picture.isEmpty())
        hints.insert(QStringLiteral("image-path"),
                     QUrl::fromLocalFile(notification.picture).toString());
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (the
    // service's own).
    call << QCoreApplication::applicationName() << uint(0) << appId_ << notification.summary
         << notification.body << QStringList() << hints << int(-1);
    // One watcher for each call, so several can be under way at once. As children of the notifier,
    // those still unanswered are deleted with it.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
                // Not a plain delete: the watcher is still emitting its signal here.
                done->deleteLater();
                const QDBusPendingReply<uint> reply = *done;
                if (!reply.isError()) {
                    emit outcome(QString(), QString());
                    return;
                }
                const QDBusError error = reply.error();
                // These mean that nobody was there to answer; any other error is told as a failure
                // of the service.
                const bool absent = error.type() == QDBusError::ServiceUnknown ||
                                    error.type() == QDBusError::NoServer ||
                                    error.type() == QDBusError::Disconnected;
                emit outcome(absent ? NoService : QStringLiteral("the notification service failed"),
                             error.message());
            });
}

} // namespace notify
