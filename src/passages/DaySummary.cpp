/*
 * Puts passage rows into words: a short text for one row's delay, and a line of text for a whole
 * day. toneOf gives a row its tone, and both the delay text and the day's tally build on that
 * choice. The tally takes rows one at a time, in whatever order they come, and keeps counts, the
 * largest delays either way and the first missed trains. Its text is made from these alone, so the
 * rows need not be kept.
 */
#include "passages/DaySummary.h"

#include "record/PeriodReader.h"

#include <algorithm>

#include <QStringList>
#include <cstdlib>

namespace passages {
namespace {

QString trains(int count) {
    return count == 1 ? QStringLiteral("1 train") : QStringLiteral("%1 trains").arg(count);
}

QString hhmm(const record::PassageRow& row) {
    return row.planned.isValid() ? row.planned.toString(u"HH:mm") : QString();
}

} // namespace

// The kind decides first: a row marked not seen or extra keeps that tone whatever its delay. For
// the rest the sign of the delay decides, so Late, Early and OnTime come back only when delayMin
// holds a value; delayText and DayTally::add rely on this when they read it unchecked.
Tone toneOf(const record::PassageRow& row) {
    switch (row.kind) {
    case record::RowKind::NotSeen:
        return Tone::NotSeen;
    case record::RowKind::Extra:
        return Tone::Extra;
    case record::RowKind::Matched:
    case record::RowKind::Unknown:
        break;
    }
    if (!row.delayMin)
        return Tone::Unknown;
    return *row.delayMin > 0 ? Tone::Late : *row.delayMin < 0 ? Tone::Early : Tone::OnTime;
}

QString delayText(const record::PassageRow& row) {
    switch (toneOf(row)) {
    case Tone::OnTime:
        return QStringLiteral("on time");
    case Tone::Late:
        return QStringLiteral("%1 min late").arg(*row.delayMin);
    case Tone::Early:
        return QStringLiteral("%1 min early").arg(-*row.delayMin);
    case Tone::NotSeen:
        return QStringLiteral("not seen");
    case Tone::Extra:
        return QStringLiteral("extra");
    case Tone::Unknown:
        break;
    }
    return QStringLiteral("\u2013");
}

// A train planned for 23:55 that passes at 00:05, 10 minutes late, gives 5 - 10 = -5 and not 1435.
// Without a time or a delay the planned clock time is used as it stands, from 0 to 1439.
std::optional<int> plannedMinuteOfDay(const record::PassageRow& row) {
    if (!row.planned.isValid())
        return std::nullopt;
    const int planned = row.planned.hour() * 60 + row.planned.minute();
    if (!row.time.isValid() || !row.delayMin)
        return planned;
    // From the passage back by the delay: the day before when that crosses midnight.
    return row.time.hour() * 60 + row.time.minute() - *row.delayMin;
}

void DayTally::add(const record::PassageRow& row) {
    const Tone tone = toneOf(row);
    if (tone != Tone::NotSeen)
        ++seen_;
    const QTime at = record::timeInDay(row);
    // Of rows as far from their time, the one earliest in the day is named.
    const auto further = [&](const std::optional<Named>& named, int delay, bool later) {
        // Delays keep their sign, so for early trains the smaller number is further: -4 replaces
        // -2. At an equal delay of 7, a row at 09:10 replaces one at 14:05 even if it is added
        // later.
        return !named || (later ? delay > named->delay : delay < named->delay) ||
               (delay == named->delay && at < named->at);
    };
    switch (tone) {
    case Tone::OnTime:
        ++onTime_;
        break;
    case Tone::Late:
        ++late_;
        if (further(latest_, *row.delayMin, true))
            latest_ = Named{*row.delayMin, at, hhmm(row)};
        break;
    case Tone::Early:
        ++early_;
        if (further(earliest_, *row.delayMin, false))
            earliest_ = Named{*row.delayMin, at, hhmm(row)};
        break;
    case Tone::NotSeen: {
        ++notSeen_;
        const auto place =
            std::upper_bound(notSeenNamed_.begin(), notSeenNamed_.end(), at,
                             [](QTime time, const Named& named) { return time < named.at; });
        // The list stays sorted by time and at most five long. With five held, a later train lands
        // at place 5 and is left out, while an earlier one goes in and pushes the last one out.
        // notSeen_ counts both.
        if (place - notSeenNamed_.begin() < NotSeenNamed) {
            notSeenNamed_.insert(place, Named{0, at, hhmm(row)});
            if (notSeenNamed_.size() > size_t(NotSeenNamed))
                notSeenNamed_.pop_back();
        }
        break;
    }
    case Tone::Extra:
        ++extra_;
        break;
    case Tone::Unknown:
        ++unknown_;
        break;
    }
}

QString DayTally::text(QDate day) const {
    QString text = day.toString(u"yyyy-MM-dd") + QStringLiteral(": ") + trains(seen_) +
                   QStringLiteral(" seen");
    const int timetabled = onTime_ + late_ + early_;
    if (timetabled > 0) {
        QStringList parts;
        // latest_ is filled by the first late row and earliest_ by the first early one, so a count
        // above zero is enough to read them here.
        if (onTime_)
            parts << QStringLiteral("%1 on time").arg(onTime_);
        if (late_)
            parts << QStringLiteral("%1 late (at most %2 min, %3)")
                         .arg(late_)
                         .arg(latest_->delay)
                         .arg(latest_->hhmm);
        if (early_)
            parts << QStringLiteral("%1 early (at most %2 min, %3)")
                         .arg(early_)
                         .arg(-earliest_->delay)
                         .arg(earliest_->hhmm);
        text += QStringLiteral(", %1 on the timetable: ").arg(timetabled) +
                parts.join(QStringLiteral(", "));
    }
    if (extra_)
        text += QStringLiteral("; %1 extra").arg(extra_);
    if (unknown_)
        text += QStringLiteral("; %1 without a planned time").arg(unknown_);
    if (notSeen_ > 0) {
        QStringList which;
        for (const Named& named : notSeenNamed_)
            which << named.hhmm;
        QString names = which.join(QStringLiteral(", "));
        if (notSeen_ > NotSeenNamed)
            names += QStringLiteral(", \u2026");
        text += QStringLiteral("; %1 not seen (%2)").arg(notSeen_).arg(names);
    }
    return text + QLatin1Char('.');
}

QString daySummary(QDate day, const std::vector<record::PassageRow>& rows) {
    DayTally tally;
    for (const record::PassageRow& row : rows)
        tally.add(row);
    return tally.text(day);
}

} // namespace passages
