/*
 * Cuts a stream of bytes into rows of trimmed fields. fill() asks the source for the next buffer,
 * next() gathers one row's characters in a single string, without the quotes, and notes where each
 * field ends. The fields are then views into that string and die with the next call, so
 * readHeader() copies the names that column() searches later.
 */
#include "gtfs/CsvStream.h"

#include <algorithm>

namespace gtfs {
namespace {
constexpr std::size_t BufferSize = 256 * 1024;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}
} // namespace

CsvStream::CsvStream(Source source) : source_(std::move(source)), buffer_(BufferSize) {}

bool CsvStream::fill() {
    if (eof_)
        return false;
    const std::int64_t got = source_(buffer_.data(), std::int64_t(buffer_.size()));
    // The end and an error are both final: eof_ keeps the source from being asked again, and
    // failed_ tells the two apart.
    if (got <= 0) {
        eof_ = true;
        failed_ = got < 0;
        return false;
    }
    at_ = 0;
    end_ = std::size_t(got);
    consumed_ += got;
    return true;
}

bool CsvStream::next() {
    for (;;) {
        row_.clear();
        ends_.clear();
        unterminated_ = false;
        bool quoted = false, sawAny = false, afterQuote = false;
        for (;;) {
            if (at_ == end_ && !fill()) {
                if (!sawAny)
                    return false;
                unterminated_ = quoted;
                break;
            }
            // Plain characters up to the next one that means something, in one go.
            const char* begin = buffer_.data() + at_;
            const char* stop = buffer_.data() + end_;
            const char* special =
                quoted ? std::find(begin, stop, '"') : std::find_if(begin, stop, [](char c) {
                    return c == ',' || c == '\n' || c == '\r' || c == '"';
                });
            if (special != begin) {
                row_.append(begin, special);
                sawAny = true;
                afterQuote = false;
                at_ += std::size_t(special - begin);
                continue;
            }
            const char c = *special;
            ++at_;
            sawAny = true;
            if (quoted) {
                // A quote ends the field, unless another follows it.
                quoted = false;
                afterQuote = true;
                continue;
            }
            // A quote straight after a closing one was half of a doubled quote. In "a""b" the
            // second quote closes the field, the third adds a quote to the row and opens the field
            // again, and the result is a"b.
            if (c == '"') {
                if (afterQuote)
                    row_ += '"';
                quoted = true;
                afterQuote = false;
            } else if (c == ',') {
                ends_.push_back(row_.size());
                afterQuote = false;
            } else {
                afterQuote = false;
                // A CR may be the last byte of a buffer, so the LF is looked for in the next one
                // too, and the pair still ends one row.
                if (c == '\r' && (at_ < end_ || fill()) && buffer_[at_] == '\n')
                    ++at_;
                break;
            }
        }
        // The last field has no comma to end it. For a,bc the row is now abc and ends_ holds 1 and
        // 3.
        ends_.push_back(row_.size());
        // A byte-order mark before the first row is no part of its first field.
        if (first_) {
            first_ = false;
            if (std::string_view(row_).substr(0, 3) == "\xEF\xBB\xBF" && ends_.front() >= 3) {
                row_.erase(0, 3);
                for (std::size_t& end : ends_)
                    end -= 3;
            }
        }
        if (ends_.size() == 1 && row_.empty())
            continue; // a blank line
        // The views are made only when the row is complete, since appending to row_ can move its
        // storage.
        fields_.clear();
        std::size_t from = 0;
        for (const std::size_t to : ends_) {
            fields_.push_back(trimmed(std::string_view(row_).substr(from, to - from)));
            from = to;
        }
        return true;
    }
}

bool CsvStream::readHeader() {
    if (!next())
        return false;
    header_.assign(fields_.begin(), fields_.end());
    return true;
}

int CsvStream::column(std::string_view name) const {
    const auto found = std::find(header_.begin(), header_.end(), name);
    return found == header_.end() ? -1 : int(found - header_.begin());
}

} // namespace gtfs
