/*
 * Checks how the timetable file becomes the list box, the table tijden and the entry chosen at the
 * start. A line has the same index in the list and in tijden, where nr counts from 1. The choice
 * compares the lines with the current time as text and leaves a line number in nexttrain and a
 * label in Edit5. It is made while the form starts, so the tests set clock and locale before that.
 * boxes_ holds the message boxes shown, none when the file loads.
 */
#include "TimetableTestSupport.h"

#include "detect/DetectionState.h"
#include "platform/TextFile.h"

#include <QDir>
#include <random>

using timetabletest::TimetableTest;

namespace {

TEST_F(TimetableTest, ListAndTableHoldEveryLineAsRead) {
    // Mixes CR LF, LF and a last line without an end. The literal is split after the byte-order
    // mark because a hex escape takes in all the hex digits that follow, and would swallow the 0
    // of 07:45.
    const QByteArray file = "\xEF\xBB\xBF"
                            "07:45\r\n"
                            "\r\n"
                            "08:00 M\xFCnster\n"
                            "08:15 M\xC3\xBCnster";
    auto form = startWith(file);
    const QList<QByteArray> lines = {"\xEF\xBB\xBF"
                                     "07:45",
                                     "", "08:00 M\xFCnster", "08:15 M\xC3\xBCnster"};
    const QStringList shown = {QChar(0xFEFF) + QString("07:45"), "",
                               QString::fromUtf8(u8"08:00 Münster"),
                               QString::fromUtf8(u8"08:15 Münster")};

    ASSERT_EQ(form->ListBox1->count(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(form->ListBox1->item(i)->text(), shown[i]);
        EXPECT_EQ(timetable::itemBytes(*form->ListBox1, i), lines[i]);
        EXPECT_EQ(tijden[size_t(i)].nr, i + 1);
        EXPECT_EQ(tijden[size_t(i)].tijd, lines[i]);
    }
    // The table has a least size whatever the file holds; entries past the last line keep nr 0 and
    // no text.
    ASSERT_GE(tijden.size(), size_t(timetable::TableSize));
    for (size_t i = size_t(lines.size()); i < tijden.size(); ++i) {
        EXPECT_EQ(tijden[i].nr, 0);
        EXPECT_TRUE(tijden[i].tijd.isEmpty());
    }
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(TimetableTest, ChoosesTheFirstLineInFileOrderLaterThanTheTime) {
    struct Case {
        const char* what;
        QByteArray file;
        QTime now;
        QString edit5;
        int32_t nexttrain;
    };
    const std::vector<Case> cases = {
        {"equal time is not later", "11:59\n12:00\n12:01\n", {12, 0, 59}, "Trein van 12:01", 3},
        {"seconds take no part", "12:00\n12:01\n", {12, 0, 0}, "Trein van 12:01", 2},
        {"one-digit hour late in the day", "9:30\n", {23, 59}, "Trein van 9:30", 1},
        {"one-digit hour at midnight", "9:30\n", {0, 0}, "Trein van 9:30", 1},
        {"one-digit hour after a chosen line", "12:30\n9:30\n", {12, 0}, "Trein van 12:30", 1},
        {"one-digit hour before the next", "11:00\n9:30\n12:30\n", {12, 0}, "Trein van 9:30", 2},
        {"file order, not sorted", "18:00\n12:00\n", {11, 0}, "Trein van 18:00", 1},
        {"text after the time counts",
         "14:05 Amersfoort\n14:10\n",
         {14, 5},
         "Trein van 14:05 Amersfoort",
         1},
        {"empty lines never chosen", "\n\n12:30\n", {0, 0}, "Trein van 12:30", 3},
        {"only empty lines", "\n\n", {0, 0}, "Edit5", 0},
        {"no later line", "08:00\n11:00\n12:00\n", {12, 0}, "Edit5", 0},
        {"empty file", "", {0, 0}, "Edit5", 0},
        {"midnight", "00:00\n00:01\n", {0, 0}, "Trein van 00:01", 2},
        {"CR line ends", "11:00\r12:15\r", {12, 0}, "Trein van 12:15", 2},
        // Bytes above 127 are larger than any digit.
        {"high bytes compare unsigned",
         "11:00\n\xE9t\xE9\n",
         {12, 0},
         QString::fromUtf8(u8"Trein van été"),
         2},
        {"UTF-8 label",
         "12:30 M\xC3\xBCnster\n",
         {12, 0},
         QString::fromUtf8(u8"Trein van 12:30 Münster"),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock_.set(QDateTime(QDate(2026, 6, 15), c.now));
        auto form = startWith(c.file);
        EXPECT_EQ(form->Edit5->text(), c.edit5);
        EXPECT_EQ(nexttrain, c.nexttrain);
        EXPECT_TRUE(boxes_.boxes.empty());
    }
}

TEST_F(TimetableTest, ALocaleWithADotSeparatorComparesTheLinesUnchanged) {
    const QLocale finnish(QLocale::Finnish, QLocale::Finland);
    // The expectations below rest on the dot in the installed locale data, so the test stops here
    // if it has another form.
    ASSERT_TRUE(finnish.timeFormat(QLocale::ShortFormat).startsWith("H.mm"))
        << finnish.timeFormat(QLocale::ShortFormat).toStdString();
    // At 12:00 the Finnish time reads "12.00": equal to line 2, and below line 3 because ':'
    // sorts after '.'. With a colon, neither would be later.
    const QByteArray file = "11:30\n12.00\n12:00\n";
    at(12, 0);

    auto colon = startWith(file);
    EXPECT_EQ(nexttrain, 0);
    EXPECT_EQ(colon->Edit5->text(), "Edit5");

    platform::setLocale(finnish);
    auto dot = startWith(file);
    EXPECT_EQ(nexttrain, 3);
    EXPECT_EQ(dot->Edit5->text(), "Trein van 12:00");
    EXPECT_EQ(tijden[2].tijd, "12:00");
}

TEST_F(TimetableTest, AThousandLinesAreAllChoosable) {
    QByteArray file;
    for (int nr = 1; nr <= 1000; ++nr)
        file += (nr < 500    ? "11:00 #"
                 : nr == 500 ? "12:30 #"
                             : "13:00 #") +
                QByteArray::number(nr) + "\n";
    at(12, 0);
    auto form = startWith(file);

    ASSERT_EQ(form->ListBox1->count(), 1000);
    ASSERT_GE(tijden.size(), size_t(1000));
    EXPECT_EQ(tijden[999].nr, 1000);
    EXPECT_EQ(tijden[999].tijd, "13:00 #1000");
    EXPECT_EQ(nexttrain, 500);
    EXPECT_EQ(form->Edit5->text(), "Trein van 12:30 #500");

    // The last line is reached like any other, and past it the label stays.
    nexttrain = 1000;
    // The tick looks the entry up by nexttrain, so setting the number is enough to move the label.
    form->clockTick();
    EXPECT_EQ(form->Edit5->text(), "Trein van 13:00 #1000");
    form->treinopspoor();
    form->clockTick();
    EXPECT_EQ(nexttrain, 1001);
    EXPECT_EQ(form->Edit5->text(), "Trein van 13:00 #1000");
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(TimetableTest, RandomBytesLoadWithoutHarm) {
    struct Case {
        const char* what;
        unsigned seed;
        int lowestByte;
    };
    // With NULs the text ends early; without them it runs to hundreds of lines.
    const std::vector<Case> cases = {{"with NUL bytes", 1u, 0}, {"without NUL bytes", 2u, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixed seed repeats the same bytes in each run with the same standard library, so a
        // failure can be reproduced.
        std::mt19937 random(c.seed);
        std::uniform_int_distribution<int> byte(c.lowestByte, 255);
        QByteArray file;
        for (int i = 0; i < 64 * 1024; ++i)
            file += char(byte(random));
        // The expected lines come from the platform's own splitter: this test compares the form
        // with it and doesn't check the rules for line ends.
        const QList<QByteArray> lines = platform::splitTextLines(file);

        auto form = startWith(file);
        // The sizes are asserted first because the loop indexes both by line; its own asserts stop
        // at the first wrong line instead of reporting hundreds.
        ASSERT_EQ(form->ListBox1->count(), lines.size());
        ASSERT_GE(tijden.size(), size_t(lines.size()));
        for (int i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(tijden[size_t(i)].nr, i + 1);
            ASSERT_EQ(tijden[size_t(i)].tijd, lines[i]);
        }
        // Random lines need not hold a later one, so 0 is allowed; otherwise the number is one
        // more than the index.
        if (nexttrain > 0) {
            EXPECT_EQ(form->Edit5->text(),
                      timetable::trainLabel(tijden[size_t(nexttrain - 1)].tijd));
        }
        form->clockTick();
        form->treinopspoor();
        form->clockTick();
        // One line from the start and one from the passage: whatever bytes the label took from the
        // file, they may not split the logged line.
        EXPECT_EQ(memoLines(*form).size(), 2);
        EXPECT_TRUE(boxes_.boxes.empty());
    }
}

TEST_F(TimetableTest, WithoutATimetableStartUpReportsItAndGoesOn) {
    ASSERT_TRUE(QDir(dataPath("")).mkdir("folder"));
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    const std::vector<Case> cases = {
        {"missing", [] {}},
        {"a folder in its place", [this] { ASSERT_TRUE(QDir().mkdir(dataPath("tijden.txt"))); }},
    };
    // The rows share one data directory and depend on their order: the second leaves a folder at
    // tijden.txt, after which the file would no longer be missing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // Boxes and global state outlive a form, so what the first row left would otherwise count
        // in the second.
        boxes_.boxes.clear();
        timetable::resetState();
        detect::resetState();
        // Made directly, because startWith would supply a timetable.
        auto form = createForm();

        // Asserted, since the next lines read the first box.
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].kind, platform::BoxKind::Error);
        EXPECT_EQ(boxes_.boxes[0].text, "Cannot open file " + dataPath("tijden.txt") + ".");
        // The camera was connected and the defaults assigned all the same.
        EXPECT_NE(form->captureWindow(), nullptr);
        EXPECT_EQ(settings.trainby, 12);
        EXPECT_EQ(blok1x, 100);
        EXPECT_EQ(blok1y, 125);
        EXPECT_EQ(blok2x, 140);
        EXPECT_EQ(blok2y, 110);
        EXPECT_EQ(settings.redmax, 256);

        EXPECT_EQ(form->ListBox1->count(), 0);
        EXPECT_EQ(form->Edit5->text(), "Edit5");
        EXPECT_EQ(nexttrain, 0);
        // The table has its entries even when nothing was loaded, so reading the first is valid.
        EXPECT_EQ(tijden[0].nr, 0);
        // The clock goes on and finds no entry.
        form->clockTick();
        EXPECT_EQ(form->StatusBar1->panelText(0), "15-06-2026  12:00:00");
        EXPECT_EQ(form->Edit5->text(), "Edit5");
        // Still the one box from the start: a tick doesn't report the missing timetable again.
        EXPECT_EQ(boxes_.boxes.size(), 1u);
    }
}

} // namespace
