/*
 * Keeps rows in a map from date to a list ordered by time of day. A bulk load goes through
 * collect() for each row and then sort() once, since collect() only appends; replace() takes rows
 * already in order, and add() keeps the order for a single late row.
 */
#include "passages/PassageDays.h"

#include <algorithm>

namespace passages {
namespace {

bool earlier(const record::PassageRow& a, const record::PassageRow& b) {
    return timeInDay(a) < timeInDay(b);
}

} // namespace

void PassageDays::collect(record::PassageRow&& row) {
    if (collecting_ == days_.end() || collecting_->first != row.date)
        collecting_ = days_.try_emplace(row.date).first;
    collecting_->second.push_back(std::move(row));
    ++count_;
}

void PassageDays::sort() {
    // A train not seen is written a window after its time; the rest come in order.
    for (auto& [date, list] : days_)
        if (!std::is_sorted(list.begin(), list.end(), earlier))
            std::stable_sort(list.begin(), list.end(), earlier);
}

void PassageDays::replace(std::vector<record::PassageRow>&& rows) {
    days_.clear();
    collecting_ = days_.end();
    count_ = qsizetype(rows.size());
    // The rows come by day, so equal first and last dates mean one day; the whole list is then
    // moved in at once.
    if (!rows.empty() && rows.front().date == rows.back().date) {
        days_[rows.front().date] = std::move(rows); // one day: no row moved on its own
        return;
    }
    count_ = 0;
    for (record::PassageRow& row : rows)
        collect(std::move(row));
}

int PassageDays::add(record::PassageRow row) {
    std::vector<record::PassageRow>& list = days_[row.date];
    // Goes behind rows of the same time: 10:05 added to 10:00, 10:05, 10:10 gets position 2.
    const auto at = std::upper_bound(list.begin(), list.end(), row, earlier);
    const int position = int(at - list.begin());
    list.insert(at, std::move(row));
    ++count_;
    return position;
}

std::vector<QDate> PassageDays::days() const {
    std::vector<QDate> dates;
    dates.reserve(days_.size());
    for (const auto& entry : days_)
        dates.push_back(entry.first);
    return dates;
}

const std::vector<record::PassageRow>& PassageDays::day(QDate day) const {
    static const std::vector<record::PassageRow> none;
    const auto found = days_.find(day);
    return found == days_.end() ? none : found->second;
}

} // namespace passages
