#pragma once
// The one place where the window's news reaches the parts that listen to it (the passage record,
// the score history, the camera's health, steady detection) and where their news reaches the
// window: the camera's panel, the "view" menu (scores, passages) and the "setup" menu, and one
// notice board for the status bar's middle panel. Nothing outside src/app connects to the window.
// It owns the block tap: the camera's links (TForm1::connect) offer their frames' samples to it,
// and steady detection reads them.
// Each part is wired in a file of its own (WiringRecord.cpp, WiringCameraHealth.cpp,
// WiringSteady.cpp, WiringMenus.cpp).
#include "camerahealth/StillPicture.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>

class TForm1;
namespace capture {
class BlockTap;
}
namespace camerahealth {
class CameraHealth;
}
namespace passages {
class PassagesWindow;
}
namespace platform {
class NoticeBoard;
}
namespace record {
class PassageKeeper;
}
namespace scores {
class ScoreHistory;
class ScoresWindow;
} // namespace scores
namespace setup {
class SetupMenu;
}
class SteadyRunner;
class BandPlacement;

class Wiring : public QObject {
public:
    // Builds the listeners and the menus "view" and "setup" after those already there.
    explicit Wiring(TForm1& form);
    ~Wiring() override;

    record::PassageKeeper& keeper() const { return *keeper_; }
    scores::ScoreHistory& history() const { return *history_; }
    camerahealth::CameraHealth& health() const { return *health_; }
    setup::SetupMenu& setupMenu() const { return *setupMenu_; }
    BandPlacement& bandPlacement() const { return *bandPlacement_; }
    platform::NoticeBoard& notices() const { return *notices_; }
    SteadyRunner& steady() const { return *steady_; }
    // The block tap, for the capture window's links to feed.
    const std::shared_ptr<capture::BlockTap>& tap() const { return tap_; }

    // "view" → "scores": opens the score graph, or brings it to the front.
    void showScores();
    // The score graph, once opened; else nullptr.
    scores::ScoresWindow* scoresWindow() const;
    // "view" → "passages": opens the look back over the record, or brings it to the front; it
    // follows the rows the record writes from then on.
    void showPassages();
    // The passages window, once opened; else nullptr.
    passages::PassagesWindow* passagesWindow() const;

    // Whose notice the board shows: each part posts and takes down only its own.
    static inline const QString RecordNotice = QStringLiteral("record");
    static inline const QString OutagesNotice = QStringLiteral("outages");
    static inline const QString SetupNotice = QStringLiteral("setup");
    static inline const QString SteadyNotice = QStringLiteral("steady");
    static inline const QString SteadyProblemNotice = QStringLiteral("steady problem");

private:
    // In this order: where two parts hear the same signal, the first must hear it first.
    void wireRecord();
    void wireCameraHealth();
    void wireUnseenTrains();
    void wireSteady();
    void wireMenus();
    // The picture in view when block 2 is armed, for the record.
    static QImage frameInView(const TForm1& form);

    TForm1& form_;
    std::unique_ptr<platform::NoticeBoard> notices_;
    // Kept alive by a parked link that still feeds it, after the window has gone.
    std::shared_ptr<capture::BlockTap> tap_;
    scores::ScoreHistory* history_;
    record::PassageKeeper* keeper_;
    camerahealth::CameraHealth* health_;
    camerahealth::StillPicture still_;
    SteadyRunner* steady_;
    setup::SetupMenu* setupMenu_;
    BandPlacement* bandPlacement_;
    QPointer<scores::ScoresWindow> scoresWindow_;
    QPointer<passages::PassagesWindow> passagesWindow_;
    // The labels the timetable's lines give ("Trein van " and the line): a label that is none
    // of them was typed.
    QSet<QString> lineLabels_;
};
