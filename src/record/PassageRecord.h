#pragma once
// The passage record: a row in passages.csv for every line the arrival log adds, and one for
// every train not seen. Its columns are PassageRow's.

namespace record {

inline constexpr const char* RecordFile = "passages.csv";

} // namespace record
