// Typed numbers: any text either converts or fails with the conversion message, never anything
// else, and decimal texts convert to exactly their value.
#include "platform/Error.h"
#include "platform/IntConversion.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The value of " *[+-]?[0-9]+" when it fits in 32 bits; otherwise nothing.
std::optional<int32_t> plainDecimal(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    if (i == text.size())
        return std::nullopt;
    // Summed in 64 bits: the bound below stops the loop before even a very long run of digits
    // could overflow.
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // One past INT32_MAX is let through because the sign is applied only after the loop:
        // "-2147483648" needs that magnitude, while "2147483648" passes here and is refused by the
        // range check below.
        if (value > int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return int32_t(value);
}

// Judges the form alone, not the range: "99999999999" is true here though plainDecimal gives
// nothing for it, so the caller can demand that such a text is refused.
bool isPlainDecimal(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks how the rest becomes text: UTF-8, or raw UTF-16 code units.
    const auto* rest = reinterpret_cast<const char*>(data + 1);
    const qsizetype n = qsizetype(size - 1);
    QString text;
    if (data[0] & 1) {
        // An odd last byte is dropped. The units are copied because the bytes after the selector
        // need not be aligned for char16_t.
        std::vector<char16_t> units(size_t(n / 2));
        if (!units.empty())
            memcpy(units.data(), rest, units.size() * sizeof(char16_t));
        text = QString::fromUtf16(units.data(), qsizetype(units.size()));
    } else {
        text = QString::fromUtf8(rest, n);
    }

    const std::optional<int32_t> value = platform::tryStrToInt(text);
    try {
        const int32_t converted = platform::strToInt(text);
        if (!value || converted != *value)
            abort();
    } catch (const platform::Error& e) {
        // A refusal must come from both functions, and the message must quote the text unchanged,
        // spaces included.
        if (value || e.message() != QLatin1Char('\'') + text +
                                        QStringLiteral("' is not a valid integer value"))
            abort();
    }

    // Texts of another form are held only to the agreement above, since plainDecimal cannot tell
    // their value.
    if (isPlainDecimal(text) && value != plainDecimal(text))
        abort();
    if (value && platform::tryStrToInt(QString::number(*value)) != value)
        abort();
    return 0;
}
