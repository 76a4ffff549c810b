#pragma once
// Keeps every passage: a row in passages.csv and the picture of the train, and prunes old
// pictures. Lives with the main window; nothing here ever raises into the scan cycle or opens a
// box: a failure is shown in the status bar until a row and its picture are written again.
#include "platform/CsvAppender.h"
#include "record/PassagePicture.h"

#include <QDateTime>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <optional>

class TForm1;

namespace record {

// The status bar panel that shows why a row ("record: ...") or a picture ("picture: ...") was
// not written: the middle one, so the clock stays in sight and the third panel is left to the
// camera.
constexpr int NoticePanel = 1;

class PassageKeeper : public QObject {
    Q_OBJECT
public:
    explicit PassageKeeper(TForm1& form);
    ~PassageKeeper() override;

    // Block 2 was armed: the frame that armed it is kept and encoded meanwhile.
    void armed();
    // Block 2 was unticked without a passage: what armed it is no longer the train.
    void disarmed();
    // The arrival log wrote a line: the row and the picture, before this returns.
    void passage(const QString& label, const QDateTime& at);

    // Removes old day folders when the date has changed since the last time (at once the first
    // time), on a worker thread.
    void pruneIfNewDay();
    // Waits until the worker threads are done (for tests and on closing).
    void waitForWorkers();

private:
    QImage armingFrame() const;
    void showNotice(const QString& text);

    TForm1& form_;
    platform::CsvAppender csv_;
    // Apart, so an encode never waits behind a long prune.
    QThreadPool encoder_;
    QThreadPool pruner_;
    std::optional<PendingPicture> picture_;
    std::optional<QDateTime> armedAt_;
    QDate prunedOn_;
    QTimer pruneTimer_;
};

// The keeper of the window, or nullptr.
PassageKeeper* keeperOf(TForm1& form);

} // namespace record
