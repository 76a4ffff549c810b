/*
 * A number field that keeps no number, only its text and two bounds: steps, clamping and
 * accessibility parse the text anew each time. Typing arrives by two ways, input method commits in
 * event and keys in keyPressEvent, and both ask typedTextAllowed; paste and setText are not
 * checked. A number out of bounds can therefore stand in the field until finishEdit, a step or
 * setAccessibleValue passes it through bounded.
 */
#include "platform/SpinEdit.h"

#include "platform/Clock.h"
#include "platform/IntConversion.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace platform {
namespace {

// One handler shared by all the fields, created on first use.
SpinEdit::BeepHandler& beepHandler() {
    static SpinEdit::BeepHandler h;
    return h;
}

void beep() {
    if (beepHandler())
        beepHandler()();
    else
        QApplication::beep();
}

bool isEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// A key that types its text, as opposed to a command such as Ctrl+V. Ctrl+Alt is how AltGr
// arrives on some systems, and that types.
bool typesText(const QKeyEvent* event) {
    // Shift and the keypad flag are masked out, so Shift with a letter still counts as typing.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return !event->text().isEmpty() &&
           (mods == Qt::NoModifier || mods == (Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

SpinEdit::SpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setAccelerated(false);
    setText(QStringLiteral("0"));
}

// Changing a bound leaves the text alone, even if its number is now outside; the next finishEdit
// or step brings it in.
void SpinEdit::setMinValue(int32_t value) {
    minValue_ = value;
}

void SpinEdit::setMaxValue(int32_t value) {
    maxValue_ = value;
}

void SpinEdit::setText(const QString& text) {
    lineEdit()->setText(text);
}

void SpinEdit::finishEdit() {
    const auto value = tryStrToInt(text());
    if (!value)
        return;
    const int32_t inBounds = bounded(*value);
    // Rewritten only when the number changes, so its spelling survives: with bounds 0 and 100,
    // "$1F" (31) stays as it is, while "$FF" (255) becomes "100".
    if (inBounds != *value)
        setText(QString::number(inBounds));
}

void SpinEdit::stepBy(int steps) {
    if (isReadOnly())
        return;
    // 64 bits, so that a step up from 2147483647 can't overflow before it is bounded. With bounds
    // 0 and 100, one step up takes "250" to 100 and "abc" to 1.
    const int64_t from = tryStrToInt(text()).value_or(minValue_);
    setText(QString::number(bounded(from + steps)));
    selectAll();
    QAccessibleValueChangeEvent changed(this, accessibleValue());
    QAccessible::updateAccessibility(&changed);
}

SpinEdit::BeepHandler SpinEdit::setBeepHandler(BeepHandler handler) {
    BeepHandler previous = std::move(beepHandler());
    beepHandler() = std::move(handler);
    return previous;
}

bool SpinEdit::event(QEvent* event) {
    if (event->type() == QEvent::InputMethod) {
        auto* composed = static_cast<QInputMethodEvent*>(event);
        // One refused character drops the whole commit: of "12a" nothing is put in.
        if (!composed->commitString().isEmpty() && !typedTextAllowed(composed->commitString())) {
            beep();
            // The composition still ends as the input method says; only its text is dropped.
            QInputMethodEvent withoutText(composed->preeditString(), composed->attributes());
            QAbstractSpinBox::event(&withoutText);
            event->accept();
            return true;
        }
    }
    return QAbstractSpinBox::event(event);
}

void SpinEdit::keyPressEvent(QKeyEvent* event) {
    // Enter is dropped too: it must not reach the dialog and press its default button.
    if (isEnter(event) || (typesText(event) && !typedTextAllowed(event->text()))) {
        event->accept();
        beep();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Always one step, whatever the modifiers.
        event->accept();
        const bool up = event->key() == Qt::Key_Up;
        // The key is used up even when no step is offered, at a bound or in a read-only field.
        if (stepEnabled() & (up ? StepUpEnabled : StepDownEnabled))
            stepBy(up ? 1 : -1);
        return;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Swallowed, since the base class would step by ten.
        event->accept();
        return;
    default:
        QAbstractSpinBox::keyPressEvent(event);
    }
}

// finishEdit runs before the base class, which emits editingFinished, so listeners already find
// the bounded number.
void SpinEdit::focusOutEvent(QFocusEvent* event) {
    // A context menu opening over the field doesn't mean the user has left it.
    if (event->reason() != Qt::PopupFocusReason)
        finishEdit();
    QAbstractSpinBox::focusOutEvent(event);
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const {
    if (isReadOnly())
        return StepNone;
    const auto value = tryStrToInt(text());
    // Both directions are offered, because stepBy can start from MinValue.
    if (!value)
        return StepUpEnabled | StepDownEnabled;
    // A step is offered when it would change the number.
    StepEnabled enabled = StepNone;
    // At 100 with a maximum of 100, bounded(101) is 100 again, so there is no step up. At 250 both
    // directions are offered, as either one lands on 100.
    if (bounded(int64_t(*value) + 1) != *value)
        enabled |= StepUpEnabled;
    if (bounded(int64_t(*value) - 1) != *value)
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State SpinEdit::validate(QString&, int&) const {
    // Paste and the program may put in any text.
    return QValidator::Acceptable;
}

void SpinEdit::fixup(QString&) const {}

int32_t SpinEdit::bounded(int64_t value) const {
    if (value < minValue_)
        return minValue_;
    if (value > maxValue_)
        return maxValue_;
    // Between two int32_t bounds by now, so the cast loses nothing.
    return int32_t(value);
}

bool SpinEdit::typedTextAllowed(const QString& text) const {
    const QString decimal = platform::locale().decimalPoint();
    // A separator of several characters passes only as the whole text; a single one may also stand
    // among others, as in a commit of "1.5".
    if (text == decimal)
        return true;
    for (const QChar c : text) {
        // Control characters must pass because keys such as Backspace carry one as their text, and
        // refusing it would stop them from editing.
        const bool allowed = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' ||
                             (decimal.size() == 1 && c == decimal.front()) ||
                             (c.category() == QChar::Other_Control && c != u'\r' && c != u'\n');
        if (!allowed)
            return false;
    }
    return true;
}

// A text that is not a whole number gives an invalid QVariant, not a made-up 0.
QVariant SpinEdit::accessibleValue() const {
    const auto value = tryStrToInt(text());
    return value ? QVariant(int(*value)) : QVariant();
}

void SpinEdit::setAccessibleValue(const QVariant& value) {
    bool ok = false;
    // Read as 64 bits so that 5000000000 is held to MaxValue and not cut to its low 32 bits; a
    // value that doesn't convert leaves the text alone.
    const qlonglong number = value.toLongLong(&ok);
    if (ok)
        setText(QString::number(bounded(number)));
}

} // namespace platform
