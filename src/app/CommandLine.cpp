/*
 * Turns the program's arguments into a CommandLine, or into one message in its error field that
 * says what was wrong. A single loop matches each argument against the options, takes the value
 * from after an equals sign or from the next argument, and hands numbers, sizes and block
 * positions to small strict parsers that return nothing on bad text. Rules that span several
 * options are checked after the loop, because the options may come in any order. The help text at
 * the end is written by hand beside it.
 */
#include "app/CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace {

// Half a day either way.
constexpr int MaxOffsetMinutes = 720;

// Small enough that a picture of it is a sane bitmap, large enough for any camera.
constexpr int MaxSide = 8192;
// Large enough to hold a block with its margin several times over. Each pixel of a smaller
// picture stands for so many of the camera's that sampling the blocks of one frame would take
// most of a second on the streaming thread.
constexpr int MinWidth = 64, MinHeight = 48;
constexpr int MaxFramesPerSecond = 1000;

// "320x240": two whole numbers, at least MinWidth and MinHeight and at most MaxSide, with an x
// between them.
std::optional<QSize> frameSizeOf(const QString& text) {
    // The x is a small letter: "320X240" stays one part and "320x240x3" gives three, so both are
    // refused.
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    // The flags catch numbers too long for an int, which pass the digit check below but come back
    // from toInt as 0.
    bool wideOk = false, highOk = false;
    const int width = parts[0].toInt(&wideOk), height = parts[1].toInt(&highOk);
    // toInt takes a sign and blanks; a size is plain digits.
    const auto digits = [](const QString& part) {
        return !part.isEmpty() && std::all_of(part.begin(), part.end(),
                                              [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    // Both limits are inclusive: 64x48 and 8192x8192 are taken, 63x48 is not.
    if (!wideOk || !highOk || !digits(parts[0]) || !digits(parts[1]) || width < MinWidth ||
        height < MinHeight || width > MaxSide || height > MaxSide)
        return std::nullopt;
    return QSize(width, height);
}

// Plain digits from lowest to highest.
std::optional<int> wholeNumber(const QString& text, int lowest, int highest) {
    // Nine digits are at most 999999999, which fits an int, so the toInt below can't overflow and
    // needs no flag. Leading zeros count towards the nine: "0000000010" is refused although it
    // means 10. With no sign allowed, a caller that wants negative numbers has to take the minus
    // off first.
    if (text.isEmpty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int number = text.toInt();
    if (number < lowest || number > highest)
        return std::nullopt;
    return number;
}

// "X1,Y1,X2,Y2": four whole numbers, the top-left pixels of block 1 and block 2.
std::optional<std::array<QPoint, 2>> blocksOf(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    std::array<int, 4> n{};
    for (int i = 0; i < 4; ++i) {
        // Blanks around a number are dropped, so a quoted "10, 20, 200, 20" works too. An empty
        // part, as in "10,,200,20", is refused by wholeNumber.
        const std::optional<int> value = wholeNumber(parts[i].trimmed(), 0, MaxSide);
        if (!value)
            return std::nullopt;
        n[size_t(i)] = *value;
    }
    // "10,20,200,20" puts block 1 at (10, 20) and block 2 at (200, 20). Whether they fit in the
    // picture isn't judged here, since its size may not be known yet.
    return std::array<QPoint, 2>{QPoint(n[0], n[1]), QPoint(n[2], n[3])};
}

} // namespace

// Reading stops at the first error, and the fields filled before it keep their values, so a caller
// must look at error before it uses the rest. --help and --version don't end the loop: a bad
// option after them still gives an error. An option given twice keeps its last value, except
// --direction, which adds a rule each time.
CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    bool importing = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // True means that the argument is this option, not that its value is good: a missing value
        // also returns true, with error set and the target untouched. That is why the branches
        // below look at error before they use the value. Returning false there instead would let
        // the argument fall through to "unknown option", which would replace the message.
        auto value = [&](const QString& name, QString& into) {
            // The equals sign is part of the comparison, so a longer name that starts the same
            // isn't mistaken for this one. "--camera=" gives an empty value, without an error.
            if (arg.startsWith(name + QLatin1Char('='))) {
                into = arg.mid(name.size() + 1);
                return true;
            }
            if (arg != name)
                return false;
            if (i + 1 >= argc) {
                line.error = QStringLiteral("%1 needs a value").arg(name);
                return true;
            }
            // Moving i on keeps the loop from reading the value as an option of its own. Whatever
            // comes next is taken, even with a leading dash: "--offset -5" depends on that.
            into = QString::fromLocal8Bit(argv[++i]);
            return true;
        };
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            line.help = true;
        else if (arg == QLatin1String("--version"))
            line.version = true;
        else if (arg == QLatin1String("--steady"))
            line.steady = true;
        else if (arg == QLatin1String("--notify"))
            line.notify = true;
        else if (value(QStringLiteral("--camera"), line.camera) ||
                 value(QStringLiteral("--data-dir"), line.dataDir)) {
            if (!line.error.isEmpty())
                return line;
        } else if (QString size; value(QStringLiteral("--size"), size)) {
            if (!line.error.isEmpty())
                return line;
            const std::optional<QSize> parsed = frameSizeOf(size);
            if (!parsed) {
                line.error = QStringLiteral("--size needs a width from %1 and a height from %2 "
                                            "pixels, both up to %3, such as 320x240, not \"%4\"")
                                 .arg(QString::number(MinWidth), QString::number(MinHeight),
                                      QString::number(MaxSide), size);
                return line;
            }
            line.size = *parsed;
        } else if (QString days; value(QStringLiteral("--keep-days"), days)) {
            if (!line.error.isEmpty())
                return line;
            bool whole = false;
            // toInt gives 0 for text it can't read, and 0 is a valid choice here that keeps every
            // picture. Without the flag, a typing error such as "3O" would silently turn the
            // pruning off.
            line.keepDays = days.toInt(&whole);
            if (!whole || line.keepDays < 0) {
                line.error = QStringLiteral("--keep-days needs a whole number of days, 0 or more");
                return line;
            }
        } else if (QString minutes; value(QStringLiteral("--match-minutes"), minutes)) {
            if (!line.error.isEmpty())
                return line;
            line.matchMinutes = wholeNumber(minutes, 0, record::MaxMatchMinutes);
            // This asks whether there is a number at all, not whether it is zero: a given 0 is
            // kept as 0. The field stays empty when the option is absent, which leaves room for
            // the value from setup.ini or the default.
            if (!line.matchMinutes) {
                line.error = QStringLiteral("--match-minutes needs a whole number of minutes "
                                            "from 0 to %1, not \"%2\"")
                                 .arg(QString::number(record::MaxMatchMinutes), minutes);
                return line;
            }
        } else if (QString metres; value(QStringLiteral("--block-distance"), metres)) {
            if (!line.error.isEmpty())
                return line;
            line.blockDistance = wholeNumber(metres, 0, record::MaxBlockDistanceM);
            // As with the minutes, 0 is a real value and passes; text outside the range leaves the
            // field empty and ends here.
            if (!line.blockDistance) {
                line.error = QStringLiteral("--block-distance needs a whole number of metres "
                                            "from 0 to %1, not \"%2\"")
                                 .arg(QString::number(record::MaxBlockDistanceM), metres);
                return line;
            }
        } else if (value(QStringLiteral("--replay"), line.replay)) {
            if (!line.error.isEmpty())
                return line;
            // In "--replay --steady" the next option would be swallowed as the name of the
            // recording, so a leading "--" is refused; a file with such a name can be given as
            // "./--name". An empty name is refused because an empty replay means further down that
            // none was asked for.
            if (line.replay.isEmpty() || line.replay.startsWith(QLatin1String("--"))) {
                line.error = QStringLiteral("--replay needs a recording: a video file or a "
                                            "folder of pictures");
                return line;
            }
        } else if (QString blocks; value(QStringLiteral("--blocks"), blocks)) {
            if (!line.error.isEmpty())
                return line;
            line.blocks = blocksOf(blocks);
            // One malformed number refuses the whole option, so the two blocks are set together or
            // not at all.
            if (!line.blocks) {
                line.error = QStringLiteral("--blocks needs four whole numbers X1,Y1,X2,Y2, the "
                                            "top-left pixels of block 1 and block 2, not \"%1\"")
                                 .arg(blocks);
                return line;
            }
        } else if (QString rate; value(QStringLiteral("--fps"), rate)) {
            if (!line.error.isEmpty())
                return line;
            // The range starts at 1, because with 0 pictures a second there is no time from one
            // picture to the next.
            line.framesPerSecond = wholeNumber(rate, 1, MaxFramesPerSecond);
            if (!line.framesPerSecond) {
                line.error = QStringLiteral("--fps needs a whole number of pictures a second "
                                            "from 1 to %1, not \"%2\"")
                                 .arg(QString::number(MaxFramesPerSecond), rate);
                return line;
            }
        } else if (QString program; value(QStringLiteral("--on-passage"), program)) {
            // Started in /opt/tools, "./beep.sh" becomes "/opt/tools/beep.sh", while "beep.sh"
            // stays as it is. An empty PROGRAM has no slash either and so stays empty, rather than
            // becoming the current directory.
            if (!line.error.isEmpty())
                return line;
            // A path is kept whole, so that a remembered one runs wherever the next start is
            // made from; a bare name is looked up in PATH at each run.
            line.onPassage = program.contains(QLatin1Char('/'))
                                 ? QDir::cleanPath(QFileInfo(program).absoluteFilePath())
                                 : program;
        } else if (value(QStringLiteral("--import-gtfs"), line.importGtfs) ||
                   value(QStringLiteral("--stop"), line.importStop) ||
                   value(QStringLiteral("--out"), line.importOut)) {
            if (!line.error.isEmpty())
                return line;
            // Remembers that an import option was seen, whichever it was, so that the check after
            // the loop can also catch a --stop or --out given without --import-gtfs.
            importing = true;
        } else if (arg == QLatin1String("--all-routes")) {
            line.allRoutes = importing = true;
        } else if (QString date; value(QStringLiteral("--date"), date)) {
            if (!line.error.isEmpty())
                return line;
            importing = true;
            line.importDate = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
            // A day that doesn't exist, such as 2026-02-30, comes out invalid. The length check
            // holds the text to the ten characters of YYYY-MM-DD as well.
            if (!line.importDate.isValid() || date.size() != 10) {
                line.error =
                    QStringLiteral("--date needs a date as YYYY-MM-DD, not \"%1\"").arg(date);
                return line;
            }
        } else if (QString offset; value(QStringLiteral("--offset"), offset)) {
            if (!line.error.isEmpty())
                return line;
            importing = true;
            // wholeNumber takes digits only, so the minus is cut off here and put back below:
            // "-15" is read as 15 and stored as -15. "+15" and "--5" are refused, since a sign is
            // left in front of the digits.
            const bool negative = offset.startsWith(u'-');
            const std::optional<int> minutes =
                wholeNumber(negative ? offset.mid(1) : offset, 0, MaxOffsetMinutes);
            if (!minutes) {
                line.error = QStringLiteral("--offset needs a whole number of minutes from -%1 to "
                                            "%1, not \"%2\"")
                                 .arg(QString::number(MaxOffsetMinutes), offset);
                return line;
            }
            line.importOffset = negative ? -*minutes : *minutes;
        } else if (QString rule; value(QStringLiteral("--direction"), rule)) {
            if (!line.error.isEmpty())
                return line;
            importing = true;
            // The last equals sign divides the rule, because a headsign may hold one itself:
            // "A=B=1->2" has the key "A=B". In "0=1->2" it is at position 1, which gives the key
            // "0" and the direction "1->2".
            const qsizetype equals = rule.lastIndexOf(u'=');
            const record::Direction direction =
                equals > 0 ? record::directionFromText(rule.mid(equals + 1))
                           : record::Direction::Unknown;
            // Unknown stands for three mistakes at once: no equals sign (position -1), an empty
            // key (position 0) and a direction that can't be read. None of them gets into the
            // list, so a stored rule has a known direction.
            if (direction == record::Direction::Unknown) {
                line.error = QStringLiteral("--direction needs a direction_id or headsign, \"=\" "
                                            "and 1->2 or 2->1, such as 0=1->2, not \"%1\"")
                                 .arg(rule);
                return line;
            }
            // Rules are kept in the order given, and a repeated key isn't merged with the earlier
            // one.
            line.directions.push_back({rule.left(equals), direction});
        } else {
            // A word without dashes ends up here too, since the program takes no arguments outside
            // its options.
            line.error = QStringLiteral("unknown option: %1").arg(arg);
            return line;
        }
    }
    // An import needs its feed, stop and date together. Any one import option asks for all three,
    // so a lone --all-routes is an error as well. A value given as empty, such as "--stop=",
    // counts as missing.
    if (importing &&
        (line.importGtfs.isEmpty() || line.importStop.isEmpty() || !line.importDate.isValid()))
    {
        line.error = QStringLiteral("--import-gtfs needs --stop and --date, and --stop, --date, "
                                    "--offset, --out, --all-routes and --direction go with "
                                    "--import-gtfs");
        return line;
    }
    // Both are optionals, so this tests whether they were given. When both were given without
    // --replay, the message names --blocks.
    if (line.replay.isEmpty() && (line.blocks || line.framesPerSecond)) {
        line.error = QStringLiteral("%1 goes with --replay")
                         .arg(line.blocks ? QStringLiteral("--blocks") : QStringLiteral("--fps"));
        return line;
    }
    // An empty --camera passes as none given. The error needs no return of its own, as the line is
    // returned next in either case.
    if (!line.replay.isEmpty() && !line.camera.isEmpty())
        line.error = QStringLiteral("--replay and --camera can't go together: a replay's "
                                    "camera is its recording");
    return line;
}

// The limits and defaults are typed out here, not taken from the constants: a change to MinWidth,
// MinHeight or MaxOffsetMinutes must also be made in the "64x48" and "-720 to 720" below. A new
// option needs its place both in the usage summary at the top and in the list.
QString usageText() {
    return QStringLiteral(
        "usage: spoorwacht [--camera SOURCE] [--size WxH] [--data-dir DIR] [--keep-days N] "
        "[--steady] [--match-minutes N] [--block-distance METRES] [--notify] "
        "[--on-passage PROGRAM] [--replay FILE [--blocks X1,Y1,X2,Y2] [--fps N]] "
        "[--import-gtfs FEED.zip --stop NAME_OR_ID --date YYYY-MM-DD [--offset MINUTES] "
        "[--out FILE] [--all-routes] [--direction KEY=DIR]] [--help] [--version]\n"
        "\n"
        "Watches a railway track through a camera and logs every train that passes.\n"
        "\n"
        "  --camera SOURCE  driver 0: a device path (/dev/video0), a video file or URI\n"
        "                   (file://, rtsp://, http://), a folder of images, \"gst:\" and a\n"
        "                   GStreamer pipeline ending in raw video, \"demo\", or\n"
        "                   \"demo:\" and a condition to watch (day, fast, night, shake,\n"
        "                   rain, snow, both-ways, standing, lights; add :slow or\n"
        "                   :double for the speed).\n"
        "                   A pipeline is taken from here only, never from setup.ini.\n"
        "                   Default: the first video capture device found.\n"
        "  --size WxH       deliver frames of W x H pixels, e.g. 320x240 for an HD or IP\n"
        "                   camera: the camera's mode of that size if it has one, else\n"
        "                   each frame scaled to fit, the rest black. At least 64x48.\n"
        "                   Default: the source's own size.\n"
        "  --data-dir DIR   where train.bmp, tijden.txt, passages.csv and the pictures\n"
        "                   of passages live; a relative DIR is taken from the current\n"
        "                   directory at start.\n"
        "                   Default: ~/.local/share/spoorwacht\n"
        "  --keep-days N    keep the pictures of passages (DIR/passages/<date>/) for N days;\n"
        "                   older day folders are removed at start and once a day,\n"
        "                   counted from the newest day folder when that is older\n"
        "                   than today; the newest is never removed.\n"
        "                   0 keeps them all. passages.csv is never pruned. Default: 30\n"
        "  --steady         start with \"steady detection\" of the setup menu ticked:\n"
        "                   the detector for a real camera, which watches every frame.\n"
        "  --match-minutes N\n"
        "                   a passage is the train of the nearest timetable line within\n"
        "                   N minutes either way that no earlier passage took; else it\n"
        "                   is an extra train. 0 to 120. Default: 10, or setup.ini's.\n"
        "  --block-distance METRES\n"
        "                   the distance between the two blocks along the track, in whole\n"
        "                   metres: with steady detection, each train's speed and length\n"
        "                   go into passages.csv. 0 (the default) writes neither.\n"
        "  --replay FILE    watch a recording without a window, every frame as fast as it\n"
        "                   decodes, timed by its own timestamps (00:00:00 is its start),\n"
        "                   and print a CSV row for each passage as passages.csv has it.\n"
        "                   FILE: a video file GStreamer plays, or a folder of pictures in\n"
        "                   name order. With --steady, steady detection; else the scan\n"
        "                   ticks, one each second of the recording. The blocks are\n"
        "                   setup.ini's unless --blocks is given. Without --data-dir it\n"
        "                   writes nothing: a temporary data directory, with copies of\n"
        "                   setup.ini and tijden.txt, is removed at the end. A recording\n"
        "                   that can't be read: a message and exit code 2.\n"
        "  --blocks X1,Y1,X2,Y2\n"
        "                   with --replay: the top-left pixels of block 1 and block 2 in\n"
        "                   the picture as painted (after --size).\n"
        "  --fps N          with --replay of a folder: N pictures a second. Default: 30\n"
        "  --notify         show a desktop notification for each train that passes:\n"
        "                   its timetable line, delay, direction and picture.\n"
        "  --on-passage PROGRAM\n"
        "                   after each row of passages.csv, run PROGRAM (no arguments,\n"
        "                   no shell) with the row in its environment: SPOORWACHT_DATE,\n"
        "                   SPOORWACHT_TIME, SPOORWACHT_TRAIN, SPOORWACHT_DELAY_MIN,\n"
        "                   SPOORWACHT_PICTURE, ... and SPOORWACHT_JSON. It is stopped\n"
        "                   after 30 seconds; 4 run at once. \"\" runs none.\n"
        "  --import-gtfs FEED.zip\n"
        "                   write a timetable from an operator's GTFS feed, without a\n"
        "                   window: the trains that call at one stop on one date, one\n"
        "                   line each, \"hh:mm name direction\", by time. Exits 2 on bad\n"
        "                   input and leaves the timetable as it was.\n"
        "  --stop NAME_OR_ID\n"
        "                   the stop: its stop_id, or a part of its name in any case;\n"
        "                   a station takes its platforms' trains. When several match,\n"
        "                   they are listed.\n"
        "  --date YYYY-MM-DD\n"
        "                   the day whose trains are written.\n"
        "  --offset MINUTES\n"
        "                   minutes from the stop's time to the camera's spot, -720 to\n"
        "                   720 (negative: the camera sees the train before the stop).\n"
        "                   Default: 0\n"
        "  --out FILE       the timetable to write. Default: DIR/tijden.txt\n"
        "  --all-routes     buses, trams, ferries and the rest too; else rail routes only\n"
        "                   (route types 2 and 100 to 117).\n"
        "  --direction KEY=DIR\n"
        "                   the blocks' direction (1->2 or 2->1) of the trips whose\n"
        "                   direction_id (0 or 1) or headsign is KEY; may be repeated.\n"
        "  --help           show this text\n"
        "  --version        show the version\n");
}
