/*
 * Builds the main window through createForm and checks it from outside: the place, text and tab
 * order of its controls, its menus and timers, what it paints, the messages it raises and how it
 * closes. A timetable is written before each test, because the window looks for one while it is
 * being built. For painting, writeFrame puts a picture where the window looks for the last frame,
 * a click on Button2 loads it, and the canvas pixels are compared. Messages are gathered in
 * boxes_, so a test can count them and read their text without anyone answering them.
 */
#include "support/AppTest.h"
#include "support/BmpFile.h"

#include "detect/DetectionState.h"
#include "gtfs/ImportDialog.h"
#include "platform/Paths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <optional>

using namespace testsupport;

namespace {

class MainWindowTest : public AppTest {
protected:
    // With a timetable in place the window starts without a message, so a test that counts boxes
    // begins at none. Tests that want the message at start remove the file or choose another data
    // directory before createForm.
    void SetUp() override {
        AppTest::SetUp();
        writeTimetable("08:00\n");
    }
};

// Each cast gives null when the widget is of another kind, so the first that fits supplies the
// text. A widget of none of the four kinds gives an empty string, which is what the rows for the
// list and the status bar expect.
QString textOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return m->toPlainText();
    return {};
}

TEST_F(MainWindowTest, EveryControlStandsWhereItWasDesigned) {
    auto form = createForm();
    struct Row {
        QWidget* control;
        QRect geometry;
        QString text;
    };
    TForm1& f = *form;
    // Places are relative to the client area, which is why the parent is checked along with them.
    // The status bar starts at 391 and is 19 high, so it ends at the 410 checked as the area's
    // height below.
    const std::vector<Row> rows{
        {f.CheckBox2, {400, 0, 97, 17}, "CheckBox2"},
        {f.CheckBox1, {400, 56, 97, 17}, "set scan array"},
        {f.CheckBox4, {400, 72, 97, 17}, "array 2"},
        {f.CheckBox3, {400, 88, 97, 17}, "scan"},
        {f.Button2, {400, 120, 75, 25}, "refresh"},
        {f.RadioButton1, {400, 160, 113, 17}, "geel"},
        {f.RadioButton2, {400, 184, 113, 17}, "change"},
        {f.Edit4, {400, 208, 121, 21}, "Edit4"},
        {f.Edit1, {400, 248, 121, 21}, "Edit1"},
        {f.Edit2, {400, 280, 121, 21}, "Edit2"},
        {f.Edit3, {400, 312, 121, 21}, "Edit3"},
        {f.Button3, {400, 352, 75, 25}, "exit"},
        {f.Label1, {360, 204, 20, 13}, "geel"},
        {f.Label5, {360, 224, 36, 13}, "change"},
        {f.Label2, {360, 252, 21, 13}, "rood"},
        {f.Label3, {360, 284, 27, 13}, "groen"},
        {f.Label4, {360, 316, 28, 13}, "blauw"},
        {f.Edit5, {104, 280, 121, 21}, "Edit5"},
        {f.ListBox1, {16, 312, 73, 65}, ""},
        {f.Memo1, {104, 312, 249, 65}, "just started!!!"},
        {f.StatusBar1, {0, 391, 536, 19}, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        EXPECT_EQ(r.control->parentWidget(), f.clientArea());
        EXPECT_EQ(r.control->geometry(), r.geometry);
        EXPECT_EQ(textOf(r.control), r.text);
        EXPECT_TRUE(r.control->isEnabled());
    }
    for (QCheckBox* box : {f.CheckBox1, f.CheckBox2, f.CheckBox3, f.CheckBox4})
        EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(f.RadioButton1->isChecked());
    EXPECT_TRUE(f.RadioButton2->isChecked());
    EXPECT_EQ(f.clientArea()->size(), QSize(536, 410));
}

TEST_F(MainWindowTest, ImportTimetableOpensOneDialogThatWritesTheDataDirectorysTimetable) {
    auto form = createForm();
    QAction* item = form->file1->actions()[1];
    // Triggered twice on purpose: the second time must bring back the dialog already there, so
    // exactly one is found among the window's children.
    item->trigger();
    item->trigger();
    const auto dialogs = form->findChildren<gtfs::ImportDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0]->isVisible());
    EXPECT_EQ(dialogs[0]->dateEdit->date(), QDate(2026, 6, 15));
    const auto labels = dialogs[0]->findChildren<QLabel*>();
    // The path may stand in whichever label the dialog uses for it; one label that contains it is
    // enough.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) {
        return label->text().contains(dataPath(QStringLiteral("tijden.txt")));
    }));
}

TEST_F(MainWindowTest, WindowMenuStatusBarAndTimers) {
    auto form = createForm();
    EXPECT_EQ(form->windowTitle(), "Form1");
    EXPECT_EQ(form->pos(), QPoint(165, 97));
    // "file", then "view" (the score graph) and "setup" (a remembered setup).
    ASSERT_EQ(form->MainMenu1->actions().size(), 3);
    EXPECT_EQ(form->MainMenu1->actions()[0]->menu(), form->file1);
    EXPECT_EQ(form->file1->title(), "file");
    const auto items = form->file1->actions();
    // "import timetable…" (a GTFS feed) between the two.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], form->filter1);
    EXPECT_EQ(items[0]->text(), "filter");
    EXPECT_EQ(items[1]->text(), "import timetable\u2026");
    EXPECT_EQ(items[2], form->open1);
    EXPECT_EQ(items[2]->text(), "exit");

    ASSERT_EQ(form->StatusBar1->panelCount(), 3);
    EXPECT_EQ(form->StatusBar1->panelWidth(0), 175);
    EXPECT_EQ(form->StatusBar1->panelWidth(1), 175);
    EXPECT_EQ(form->StatusBar1->panelWidth(2), 150);
    EXPECT_EQ(form->StatusBar1->panelText(0), "");
    EXPECT_EQ(form->StatusBar1->panelText(1), "versie 1.4   22-9-2000");
    // This panel's text is not fixed by the test, so it is only required to hold something.
    EXPECT_FALSE(form->StatusBar1->panelText(2).isEmpty());

    for (QTimer* timer : {form->Timer1, form->Timer2}) {
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), 1000);
    }
}

TEST_F(MainWindowTest, TabOrderRunsThroughTheControlsInTheirDesignedOrder) {
    auto form = createForm();
    TForm1& f = *form;
    // This is not the order from top to bottom: CheckBox2 stands highest in the window but comes
    // eighth here, after Button3 and CheckBox1.
    const std::vector<QWidget*> order{f.Edit1,        f.Edit2,     f.Edit3,    f.Button2,
                                      f.Edit4,        f.Button3,   f.CheckBox1, f.CheckBox2,
                                      f.RadioButton1, f.RadioButton2, f.CheckBox3, f.Memo1,
                                      f.CheckBox4,    f.ListBox1,  f.Edit5};
    // Compound controls (the memo, the list) put their inner parts in the chain; step over them.
    auto nextControl = [&](QWidget* from) {
        // The focus chain is a ring, so the walk ends when it is back at its start. Getting the
        // start itself back means that no other listed control was met, and the comparison below
        // then fails.
        for (QWidget* w = from->nextInFocusChain(); w != from; w = w->nextInFocusChain())
            if (std::find(order.begin(), order.end(), w) != order.end())
                return w;
        return from;
    };
    // Neighbours are compared in pairs, from Edit1 to Edit2 up to ListBox1 to Edit5. The step from
    // the last back to the first is not checked.
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_EQ(nextControl(order[i - 1]), order[i]) << i;
    EXPECT_EQ(f.StatusBar1->focusPolicy(), Qt::NoFocus);
}

// Timers start while the window is built, and the creation handler reaches the window through
// Form1: both can be seen from inside it, at the box a missing timetable raises.
TEST_F(MainWindowTest, CreationHandlerRunsWithTimersTickingAndForm1Set) {
    QFile::remove(dataPath("tijden.txt"));
    bool timersActive = false;
    TForm1* seen = nullptr;
    // This runs while the box is open, so before createForm has returned and before the test holds
    // the window itself. Form1 is the one way to reach it at that moment, and the null test turns
    // an unset Form1 into a failed check instead of a crash.
    boxes_.whileOpen = [&](const RecordedBox&) {
        seen = Form1;
        timersActive = Form1 && Form1->Timer1->isActive() && Form1->Timer2->isActive();
    };
    auto form = createForm();
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(seen, form.get());
    EXPECT_TRUE(timersActive);
}

TEST_F(MainWindowTest, RefreshPaintsTheLastFrameAtItsOwnSize) {
    auto form = createForm();
    writeFrame(solidPicture(5, 4, bgr(10, 20, 30)));
    // The picture is 5 wide and 4 high, so it covers columns 0 to 4 and rows 0 to 3. (5, 0) and
    // (0, 4) are the first pixels outside it, and both must keep the colour read here before the
    // click.
    const uint32_t background = form->canvas().pixel(5, 0);
    form->Button2->click();
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(form->canvas().pixel(0, 0), bgr(10, 20, 30));
    EXPECT_EQ(form->canvas().pixel(4, 3), bgr(10, 20, 30));
    EXPECT_EQ(form->canvas().pixel(5, 0), background);
    EXPECT_EQ(form->canvas().pixel(0, 4), background);
}

TEST_F(MainWindowTest, RefreshWithoutAFrameShowsTheRealPathAndChangesNoPixel) {
    auto form = createForm();
    // A copied QImage keeps its own pixels once the other is written to, so this stays the picture
    // from before the click.
    const QImage before = form->canvas().image();
    form->Button2->click();
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].kind, platform::BoxKind::Error);
    EXPECT_EQ(boxes_.boxes[0].text,
              QString("Cannot open file %1.").arg(platform::realPath("c:\\train.bmp")));
    EXPECT_EQ(boxes_.boxes[0].title, QApplication::applicationName());
    EXPECT_EQ(form->canvas().image(), before);
}

// Each message that names a file shows its path as it is, also when the path holds "%1".
TEST_F(MainWindowTest, MessagesShowADataDirectoryHoldingPercentSignsAsItIs) {
    // A path put into a message with one arg() and followed by another would have its own %1
    // replaced. The expected messages below are therefore joined with +, so the test cannot make
    // the same change to them.
    const QString data = dataPath("data %1 %2 %3");
    ASSERT_TRUE(QDir().mkpath(data));
    // Must come before createForm, which already looks for the timetable in this directory.
    platform::setDataDir(data);
    // No timetable there: the first message comes at start.
    auto form = createForm();
    EXPECT_EQ(boxes_.texts(), QStringList{"Cannot open file " + data + "/tijden.txt."});
    const QString frame = platform::realPath("c:\\train.bmp");
    ASSERT_EQ(frame, data + "/train.bmp");

    const QByteArray good = BmpFile::of(solidPicture(40, 30, bgr(9, 9, 9))).bytes();
    // The first 54 bytes of a bitmap are its file header (14) and info header (40). This one
    // claims 100000 by 100000 but carries the pixels of the 40 by 30 picture, so it is also too
    // short. The message expected is the one about size, so the claim has to be judged before the
    // length.
    const QByteArray huge =
        BmpFile{.width = 100000, .height = 100000, .pixels = good.mid(54)}.bytes();
    QFile file(frame);

    struct Case {
        const char* name;
        std::optional<QByteArray> bytes; // none: no file at all
        QString message;
    };
    // One byte missing at the end is enough to count as damaged.
    const std::vector<Case> cases{
        {"missing", std::nullopt, "Cannot open file " + frame + "."},
        {"damaged", good.left(good.size() - 1),
         "Bitmap file " + frame + " is damaged: it is shorter than its header says."},
        {"too large", huge,
         "Bitmap file " + frame +
             " claims 100000 × 100000 pixels, more than this program accepts."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed for each case, so that the one without bytes finds no file whatever ran before
        // it.
        QFile::remove(frame);
        if (c.bytes) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.bytes);
            file.close();
        }
        // The list still holds the message from the start or from the case before, and the count
        // of one would fail with it.
        boxes_.boxes.clear();
        form->Button2->click();
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].text, c.message);
    }
}

TEST_F(MainWindowTest, AFrameWiderThanThePatchColumnPaintsOverReferencePatchOne) {
    auto form = createForm();
    form->canvas().setPixel(detect::Patch1Left, 0, bgr(1, 2, 3));
    form->canvas().setPixel(detect::Patch2Left, 0, bgr(1, 2, 3));
    // 330 columns reach over the left edge of patch 1 but stop short of patch 2. Both were given
    // the same colour beforehand, so the one that changes shows how far the frame was painted.
    writeFrame(solidPicture(330, 20, bgr(200, 0, 0)));
    form->Button2->click();
    EXPECT_EQ(form->canvas().pixel(detect::Patch1Left, 0), bgr(200, 0, 0));
    EXPECT_EQ(form->canvas().pixel(detect::Patch2Left, 0), bgr(1, 2, 3));
}

// The reference patches live only on the window; losing them to a repaint would make the next
// measure compare against the background.
TEST_F(MainWindowTest, PictureAndPatchesSurviveResizeAndHideShow) {
    auto form = createForm();
    form->show();
    writeFrame(solidPicture(320, 240, bgr(50, 60, 70)));
    form->Button2->click();
    // A pixel that neither the frame nor the background would supply, so a patch that was lost and
    // drawn afresh shows up in the comparison.
    form->canvas().setPixel(detect::Patch1Left + 3, 4, bgr(9, 8, 7));
    const QImage before = form->canvas().image().copy(0, 0, 351, 240);

    form->resize(200, 150); // smaller than the picture and the patches
    // Events are handled after each change, so that every resize, hide and show takes effect by
    // itself and is not merged with the next.
    QApplication::processEvents();
    form->resize(700, 600);
    QApplication::processEvents();
    form->hide();
    QApplication::processEvents();
    form->showMinimized();
    QApplication::processEvents();
    form->showNormal();
    QApplication::processEvents();

    EXPECT_EQ(form->canvas().image().copy(0, 0, 351, 240), before);
    // The status bar keeps to the bottom edge.
    EXPECT_EQ(form->StatusBar1->geometry().bottom(), form->clientArea()->height() - 1);
    EXPECT_EQ(form->StatusBar1->width(), form->clientArea()->width());
}

TEST_F(MainWindowTest, EachWayOfClosingRunsTheCloseHandlerOnce) {
    struct Way {
        const char* name;
        std::function<void(TForm1&)> close;
    };
    const std::vector<Way> ways{
        {"close box", [](TForm1& f) { f.close(); }},
        {"exit button", [](TForm1& f) { f.Button3->click(); }},
        {"menu exit", [](TForm1& f) { f.open1->trigger(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // A new window for each way, so its count of closings starts afresh.
        auto form = createForm();
        form->show();
        way.close(*form);
        EXPECT_EQ(form->closeCount(), 1);
        EXPECT_FALSE(form->isVisible());
        form->close(); // a second close finds it already closed
        EXPECT_EQ(form->closeCount(), 1);
    }
}

} // namespace
