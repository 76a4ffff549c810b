#pragma once
// The camera's health as the scan cycle sees it: since when its grabs have failed, what the
// status bar's third panel says of it, a missing GStreamer plugin told once on stderr, and each
// outage of a minute or more kept in outages.csv. It knows no window: it is told of each grab
// and of each second, and says what to show by its signals; never by a box.
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace camerahealth {

inline constexpr const char* OutagesFile = "outages.csv";

struct Outage {
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString source;
    QString reason;
};

class CameraHealth : public QObject {
    Q_OBJECT
public:
    // Grabs failing this long mean the camera gives no picture.
    static constexpr qint64 NoPictureAfterMs = 5000;
    // Outages this long or longer are kept.
    static constexpr qint64 KeptFromMs = 60000;
    // A picture exactly the same this long is a camera that froze, not a still scene: a real
    // sensor's noise changes some pixel of every frame, and a compressed stream of a static
    // scene repeats a frame for a few seconds at most, while a hung camera or encoder may
    // send its last frame for good. Half a minute is far beyond the one and well inside the
    // outage of a minute that outages.csv keeps.
    static constexpr qint64 StillAfterMs = 30000;

    explicit CameraHealth(QObject* parent = nullptr);

    // The watch as the program runs it, by the program's clock, with the capture library's word
    // on the camera.
    // A scan tick's grab gave a frame, or none; still when the frame is exactly the one the
    // grab before it gave.
    void grabbed(bool frame, bool still = false);
    // Once a second: an outage ends when nothing is grabbed ("scan" unticked), ended outages go
    // to outages.csv (those that can't wait for the next second), and the panel is told.
    void second(bool scanning);
    // Watching ends (the window closes): so does an outage, which is written then.
    void stop();

    // The bookkeeping underneath, by the millisecond.
    // A scan tick's grab gave a frame: an outage ends here, unless the picture stands still
    // (the same frame as the grab before).
    void delivered(qint64 nowMs, bool still = false);
    // A scan tick's grab gave none; source and problem as the capture library names them then.
    void failed(qint64 nowMs, const QString& source, const QString& problem);
    // Grabs stop (scan unticked, the window closing): an outage ends here.
    void stopped(qint64 nowMs);
    // When grabs began to fail, once they have failed for NoPictureAfterMs; or when the picture
    // last changed, once it has stood still for StillAfterMs.
    std::optional<qint64> noPictureSince(qint64 nowMs) const;
    // Watching with a working camera, for the trains not seen: a picture, and one that changed
    // at the latest grab. A train is never taken as not seen on a picture that may be frozen.
    bool watching(qint64 nowMs) const { return !noPictureSince(nowMs) && !stillSince_; }
    // The picture has stood still for StillAfterMs: the camera is to be linked anew.
    bool stillTooLong(qint64 nowMs) const {
        return stillSince_ && nowMs - *stillSince_ >= StillAfterMs;
    }
    // Why, as far as the capture library said; empty while grabs succeed.
    const QString& reason() const { return reason_; }
    // Outages of KeptFromMs or more that have ended since the last call, oldest first.
    QList<Outage> takeEndedOutages();

signals:
    // What the third panel shows: the camera's source while frames arrive (or nothing is
    // grabbed), "no picture since hh:mm:ss" once grabs have failed for NoPictureAfterMs; the
    // tool tip the whole source, or why no picture comes.
    void panel(const QString& text, const QString& toolTip);
    // The GStreamer plugin the camera lacks ("no H.264 (Main Profile) decoder"), to stand over
    // the panel's text; empty when none is missing.
    void missing(const QString& notice);
    // Why ended outages could not be written ("outages: ..."); empty once they are.
    void notice(const QString& text);

private:
    void end(qint64 nowMs);
    void keepOutages();

    std::optional<qint64> failingSince_;
    // The latest grab that gave a frame, and, while frames repeat, the first grab of that frame.
    std::optional<qint64> lastFrameMs_;
    std::optional<qint64> stillSince_;
    QString source_;
    QString reason_;
    QList<Outage> ended_;
    // Ended outages whose row could not be written yet.
    QList<Outage> unwritten_;
    // Missing pieces already told on stderr.
    QSet<QString> reportedMissing_;
};

} // namespace camerahealth
