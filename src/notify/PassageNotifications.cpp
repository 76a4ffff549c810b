/*
 * Makes a notification of each row that has a time and passes the notifier's failures on as a
 * notice. The notifier is made at the first such row while enabled, and kept after that, even when
 * notifications are switched off. failing_ says whether a failure notice stands: the first failure
 * sets it, further ones are silent, and a success or switching off clears it with an empty notice.
 */
#include "notify/PassageNotifications.h"

#include "platform/Paths.h"

#include <QDir>

namespace notify {
namespace {

QString delayText(int minutes) {
    // 3 gives "3 min late", -2 gives "2 min early".
    if (minutes == 0)
        return QStringLiteral("on time");
    return minutes > 0 ? QStringLiteral("%1 min late").arg(minutes)
                       : QStringLiteral("%1 min early").arg(-minutes);
}

} // namespace

Notification notificationOf(const record::PassageRow& row, const QString& dataDir) {
    Notification n;
    n.summary = !row.train.isEmpty()                 ? row.train
                : row.kind == record::RowKind::Extra ? QStringLiteral("Extra train")
                                                     : QStringLiteral("A train");
    // An extra train says "extra" in place of any delay, and unknown parts are left out: 14:05:09
    // with a delay of 3, no direction and 80 km/h gives "14:05:09, 3 min late, 80 km/h".
    QStringList said{row.time.toString(u"HH:mm:ss")};
    if (row.kind == record::RowKind::Extra)
        said << QStringLiteral("extra");
    else if (row.delayMin)
        said << delayText(*row.delayMin);
    if (row.direction != record::Direction::Unknown)
        said << record::directionText(row.direction);
    if (row.speedKmh)
        said << QStringLiteral("%1 km/h").arg(*row.speedKmh);
    n.body = said.join(QStringLiteral(", "));
    if (!row.picture.isEmpty())
        n.picture = QDir::cleanPath(QDir(dataDir).absoluteFilePath(row.picture));
    return n;
}

PassageNotifications::PassageNotifications(NotifierSource source, QObject* parent)
    : QObject(parent), source_(std::move(source)) {}

PassageNotifications::~PassageNotifications() = default;

void PassageNotifications::setEnabled(bool on) {
    enabled_ = on;
    if (!on && failing_) {
        failing_ = false;
        emit notice(QString(), QString());
    }
}

void PassageNotifications::rowKept(const record::PassageRow& row) {
    // A train not seen has no passage to tell of.
    if (!enabled_ || !row.time.isValid())
        return;
    if (!notifier_) {
        notifier_ = source_();
        // Connected before the first show, since a notifier may answer before show returns.
        connect(notifier_.get(), &Notifier::outcome, this, &PassageNotifications::outcome);
    }
    notifier_->show(notificationOf(row, platform::dataDir()));
}

void PassageNotifications::outcome(const QString& failure, const QString& detail) {
    // Switched off while the answer was on its way: nothing to say any more.
    if (!enabled_)
        return;
    if (failure.isEmpty()) {
        if (failing_) {
            failing_ = false;
            emit notice(QString(), QString());
        }
        return;
    }
    if (failing_)
        return;
    failing_ = true;
    emit notice(QStringLiteral("notifications: %1").arg(failure), detail);
}

} // namespace notify
