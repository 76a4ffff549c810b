#pragma once
// A GTFS feed's zip, read entry by entry with libzip: an entry is inflated as it is read, never
// held whole.
#include <QString>
#include <cstdint>
#include <memory>

struct zip;
struct zip_file;

namespace gtfs {

// One entry, open for reading from its start.
class ZipEntry {
public:
    ZipEntry(zip_file* file, std::int64_t size) : file_(file), size_(size) {}
    ~ZipEntry();
    ZipEntry(const ZipEntry&) = delete;
    ZipEntry& operator=(const ZipEntry&) = delete;

    // Up to `room` bytes into `into`; 0 at the end, -1 on a damaged entry.
    std::int64_t read(char* into, std::int64_t room);
    // Its inflated size, as the zip's directory says.
    std::int64_t size() const { return size_; }

private:
    zip_file* file_;
    std::int64_t size_;
};

class FeedZip {
public:
    // Opens the zip at `path`; error() says why when it can't.
    explicit FeedZip(const QString& path);
    ~FeedZip();
    FeedZip(const FeedZip&) = delete;
    FeedZip& operator=(const FeedZip&) = delete;

    bool isOpen() const { return zip_ != nullptr; }
    QString error() const { return error_; }
    // Whether the feed holds `name` at its top level (GTFS names its files so).
    bool has(const char* name) const;
    // The entry, or nullptr (error() then says why).
    std::unique_ptr<ZipEntry> open(const char* name);

private:
    zip* zip_ = nullptr;
    QString error_;
};

} // namespace gtfs
