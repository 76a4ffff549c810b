/*
 * Turns one stop of a GTFS feed on one date into a sorted list of trains, and writes such a list
 * as timetable text. Importer::run() narrows step by step: the calendar, the stop, the routes,
 * their trips, and last the stop times, with each step keeping what later ones look up. The files
 * are read through FeedFile, which finds the columns, passes whole rows on and counts the others.
 * Calls point at their trips until the result copies the names. A step that fails returns the
 * result so far with its error set.
 */
#include "gtfs/GtfsImport.h"

#include "gtfs/CsvStream.h"
#include "gtfs/FeedZip.h"
#include "gtfs/ServiceDays.h"

#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <map>
#include <memory>

namespace gtfs {
namespace {

constexpr int DaySeconds = 24 * 60 * 60;
// Choices listed at most, when a stop's name matches many.
constexpr int MaxChoices = 30;

QString text(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

std::optional<int> wholeNumber(std::string_view bytes) {
    // Nine digits at most: 999999999 fits an int and ten digits might not. An empty text, a sign,
    // a space or a decimal point gives nothing at all, not the part of the number before it.
    if (bytes.empty() || bytes.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const char c : bytes) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "25:10:00" (hours of one to three digits) as seconds from the service day's start; -1 when it
// is no such time.
int serviceSeconds(std::string_view time) {
    const std::size_t colon = time.find(':');
    // The length is tested before time[colon + 3] is read, which keeps that index inside the text.
    // 8:05:00 passes, with its colon at 1 and 7 characters; 08:05 fails, as its 5 characters are
    // not 2 + 6.
    if (colon == std::string_view::npos || colon == 0 || colon > 3 || time.size() != colon + 6 ||
        time[colon + 3] != ':')
        return -1;
    const auto hours = wholeNumber(time.substr(0, colon));
    const auto minutes = wholeNumber(time.substr(colon + 1, 2));
    const auto seconds = wholeNumber(time.substr(colon + 4, 2));
    if (!hours || !minutes || !seconds || *minutes > 59 || *seconds > 59)
        return -1;
    // The hours are not held below 24, because a trip can run past the midnight that ends its
    // service day: 25:10:00 gives 90000 + 600 = 90600.
    return *hours * 3600 + *minutes * 60 + *seconds;
}

// A name fit for one line of the timetable: no line ends or control characters, single spaces.
QString oneLine(const QString& name) {
    // A control character becomes a space and is not just dropped, so the words on both sides of a
    // line end stay apart. simplified() then trims the ends and makes one space of each run.
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name)
        clean += c.category() == QChar::Other_Control ? QChar(u' ') : c;
    return clean.simplified();
}

// One file of the feed, its header read and its needed columns found.
class FeedFile {
public:
    FeedFile(FeedZip& zip, const char* name) : name_(QString::fromLatin1(name)) {
        entry_ = zip.open(name);
        // Without an entry there is no stream either, so a caller has to test ok() before it uses
        // next(), fields(), at() or done().
        if (!entry_) {
            error_ = zip.error();
            return;
        }
        // The stream reads through a plain pointer to the entry. entry_ is declared before
        // stream_, so the stream is destroyed first and doesn't outlive what it reads from.
        stream_ =
            std::make_unique<CsvStream>([entry = entry_.get()](char* into, std::int64_t room) {
                return entry->read(into, room);
            });
        if (!stream_->readHeader())
            error_ = QStringLiteral("%1 in the feed is empty").arg(name_);
    }

    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    // The column, or -1; when `needed`, its absence is the file's error.
    int column(std::string_view name, bool needed = true) {
        // Once an error is set, later calls give -1 and leave it alone. The first thing that went
        // wrong is the one reported, and a run of column() calls needs a single ok() test after
        // it.
        const int at = ok() ? stream_->column(name) : -1;
        if (at < 0 && needed && ok())
            error_ = QStringLiteral("%1 in the feed has no column %2").arg(name_, text(name));
        return at;
    }
    // The next row that is whole; rows cut short or with a quote left open are counted.
    bool next() {
        while (stream_->next()) {
            // A row must reach the highest needed column: with 0, 3 and 5 needed, five fields are
            // too few and six are enough. An optional column that the row doesn't reach reads as
            // empty through at().
            if (stream_->unterminated() || stream_->fields().size() <= std::size_t(lastNeeded_)) {
                ++malformed_;
                continue;
            }
            return true;
        }
        // A damaged file ends the rows just as the end of the file does. Callers therefore test
        // ok() again after their loop, or half a file would pass for a whole one.
        if (stream_->failed())
            error_ = QStringLiteral("%1 in the feed is damaged").arg(name_);
        return false;
    }
    void needs(std::initializer_list<int> columns) { lastNeeded_ = std::max(columns); }
    const std::vector<std::string_view>& fields() const { return stream_->fields(); }
    std::string_view at(int column) const { return field(stream_->fields(), column); }
    void malformed() { ++malformed_; }
    int malformedCount() const { return malformed_; }
    const QString& name() const { return name_; }
    double done() const {
        // Both numbers count inflated bytes. A size of 0 gives 0 here, which avoids a division by
        // zero.
        return entry_->size() > 0 ? double(stream_->bytesRead()) / double(entry_->size()) : 0.0;
    }

private:
    QString name_, error_;
    std::unique_ptr<ZipEntry> entry_;
    std::unique_ptr<CsvStream> stream_;
    int lastNeeded_ = 0, malformed_ = 0;
};

struct Stop {
    std::string id, parent;
    QString name;
};

struct StopsRead {
    QString error;
    std::vector<Stop> matches;                                 // by name or id, before collapsing
    std::vector<std::pair<std::string, std::string>> children; // (parent_station, stop_id)
    int malformed = 0;
};

// Reads stops.txt once: the stops that match, and which stop lies in which station.
StopsRead readStops(FeedZip& zip, const QString& query) {
    StopsRead read;
    FeedFile file(zip, "stops.txt");
    const int id = file.column("stop_id");
    const int name = file.column("stop_name", false);
    const int parent = file.column("parent_station", false);
    const int type = file.column("location_type", false);
    if (!file.ok()) {
        read.error = file.error();
        return read;
    }
    file.needs({id});
    const QByteArray exactId = query.toUtf8();
    std::vector<Stop> byId;
    while (file.next()) {
        const std::string_view stopId = file.at(id);
        if (stopId.empty()) {
            file.malformed();
            continue;
        }
        // The child is noted before its name or type is looked at. A search that finds only the
        // station still needs the ids of its platforms, because the stop times may name the
        // platform and not the station.
        const std::string_view parentId = file.at(parent);
        if (!parentId.empty())
            read.children.emplace_back(parentId, stopId);
        // Entrances, nodes and boarding areas are no stop a train calls at.
        const std::string_view kind = file.at(type);
        if (!kind.empty() && kind != "0" && kind != "1")
            continue;
        // The id is compared byte for byte, case included, while a name only has to contain the
        // query, in either case. An empty query finds nothing, as rows with an empty stop_id were
        // dropped above.
        const bool idMatches = stopId == std::string_view(exactId.constData(), exactId.size());
        const QString stopName = text(file.at(name));
        if (idMatches)
            byId.push_back({std::string(stopId), std::string(parentId), stopName});
        else if (!query.isEmpty() && stopName.contains(query, Qt::CaseInsensitive))
            read.matches.push_back({std::string(stopId), std::string(parentId), stopName});
    }
    if (!file.ok())
        read.error = file.error();
    // A stop_id given exactly is that stop, whatever names hold it too.
    if (!byId.empty())
        read.matches = byId;
    read.malformed = file.malformedCount();
    return read;
}

// Platforms whose station matches too stand for their station.
std::vector<Stop> collapsed(const std::vector<Stop>& matches) {
    // If station S matches together with its platforms S1 and S2, only S is kept; if S itself
    // doesn't match, both platforms stay. Only the direct parent is looked up.
    StringMap<bool> ids;
    for (const Stop& stop : matches)
        ids.emplace(stop.id, true);
    std::vector<Stop> kept;
    for (const Stop& stop : matches)
        if (stop.parent.empty() || !ids.contains(stop.parent))
            kept.push_back(stop);
    return kept;
}

QList<StopChoice> choicesOf(const std::vector<Stop>& stops) {
    QList<StopChoice> choices;
    for (const Stop& stop : stops)
        choices.push_back({text(stop.id), stop.name});
    // Sorted by name and then by id, so stops that share a name come in the same order wherever
    // they stand in the feed.
    std::sort(choices.begin(), choices.end(), [](const StopChoice& a, const StopChoice& b) {
        return std::pair(a.name, a.id) < std::pair(b.name, b.id);
    });
    return choices;
}

QString missingFiles(const FeedZip& zip) {
    QStringList missing;
    for (const char* name : {"stops.txt", "routes.txt", "trips.txt", "stop_times.txt"})
        if (!zip.has(name))
            missing << QString::fromLatin1(name);
    // Either calendar file will do, since a feed can give its service days as weekly patterns, as
    // single dates or as both.
    if (!zip.has("calendar.txt") && !zip.has("calendar_dates.txt"))
        missing << QStringLiteral("calendar.txt or calendar_dates.txt");
    return missing.join(QStringLiteral(", "));
}

struct Route {
    QString shortName, longName;
};

// A run every `headway` seconds from `start` until before `end` (frequencies.txt).
struct Headway {
    int start, end, headway;
};

struct Trip {
    unsigned days = 0; // ServiceDays::runs
    QString name;
    record::Direction direction = record::Direction::Unknown;
    // A trip that runs by frequency: its stop times count from its first one, which is found
    // as the rows go by.
    std::vector<Headway> headways;
    // Starts at the largest int, so the first std::min() takes the time of the row at hand.
    int first = std::numeric_limits<int>::max();
};

// A call of a trip that runs by frequency: placed once its trip's first stop time is known.
struct TemplateCall {
    int seconds;
    const Trip* trip;
};

// One train at the stop: minute runs from 0 to 1439 on the date asked for, and trip points into
// the map of trips that run() holds.
struct Call {
    int minute;
    const Trip* trip;
};

} // namespace

int ImportResult::skippedTotal() const {
    int total = 0;
    for (const SkippedRows& rows : skipped)
        total += rows.count;
    return total;
}

bool isRailRoute(int routeType) {
    // Route type 2 is rail in the basic GTFS list, and 100 to 117 are the railway services of the
    // extended one. A tram (0) or a metro (1) is not rail here.
    return routeType == 2 || (routeType >= 100 && routeType <= 117);
}

StopSearch findStops(const QString& feed, const QString& query) {
    StopSearch search;
    FeedZip zip(feed);
    if (!zip.isOpen()) {
        search.error = zip.error();
        return search;
    }
    // The same search as in run(), but without its pick of a name given whole, so all the
    // candidates are listed.
    StopsRead read = readStops(zip, query.trimmed());
    search.error = read.error;
    search.stops = choicesOf(collapsed(read.matches));
    return search;
}

void Importer::tell(int percent) {
    // Signals only when the percentage changes. run() first sets told_ to -1, so its opening 0 is
    // sent on a second import too.
    if (percent != told_) {
        told_ = percent;
        emit progress(percent);
    }
}

ImportResult Importer::run(const ImportOptions& options) {
    ImportResult result;
    told_ = -1;
    tell(0);
    // Returns a copy of the result as it stands, so the choices and the skipped rows recorded
    // before the failure go out with the error.
    const auto fail = [&result](const QString& why) {
        result.error = why;
        return result;
    };
    const auto count = [&result](const FeedFile& file, int extra = 0) {
        if (const int n = file.malformedCount() + extra; n > 0)
            result.skipped.push_back({file.name(), n});
    };
    if (!options.date.isValid())
        return fail(QStringLiteral("no date given"));

    FeedZip zip(options.feed);
    if (!zip.isOpen())
        return fail(zip.error());
    if (const QString missing = missingFiles(zip); !missing.isEmpty())
        return fail(
            QStringLiteral("%1 is not a GTFS feed: it has no %2").arg(options.feed, missing));

    // The calendar first: a date it doesn't cover needs no more reading.
    ServiceDays services(options.date);
    if (zip.has("calendar.txt")) {
        FeedFile file(zip, "calendar.txt");
        static const char* const Days[] = {"monday", "tuesday",  "wednesday", "thursday",
                                           "friday", "saturday", "sunday"};
        const int service = file.column("service_id");
        int day[7];
        for (int i = 0; i < 7; ++i)
            day[i] = file.column(Days[i]);
        const int start = file.column("start_date"), end = file.column("end_date");
        if (!file.ok())
            return fail(file.error());
        file.needs({service, day[0], day[1], day[2], day[3], day[4], day[5], day[6], start, end});
        while (file.next()) {
            // Bit i stands for Days[i], with Monday lowest: a service from Monday to Friday gives
            // 1 + 2 + 4 + 8 + 16 = 31. A flag other than 0 or 1 makes the whole row malformed.
            unsigned weekdays = 0;
            bool whole = true;
            for (int i = 0; i < 7; ++i) {
                const std::string_view flag = file.at(day[i]);
                whole = whole && (flag == "0" || flag == "1");
                weekdays |= flag == "1" ? 1u << i : 0u;
            }
            const QDate from = feedDate(file.at(start)), to = feedDate(file.at(end));
            if (!whole || !from.isValid() || !to.isValid() || file.at(service).empty()) {
                file.malformed();
                continue;
            }
            services.addWeekly(file.at(service), weekdays, from, to);
        }
        if (!file.ok())
            return fail(file.error());
        count(file);
    }
    if (zip.has("calendar_dates.txt")) {
        FeedFile file(zip, "calendar_dates.txt");
        const int service = file.column("service_id"), date = file.column("date"),
                  type = file.column("exception_type");
        if (!file.ok())
            return fail(file.error());
        file.needs({service, date, type});
        while (file.next()) {
            const QDate on = feedDate(file.at(date));
            const std::string_view kind = file.at(type);
            if (!on.isValid() || (kind != "1" && kind != "2") || file.at(service).empty()) {
                file.malformed();
                continue;
            }
            services.addException(file.at(service), on, kind == "1" ? 1 : 2);
        }
        if (!file.ok())
            return fail(file.error());
        count(file);
    }
    // Judged only after both files, since calendar_dates.txt can hold days that calendar.txt
    // lacks.
    if (!services.first().isValid())
        return fail(QStringLiteral("the feed's calendar holds no day"));
    if (options.date < services.first() || options.date > services.last())
        return fail(QStringLiteral("%1 lies outside the feed's calendar, which runs from %2 to %3")
                        .arg(options.date.toString(Qt::ISODate),
                             services.first().toString(Qt::ISODate),
                             services.last().toString(Qt::ISODate)));
    tell(1);

    // The stop, or the station and its platforms.
    const QString query = options.stop.trimmed();
    if (query.isEmpty())
        return fail(QStringLiteral("no stop given"));
    StopsRead stops = readStops(zip, query);
    if (!stops.error.isEmpty())
        return fail(stops.error);
    if (stops.malformed > 0)
        result.skipped.push_back({QStringLiteral("stops.txt"), stops.malformed});
    std::vector<Stop> candidates = collapsed(stops.matches);
    if (candidates.size() > 1) {
        // A name given whole picks its stop among those that only hold it.
        std::vector<Stop> whole;
        for (const Stop& stop : candidates)
            if (stop.name.compare(query, Qt::CaseInsensitive) == 0)
                whole.push_back(stop);
        // For the query Central, the stops Central and Central Square leave just the first. Two
        // stops both called Central settle nothing, and the full list of candidates is then
        // offered as choices.
        if (whole.size() == 1)
            candidates = whole;
    }
    if (candidates.empty())
        return fail(QStringLiteral("no stop in the feed is called \"%1\" or has it as its stop_id")
                        .arg(query));
    if (candidates.size() > 1) {
        result.choices = choicesOf(candidates);
        QStringList lines;
        for (qsizetype i = 0; i < std::min<qsizetype>(result.choices.size(), MaxChoices); ++i)
            lines << QStringLiteral("  %1  %2").arg(result.choices[i].id, result.choices[i].name);
        if (result.choices.size() > MaxChoices)
            lines << QStringLiteral("  and %1 more").arg(result.choices.size() - MaxChoices);
        return fail(QStringLiteral("\"%1\" matches %2 stops; give one of their stop_ids:\n%3")
                        .arg(query, QString::number(result.choices.size()), lines.join(u'\n')));
    }
    result.stop = {text(candidates.front().id), candidates.front().name};
    // These are the ids that the stop times are matched against: the stop itself and the stops
    // that name it as their parent. A platform chosen by its own id doesn't bring in the other
    // platforms of its station.
    StringMap<bool> stopIds;
    stopIds.emplace(candidates.front().id, true);
    for (const auto& [parent, child] : stops.children)
        if (parent == candidates.front().id)
            stopIds.emplace(child, true);
    // Lets go of the parent and child pairs, which can cover most of the feed's stops, before the
    // larger files are read.
    stops = {};
    tell(2);
    // A cancel is no failure: cancelled is set and error stays empty. It is looked for here and
    // again while the stop times are read.
    if (cancelled_) {
        result.cancelled = true;
        return result;
    }

    // The routes wanted.
    StringMap<Route> routes;
    {
        FeedFile file(zip, "routes.txt");
        const int id = file.column("route_id"), type = file.column("route_type");
        const int shortName = file.column("route_short_name", false),
                  longName = file.column("route_long_name", false);
        if (!file.ok())
            return fail(file.error());
        file.needs({id, type});
        while (file.next()) {
            const std::optional<int> routeType = wholeNumber(file.at(type));
            if (!routeType || file.at(id).empty()) {
                file.malformed();
                continue;
            }
            // A route left out here takes its trips with it, because a trip whose route isn't
            // found is passed over without being counted as malformed.
            if (options.allRoutes || isRailRoute(*routeType))
                routes.emplace(std::string(file.at(id)), Route{oneLine(text(file.at(shortName))),
                                                               oneLine(text(file.at(longName)))});
        }
        if (!file.ok())
            return fail(file.error());
        count(file);
    }
    tell(3);

    // The trips of those routes that run on a service day feeding the date.
    StringMap<Trip> trips;
    {
        FeedFile file(zip, "trips.txt");
        const int route = file.column("route_id"), service = file.column("service_id"),
                  id = file.column("trip_id");
        const int shortName = file.column("trip_short_name", false),
                  headsign = file.column("trip_headsign", false),
                  direction = file.column("direction_id", false);
        if (!file.ok())
            return fail(file.error());
        file.needs({route, service, id});
        while (file.next()) {
            if (file.at(id).empty()) {
                file.malformed();
                continue;
            }
            const auto routeFound = routes.find(file.at(route));
            if (routeFound == routes.end())
                continue;
            // The bits tell on which of the service days around the date the trip runs. With none
            // set it can't pass on the date, so it is dropped before its name is built.
            const unsigned days = services.runs(file.at(service));
            if (days == 0)
                continue;
            Trip trip;
            trip.days = days;
            const QString tripHeadsign = oneLine(text(file.at(headsign)));
            // The name is made of the route's short name, the trip's short name and the headsign,
            // each used once and only if given: S1, S1 and Harbour become S1 Harbour. The route's
            // long name stands in when the three are empty.
            QStringList parts;
            for (const QString& part :
                 {routeFound->second.shortName, oneLine(text(file.at(shortName))), tripHeadsign})
                if (!part.isEmpty() && !parts.contains(part))
                    parts << part;
            if (parts.isEmpty() && !routeFound->second.longName.isEmpty())
                parts << routeFound->second.longName;
            trip.name = parts.join(u' ');
            const QString directionId = text(file.at(direction));
            bool byHeadsign = false;
            // A rule whose key is neither 0 nor 1 is matched against the headsign, and one such
            // match sets the direction_id rules aside. The loops run on after a match, so where
            // several rules fit, the last one counts.
            for (const DirectionRule& rule : options.directions)
                if (rule.key != QLatin1String("0") && rule.key != QLatin1String("1") &&
                    !tripHeadsign.isEmpty() &&
                    rule.key.compare(tripHeadsign, Qt::CaseInsensitive) == 0) {
                    trip.direction = rule.direction;
                    byHeadsign = true;
                }
            if (!byHeadsign)
                for (const DirectionRule& rule : options.directions)
                    if (!directionId.isEmpty() && rule.key == directionId)
                        trip.direction = rule.direction;
            trips.emplace(std::string(file.at(id)), std::move(trip));
        }
        if (!file.ok())
            return fail(file.error());
        count(file);
    }
    // The trips have their own copies of the names, so the routes can go before the stop times are
    // read.
    routes = {};

    // Trips that run every so many minutes instead of at the times stop_times.txt gives.
    bool byFrequency = false;
    if (zip.has("frequencies.txt")) {
        FeedFile file(zip, "frequencies.txt");
        const int trip = file.column("trip_id"), start = file.column("start_time"),
                  end = file.column("end_time"), headway = file.column("headway_secs");
        if (!file.ok())
            return fail(file.error());
        file.needs({trip, start, end, headway});
        while (file.next()) {
            const int from = serviceSeconds(file.at(start)), to = serviceSeconds(file.at(end));
            const std::optional<int> every = wholeNumber(file.at(headway));
            // A window longer than the days that feed the date is no schedule.
            if (from < 0 || to < 0 || !every || *every <= 0 || to - from > 3 * DaySeconds) {
                file.malformed();
                continue;
            }
            // A trip with a headway is no longer placed at the times its rows give; they only tell
            // how long after its start it reaches the stop. byFrequency makes the loop below look
            // at rows of other stops too, where that start may be found.
            if (const auto found = trips.find(file.at(trip)); found != trips.end()) {
                found->second.headways.push_back({from, to, *every});
                byFrequency = true;
            }
        }
        if (!file.ok())
            return fail(file.error());
        count(file);
    }
    tell(5);

    // Every call at the stop, row by row.
    std::vector<Call> calls;
    std::vector<TemplateCall> templateCalls;
    const int offset = options.offsetMinutes * 60;
    // On service day d (days from the date) a train passes at d days + seconds + offset: it is
    // the date's when that lands on day 0.
    const auto call = [&calls, offset](const Trip& trip, int seconds) {
        // Bit 0 of days belongs to FirstDay. Take 25:10:00 with no offset: for d = -1 it is -86400
        // + 90600 = 4200, which is minute 70, so the train of the day before passes at 01:10. For
        // d = 0 it is 90600, past the end of the date, and is left out.
        for (int d = ServiceDays::FirstDay; d <= ServiceDays::LastDay; ++d) {
            if (!(trip.days >> (d - ServiceDays::FirstDay) & 1u))
                continue;
            const qint64 at = qint64(d) * DaySeconds + seconds + offset;
            // The offset can push a train over either midnight, so the range is tested after it is
            // added. Seconds are cut off, not rounded: 4259 is still minute 70.
            if (at >= 0 && at < DaySeconds)
                calls.push_back({int(at / 60), &trip});
        }
    };
    {
        FeedFile file(zip, "stop_times.txt");
        const int trip = file.column("trip_id"), stop = file.column("stop_id");
        const int arrival = file.column("arrival_time", false),
                  departure = file.column("departure_time", false);
        // One of the two time columns is enough. ok() is asked first so that an error the file
        // already has is reported by the next test and not as a missing column.
        if (file.ok() && arrival < 0 && departure < 0)
            return fail(QStringLiteral("stop_times.txt in the feed has no column departure_time"));
        if (!file.ok())
            return fail(file.error());
        file.needs({trip, stop});
        for (std::uint32_t row = 1; file.next(); ++row) {
            // At each 16384th whole row a cancel is looked for and the progress moves on from 5
            // towards 100: half the file gives 5 + 47 = 52. The clamp keeps it at 100 if more
            // bytes come out than the zip's directory stated.
            if ((row & 0x3fff) == 0) {
                if (cancelled_) {
                    result.cancelled = true;
                    return result;
                }
                tell(5 + int(95.0 * std::min(1.0, file.done())));
            }
            const bool atStop = stopIds.contains(file.at(stop));
            // Rows elsewhere matter only for a frequency trip's first stop time.
            if (!atStop && !byFrequency)
                continue;
            const auto tripFound = trips.find(file.at(trip));
            if (tripFound == trips.end())
                continue;
            Trip& found = tripFound->second;
            if (!atStop && found.headways.empty())
                continue;
            // The train passes the camera at its departure, or its arrival where it ends.
            std::string_view time = file.at(departure);
            if (time.empty())
                time = file.at(arrival);
            if (time.empty())
                continue; // a stop between timed ones: GTFS leaves its time to be guessed
            // A time that can't be read counts as malformed only here, after the filters above, so
            // bad times on rows that don't matter to this import are not in the count.
            const int seconds = serviceSeconds(time);
            if (seconds < 0) {
                file.malformed();
                continue;
            }
            if (found.headways.empty()) {
                call(found, seconds);
                continue;
            }
            // The trip starts at its earliest arrival, or at the departure of a row that has no
            // readable arrival. The rows can come in any order, so calls at the stop wait in
            // templateCalls until the whole file has been seen.
            const int arrives = serviceSeconds(file.at(arrival));
            found.first = std::min(found.first, arrives >= 0 ? arrives : seconds);
            if (atStop)
                templateCalls.push_back({seconds, &found});
        }
        if (!file.ok())
            return fail(file.error());
        count(file);
    }

    // Take a trip whose first time is 08:00 and that calls at the stop at 08:12, run every 1800
    // seconds from 06:00 until 07:00. Its starts are 21600 and 23400, and adding 29520 - 28800 =
    // 720 to each gives 06:12 and 06:42. There is no start at 07:00, as the end is not part of the
    // window.
    for (const TemplateCall& each : templateCalls)
        for (const Headway& runs : each.trip->headways)
            for (int start = runs.start; start < runs.end; start += runs.headway)
                call(*each.trip, start + each.seconds - each.trip->first);

    // The names are copied here, and the result no longer depends on the trips. Up to this point
    // no entry may leave that map, since the calls point into it.
    result.trains.reserve(calls.size());
    for (const Call& call : calls)
        result.trains.push_back({call.minute, call.trip->name, call.trip->direction});
    // Trains of the same minute are ordered by name. Where the name is the same too, the stable
    // sort keeps them in the order they were found.
    std::stable_sort(result.trains.begin(), result.trains.end(),
                     [](const ImportedTrain& a, const ImportedTrain& b) {
                         return std::pair(a.minute, a.name) < std::pair(b.minute, b.name);
                     });
    tell(100);
    // A date without trains is an error as well, so a result that has neither an error nor a
    // cancel holds at least one train.
    if (result.trains.empty())
        return fail(QStringLiteral("no %1 calls at %2 (%3) on %4")
                        .arg(options.allRoutes ? QStringLiteral("trip")
                                               : QStringLiteral("train (rail route)"),
                             result.stop.name, result.stop.id, options.date.toString(Qt::ISODate)));
    return result;
}

QByteArray timetableText(const std::vector<ImportedTrain>& trains, const QString& separator) {
    QByteArray text;
    for (const ImportedTrain& train : trains) {
        // Minute 485 gives 485 / 60 = 8 and 485 % 60 = 5, each padded to two digits: 08:05. An
        // empty separator stands for a colon.
        QString line = QStringLiteral("%1%2%3")
                           .arg(train.minute / 60, 2, 10, QLatin1Char('0'))
                           .arg(separator.isEmpty() ? QStringLiteral(":") : separator)
                           .arg(train.minute % 60, 2, 10, QLatin1Char('0'));
        if (!train.name.isEmpty())
            line += u' ' + train.name;
        if (train.direction != record::Direction::Unknown)
            line += u' ' + record::directionText(train.direction);
        text += line.toUtf8() + '\n';
    }
    return text;
}

QString writeTimetable(const QString& path, const std::vector<ImportedTrain>& trains,
                       const QString& separator) {
    // QSaveFile writes to a temporary file and puts it in the target's place only in commit(), so
    // a failed write leaves an earlier timetable as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    const QByteArray text = timetableText(trains, separator);
    if (file.write(text) != text.size() || !file.commit()) {
        // The reason is fetched first, because cancelWriting() sets an error of its own.
        const QString why = file.errorString();
        file.cancelWriting();
        return QStringLiteral("cannot write %1: %2").arg(path, why);
    }
    return {};
}

QString summary(const ImportResult& result, const QDate& date) {
    QString text =
        QStringLiteral("%1 %2 at %3 (%4) on %5")
            .arg(QString::number(result.trains.size()),
                 result.trains.size() == 1 ? QStringLiteral("train") : QStringLiteral("trains"),
                 result.stop.name, result.stop.id, date.toString(Qt::ISODate));
    // Only files that had rows left out are in the list, so the text reads, for example, 3
    // malformed rows left out (stops.txt 1, trips.txt 2), and has no such part when the total is
    // 0.
    if (const int skipped = result.skippedTotal(); skipped > 0) {
        QStringList files;
        for (const SkippedRows& rows : result.skipped)
            files << QStringLiteral("%1 %2").arg(rows.file, QString::number(rows.count));
        text += QStringLiteral("; %1 malformed rows left out (%2)")
                    .arg(QString::number(skipped), files.join(QStringLiteral(", ")));
    }
    return text;
}

} // namespace gtfs
