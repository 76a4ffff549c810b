#pragma once
// The rows of one CSV file of a feed (RFC 4180: quoted fields, doubled quotes, line ends inside
// quotes, CR LF or LF, a UTF-8 byte-order mark), read a buffer at a time from any source.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gtfs {

class CsvStream {
public:
    // Reads up to `room` bytes into the buffer given; 0 at the end, negative on an error.
    using Source = std::function<std::int64_t(char*, std::int64_t)>;

    explicit CsvStream(Source source);

    // The next row; false at the end of the file or on a read error (failed() tells which).
    // Blank lines are passed over.
    bool next();
    // The last row's fields, valid until the next call.
    const std::vector<std::string_view>& fields() const { return fields_; }
    // The last row ended inside a quoted field: the file ended before its closing quote.
    bool unterminated() const { return unterminated_; }
    bool failed() const { return failed_; }
    std::int64_t bytesRead() const { return consumed_; }

    // The column named `name` among the header row's fields (taken by the first next()), or -1.
    int column(std::string_view name) const;
    // Reads the header row; false when the file is empty.
    bool readHeader();

private:
    bool fill();

    Source source_;
    std::vector<char> buffer_;
    std::size_t at_ = 0, end_ = 0;
    std::int64_t consumed_ = 0;
    bool eof_ = false, failed_ = false, unterminated_ = false, first_ = true;
    std::string row_;
    std::vector<std::size_t> ends_;
    std::vector<std::string_view> fields_;
    std::vector<std::string> header_;
};

// The field at `column`; empty where the column is absent or the row too short to hold it.
inline std::string_view field(const std::vector<std::string_view>& fields, int column) {
    return column >= 0 && std::size_t(column) < fields.size() ? fields[std::size_t(column)]
                                                              : std::string_view();
}

} // namespace gtfs
