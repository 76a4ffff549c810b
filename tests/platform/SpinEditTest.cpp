/*
 * Drives a SpinEdit with key presses, mouse clicks, input-method events and focus moves, then
 * checks the text it ends up with and how often it beeped. Typed and committed characters pass a
 * filter that follows the locale, whereas pasted text and setText go in as they are. Bounds come
 * in later: when the field loses the focus, when it steps, and when a value is set through the
 * accessibility interface. The beep handler is shared by all fields, so the fixture points it at a
 * counter for the length of one test. Focus moves count only in an active window, which is why
 * each test starts by showing one.
 */
#include "platform/SpinEdit.h"
#include "platform/Clock.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Reaches the style option, to find where the arrow buttons are drawn.
class ProbedSpinEdit : public platform::SpinEdit {
public:
    using SpinEdit::SpinEdit;
    // The point is in the widget's own coordinates, as QTest::mouseClick expects, and is worked
    // out at each call because the rectangle follows the current size and style.
    QPoint buttonCentre(QStyle::SubControl button) {
        QStyleOptionSpinBox option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_SpinBox, &option, button, this).center();
    }
};

// A field with bounds 0 to 256 beside another widget to move the focus to, in an active window.
class SpinEditTest : public ::testing::Test {
protected:
    // The locale and the beep handler outlive a single test, so both are set here and put back in
    // TearDown. A failed ASSERT in SetUp keeps the test body from running, but TearDown still
    // runs.
    void SetUp() override {
        platform::setLocale(QLocale::c());
        previousBeep_ = platform::SpinEdit::setBeepHandler([this] { ++beeps; });
        // Both children belong to window, which deletes them when the fixture goes; the pointers
        // own nothing.
        field = new ProbedSpinEdit(&window);
        field->setGeometry(10, 10, 81, 22);
        field->setMinValue(0);
        field->setMaxValue(256);
        other = new QLineEdit(&window);
        other->setGeometry(10, 40, 81, 22);
        window.resize(120, 80);
        window.show();
        // A widget gets the keyboard focus only in an active window. Without this the hasFocus()
        // check below would fail, and the tests on leaving the field would have nothing to leave.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(window.isActiveWindow());
        field->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(field->hasFocus());
    }
    void TearDown() override {
        // The handler set in SetUp captures this fixture, so it has to be taken out before the
        // fixture is destroyed.
        platform::SpinEdit::setBeepHandler(std::move(previousBeep_));
        platform::resetLocale();
    }

    // Replaces the text the way a user does: select all, then type.
    void typeOver(const QString& keys) {
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        // Each key event carries its character as text, so é can be sent as easily as a digit.
        // With empty keys only the selection above is made and the text stays.
        for (const QChar c : keys)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
    }

    QWidget window;
    ProbedSpinEdit* field = nullptr;
    QLineEdit* other = nullptr;
    // Beeps since SetUp, or since a test last set it back to 0.
    int beeps = 0;

private:
    platform::SpinEdit::BeepHandler previousBeep_;
};

// Each character is judged by itself: a refused one is left out and the typing goes on. Signs are
// accepted in any place, as "+12-3" shows, so the filter doesn't check that the text is a number.
TEST_F(SpinEditTest, TypingKeepsDigitsSignsAndTheDecimalSeparatorAndBeepsAtTheRest) {
    struct Case {
        QLocale locale;
        QString typed;
        QString text;
        // One beep for each refused character: "a1 b$2" loses the a, the blank, the b and the $,
        // which makes 4 and leaves "12".
        int beeps;
    };
    const Case cases[] = {
        {QLocale::c(), "+12-3", "+12-3", 0},
        {QLocale::c(), "1.5", "1.5", 0},
        {QLocale::c(), "1,5", "15", 1},
        {QLocale(QLocale::Dutch, QLocale::Netherlands), "1,5", "1,5", 0},
        {QLocale(QLocale::Dutch, QLocale::Netherlands), "1.5", "15", 1},
        {QLocale::c(), "a1 b$2", "12", 4},
        {QLocale::c(),
         QString::fromUtf8("\xC3\xA9"
                           "7"),
         "7", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(("typed: " + c.typed + " in " + c.locale.name()).toStdString());
        // The field already exists when the locale changes, so its filter has to follow the
        // current locale and not the one it was built under.
        platform::setLocale(c.locale);
        beeps = 0;
        typeOver(c.typed);
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(beeps, c.beeps);
    }
}

// Dead keys, compose and on-screen keyboards commit their text through the input method, not as
// key presses: the same rule holds for it.
TEST_F(SpinEditTest, TextAnInputMethodCommitsIsFilteredAsTypingIs) {
    struct Case {
        QLocale locale;
        QString committed;
        // The commit lands behind the typed "1", so "-5" gives "1-5". It is taken or refused
        // whole: "2a" leaves "1" with a single beep, where typing the same keys would have kept
        // the 2.
        QString text;
        int beeps;
    };
    const Case cases[] = {
        {QLocale::c(), "7", "17", 0},
        {QLocale::c(), "-5", "1-5", 0},
        {QLocale::c(), QString::fromUtf8("\xC3\xA9"), "1", 1},     // é from a dead key
        {QLocale::c(), QString::fromUtf8("\xEF\xBC\x97"), "1", 1}, // a full-width 7
        {QLocale::c(), "2a", "1", 1},
        {QLocale::c(), ",", "1", 1},
        {QLocale(QLocale::Dutch, QLocale::Netherlands), ",", "1,", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(("committed: " + c.committed + " in " + c.locale.name()).toStdString());
        platform::setLocale(c.locale);
        beeps = 0;
        // Runs after the counter is set back, which is harmless: "1" is accepted in every locale
        // used here and adds no beep.
        typeOver("1");
        // A composition in progress, then its end with the committed text.
        QInputMethodEvent composing(c.committed, {});
        // The count covers both events, so a refused text may beep once in all, not once while
        // composing and again at the commit.
        QApplication::sendEvent(field, &composing);
        QInputMethodEvent commit;
        commit.setCommitString(c.committed);
        QApplication::sendEvent(field, &commit);
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(beeps, c.beeps);
    }
}

TEST_F(SpinEditTest, EnterIsDroppedWithABeepAndGoesNoFurther) {
    bool reachedWindow = false;
    // Qt passes a key press that a widget doesn't accept on to its parent, so one that the field
    // let through would be seen here. Returning false lets every event carry on as usual.
    struct Catcher : QObject {
        bool& flag;
        explicit Catcher(bool& f) : flag(f) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(e)->key();
                flag = flag || key == Qt::Key_Return || key == Qt::Key_Enter;
            }
            return false;
        }
    } catcher(reachedWindow);
    window.installEventFilter(&catcher);

    typeOver("42");
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(field, key);
        QTest::keyClick(field, key, Qt::ControlModifier);
    }
    EXPECT_EQ(field->text(), "42");
    // Two keys, each pressed plain and with Ctrl, give one beep per press.
    EXPECT_EQ(beeps, 4);
    EXPECT_FALSE(reachedWindow);
}

TEST_F(SpinEditTest, ControlKeysStillEdit) {
    typeOver("123");
    // Backspace makes "12" of "123"; Home then puts the cursor before the 1, so Delete leaves "2".
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), "2");
    EXPECT_EQ(beeps, 0);
}

TEST_F(SpinEditTest, PasteIsNotFiltered) {
    QApplication::clipboard()->setText(QStringLiteral("abc 1.5"));
    // After typing, the cursor stands behind the 9 with nothing selected, so the paste is added to
    // the text and doesn't replace it.
    typeOver("9");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "9abc 1.5");
    EXPECT_EQ(beeps, 0);
}

// 300 is above the maximum of 256 and "hello" is no number, yet both stay, because the field keeps
// the focus throughout.
TEST_F(SpinEditTest, ProgramTextIsNotBoundedUntilTheFieldIsLeft) {
    field->setText(QStringLiteral("300"));
    EXPECT_EQ(field->text(), "300");
    field->setText(QStringLiteral("hello"));
    EXPECT_EQ(field->text(), "hello");
}

// Only text that reads as a whole number outside 0 to 256 is replaced, by the nearest bound. A $
// marks hexadecimal: $200 is 512 and becomes 256, $1F is 31 and stays as written. $FFFFFFFF
// becomes 0, as it is -1 in 32 bits. A leading blank is allowed, but a trailing one, or a number
// too large such as 99999999999, makes the text no number, and it is left alone.
TEST_F(SpinEditTest, LeavingTheFieldBoundsWholeNumbersOnly) {
    struct Case {
        QString text;
        QString after;
    };
    const Case cases[] = {
        {"300", "256"},   {"-5", "0"},
        {" 300", "256"},  {"$1F", "$1F"},
        {"$200", "256"},  {"$FFFFFFFF", "0"},
        {"256", "256"},   {"0100", "0100"},
        {"-0", "-0"},     {"", ""},
        {"abc", "abc"},   {"1.5", "1.5"},
        {"300 ", "300 "}, {"99999999999", "99999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(("text: \"" + c.text + "\"").toStdString());
        // The case before ended with the focus in the other widget; the field must have it back,
        // or the move below would not count as leaving.
        field->setFocus(Qt::OtherFocusReason);
        typeOver(QString());
        field->setText(c.text);
        other->setFocus(Qt::TabFocusReason);
        ASSERT_FALSE(field->hasFocus());
        EXPECT_EQ(field->text(), c.after);
    }
}

// The step is made first and the bounds are applied after it: 3 goes up to 4 and then to 10, 30
// goes down to 29 and then to 20. Text that is no number counts as the minimum, so "abc" goes up
// to 11. The result is written as a plain decimal, which turns "$F" into "16".
TEST_F(SpinEditTest, ArrowKeysStepByOneWithinTheBounds) {
    field->setMinValue(10);
    field->setMaxValue(20);
    struct Case {
        QString text;
        Qt::Key key;
        // Qt's own spin boxes step by ten with Ctrl or Page Up; here Ctrl makes no difference and
        // Page Up does nothing.
        Qt::KeyboardModifiers modifiers;
        QString after;
    };
    const Case cases[] = {
        {"15", Qt::Key_Up, {}, "16"},
        {"15", Qt::Key_Down, {}, "14"},
        {"15", Qt::Key_Up, Qt::ControlModifier, "16"},
        {"20", Qt::Key_Up, {}, "20"},
        {"10", Qt::Key_Down, {}, "10"},
        {"30", Qt::Key_Up, {}, "20"},
        {"30", Qt::Key_Down, {}, "20"},
        {"3", Qt::Key_Up, {}, "10"},
        {" +12", Qt::Key_Up, {}, "13"},
        {"$F", Qt::Key_Up, {}, "16"},
        {"abc", Qt::Key_Up, {}, "11"},
        {"abc", Qt::Key_Down, {}, "10"},
        {"", Qt::Key_Up, {}, "11"},
        {"15", Qt::Key_PageUp, {}, "15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(("text: \"" + c.text + "\" key " + QString::number(c.key)).toStdString());
        field->setText(c.text);
        QTest::keyClick(field, c.key, c.modifiers);
        EXPECT_EQ(field->text(), c.after);
    }
    // Never set back in the loop, so this covers every case: a step stopped at a bound is silent
    // too.
    EXPECT_EQ(beeps, 0);
}

TEST_F(SpinEditTest, ArrowButtonsStepByOneWithinTheBounds) {
    field->setText(QStringLiteral("255"));
    QTest::mouseClick(field, Qt::LeftButton, {}, field->buttonCentre(QStyle::SC_SpinBoxUp));
    EXPECT_EQ(field->text(), "256");
    QTest::mouseClick(field, Qt::LeftButton, {}, field->buttonCentre(QStyle::SC_SpinBoxUp));
    EXPECT_EQ(field->text(), "256");
    field->setText(QStringLiteral("1"));
    QTest::mouseClick(field, Qt::LeftButton, {}, field->buttonCentre(QStyle::SC_SpinBoxDown));
    EXPECT_EQ(field->text(), "0");
    QTest::mouseClick(field, Qt::LeftButton, {}, field->buttonCentre(QStyle::SC_SpinBoxDown));
    EXPECT_EQ(field->text(), "0");
}

TEST_F(SpinEditTest, AssistiveTechnologySeesTextValueAndBounds) {
    field->setAccessibleName(QStringLiteral("Rood Min"));
    field->setText(QStringLiteral("42"));
    // Qt keeps and owns the interface, so it isn't deleted here. The same one is used to the end
    // and has to follow later changes of the text.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::SpinBox);
    EXPECT_EQ(iface->text(QAccessible::Name), "Rood Min");
    ASSERT_NE(iface->valueInterface(), nullptr);
    EXPECT_EQ(iface->valueInterface()->currentValue().toInt(), 42);
    EXPECT_EQ(iface->valueInterface()->minimumValue().toInt(), 0);
    EXPECT_EQ(iface->valueInterface()->maximumValue().toInt(), 256);
    ASSERT_NE(iface->textInterface(), nullptr);
    field->setText(QStringLiteral("abc"));
    EXPECT_EQ(iface->textInterface()->text(0, 3), "abc");
    // Text that is no number gives an invalid value, not the minimum that a step would start from,
    // so no made-up number is announced.
    EXPECT_FALSE(iface->valueInterface()->currentValue().isValid());
    // A value set through the interface is held within the bounds, as a step is.
    iface->valueInterface()->setCurrentValue(500);
    EXPECT_EQ(field->text(), "256");
}

} // namespace
