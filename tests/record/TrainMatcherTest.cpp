/*
 * Feeds a TrainMatcher made-up timetables and times, and checks which planned line a passage
 * takes, which lines come back as not seen, and how both turn into record rows. passage() claims a
 * line, watching() says from when the camera works or no longer does, and tick() moves time on and
 * returns the lines whose window closed unclaimed. The matcher remembers taken and decided lines
 * between calls, so what happened up to a moment is handed over before the tick for that moment.
 * Tables of cases cover single rules; a seeded random run over three days checks that they hold
 * together.
 */
#include "record/TrainMatcher.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <map>
#include <set>

using record::Direction;
using record::RowKind;
using record::TrainMatcher;

namespace {

// The text names no time zone, so the result is local time. A text that doesn't fit the pattern
// gives an invalid QDateTime and no error, so a mistyped time shows up only in the checks.
QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), u"yyyy-MM-dd HH:mm:ss");
}

std::vector<record::PlannedTrain> lines(std::initializer_list<const char*> times,
                                        Direction direction = Direction::Unknown) {
    std::vector<record::PlannedTrain> trains;
    for (const char* time : times)
        trains.push_back({int(trains.size()) + 1,
                          QTime::fromString(QString::fromLatin1(time), u"HH:mm"),
                          QStringLiteral("Trein van ") + QString::fromLatin1(time), direction});
    return trains;
}

// ---- Which line a passage takes ----

struct Passage {
    const char* at;
    Direction direction = Direction::Unknown;
};
struct Outcome {
    const char* planned; // "" for an extra train
    // Whole minutes, negative when early; not looked at for an extra train.
    int delay = 0;
};
// Outcome i is what passage i must give. The passages go to one matcher in this order, so a line
// that an earlier one takes is gone for the later ones.
struct ChoiceCase {
    const char* name;
    std::vector<record::PlannedTrain> timetable;
    // In minutes and both ways: 10 admits delays from -10 to 10.
    int window;
    std::vector<Passage> passages;
    std::vector<Outcome> outcomes;
};
// GoogleTest finds this by its name and the argument's namespace, and shows the case's name in a
// failure instead of the struct's raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class ChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceTest, EachPassageTakesTheNearestFreeLine) {
    const ChoiceCase& c = GetParam();
    TrainMatcher matcher(c.timetable, c.window);
    // The loop runs by the number of passages and indexes both lists, so a case with lists of
    // unequal length must stop here and not read past the end.
    ASSERT_EQ(c.passages.size(), c.outcomes.size());
    for (size_t i = 0; i < c.passages.size(); ++i) {
        SCOPED_TRACE(c.passages[i].at);
        const record::Match match = matcher.passage(at(c.passages[i].at), c.passages[i].direction);
        const QString planned = QString::fromLatin1(c.outcomes[i].planned);
        // An extra train has no planned time and no delay at all, not a delay of 0, and its line
        // is 0, which can't be mistaken for a timetable line as lines() counts from 1.
        if (planned.isEmpty()) {
            EXPECT_EQ(match.kind, RowKind::Extra);
            EXPECT_FALSE(match.planned.isValid());
            EXPECT_FALSE(match.delayMin.has_value());
            EXPECT_EQ(match.line, 0);
            continue;
        }
        EXPECT_EQ(match.kind, RowKind::Matched);
        EXPECT_EQ(match.planned.toString(u"HH:mm"), planned);
        // delayMin is optional, and an empty one is unequal to any number, so this also fails when
        // the delay is missing.
        EXPECT_EQ(match.delayMin, c.outcomes[i].delay);
        EXPECT_EQ(match.label, QStringLiteral("Trein van ") + planned);
    }
}

const auto OneToTwo = Direction::OneToTwo;
const auto TwoToOne = Direction::TwoToOne;

// 12:00 runs one way, 12:02 the other, and 12:04 keeps Unknown, so one timetable serves for
// agreeing, opposing and unknown directions.
std::vector<record::PlannedTrain> withDirections() {
    auto trains = lines({"12:00", "12:02", "12:04"});
    trains[0].direction = OneToTwo;
    trains[1].direction = TwoToOne;
    return trains;
}

// Delays are whole minutes rounded down. Against 14:05, a passage at 14:12:10 is 430 seconds late
// and gives 7, while 14:01:50 is 190 seconds early and gives -4, not -3. So a window of 10 still
// admits 14:15:59, but not 14:16:00, which is 11, nor 13:54:59, which is -11. In
// DirectionsDisagree the line of 12:00 is barred, and 12:02 lies 100 seconds ahead, hence -2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoiceTest,
    ::testing::Values(
        ChoiceCase{"OnTimeWithinThePlannedMinute",
                   lines({"14:05"}),
                   10,
                   {{"2026-06-15 14:05:59"}},
                   {{"14:05", 0}}},
        ChoiceCase{"Late", lines({"14:05"}), 10, {{"2026-06-15 14:12:10"}}, {{"14:05", 7}}},
        ChoiceCase{"Early", lines({"14:05"}), 10, {{"2026-06-15 14:01:50"}}, {{"14:05", -4}}},
        ChoiceCase{"LastMinuteOfTheWindow",
                   lines({"14:05"}),
                   10,
                   {{"2026-06-15 14:15:59"}},
                   {{"14:05", 10}}},
        ChoiceCase{"PastTheWindow", lines({"14:05"}), 10, {{"2026-06-15 14:16:00"}}, {{""}}},
        ChoiceCase{"BeforeTheWindow", lines({"14:05"}), 10, {{"2026-06-15 13:54:59"}}, {{""}}},
        ChoiceCase{"ANarrowerWindow", lines({"14:05"}), 3, {{"2026-06-15 14:09:00"}}, {{""}}},
        ChoiceCase{"WindowOfNoMinutes",
                   lines({"14:05"}),
                   0,
                   {{"2026-06-15 14:05:30"}, {"2026-06-15 14:06:00"}},
                   {{"14:05", 0}, {""}}},
        // The freight train between two lines an hour apart.
        ChoiceCase{
            "BetweenTwoLines", lines({"09:00", "10:00"}), 10, {{"2026-06-15 09:30:00"}}, {{""}}},
        ChoiceCase{"FewestMinutesWin",
                   lines({"14:00", "14:08"}),
                   10,
                   {{"2026-06-15 14:03:59"}},
                   {{"14:00", 3}}},
        // The planned minute itself before one that starts nearer in seconds.
        ChoiceCase{"MinutesBeforeSeconds",
                   lines({"14:05", "14:06"}),
                   10,
                   {{"2026-06-15 14:05:40"}},
                   {{"14:05", 0}}},
        // Both a minute off: the planned minute that starts nearer in seconds.
        ChoiceCase{"ThenFewestSeconds",
                   lines({"14:04", "14:06"}),
                   10,
                   {{"2026-06-15 14:05:10"}},
                   {{"14:06", -1}}},
        ChoiceCase{"ThenTheEarlierLine",
                   lines({"14:04", "14:06"}),
                   10,
                   {{"2026-06-15 14:05:00"}},
                   {{"14:04", 1}}},
        // Two trains in one window: the second finds its line taken.
        ChoiceCase{"ALineIsTakenOnce",
                   lines({"11:00"}),
                   10,
                   {{"2026-06-15 10:57:20"}, {"2026-06-15 11:03:40"}},
                   {{"11:00", -3}, {""}}},
        ChoiceCase{"TheNextFreeLine",
                   lines({"11:00", "11:06"}),
                   10,
                   {{"2026-06-15 11:01:00"}, {"2026-06-15 11:02:00"}},
                   {{"11:00", 1}, {"11:06", -4}}},
        // Two trains at the same minute, both on the timetable.
        ChoiceCase{"TwoLinesOfOneMinute",
                   lines({"11:00", "11:00"}),
                   10,
                   {{"2026-06-15 11:00:10"}, {"2026-06-15 11:01:10"}, {"2026-06-15 11:02:10"}},
                   {{"11:00", 0}, {"11:00", 1}, {""}}},
        ChoiceCase{
            "JustAfterMidnight", lines({"23:58"}), 10, {{"2026-06-16 00:03:00"}}, {{"23:58", 5}}},
        ChoiceCase{
            "JustBeforeMidnight", lines({"00:02"}), 10, {{"2026-06-15 23:57:30"}}, {{"00:02", -5}}},
        // The line of 23:58 on the 15th and the one on the 16th are two trains.
        ChoiceCase{"EveryDayIsItsOwn",
                   lines({"23:58"}),
                   10,
                   {{"2026-06-15 23:58:00"}, {"2026-06-16 23:59:00"}},
                   {{"23:58", 0}, {"23:58", 1}}},
        // Directions: a line that knows its direction takes only a passage going that way or
        // one whose direction is not known.
        ChoiceCase{"DirectionsAgree",
                   withDirections(),
                   10,
                   {{"2026-06-15 12:00:20", OneToTwo}},
                   {{"12:00", 0}}},
        ChoiceCase{"DirectionsDisagree",
                   withDirections(),
                   10,
                   {{"2026-06-15 12:00:20", TwoToOne}},
                   {{"12:02", -2}}},
        ChoiceCase{"APassageOfNoKnownDirection",
                   withDirections(),
                   10,
                   {{"2026-06-15 12:00:20"}},
                   {{"12:00", 0}}},
        ChoiceCase{"ALineOfNoKnownDirection",
                   withDirections(),
                   10,
                   {{"2026-06-15 12:03:50", OneToTwo}},
                   {{"12:04", -1}}},
        ChoiceCase{"NoLineThatWay",
                   lines({"12:00"}, OneToTwo),
                   10,
                   {{"2026-06-15 12:00:20", TwoToOne}},
                   {{""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A passage at 00:03 on the 16th belongs to 23:58 of the 15th, so plannedDate can be the day
// before the passage's own. Without it a reader of the match could not tell which day's train it
// was.
TEST(TrainMatcherTest, TheMatchTellsThePlannedDayAndTheLine) {
    TrainMatcher matcher(lines({"07:00", "23:58"}));
    const record::Match match = matcher.passage(at("2026-06-16 00:03:00"));
    EXPECT_EQ(match.line, 2);
    EXPECT_EQ(match.plannedDate, QDate(2026, 6, 15));
    const record::Match morning = matcher.passage(at("2026-06-16 07:00:00"));
    EXPECT_EQ(morning.line, 1);
    EXPECT_EQ(morning.plannedDate, QDate(2026, 6, 16));
}

// A window out of range is clamped, not refused: 100000 becomes MaxWindowMinutes and -5 becomes 0.
// At 23:59 the day's own 12:00 is 719 minutes back and the next day's 721 ahead, so the nearer one
// wins, and the largest window must be wide enough to admit it.
TEST(TrainMatcherTest, LinesWithoutATimeAreLeftOutAndTheWindowIsBounded) {
    auto timetable = lines({"12:00"});
    timetable.push_back({2, QTime(), QStringLiteral("Trein van IC"), Direction::Unknown});
    TrainMatcher matcher(timetable, 100000);
    EXPECT_EQ(matcher.windowMinutes(), TrainMatcher::MaxWindowMinutes);
    EXPECT_EQ(TrainMatcher(timetable, -5).windowMinutes(), 0);
    EXPECT_EQ(matcher.passage(at("2026-06-15 23:59:00")).delayMin, 719);
}

// ---- Trains not seen ----

struct Span {
    const char* from;
    const char* to;
};
struct WatchCase {
    const char* name;
    // In time order and without overlap, as the spans are turned into on and off events without
    // sorting.
    std::vector<Span> watched; // when watching with a working camera
    bool notSeen;              // whether the line of 12:00 is reported
};
void PrintTo(const WatchCase& c, std::ostream* os) {
    *os << c.name;
}

class WatchTest : public ::testing::TestWithParam<WatchCase> {};

// The line of 12:00 with a window of 10 minutes: passages from 11:50:00 to 12:10:59 could take
// it, so its window closes at 12:11:00.
TEST_P(WatchTest, ALineIsNotSeenOnlyWhenItsWholeWindowWasWatched) {
    // No window is given, so the times in the cases rest on the default of 10 minutes; another
    // default would move both ends of the window.
    TrainMatcher matcher(lines({"12:00"}));
    std::vector<std::pair<QDateTime, bool>> events;
    // Each span gives an on event and an off event. A span that runs to 13:30 stays open, as the
    // loop below stops at 13:00 and doesn't reach its off event.
    for (const Span& span : GetParam().watched) {
        events.emplace_back(at(span.from), true);
        events.emplace_back(at(span.to), false);
    }
    std::vector<record::NotSeen> reported;
    QDateTime now = at("2026-06-15 11:00:00");
    // The first tick comes before any watching event, so time starts with nothing watched.
    matcher.tick(now);
    size_t next = 0;
    for (; now <= at("2026-06-15 13:00:00"); now = now.addSecs(1)) {
        // Events go in before the tick of the same second, so at 12:11:00 the matcher hears of a
        // stop first and is then asked about the window that ends there. The inner loop also hands
        // over two events of one second in their order, off and then on.
        while (next < events.size() && events[next].first <= now) {
            matcher.watching(events[next].first, events[next].second);
            ++next;
        }
        for (const record::NotSeen& train : matcher.tick(now))
            reported.push_back(train);
    }
    if (!GetParam().notSeen) {
        EXPECT_TRUE(reported.empty());
        return;
    }
    // Exactly one: the ticks go on every second until 13:00, long after the window closed, and
    // must not report the line again.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].date, QDate(2026, 6, 15));
    EXPECT_EQ(reported[0].planned, QTime(12, 0));
    EXPECT_EQ(reported[0].line, 1);
    EXPECT_EQ(reported[0].label, "Trein van 12:00");
}

// The cases sit on the window's edges. Watching from 11:50:00 is enough and from 11:50:01 is not;
// stopping at 12:11:00 is enough and at 12:10:30 is not. Off and on at the same second leaves no
// gap, so the line still counts as watched through.
INSTANTIATE_TEST_SUITE_P(
    Cases, WatchTest,
    ::testing::Values(
        WatchCase{"WatchedThroughout", {{"2026-06-15 11:00:00", "2026-06-15 13:30:00"}}, true},
        WatchCase{"NeverWatched", {}, false},
        WatchCase{"WatchingBeganInsideTheWindow",
                  {{"2026-06-15 11:50:01", "2026-06-15 13:30:00"}},
                  false},
        WatchCase{"WatchingBeganAsTheWindowOpened",
                  {{"2026-06-15 11:50:00", "2026-06-15 13:30:00"}},
                  true},
        WatchCase{"AnOutageOverThePlannedMinute",
                  {{"2026-06-15 11:00:00", "2026-06-15 11:58:00"},
                   {"2026-06-15 12:03:00", "2026-06-15 13:30:00"}},
                  false},
        WatchCase{"AnOutageOverTheWindowsLastMinuteOnly",
                  {{"2026-06-15 11:00:00", "2026-06-15 12:10:30"},
                   {"2026-06-15 12:30:00", "2026-06-15 13:30:00"}},
                  false},
        WatchCase{"AnOutageThatEndedAsTheWindowOpened",
                  {{"2026-06-15 11:00:00", "2026-06-15 11:40:00"},
                   {"2026-06-15 11:50:00", "2026-06-15 13:30:00"}},
                  true},
        WatchCase{"WatchingStoppedAsTheWindowClosed",
                  {{"2026-06-15 11:00:00", "2026-06-15 12:11:00"}},
                  true},
        WatchCase{"OffAndOnWithinOneSecond",
                  {{"2026-06-15 11:00:00", "2026-06-15 12:05:00"},
                   {"2026-06-15 12:05:00", "2026-06-15 13:30:00"}},
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// Ticks every 30 seconds after `from` up to `to`; the trains not seen they report.
std::vector<record::NotSeen> tickUntil(TrainMatcher& matcher, const char* from, const char* to,
                                       int step = 30) {
    std::vector<record::NotSeen> reported;
    // The first tick falls one step after `from`, so a call can carry on where the last one ended
    // without ticking that moment twice.
    for (QDateTime now = at(from).addSecs(step); now <= at(to); now = now.addSecs(step))
        for (const record::NotSeen& train : matcher.tick(now))
            reported.push_back(train);
    return reported;
}

TEST(TrainMatcherTest, ATakenLineIsNeverNotSeen) {
    TrainMatcher matcher(lines({"12:00", "12:30"}));
    matcher.watching(at("2026-06-15 11:00:00"), true);
    // Stops at 12:09, before the window of 12:00 closes at 12:11, so the line is still free for
    // the passage.
    tickUntil(matcher, "2026-06-15 11:00:00", "2026-06-15 12:09:00");
    EXPECT_EQ(matcher.passage(at("2026-06-15 12:09:00")).delayMin, 9);
    // Runs past 12:41, when the window of 12:30 closes. That line being reported shows that 12:00
    // is missing because it was taken, not because nothing is reported.
    const auto reported = tickUntil(matcher, "2026-06-15 12:09:00", "2026-06-15 12:45:00");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].planned, QTime(12, 30));
}

TEST(TrainMatcherTest, EachLineIsDecidedOnceAndInPlannedOrder) {
    TrainMatcher matcher(lines({"12:10", "12:00", "12:05", "12:00"}));
    matcher.watching(at("2026-06-15 11:00:00"), true);
    // Steps of 50 seconds don't land on the closing moment: 12:11:00 falls between the ticks at
    // 12:10:50 and 12:11:40, and the later one must report both lines.
    const auto reported = tickUntil(matcher, "2026-06-15 11:00:00", "2026-06-15 12:40:00", 50);
    ASSERT_EQ(reported.size(), 4u);
    EXPECT_EQ(reported[0].line, 2);
    EXPECT_EQ(reported[1].line, 4);
    EXPECT_EQ(reported[2].planned, QTime(12, 5));
    EXPECT_EQ(reported[3].planned, QTime(12, 10));
    // A clock set back and running forward again decides nothing twice.
    EXPECT_TRUE(matcher.tick(at("2026-06-15 11:30:00")).empty());
    // The windows of all four lines, 11:50 to 12:21 together, pass by a second time here with
    // watching still on.
    EXPECT_TRUE(tickUntil(matcher, "2026-06-15 11:30:00", "2026-06-15 12:40:00").empty());
    // Nor can a passage take a line that was decided.
    EXPECT_EQ(matcher.passage(at("2026-06-15 12:10:00")).kind, RowKind::Extra);
}

// The computer asleep, or the clock set forward: the time it skipped was not watched.
TEST(TrainMatcherTest, ASilenceIsNoWatching) {
    // The windows run from 11:50 to 12:11, 12:20 to 12:41 and 12:50 to 13:11. The jump from 11:55
    // to 12:25 cuts into the first two; the third lies wholly after it.
    TrainMatcher matcher(lines({"12:00", "12:30", "13:00"}));
    matcher.watching(at("2026-06-15 11:00:00"), true);
    tickUntil(matcher, "2026-06-15 11:00:00", "2026-06-15 11:55:00");
    // Asleep from 11:55 to 12:25.
    EXPECT_TRUE(matcher.tick(at("2026-06-15 12:25:00")).empty());
    // 12:30's window began before the program woke; 13:00's was watched through.
    const auto reported = tickUntil(matcher, "2026-06-15 12:25:00", "2026-06-15 13:30:00", 60);
    // The ticks before this were a minute apart, so a gap of that length must still count as
    // watching, or 13:00 would be missing too.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].planned, QTime(13, 0));
}

TEST(TrainMatcherTest, AcrossMidnightTheLineBelongsToItsOwnDay) {
    // Both windows span midnight: 23:48 to 00:09 and 23:55 to 00:16. A line comes back every day,
    // and the 00:05 of the 15th was over before watching began at 23:00, so the one reported is
    // that of the 16th.
    TrainMatcher matcher(lines({"23:58", "00:05"}));
    matcher.watching(at("2026-06-15 23:00:00"), true);
    const auto reported = tickUntil(matcher, "2026-06-15 23:00:00", "2026-06-16 00:30:00");
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].date, QDate(2026, 6, 15));
    EXPECT_EQ(reported[0].planned, QTime(23, 58));
    EXPECT_EQ(reported[1].date, QDate(2026, 6, 16));
    EXPECT_EQ(reported[1].planned, QTime(0, 5));
}

TEST(TrainMatcherTest, RowsForAMatchAndATrainNotSeen) {
    record::PassageRow row;
    row.date = QDate(2026, 6, 16);
    row.time = QTime(0, 3);
    row.train = QStringLiteral("Trein van 23:58");
    // The planned day is the 15th, but the row keeps the 16th, the day of the passage: applying a
    // match leaves the row's date and time alone.
    record::applyMatch(
        row, {RowKind::Matched, 2, "Trein van 23:58", QDate(2026, 6, 15), QTime(23, 58), 5});
    EXPECT_EQ(record::rowFields(row),
              QStringList({"2026-06-16", "00:03:00", "Trein van 23:58", "23:58", "5", "", "", "",
                           "", "matched", "", "", ""}));
    // A second match replaces the first. The default one is an extra train, so planned time and
    // delay must be emptied again, while the train's text stays.
    record::applyMatch(row, record::Match{});
    EXPECT_EQ(record::rowFields(row), QStringList({"2026-06-16", "00:03:00", "Trein van 23:58", "",
                                                   "", "", "", "", "", "extra", "", "", ""}));
    // Without a passage there is no time to give: the date is the planned day, the time and delay
    // stay empty, and line number 7 appears in no column.
    EXPECT_EQ(record::rowFields(record::notSeenRow(
                  {7, "Trein van 10:00 IC 3522", QDate(2026, 6, 15), QTime(10, 0)})),
              QStringList({"2026-06-15", "", "Trein van 10:00 IC 3522", "10:00", "", "", "", "", "",
                           "not seen", "", "", ""}));
}

// ---- The demo against a line every minute ----

// Passages at random times over three days against a timetable of a line every minute, some
// lines and passages with a direction, watched all through but for an outage: every passage
// is matched or extra, no line of a day is taken twice, no delay exceeds the window, and every
// line whose window was watched through is either taken or reported not seen, never both.
TEST(TrainMatcherTest, ALineEveryMinuteAndPassagesAtRandomTimes) {
    constexpr int Window = record::DefaultMatchMinutes;
    std::vector<record::PlannedTrain> timetable;
    // A fixed seed gives the same directions and passages on each run, so a failure can be
    // repeated.
    QRandomGenerator random(2026);
    // Line numbers are the minute of the day plus one, 601 for 10:00, so the checks below can go
    // from a match back to its entry and from a minute to its line.
    for (int minute = 0; minute < 24 * 60; ++minute)
        timetable.push_back({minute + 1, QTime(minute / 60, minute % 60),
                             QStringLiteral("line %1").arg(minute + 1),
                             Direction(random.bounded(3))});
    TrainMatcher matcher(timetable);

    const QDateTime start = at("2026-06-15 00:00:00");
    constexpr int Seconds = 3 * 24 * 60 * 60;
    // The map sorts by second, which gives the loop below its passages in time order.
    std::map<qint64, Direction> passages; // second -> direction
    // emplace drops a second that is already there, so this draws until there are 4000 different
    // ones.
    while (passages.size() < 4000)
        passages.emplace(random.bounded(Seconds), Direction(random.bounded(3)));
    // In seconds from the start: 06:00:00 to 07:02:00 on the second day. 108000 is no multiple of
    // 7, so the outage begins between two ticks.
    const qint64 outageFrom = 30 * 3600, outageTo = 31 * 3600 + 120;

    // Rounds down to a multiple of the step: 259200 becomes 259196, the last moment the loop
    // ticks. A window that closes later can't be decided.
    constexpr qint64 LastTick = Seconds / 7 * 7;
    // The date is part of the key because the same line number is another train on another day.
    std::set<std::pair<QDate, int>> taken, notSeen;
    matcher.watching(start, true);
    auto passage = passages.begin();
    for (qint64 s = 0; s <= LastTick; s += 7) {
        const QDateTime now = start.addSecs(s);
        // As s grows by 7, exactly one tick falls in this range. The change is told with its own
        // time, not the tick's: the tick at 108003 passes on the stop of 108000.
        if (s >= outageFrom && s < outageFrom + 7)
            matcher.watching(start.addSecs(outageFrom), false);
        if (s >= outageTo && s < outageTo + 7)
            matcher.watching(start.addSecs(outageTo), true);
        // Passages up to now go in before the tick. Otherwise the tick could report a line whose
        // passage, a few seconds back, was still waiting to be handed over.
        for (; passage != passages.end() && passage->first <= s; ++passage) {
            const QDateTime when = start.addSecs(passage->first);
            const record::Match match = matcher.passage(when, passage->second);
            ASSERT_TRUE(match.kind == RowKind::Matched || match.kind == RowKind::Extra);
            if (match.kind == RowKind::Extra)
                continue;
            ASSERT_LE(std::abs(*match.delayMin), Window);
            // The delay is the passage's minute less the planned one.
            const QDateTime planned(match.plannedDate, match.planned);
            // Division cuts towards zero, so one is taken off for an early passage with seconds
            // left over: -10 seconds gives 0 - 1 = -1, while -60 gives -1 with nothing taken off.
            ASSERT_EQ(planned.secsTo(when) / 60 -
                          (planned.secsTo(when) < 0 && planned.secsTo(when) % 60 != 0),
                      *match.delayMin);
            const record::PlannedTrain& line = timetable[size_t(match.line - 1)];
            ASSERT_EQ(line.time, match.planned);
            ASSERT_TRUE(record::directionsAgree(line.direction, passage->second));
            // insert returns false for a pair that is already in the set, which is how a second
            // taking shows.
            ASSERT_TRUE(taken.insert({match.plannedDate, match.line}).second)
                << "taken twice: " << match.line;
        }
        for (const record::NotSeen& train : matcher.tick(now))
            ASSERT_TRUE(notSeen.insert({train.date, train.line}).second);
    }
    for (const auto& line : notSeen)
        EXPECT_FALSE(taken.count(line)) << "taken and not seen: " << line.second;

    // Every line whose window lay wholly inside the watched time, outside the outage.
    int decided = 0;
    for (qint64 day = 0; day < 3; ++day)
        for (int minute = 0; minute < 24 * 60; ++minute) {
            const qint64 planned = day * 86400 + minute * 60;
            // The extra minute holds the seconds of the last one: a delay of 10 lasts until 10:59
            // after the planned time, so the window closes at 11:00 after it.
            const qint64 from = planned - Window * 60, to = planned + (Window + 1) * 60;
            // Touching is allowed: a window may close just as the outage begins or open just as it
            // ends. This leaves out 10 lines at the start, 11 at the end and 82 around the outage,
            // so 4217 of the 4320 count as watched through.
            const bool watchedThrough =
                from >= 0 && to <= LastTick && (to <= outageFrom || from >= outageTo);
            const std::pair<QDate, int> line{start.date().addDays(day), minute + 1};
            if (watchedThrough) {
                EXPECT_TRUE(taken.count(line) || notSeen.count(line)) << day << " " << minute;
                ++decided;
            } else {
                // Such a line may well have been taken, as passages go in during the outage too;
                // it just must not be reported.
                EXPECT_FALSE(notSeen.count(line)) << day << " " << minute;
            }
        }
    // These two guard against a run that proves nothing: with no line decided and none taken, the
    // checks above would pass as well.
    EXPECT_GT(decided, 4000);
    EXPECT_GT(taken.size(), 3500u);
}

} // namespace
