// The tariff line of a catalogue tool for every form its price takes, the amounts it writes and the spreads it
// reads.
#include "Tessary/config/AppLanguage.h"
#include "Tessary/tools/runs/ToolPriceTexts.h"
#include "tests/tools/runs/ToolRunsTestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The interface language for one test.
struct Language {
    // The choice goes into AppLanguage itself rather than into this object, so it reaches every
    // text written while the object lives.
    explicit Language(const char *language) { AppLanguage::setChosen(QString::fromLatin1(language)); }
    // Clears the choice instead of putting back an earlier one. With two of these alive at once,
    // the end of one would leave the other without its language, so each is held in its own block.
    ~Language() { AppLanguage::setChosen(std::nullopt); }
};

// Parses the price and words it. The value is handed over by pointer and lives until the call
// returns, so this road always gives a value; a missing price member needs a null pointer and is
// checked apart.
std::optional<QString> lineOf(const char *price)
{
    const JSONValue value = JSONValue::parse(QByteArray(price));
    return toolPriceText(&value);
}

} // namespace

TEST(ToolPriceTexts, EveryFormOfPrice)
{
    const Language english("en");
    // No line at all is an empty optional, which differs from a line with empty text.
    const std::optional<QString> none;
    // The line for an object that names no known kind, or a known one without an amount that can
    // be read.
    const QString later = QStringLiteral("Price shown before it runs");
    // Tiers of 0, 8 and "5" read "From 5 credits, by size": the zero is passed over, the amount in
    // quotes counts, and the lowest one left is named. In a fixed choice a zero does count, so 0
    // and 12 read "Free, or 12 credits", while 4 and 12 become a span with the smaller amount
    // first, whatever the order of the members.
    const struct {
        const char *price;
        std::optional<QString> line;
    } cases[] = {
        // No price line.
        {"[]", none},
        {"null", none},
        // Plain amounts and notes.
        {"true", "true"},
        {"false", "false"},
        {"25", "25 credits"},
        {"1500", "1,500 credits"},
        {"12.5", "12.5 credits"},
        {"0", "0"},
        {"-3", "-3"},
        {"-2.5", "-2.5"},
        {R"("25")", "25 credits"},
        {R"("0")", "0"},
        {R"(" 25")", " 25"},
        {R"("Priced per track")", "Priced per track"},
        // Objects without a kind this program knows.
        {"{}", later},
        {R"({"kind":{}})", later},
        {R"({"kind":["free"]})", later},
        {R"({"kind":"Free"})", later},
        {R"({"kind":"Fixed","credits":5})", later},
        {R"({"kind":"subscription"})", later},
        {R"({"kind":"estimate"})", later},
        {R"({"kind":"free","credits":9})", "Free"},
        // A rate per second.
        {R"({"kind":"per_second","credits_per_second":1})", "1 credit a second"},
        {R"({"kind":"per_second_of_audio","credits_per_second":1})", "1 credit a second"},
        {R"({"kind":"per_second","credits_per_second":2})", "2 credits a second"},
        {R"({"kind":"per_second","credits_per_second":"2.5"})", "2.5 credits a second"},
        {R"({"kind":"per_second","credits_per_second":{"720p":4,"480p":2}})", "2\u20134 credits a second"},
        {R"({"kind":"per_second","credits_per_second":{"a":3,"b":3}})", "3 credits a second"},
        {R"({"kind":"per_second","credits_per_second":0})", "0 credits a second"},
        {R"({"kind":"per_second","credits_per_second":true})", "Priced by length"},
        {R"({"kind":"per_second","credits_per_second":{}})", "Priced by length"},
        {R"({"kind":"per_second_of_audio"})", "Priced by length"},
        // Tiers by output size.
        {R"({"kind":"by_output_size","tiers":[{"credits":0},{"credits":8},{"credits":"5"}]})", "From 5 credits, by size"},
        {R"({"kind":"by_output_size","tiers":[{"credits":0},{"credits":0}]})", "Priced by size"},
        {R"({"kind":"by_output_size","tiers":[{"size":"1k"},{}]})", "Priced by size"},
        {R"({"kind":"by_output_size","tiers":[3,"5",null]})", "Priced by size"},
        {R"({"kind":"by_output_size","tiers":{"credits":5}})", "Priced by size"},
        // A fixed price, one amount or by choice.
        {R"({"kind":"fixed","credits":0})", "Free"},
        {R"({"kind":"fixed","credits":-1})", "Free"},
        {R"({"kind":"fixed","credits":"12"})", "12 credits"},
        {R"({"kind":"fixed","credits":12})", "12 credits"},
        {R"({"kind":"fixed","credits":{"sd":0,"hd":12}})", "Free, or 12 credits"},
        {R"({"kind":"fixed","credits":{"sd":4,"hd":12,"note":"extra"}})", "4\u201312 credits"},
        {R"({"kind":"fixed","credits":{"hd":12}})", "12 credits"},
        {R"({"kind":"fixed","credits":"some"})", later},
        {R"({"kind":"fixed","credits":null})", later},
        {R"({"kind":"fixed","credits":true})", later},
        {R"({"kind":"fixed"})", later},
    };
    // Each failure prints the price it came from, since the rows have no names.
    for (const auto &entry : cases)
        EXPECT_EQ(lineOf(entry.price), entry.line) << entry.price;
    // A null pointer stands for a tool without the member, the table's "null" for a member that
    // holds JSON null. Both end without a line.
    EXPECT_EQ(toolPriceText(nullptr), none) << "no price member";
}

TEST(ToolPriceTexts, TheStandInsToolsReadAsTheirTariffs)
{
    // The note is read as a stored member and not worded on request, so the language is chosen
    // before the first tool is asked for.
    const Language english("en");
    const struct {
        const char *tool;
        std::optional<QString> line;
    } cases[] = {
        {"image_upscale", "4\u201312 credits"},
        {"background_remove", "Free"},
        {"photo_restore", "Free, or 20 credits"},
        {"video_upscale", "2\u20134 credits a second"},
        {"voice_changer", "1 credit a second"},
        {"image_variations", "From 5 credits, by size"},
        {"transcribe", "Price shown before it runs"},
        {"lip_sync", "30 credits"},
        {"talking_portrait", "25 credits"},
        {"music_stems", "Priced per track"},
        {"generate_video", std::nullopt},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(catalogueTool(entry.tool).priceNote, entry.line) << entry.tool;
}

TEST(ToolPriceTexts, AmountsAndRanges)
{
    {
        // The inner block ends this choice before the German one is made. Overlapping, the later
        // destructor would clear a choice the other still needs.
        const Language english("en");
        // At most two decimals are written and closing zeros are dropped: 12.0 gives "12". 0.125
        // is exact in binary and so a true tie between 0.12 and 0.13; it goes up.
        const std::pair<double, const char *> amounts[] = {
            {12, "12"}, {12.0, "12"}, {2.5, "2.5"}, {0.25, "0.25"}, {1500, "1,500"}, {1234.56, "1,234.56"}, {0.04, "0.04"},
            {0.125, "0.13"}, {-3, "-3"}};
        for (const auto &[credits, text] : amounts)
            EXPECT_EQ(creditAmountText(credits), QString::fromUtf8(text)) << credits;
    }
    {
        // The separators change places against English: a point groups the thousands and a comma
        // starts the decimals.
        const Language german("de");
        EXPECT_EQ(creditAmountText(1500), QStringLiteral("1.500"));
        EXPECT_EQ(creditAmountText(2.5), QStringLiteral("2,5"));
    }

    // Both languages have been put back by now, so the ranges are read with no language chosen.
    // The result holds plain numbers, not text.
    const auto range = [](const char *json) {
        const JSONValue value = JSONValue::parse(QByteArray(json));
        return creditRange(&value);
    };
    using Range = std::optional<std::pair<double, double>>;
    // A single amount is a range whose two ends are equal, so callers need no separate case for
    // it.
    EXPECT_EQ(range("3"), Range(std::make_pair(3.0, 3.0)));
    EXPECT_EQ(range(R"("3.5")"), Range(std::make_pair(3.5, 3.5)));
    // Only 7 and "2" count as amounts. The word, the boolean, the null and the array are passed
    // over without spoiling the rest, and the ends come out sorted as 2 and 7.
    EXPECT_EQ(range(R"({"a":7,"b":"2","c":"x","d":true,"e":null,"f":[1]})"), Range(std::make_pair(2.0, 7.0)));
    // Text has to be a number from its first character, so " 3" fails on its space, and "nan" is
    // refused although number parsers often take it. An array is no choice of amounts, even when
    // it holds numbers.
    for (const char *nothing : {R"("x")", R"(" 3")", "{}", R"({"a":"x"})", "true", "[1,2]", "null", R"("nan")"})
        EXPECT_EQ(range(nothing), Range()) << nothing;
    EXPECT_EQ(creditRange(nullptr), Range());
}
