#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace platform {

// Whole-number conversion of a text, as number fields and typed values use it:
//   optional leading spaces, an optional "+" or "-", then either decimal digits whose value lies
//   in the 32-bit signed range, or "$" and hexadecimal digits (either case).
// A hexadecimal text is a 32-bit pattern: "$7FFFFFFF" is the largest positive number and
// "$80000000" to "$FFFFFFFF" are the negative ones ("$FFFFFFFF" is -1); more than 32 bits fail.
// A sign before "$" applies to that pattern ("-$1F" is -31, "-$FFFFFFFF" is 1).
// Nothing may follow the digits, not even a space. Only the digits 0 to 9 count as decimal.
std::optional<int32_t> tryStrToInt(const QString& text);

// As tryStrToInt, but a text that is not a whole number raises
// Error("'<text>' is not a valid integer value").
int32_t strToInt(const QString& text);

} // namespace platform
