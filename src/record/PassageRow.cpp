/*
 * Turns a PassageRow into the record's text fields and back. rowFields() writes what is known in
 * fixed forms and leaves the rest empty; rowFromValues() reads UTF-8 views by column, through
 * small parsers that take a whole field or nothing. rowFromFields() ends in rowFromValues() too,
 * so fields in hand and bytes from a file are judged by the same rules. Only the date and the time
 * can cost a row. A change to a written form needs the same change in its parser.
 */
#include "record/PassageRow.h"

#include "platform/CsvAppender.h"

#include <charconv>
#include <cmath>

namespace record {
namespace {

// The value of `count` ASCII digits at `at`, or -1.
int digits(QByteArrayView text, qsizetype at, qsizetype count) {
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char c = text[i];
        // A sign is no digit, so "-5" gives -1, which callers can tell from any value read.
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

QDate dateFrom(QByteArrayView text) {
    // The size is checked first: the indexes after it would lie past the end of a shorter or empty
    // field.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return {};
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    return QDate(year, month, day); // invalid for a month or day that does not exist
}

// hh:mm, or hh:mm:ss when `withSeconds`.
QTime timeFrom(QByteArrayView text, bool withSeconds) {
    if (text.size() != (withSeconds ? 8 : 5) || text[2] != ':' || (withSeconds && text[5] != ':'))
        return {};
    const int hour = digits(text, 0, 2), minute = digits(text, 3, 2);
    const int second = withSeconds ? digits(text, 6, 2) : 0;
    if (hour < 0 || minute < 0 || second < 0)
        return {};
    return QTime(hour, minute, second); // invalid past 23:59:59
}

// The whole field must be the number: from_chars takes "-3", but stops at the space in "3 min" and
// reports an error for "+3" or a value too large for int. Each of these reads as none.
std::optional<int> intFrom(QByteArrayView text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.isEmpty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// As intFrom(), with a full stop whatever the locale: "1,5" stops at the comma and is refused.
// from_chars also accepts "inf" and "nan", which isfinite turns away.
std::optional<double> numberFrom(QByteArrayView text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.isEmpty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The kind and the direction from their UTF-8 bytes, without making a string of them.
RowKind kindFrom(QByteArrayView text) {
    if (text == "matched")
        return RowKind::Matched;
    if (text == "extra")
        return RowKind::Extra;
    if (text == "not seen")
        return RowKind::NotSeen;
    return RowKind::Unknown;
}

// Takes 1→2, 1>2, 1->2 and their reverses. The arrow is what lies between the first and the last
// byte; → is three bytes in UTF-8, hence 3 to 5 bytes in all.
Direction directionFrom(QByteArrayView text) {
    if (text.size() < 3 || text.size() > 5)
        return Direction::Unknown;
    const QByteArrayView arrow = text.sliced(1, text.size() - 2);
    if (arrow != "\xE2\x86\x92" && arrow != ">" && arrow != "->")
        return Direction::Unknown;
    if (text.front() == '1' && text.back() == '2')
        return Direction::OneToTwo;
    if (text.front() == '2' && text.back() == '1')
        return Direction::TwoToOne;
    return Direction::Unknown;
}

QString numberText(const std::optional<double>& value) {
    if (!value)
        return {};
    // Rounded before the form is chosen, so 11.96 becomes 12 and is written "12", not "12.0",
    // while 12.34 gives "12.3". The whole-number branch also turns -0.04 into "0", without a sign.
    const double rounded = std::round(*value * 10.0) / 10.0;
    if (rounded == std::trunc(rounded))
        return QString::number(qint64(rounded));
    return QString::number(rounded, 'f', 1);
}

} // namespace

QString kindText(RowKind kind) {
    switch (kind) {
    case RowKind::Matched:
        return QStringLiteral("matched");
    case RowKind::Extra:
        return QStringLiteral("extra");
    case RowKind::NotSeen:
        return QStringLiteral("not seen");
    case RowKind::Unknown:
        break;
    }
    return {};
}

// Compares with kindText() itself, so the two agree. A new kind has to join this list and also
// kindFrom(), which spells the words out again.
RowKind kindFromText(QStringView text) {
    for (RowKind kind : {RowKind::Matched, RowKind::Extra, RowKind::NotSeen})
        if (text == kindText(kind))
            return kind;
    return RowKind::Unknown;
}

// Must keep the order of Column: the record's reader takes a name's index in this list as its
// column number.
QStringList columnNames() {
    return {QStringLiteral("date"),         QStringLiteral("time"),      QStringLiteral("train"),
            QStringLiteral("planned"),      QStringLiteral("delay_min"), QStringLiteral("block2_s"),
            QStringLiteral("picture"),      QStringLiteral("direction"), QStringLiteral("seen_s"),
            QStringLiteral("kind"),         QStringLiteral("speed_kmh"), QStringLiteral("length_m"),
            QStringLiteral("train_picture")};
}

QStringList rowFields(const PassageRow& row) {
    // Starts as thirteen empty strings, so a value skipped below leaves its field empty without
    // shifting the others.
    QStringList fields(ColumnCount);
    fields[DateColumn] = row.date.toString(u"yyyy-MM-dd");
    if (row.time.isValid())
        fields[TimeColumn] = row.time.toString(u"HH:mm:ss");
    // A row that fits in a page of the file: a kill cuts a write only between two pages.
    QString train = row.train;
    if (train.size() > TrainCharactersKept) {
        // train[1000] is the first unit to go. If it is the low half of a surrogate pair, the high
        // half at 999 goes too, so no half character is left.
        qsizetype cut = TrainCharactersKept;
        if (train[cut].isLowSurrogate())
            --cut;
        train.truncate(cut);
    }
    fields[TrainColumn] = platform::csvText(train);
    if (row.planned.isValid())
        fields[PlannedColumn] = row.planned.toString(u"HH:mm");
    if (row.delayMin)
        fields[DelayColumn] = QString::number(*row.delayMin);
    fields[Block2Column] = numberText(row.block2S);
    fields[PictureColumn] = row.picture;
    fields[DirectionColumn] = directionText(row.direction);
    fields[SeenColumn] = numberText(row.seenS);
    fields[KindColumn] = kindText(row.kind);
    fields[SpeedColumn] = numberText(row.speedKmh);
    fields[LengthColumn] = numberText(row.lengthM);
    fields[TrainPictureColumn] = row.trainPicture;
    return fields;
}

std::optional<PassageRow> rowFromValues(const ColumnValues& v) {
    PassageRow row;
    row.date = dateFrom(v[DateColumn]);
    if (!row.date.isValid())
        return std::nullopt;
    // Read before the time, which may be missing only in a "not seen" row. Even there the field
    // must be empty: "25:00:00" costs the row whatever its kind.
    row.kind = kindFrom(v[KindColumn]);
    row.time = timeFrom(v[TimeColumn], true);
    if (!row.time.isValid() && !(row.kind == RowKind::NotSeen && v[TimeColumn].isEmpty()))
        return std::nullopt;
    row.train = QString::fromUtf8(v[TrainColumn]);
    row.planned = timeFrom(v[PlannedColumn], false);
    row.delayMin = intFrom(v[DelayColumn]);
    // A delay beyond a day is none the program writes (its matching window is under half a
    // day), only a hand's: left out as unreadable, so nothing summed or negated from it overflows.
    constexpr int DayMinutes = 24 * 60;
    // Both ends are kept: 1440 stays, 1441 is dropped and the row remains.
    if (row.delayMin && (*row.delayMin < -DayMinutes || *row.delayMin > DayMinutes))
        row.delayMin.reset();
    row.block2S = numberFrom(v[Block2Column]);
    row.picture = QString::fromUtf8(v[PictureColumn]);
    row.direction = directionFrom(v[DirectionColumn]);
    row.seenS = numberFrom(v[SeenColumn]);
    row.speedKmh = numberFrom(v[SpeedColumn]);
    row.lengthM = numberFrom(v[LengthColumn]);
    row.trainPicture = QString::fromUtf8(v[TrainPictureColumn]);
    return row;
}

std::optional<PassageRow> rowFromFields(const QStringList& fields) {
    // No known width exceeds ColumnCount, so the loop stays within both arrays. A row of 7 fields
    // leaves the later values empty, so its kind is Unknown and its time is required.
    if (std::find(KnownWidths.begin(), KnownWidths.end(), fields.size()) == KnownWidths.end())
        return std::nullopt;
    // The views in values point into these arrays, which must live until rowFromValues() has
    // copied the texts.
    std::array<QByteArray, ColumnCount> utf8;
    ColumnValues values;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        utf8[size_t(i)] = fields[i].toUtf8();
        values[size_t(i)] = utf8[size_t(i)];
    }
    return rowFromValues(values);
}

} // namespace record
