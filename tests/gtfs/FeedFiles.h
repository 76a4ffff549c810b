#pragma once
// GTFS feeds for tests and benchmarks: zips written with libzip from files' texts.
#include <QString>
#include <map>
#include <string>

namespace testsupport {

using FeedTexts = std::map<std::string, std::string>; // file name -> its text

// Writes the files, deflated, into a new zip at `path`; false when it can't.
bool writeFeed(const QString& path, const FeedTexts& files);

// A small feed around Monday 2026-06-15: a station with two platforms, rail routes (one with an
// extended route type), a bus route, night trips past 24:00 on the days around it, a weekday and
// a weekend service with an exception each on Tuesday 2026-06-16, and two malformed stop times.
FeedTexts smallFeed();

} // namespace testsupport
