// Writes a GTFS feed of national size for the import benchmark: 400 stations of 4 platforms and
// 5000 bus stops, 200 rail and 300 bus routes, 50 services over a year with exceptions, and
// 50 000 trips of 20 calls each: a million stop times. The same feed for the same arguments.
//   bench_gtfs_feed FEED.zip
#include "FeedFiles.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Each draw moves this single state on, so adding or removing a draw changes the values that later
// draws give.
std::uint32_t state = 12345;
// Gives a number from 0 to below - 1, so below must not be 0. The multiplication wraps at 32 bits,
// which leaves the lowest bits with short cycles; the shift drops eight of them before the
// remainder is taken.
std::uint32_t next(std::uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
}

// Hours run on past 24, as GTFS wants for a trip that goes beyond midnight of its service day:
// 93600 seconds become 26:00:00, not 02:00:00.
std::string time(int seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_gtfs_feed FEED.zip\n");
        return 2;
    }
    constexpr int Stations = 400, Platforms = 4, BusStops = 5000, RailRoutes = 200, BusRoutes = 300,
                  Services = 50, RailTrips = 40000, BusTrips = 10000, Calls = 20;
    testsupport::FeedTexts feed;
    feed["agency.txt"] = "agency_id,agency_name,agency_url,agency_timezone\n"
                         "A,Rail,https://example.org,Europe/Amsterdam\n";
    std::string& stops = feed["stops.txt"];
    stops = "stop_id,stop_name,stop_lat,stop_lon,location_type,parent_station,platform_code\n";
    for (int s = 0; s < Stations; ++s) {
        const std::string name = "Station " + std::to_string(s) + " Centraal";
        stops += "st" + std::to_string(s) + "," + name + ",52.1,5.1,1,,\n";
        // Platforms count from 1 and get ids such as st7:3. The stop times below build the same
        // form of id, so the two must change together.
        for (int p = 1; p <= Platforms; ++p)
            stops += "st" + std::to_string(s) + ":" + std::to_string(p) + "," + name +
                     ",52.1,5.1,0,st" + std::to_string(s) + "," + std::to_string(p) + "\n";
    }
    for (int b = 0; b < BusStops; ++b)
        stops += "bus" + std::to_string(b) + ",Halte " + std::to_string(b) + ",52.2,5.2,0,,\n";

    std::string& routes = feed["routes.txt"];
    routes = "route_id,agency_id,route_short_name,route_long_name,route_type\n";
    // Every third route has the basic rail type 2, the others an extended type from 101 to 117:
    // route 3 gets 2, route 22 gets 104.
    for (int r = 0; r < RailRoutes; ++r)
        routes += "r" + std::to_string(r) + ",A,IC,Intercity " + std::to_string(r) + "," +
                  std::to_string(r % 3 == 0 ? 2 : 100 + r % 18) + "\n";
    for (int r = 0; r < BusRoutes; ++r)
        routes += "b" + std::to_string(r) + ",A," + std::to_string(r) + ",Bus " +
                  std::to_string(r) + ",3\n";

    std::string& calendar = feed["calendar.txt"];
    calendar = "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,"
               "end_date\n";
    for (int s = 0; s < Services; ++s) {
        calendar += "svc" + std::to_string(s);
        // Two of the three possible draws are not zero, so a service runs on a given weekday with
        // a chance of about two in three.
        for (int d = 0; d < 7; ++d)
            calendar += next(3) ? ",1" : ",0";
        calendar += ",20260101,20261231\n";
    }
    std::string& dates = feed["calendar_dates.txt"];
    dates = "service_id,date,exception_type\n";
    for (int e = 0; e < 5000; ++e) {
        char day[16];
        // Days end at 28 so that the date exists in every month, February too.
        std::snprintf(day, sizeof day, "2026%02u%02u", 1 + next(12), 1 + next(28));
        dates +=
            "svc" + std::to_string(next(Services)) + "," + day + "," + (next(2) ? "1" : "2") + "\n";
    }

    std::string& trips = feed["trips.txt"];
    trips = "route_id,service_id,trip_id,trip_short_name,trip_headsign,direction_id,shape_id\n";
    std::string& times = feed["stop_times.txt"];
    times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence,pickup_type,"
            "drop_off_type,shape_dist_traveled\n";
    // Room for 70 million characters at once, so the text isn't moved again and again as it grows.
    // A row takes at most 46 characters, so 70 leaves a margin.
    times.reserve(std::size_t(RailTrips + BusTrips) * Calls * 70);
    for (int t = 0; t < RailTrips + BusTrips; ++t) {
        const bool rail = t < RailTrips;
        const std::string id = "t" + std::to_string(t);
        trips += (rail ? "r" + std::to_string(next(RailRoutes))
                       : "b" + std::to_string(next(BusRoutes))) +
                 ",svc" + std::to_string(next(Services)) + "," + id + "," +
                 std::to_string(1000 + t) + ",Station " + std::to_string(next(Stations)) +
                 " Centraal," + std::to_string(next(2)) + ",shp" + std::to_string(t % 500) + "\n";
        // From 05:00 to 26:00, a call every two to five minutes.
        int at = 5 * 3600 + int(next(21 * 3600));
        // Each call moves 1 to 3 stations on, at most 57 over a trip's 19 moves, so a rail trip
        // never meets a station twice, even when it wraps from 399 to 0.
        int station = int(next(Stations));
        for (int c = 1; c <= Calls; ++c) {
            const std::string stop =
                rail ? "st" + std::to_string(station) + ":" + std::to_string(1 + next(Platforms))
                     : "bus" + std::to_string(next(BusStops));
            // The stop lasts 60 seconds and the next arrival is 120 to 299 seconds after this one,
            // so times rise along the trip: arriving 08:00:00, leaving 08:01:00, arriving next
            // from 08:02:00 to 08:04:59.
            times += id + "," + time(at) + "," + time(at + 60) + "," + stop + "," +
                     std::to_string(c) + ",0,0," + std::to_string(c * 1234) + "\n";
            at += 120 + int(next(180));
            // Rail trips run along the line of stations, so station 0 is one of many.
            station = (station + 1 + int(next(3))) % Stations;
        }
    }
    if (!testsupport::writeFeed(QString::fromLocal8Bit(argv[1]), feed)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
