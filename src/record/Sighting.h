#pragma once
// What the record is told of one passage: the log line's label and moment, and what the
// detector that saw it tells of it.
#include "record/Direction.h"

#include <QDateTime>
#include <QImage>
#include <QMetaType>
#include <QString>
#include <optional>

namespace record {

// A passage as the detector that saw it tells it. Every field has a default, and one added
// later goes at the end with its own: a caller names the fields it knows ({.label = ..., .at =
// ...}) and stays as it is.
struct Sighting {
    QString label{};                // as the log line shows it
    QDateTime at{};                 // the moment the log line names
    bool labelIsLine{};             // the label is a timetable line's own, not one typed
    Direction direction{};          // when the detector tells
    std::optional<qint64> seenMs{}; // how long the train was in view, when the detector tells
    // From the front reaching the first block to its reaching the other, and how long a block
    // was covered (front in to rear out), when the detector tells: for speed and length.
    std::optional<qint64> frontGapMs{};
    std::optional<qint64> coveredMs{};
    // The whole train in one picture, and its speed and length measured from its motion, when
    // the detector stitched it: these speed and length go before those of the blocks' times.
    QImage trainPicture{};
    std::optional<double> motionKmh{};
    std::optional<double> motionM{};
};

} // namespace record

Q_DECLARE_METATYPE(record::Sighting)
