#pragma once
#include <QAbstractSpinBox>
#include <QVariant>
#include <cstdint>
#include <functional>

namespace platform {

// A one-line number field with up and down buttons and the bounds MinValue and MaxValue.
//
// Its text is free: the program may put any text into it, and so may paste. Typing is limited
// to the digits, "+", "-", the locale's decimal separator and control characters other than
// Enter; any other character, Enter included, is dropped with a beep. Text that an input method
// commits (dead keys, compose, an on-screen keyboard) is typing too.
//
// The buttons and the Up and Down keys add or subtract 1 and hold the result within the bounds.
// A text that is not a whole number counts as MinValue for a step.
//
// Leaving the field replaces a whole number outside the bounds by the nearest one; other text
// is left alone. A text set by the program is not bounded until the field is left.
// "Whole number" is what strToInt accepts.
class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    // For assistive technology, which reads a spin box through these names.
    Q_PROPERTY(QVariant value READ accessibleValue WRITE setAccessibleValue)
    Q_PROPERTY(int minimum READ MinValue WRITE setMinValue)
    Q_PROPERTY(int maximum READ MaxValue WRITE setMaxValue)

public:
    explicit SpinEdit(QWidget* parent = nullptr);

    int32_t MinValue() const { return minValue_; }
    void setMinValue(int32_t value);
    int32_t MaxValue() const { return maxValue_; }
    void setMaxValue(int32_t value);

    // QAbstractSpinBox::text() reads the text.
    void setText(const QString& text);

    // What leaving the field does to its text. A button that acts on the field's text calls it
    // first, in case the click did not take the focus away.
    void finishEdit();

    void stepBy(int steps) override;

    // The sound of a dropped key. Tests listen here; nullptr puts the system beep back.
    using BeepHandler = std::function<void()>;
    static BeepHandler setBeepHandler(BeepHandler handler);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    // Below MinValue gives MinValue, else above MaxValue gives MaxValue.
    int32_t bounded(int64_t value) const;
    bool typedTextAllowed(const QString& text) const;
    QVariant accessibleValue() const;
    void setAccessibleValue(const QVariant& value);

    int32_t minValue_ = 0;
    int32_t maxValue_ = 100;
};

} // namespace platform
