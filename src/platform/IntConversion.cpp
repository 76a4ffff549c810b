/*
 * Parses a text into a 32-bit integer in one pass from left to right; tryStrToInt reports failure
 * as an empty optional, which strToInt turns into an Error.
 */
#include "platform/IntConversion.h"

#include "platform/Error.h"

namespace platform {
namespace {

int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= u'0' && u <= u'9')
        v = u - u'0';
    else if (base == 16 && u >= u'a' && u <= u'f')
        v = u - u'a' + 10;
    else if (base == 16 && u >= u'A' && u <= u'F')
        v = u - u'A' + 10;
    return v;
}

} // namespace

std::optional<int32_t> tryStrToInt(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    }
    // Refuses an empty text and a lone sign or "$", which would otherwise come out as 0.
    if (i == n)
        return std::nullopt;

    // Decimal: the magnitude may reach 2^31 for a negative number. Hexadecimal: 32 bits.
    const uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int v = digitValue(text[i], base);
        if (v < 0)
            return std::nullopt;
        // The limit is checked after each digit, so magnitude fits 32 bits before it is multiplied
        // and the 64-bit product can't overflow, however long the text.
        magnitude = magnitude * uint64_t(base) + uint64_t(v);
        if (magnitude > limit)
            return std::nullopt;
    }

    uint32_t bits = uint32_t(magnitude);
    // Negated as unsigned, which wraps: "-2147483648" has the bits 0x80000000, and 0u minus that
    // is 0x80000000 again, the smallest int32_t.
    if (negative)
        bits = 0u - bits;
    return int32_t(bits);
}

int32_t strToInt(const QString& text) {
    if (const auto value = tryStrToInt(text))
        return *value;
    throw Error(QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value"));
}

} // namespace platform
