/*
 * Packs a map of file names and texts into a zip through libzip, and supplies a small ready-made
 * feed to pack. A test can take that feed, add, replace or erase entries, and write the result, so
 * each odd feed is told by its difference from the small one. libzip borrows the texts instead of
 * copying them and does the real writing when the archive is closed, so the map has to stay alive
 * and unchanged until then. The expected timetables and counts in the tests are worked out from
 * these very rows.
 */
#include "FeedFiles.h"

#include <QFile>
#include <zip.h>

namespace testsupport {

// An archive already at the path is emptied first, so nothing of an earlier feed gets into the new
// one.
bool writeFeed(const QString& path, const FeedTexts& files) {
    int code = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const auto& [name, text] : files) {
        // The last argument, 0, leaves the buffer with the caller: libzip must not free memory
        // that belongs to a std::string.
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        // Once added, the source belongs to the archive; only after a failed add is it still ours
        // to free. Freeing a null source does nothing, so both failures can share one branch.
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            // Frees the archive without writing anything to the path.
            zip_discard(archive);
            return false;
        }
    }
    // The texts are read when the zip is closed, while `files` still holds them.
    return zip_close(archive) == 0;
}

// Changing a row here shifts expectations elsewhere. The two malformed stop times are ic1's "7:6"
// and the ic2 row that ends after its first field. spr1 has no departure, so its arrival counts:
// 08:15, or 08:17 with an offset of 2.
FeedTexts smallFeed() {
    return {
        {"agency.txt", "agency_id,agency_name,agency_url,agency_timezone\n"
                       "NS,NS,https://example.org,Europe/Amsterdam\n"},
        {"stops.txt", "\xEF\xBB\xBFstop_id,stop_name,stop_lat,stop_lon,location_type,"
                      "parent_station\r\n"
                      "AMF,Amersfoort Centraal,52.15,5.37,1,\r\n"
                      "AMF:1,Amersfoort Centraal,52.15,5.37,0,AMF\r\n"
                      "AMF:2,\"Amersfoort Centraal, spoor 2\",52.15,5.37,0,AMF\r\n"
                      "AMF:E,Amersfoort Centraal ingang,52.15,5.37,2,AMF\r\n"
                      "AMFS,Amersfoort Schothorst,52.17,5.40,0,\r\n"
                      "UT,Utrecht Centraal,52.09,5.11,1,\r\n"
                      "UT:5,Utrecht Centraal,52.09,5.11,0,UT\r\n"},
        {"routes.txt", "route_id,agency_id,route_short_name,route_long_name,route_type\n"
                       "IC,NS,IC,Intercity,2\n"
                       "SPR,NS,SPR,Sprinter,103\n"
                       "BUS,NS,5,Stadsbus,3\n"
                       "NIGHT,NS,,Nachtnet,2\n"},
        {"trips.txt", "route_id,service_id,trip_id,trip_short_name,trip_headsign,direction_id\n"
                      "IC,WD,ic1,3500,Utrecht Centraal,0\n"
                      "IC,WD,ic2,3541,Zwolle,1\n"
                      "SPR,WD,spr1,,Utrecht Centraal,0\n"
                      "NIGHT,WE,n1,1401,Nachttrein,1\n"
                      "NIGHT,WD,n2,1403,Nachttrein,1\n"
                      "NIGHT,WD,n3,1405,Nachttrein,1\n"
                      "IC,WD,ic3,3502,Utrecht Centraal,0\n"
                      "BUS,WD,bus1,,Centrum,0\n"
                      "IC,WE,ic9,3600,Utrecht Centraal,0\n"},
        {"stop_times.txt", "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
                           "ic1,07:00:00,07:01:00,AMF:1,1\n"
                           "ic1,07:30:00,07:31:00,UT:5,2\n"
                           "ic2,07:10:30,07:12:00,AMF:2,1\n"
                           "spr1,08:15:00,,AMF:1,5\n"
                           "n1,24:40:00,24:40:00,AMF:1,3\n"
                           "n2,25:10:00,25:10:00,AMF:1,3\n"
                           "n3,00:20:00,00:20:00,AMF:1,1\n"
                           "ic3,23:56:00,23:58:00,AMF:1,4\n"
                           "bus1,08:00:00,08:00:00,AMFS,1\n"
                           "ic9,10:00:00,10:00:00,AMF:1,1\n"
                           "ic1,7:6,,AMF:1,3\n"
                           "ic2\n"},
        {"calendar.txt", "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,"
                         "start_date,end_date\n"
                         "WD,1,1,1,1,1,0,0,20260601,20260630\n"
                         "WE,0,0,0,0,0,1,1,20260601,20260630\n"},
        {"calendar_dates.txt", "service_id,date,exception_type\n"
                               "WD,20260616,2\n"
                               "WE,20260616,1\n"},
    };
}

} // namespace testsupport
