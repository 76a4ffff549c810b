/*
 * Runs one table of texts through both forms of the integer conversion. tryStrToInt reports a bad
 * text as an empty optional, strToInt throws an error that quotes it, and the two must agree on
 * each row. The table sets the accepted grammar: leading spaces, one optional sign, then decimal
 * digits or "$" with hexadecimal ones.
 */
#include "platform/IntConversion.h"
#include "platform/Error.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace {

struct Case {
    const char16_t* text;
    std::optional<int32_t> value; // nullopt: not a whole number
};

constexpr int32_t Min32 = std::numeric_limits<int32_t>::min();
constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();

// Decimal values must fit the signed range, but hexadecimal ones fill 32 bits and are read as
// two's complement, so $80000000 is the minimum and $FFFFFFFF is -1. Leading zeros don't count
// towards the size, and a minus negates the result: -$1F is -31.
const Case cases[] = {
    // Decimal, with optional leading spaces and sign.
    {u"12", 12},
    {u" 12", 12},
    {u"   -12", -12},
    {u"+12", 12},
    {u"-0", 0},
    {u"0000000000012", 12},
    {u"2147483647", Max32},
    {u"2147483648", std::nullopt},
    {u"-2147483648", Min32},
    {u"-2147483649", std::nullopt},
    {u"99999999999999999999", std::nullopt},
    // Hexadecimal after "$": a 32-bit pattern.
    {u"$1F", 31},
    {u"$1f", 31},
    {u"$7FFFFFFF", Max32},
    {u"$80000000", Min32},
    {u"$FFFFFFFF", -1},
    {u"$000000001", 1},
    {u"$100000000", std::nullopt},
    {u"-$1F", -31},
    {u"+$1F", 31},
    {u" $10", 16},
    {u"$", std::nullopt},
    {u"$ 1", std::nullopt},
    {u"$G", std::nullopt},
    // Nothing else.
    {u"", std::nullopt},
    {u" ", std::nullopt},
    {u"-", std::nullopt},
    {u"+", std::nullopt},
    {u"+-1", std::nullopt},
    {u"- 1", std::nullopt},
    {u"1.5", std::nullopt},
    {u"1,5", std::nullopt},
    {u"12 ", std::nullopt},
    {u"12a", std::nullopt},
    {u"1F", std::nullopt},
    {u"0x10", std::nullopt},
    {u"\t12", std::nullopt},
    {u"\uFF11\uFF12", std::nullopt}, // full-width digits
    {u"\u0661", std::nullopt},       // Arabic-Indic one
};

TEST(IntConversionTest, AcceptsDecimalAndDollarHexAndNothingElse) {
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(("text: \"" + text + "\"").toStdString());
        EXPECT_EQ(platform::tryStrToInt(text), c.value);
        if (c.value) {
            EXPECT_EQ(platform::strToInt(text), *c.value);
        } else {
            try {
                platform::strToInt(text);
                // Reached only if strToInt returned, so a missing exception fails the test too.
                ADD_FAILURE() << "no error raised";
            } catch (const platform::Error& e) {
                EXPECT_EQ(e.message(), "'" + text + "' is not a valid integer value");
            }
        }
    }
}

TEST(IntConversionTest, MessageQuotesTheTextLiterally) {
    // "%1 %2" looks like QString::arg place markers, which a further arg call on the finished
    // message would fill in. The quote and the line break must likewise appear unescaped.
    for (const QString& text :
         {QStringLiteral("%1 %2"), QStringLiteral("'"), QStringLiteral("\n")}) {
        try {
            platform::strToInt(text);
            ADD_FAILURE() << "no error raised";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), "'" + text + "' is not a valid integer value");
        }
    }
}

} // namespace
