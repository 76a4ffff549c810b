#pragma once
// The record's rows by day, each day in the order of the clock: a passage at its time, a train
// not seen at its planned time.
#include "record/PassageRow.h"
#include "record/PeriodReader.h"

#include <QDate>
#include <map>
#include <vector>

namespace passages {

using record::timeInDay;

class PassageDays {
public:
    // Rows as the file gives them: collected first, then put in order once by sort().
    void collect(record::PassageRow&& row);
    void sort();
    // The rows of a period as the record's reader gives them (by day, each in order), in
    // place of all before.
    void replace(std::vector<record::PassageRow>&& rows);
    // One more row; returns its position in its day.
    int add(record::PassageRow row);

    // The days that have rows, oldest first.
    std::vector<QDate> days() const;
    bool hasDay(QDate day) const { return days_.count(day) != 0; }
    // The day's rows; empty for a day without.
    const std::vector<record::PassageRow>& day(QDate day) const;
    QDate newest() const { return days_.empty() ? QDate() : days_.rbegin()->first; }
    qsizetype rowCount() const { return count_; }

private:
    using Days = std::map<QDate, std::vector<record::PassageRow>>;
    Days days_;
    // The day the last row collected went to: the file's rows come a day at a time.
    Days::iterator collecting_ = days_.end();
    qsizetype count_ = 0;
};

} // namespace passages
