#pragma once
// Keeps every passage: a row in passages.csv and the picture of the train, each passage matched
// to a timetable line, a row for each train not seen, and prunes old pictures. It knows no
// window: it is told of the timetable, of each second, of arming and passages, asks for the
// frame when it needs one, tells each row it wrote by its rowWritten signal and why a row or a
// picture was not written by its notice signal. Nothing here ever raises into the scan cycle or
// opens a box.
#include "platform/CsvAppender.h"
#include "record/PassagePicture.h"
#include "record/PassageRow.h"
#include "record/Sighting.h"
#include "record/TrainMatcher.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <QTime>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

namespace record {

class PassageKeeper : public QObject {
    Q_OBJECT
public:
    // The picture in view now: the newest frame, or a null image when there is none.
    using FrameSource = std::function<QImage()>;

    explicit PassageKeeper(FrameSource frame, QObject* parent = nullptr);
    ~PassageKeeper() override;

    // The timetable's lines that passages are matched to; until told, none.
    void setTimetable(std::vector<PlannedTrain> trains);
    // Once a second: whether the program is watching with a working camera now. A row for each
    // train not seen whose window has closed.
    void second(const QDateTime& now, bool watching);

    // Block 2 was armed: the frame in view is kept and encoded meanwhile, in case the train
    // is not seen on block 2 itself.
    void armed();
    // The train is on block 2: its picture (frame, else the frame in view) is the passage's,
    // and block2_s counts from now.
    void onBlock2(const QImage& frame = {});
    // Block 2 was unticked without a passage: what armed it is no longer the train.
    void disarmed();
    // A passage was logged: the row and the picture, before this returns. It ends the arming.
    // The row's planned time, delay and kind are those of the timetable line it matched; its
    // train is that line's label, empty for an extra train, unless the label was typed.
    void passage(const Sighting& seen);

    // Removes old day folders when the date has changed since the last time (at once the first
    // time), on a worker thread.
    void pruneIfNewDay();
    // Waits until the worker threads are done (for tests and on closing).
    void waitForWorkers();

signals:
    // Why the last row ("record: ...") or its picture ("picture: ...") was not written; empty
    // once a row and its picture are written again.
    void notice(const QString& text);
    // A row was written to passages.csv: its fields, in the order of the file.
    void rowWritten(const QStringList& fields);
    // The same row as values, its label as it was given (the file's fields guard it against
    // spreadsheets): for those who pass it on.
    void rowKept(const record::PassageRow& row);

private:
    // The matcher for the window in force (record::matchMinutes): made anew when that changed,
    // which happens at start, before any passage.
    TrainMatcher& matcher(const QDateTime& now);
    bool write(const PassageRow& row);

    FrameSource frame_;
    platform::CsvAppender csv_;
    // Apart, so an encode never waits behind a long prune.
    QThreadPool encoder_;
    QThreadPool pruner_;
    std::optional<PendingPicture> picture_;
    // When the picture kept was taken: block2_s counts from there.
    std::optional<QDateTime> pictureAt_;
    std::vector<PlannedTrain> trains_;
    std::optional<TrainMatcher> matcher_;
    bool watching_ = false;
    QDate prunedOn_;
    QTimer pruneTimer_;
};

} // namespace record
