#pragma once
// The camera's health as the scan cycle sees it: since when its grabs have failed, and each
// outage long enough to be kept in outages.csv.
#include <QList>
#include <QString>
#include <optional>

struct Outage {
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString source;
    QString reason;
};

class CameraHealth {
public:
    // Grabs failing this long mean the camera gives no picture.
    static constexpr qint64 NoPictureAfterMs = 5000;
    // Outages this long or longer are kept.
    static constexpr qint64 KeptFromMs = 60000;

    // A scan tick's grab gave a frame: an outage ends here.
    void delivered(qint64 nowMs);
    // A scan tick's grab gave none; source and problem as the capture library names them then.
    void failed(qint64 nowMs, const QString& source, const QString& problem);
    // Grabs stop (scan unticked, the window closing): an outage ends here.
    void stopped(qint64 nowMs);

    // When grabs began to fail, once they have failed for NoPictureAfterMs.
    std::optional<qint64> noPictureSince(qint64 nowMs) const;
    // Why, as far as the capture library said; empty while grabs succeed.
    const QString& reason() const { return reason_; }
    // Outages of KeptFromMs or more that have ended since the last call, oldest first.
    QList<Outage> takeEndedOutages();

private:
    void end(qint64 nowMs);

    std::optional<qint64> failingSince_;
    QString source_;
    QString reason_;
    QList<Outage> ended_;
};
