#pragma once
// One row of passages.csv as values, and the row's fields: every column the record has, in the
// order of the file. A row written before a column existed reads as that column being empty.
#include "record/Direction.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <optional>

namespace record {

// What a row stands for. Unknown: a row from before the kind column.
enum class RowKind { Unknown, Matched, Extra, NotSeen };

// "matched", "extra", "not seen"; empty for Unknown.
QString kindText(RowKind kind);
// The reverse; Unknown for anything else.
RowKind kindFromText(QStringView text);

// The columns in the order of the file. Earlier files have a header of the first 7
// (up to picture) or 9 (up to seen_s) of them.
enum Column {
    DateColumn,
    TimeColumn,
    TrainColumn,
    PlannedColumn,
    DelayColumn,
    Block2Column,
    PictureColumn,
    DirectionColumn,
    SeenColumn,
    KindColumn,
    SpeedColumn,
    LengthColumn,
    TrainPictureColumn,
    ColumnCount
};
// The header names: date, time, train, planned, delay_min, block2_s, picture, direction,
// seen_s, kind, speed_kmh, length_m, train_picture.
QStringList columnNames();
// How many fields the rows of each version of the record have: 7, 9, 12 and 13.
inline constexpr std::array<int, 4> KnownWidths{7, 9, 12, ColumnCount};

struct PassageRow {
    QDate date;                    // of the passage; of the planned train for one not seen
    QTime time;                    // of the passage, to the second; invalid for a train not seen
    QString train;                 // the label
    QTime planned;                 // the planned minute; invalid when there is none
    std::optional<int> delayMin;   // signed whole minutes
    std::optional<double> block2S; // seconds
    QString picture;               // relative to the data directory
    Direction direction = Direction::Unknown;
    std::optional<double> seenS; // seconds the train was in view
    RowKind kind = RowKind::Unknown;
    std::optional<double> speedKmh;
    std::optional<double> lengthM;
    QString trainPicture; // the whole train, relative to the data directory

    bool operator==(const PassageRow&) const = default;
};

// A label is written to this many characters (UTF-16 units): with its quotes doubled and the
// other columns, a row stays under 4096 bytes.
inline constexpr qsizetype TrainCharactersKept = 1000;

// The row's thirteen fields, in fixed forms whatever the locale: yyyy-MM-dd, HH:mm:ss, HH:mm,
// numbers with a full stop and no more than one decimal, empty for what is not known; the label
// (its first TrainCharactersKept characters) as free text that no spreadsheet takes for a
// formula.
QStringList rowFields(const PassageRow& row);

// Values by column, empty for a column the row does not have.
using ColumnValues = std::array<QByteArrayView, ColumnCount>;
// The row from its UTF-8 values; none when the row is damaged: a date that is not yyyy-MM-dd,
// or a time that is not HH:mm:ss (a row for a train not seen has none). Other columns that
// can't be read are taken as empty.
std::optional<PassageRow> rowFromValues(const ColumnValues& values);
// The row from the fields the record was given (7, 9, 12 or 13, in the order of the file), as a
// reader of the file would see it; none when damaged or of another width.
std::optional<PassageRow> rowFromFields(const QStringList& fields);

} // namespace record
