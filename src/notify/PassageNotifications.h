#pragma once
// A desktop notification for each train that passed (a row of passages.csv with a time): its
// timetable line, its delay, its direction and its picture. When none can be shown (no
// notification service runs), the notice signal says so once, and nothing else changes.
#include "notify/Notifier.h"
#include "record/PassageRow.h"

#include <QObject>
#include <functional>
#include <memory>

namespace notify {

// What the notification of a row says: the line's label (or "Extra train"), and the time, the
// delay, the direction and the speed in words; the picture as an absolute path.
Notification notificationOf(const record::PassageRow& row, const QString& dataDir);

class PassageNotifications : public QObject {
    Q_OBJECT
public:
    using NotifierSource = std::function<std::unique_ptr<Notifier>()>;

    // The notifier is made when the first notification is due, so that a program that shows
    // none never connects to the desktop's service.
    explicit PassageNotifications(NotifierSource source = desktopNotifier,
                                  QObject* parent = nullptr);
    ~PassageNotifications() override;

    void setEnabled(bool on);
    bool enabled() const { return enabled_; }

    // A row was written: a notification when it is a train that passed and this is enabled.
    void rowKept(const record::PassageRow& row);

signals:
    // "notifications: ..." when a notification could not be shown; empty once one was, or
    // when notifications are switched off.
    void notice(const QString& text, const QString& toolTip);

private:
    void outcome(const QString& failure, const QString& detail);

    NotifierSource source_;
    std::unique_ptr<Notifier> notifier_;
    bool enabled_ = false;
    bool failing_ = false;
};

} // namespace notify
