// The VIDEO PROVIDER column's decisions and the engine switch's pieces without a screen: what a pick opens, the
// service's length refusal read from its own words, the switch's arguments, the engine rows and their credits a
// second, the confirmation's message and the engine modes with what their choices write.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarEngineRules.h"
#include "Tessary/storyboard/ui/workspace/EngineSwitcher.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::providerbar;

namespace {

// Without a label the id doubles as the label, so `engine("x")` is shown as "x". The note stays
// unset and the resolutions empty, which the one-line message check near the end of the row test
// relies on.
VideoEngineChoice engine(const char *value, const char *label = nullptr)
{
    return VideoEngineChoice{QString::fromLatin1(value), QString::fromLatin1(label ? label : value), std::nullopt, {}};
}

// Both arguments are taken by value and moved in, so one const engine list can be passed for many
// table rows: each call works on its own copy. Settings not named here keep their defaults.
ProjectVideoSettings video(std::vector<VideoEngineChoice> engines, std::optional<QString> speech)
{
    ProjectVideoSettings settings;
    settings.engines = std::move(engines);
    settings.speechLanguage = std::move(speech);
    return settings;
}

// The literal must be a JSON object, because the result of asObject() is dereferenced directly.
// The return by value copies the object out before the parsed temporary is destroyed.
JSONValue::Object engineObject(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

} // namespace

TEST(ProviderBarEnginePick, RussianFilmsAreAdvisedTowardsGrokOnlyWhenItIsOffered)
{
    // Both lists offer "veo31"; what separates them is whether a Grok engine can be advised at
    // all. `withGrok` also holds "grok15", so that picking the newer id can be shown to count as
    // picking Grok.
    const std::vector<VideoEngineChoice> withGrok{engine("veo31"), engine("grok"), engine("grok15")};
    const std::vector<VideoEngineChoice> withoutGrok{engine("veo31"), engine("kling2")};
    // Each row gives the film's settings, the id picked, the engine in effect and what the pick
    // should open. The last row fixes the order of the checks: "veo31" on a Russian film with Grok
    // on offer would raise the alert, but it is already the current engine, so nothing opens.
    const struct {
        const char *name;
        ProjectVideoSettings video;
        const char *picked;
        std::optional<QString> current;
        EnginePick expected;
    } cases[] = {
        {"Russian film, veo picked, grok offered", video(withGrok, QStringLiteral("ru")), "veo31", QStringLiteral("grok"), EnginePick::russianAlert},
        {"ru-RU in capitals", video(withGrok, QStringLiteral("RU-ru")), "veo31", QStringLiteral("grok"), EnginePick::russianAlert},
        {"Russian film, grok picked", video(withGrok, QStringLiteral("ru")), "grok", QStringLiteral("veo31"), EnginePick::confirmation},
        {"Russian film, grok15 picked", video(withGrok, QStringLiteral("ru")), "grok15", QStringLiteral("veo31"), EnginePick::confirmation},
        {"Russian film, no grok offered", video(withoutGrok, QStringLiteral("ru")), "kling2", QStringLiteral("veo31"), EnginePick::confirmation},
        {"Russian film, no engines listed (grok counts as offered)", video({}, QStringLiteral("ru")), "veo31", std::nullopt, EnginePick::russianAlert},
        {"English film", video(withGrok, QStringLiteral("en")), "veo31", QStringLiteral("grok"), EnginePick::confirmation},
        {"no speech language", video(withGrok, std::nullopt), "veo31", QStringLiteral("grok"), EnginePick::confirmation},
        {"the current engine picked", video(withGrok, QStringLiteral("ru")), "veo31", QStringLiteral("veo31"), EnginePick::nothing},
    };
    // The row's name is streamed into the expectation, so a failure says which case broke, and the
    // loop goes on to the remaining rows.
    for (const auto &each : cases)
        EXPECT_EQ(pickEngine(engine(each.picked), each.current, each.video), each.expected) << each.name;

    // The advice under the bar: a Russian film on another engine while Grok is on offer.
    EXPECT_TRUE(showsRussianAdvice(video(withGrok, QStringLiteral("ru")), QStringLiteral("veo31")));
    // "grok15" is a Grok engine already, so there is nothing left to advise, just as picking it
    // goes straight to the confirmation.
    EXPECT_FALSE(showsRussianAdvice(video(withGrok, QStringLiteral("RU")), QStringLiteral("grok15")));
    // A list that has engines but no Grok is taken at its word. Only an empty list, as in the next
    // check, leaves Grok counted as on offer.
    EXPECT_FALSE(showsRussianAdvice(video(withoutGrok, QStringLiteral("ru")), QStringLiteral("veo31")));
    EXPECT_TRUE(showsRussianAdvice(video({}, QStringLiteral("ru")), QStringLiteral("veo31")));
    // An unset current engine is treated differently by the two functions: the advice stays
    // hidden, while pickEngine with no current engine still opens the Russian alert, as the row
    // without listed engines shows.
    EXPECT_FALSE(showsRussianAdvice(video(withGrok, QStringLiteral("ru")), std::nullopt));
    // The label comes from the listed "grok" entry when there is one, and falls back to the plain
    // "Grok" when the list lacks it.
    EXPECT_EQ(grokEngineLabel(video({engine("grok", "Grok Imagine")}, std::nullopt)), QStringLiteral("Grok Imagine"));
    EXPECT_EQ(grokEngineLabel(video(withoutGrok, std::nullopt)), QStringLiteral("Grok"));
}

// The refusal is recognised by its wording, so these rows fix how strict the reading is. The count
// must be digits right before the literal "scene(s) sit outside the", in that exact case: "3
// scenes" and "3 Scene(s) Sit Outside" both yield nothing. The count may stand anywhere in the
// message, as in "Refused: 12 scene(s)".
TEST(EngineSwitcherRefusal, TheCountAndLimitAreReadFromTheServicesOwnWords)
{
    const struct {
        const char *message;
        // Two levels of absence matter here. An unset result means the message is no length
        // refusal; a LengthRefusal whose limit is unset means scenes were refused but no upper
        // bound could be read. From "4..15 s" the limit is 15 and the lower bound is dropped; "4..
        // s" has no digits after the dots, so the count 2 survives alone.
        std::optional<LengthRefusal> expected;
    } cases[] = {
        {"3 scene(s) sit outside the 4..15 s range of Veo.", LengthRefusal{3, 15}},
        {"Refused: 12 scene(s) sit outside the 5..5 s range of swift-motion. Send clamp_durations to fit them.",
            LengthRefusal{12, 5}},
        {"2 scene(s) sit outside the allowed lengths.", LengthRefusal{2, std::nullopt}},
        {"2 scene(s) sit outside the 4.. s range", LengthRefusal{2, std::nullopt}},
        {"Some scene(s) sit outside the 4..15 s range", std::nullopt},
        {"3 scenes sit outside the 4..15 s range", std::nullopt},
        {"3 Scene(s) Sit Outside the 4..15 s range", std::nullopt},
        {"The engine is not available.", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &each : cases)
        EXPECT_EQ(lengthRefusal(QString::fromUtf8(each.message)), each.expected) << each.message;

    // The words as they arrived: a tool's refusal detail, an error body's detail, an RPC error's message; none for a
    // failure the client words itself.
    const auto said = [](auto error) { return serviceMessage(std::make_exception_ptr(error)); };
    // make_exception_ptr keeps the error under its static type, so the lambda takes it as `auto`
    // to let serviceMessage tell the kinds apart. What comes back is the detail alone, without the
    // refusal's code.
    EXPECT_EQ(said(StoryChatRemoteError(QStringLiteral("DURATION_OUT_OF_RANGE"), QStringLiteral("2 scene(s) sit outside the 5..5"), std::nullopt)),
        QStringLiteral("2 scene(s) sit outside the 5..5"));
    // The body arrives as JSON text, and the "detail" member is unpacked from it. Returning the
    // whole body would put braces and quotes in front of the user.
    EXPECT_EQ(said(MCPClientError::transport(0, QStringLiteral(R"({"detail": "1 scene(s) sit outside the 4..8"})"))),
        QStringLiteral("1 scene(s) sit outside the 4..8"));
    // "reset" is not handed back as if the service had said it; the unset result lets a caller
    // tell the two apart before looking for a refusal in the words.
    EXPECT_EQ(said(MCPClientError::connectionLost(QStringLiteral("reset"))), std::nullopt);
}

// The shorten question keeps a limit with its unit on one line and counts one scene in the singular.
TEST(EngineSwitcherRefusal, TheShortenQuestionCountsTheScenesAndKeepsTheLimitWithItsUnit)
{
    using Clamp = EngineSwitcher::Clamp;
    const QString english = QStringLiteral("en");
    const struct {
        Clamp clamp;
        const char16_t *expected;
    } cases[] = {
        {Clamp{"swift", "Swift Motion", 2, 5},
            u"2 scenes are longer than 5\u00a0s, the limit of Swift Motion. Shorten them to fit? The film's running "
            u"time changes."},
        {Clamp{"swift", "Swift Motion", 1, 5},
            u"1 scene is longer than 5\u00a0s, the limit of Swift Motion. Shorten it to fit? The film's running time "
            u"changes."},
        {Clamp{"veo", "Veo", 3, std::nullopt},
            u"3 scenes are longer than Veo allows. Shorten them to fit? The film's running time changes."},
        {Clamp{"veo", "Veo", 1, std::nullopt},
            u"1 scene is longer than Veo allows. Shorten it to fit? The film's running time changes."},
    };
    // fromUtf16 without a length reads up to the terminating zero, which the literals carry.
    for (const auto &each : cases)
        EXPECT_EQ(EngineSwitcher::shortenMessage(each.clamp, english), QString::fromUtf16(each.expected));
}

// Extras may add arguments but not redirect the call. In the third row they name the film "other"
// and the engine "grok", yet the result keeps "film-1" and "seedance2", and only "seedance2_fast"
// gets through.
TEST(EngineSwitcherArguments, TheSwitchCarriesTheFilmTheEngineTheShorteningAndTheExtras)
{
    // A request lists the engine id, its label, whether to shorten, and the extras. The label is
    // for display and does not appear in any expected arguments. "clamp_durations" is present only
    // when shortening was asked for; otherwise the key is left out rather than sent as false.
    const struct {
        const char *name;
        EngineSwitchRequest request;
        const char *expected;
    } cases[] = {
        {"plain", {QStringLiteral("veo31"), QStringLiteral("Veo"), false, {}},
            R"({"storyboard_id": "film-1", "engine": "veo31"})"},
        {"shortening", {QStringLiteral("veo31"), QStringLiteral("Veo"), true, {}},
            R"({"storyboard_id": "film-1", "engine": "veo31", "clamp_durations": true})"},
        {"extras, whose film and engine never win",
            {QStringLiteral("seedance2"), QStringLiteral("Seedance"), false,
                engineObject(R"({"seedance2_fast": true, "storyboard_id": "other", "engine": "grok"})")},
            R"({"storyboard_id": "film-1", "engine": "seedance2", "seedance2_fast": true})"},
    };
    // Both sides are compared as JSON values, not as text, so the spacing in the literals has no
    // influence.
    for (const auto &each : cases) {
        EXPECT_EQ(JSONValue(engineSwitchArguments(each.request, QStringLiteral("film-1"))),
            JSONValue(engineObject(each.expected)))
            << each.name;
    }

    // Seedance 2 asks for its fast speed unless the film chose a speed already (whatever its value).
    EXPECT_EQ(JSONValue(engineSwitchRequest(QStringLiteral("seedance2"), QStringLiteral("S"), false, {}).extra),
        JSONValue(engineObject(R"({"seedance2_fast": true})")));
    // The presence of the key decides, not its value. The film stored false here, and adding the
    // fast default would overrule that choice.
    EXPECT_TRUE(engineSwitchRequest(QStringLiteral("seedance2"), QStringLiteral("S"), false,
        engineObject(R"({"seedance2_fast": false})")).extra.empty());
    // The fast default belongs to "seedance2" alone. Shortening is true in this call and the
    // extras are still empty, because it travels as a flag of its own until engineSwitchArguments
    // turns it into "clamp_durations".
    EXPECT_TRUE(engineSwitchRequest(QStringLiteral("veo31"), QStringLiteral("V"), true, {}).extra.empty());
}

TEST(ProviderBarEngineRows, RowsArePricedByThePricingPassOrTheRatesAndALoneRowStandsForAnUnlistedEngine)
{
    // "slow" is listed but missing from the rates, so that an unknown price can be told from a
    // price of zero.
    ProjectVideoSettings listed = video({engine("cinema_v2", "Cinema 2"), engine("swift", "Swift"), engine("slow", "Slow")}, std::nullopt);
    const std::map<QString, double> rates{{QStringLiteral("cinema_v2"), 3}, {QStringLiteral("swift"), 1.5}};

    // The 2.75 is the pricing pass's rate and applies to the selected row only, where it beats the
    // listed 3. "swift" keeps its listed 1.5, and "slow" has no price at all.
    std::vector<EngineRow> rows = engineRows(listed, QStringLiteral("cinema_v2"), rates, 2.75, std::nullopt, {});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].selected);
    EXPECT_EQ(rows[0].creditsPerSecond, 2.75);
    EXPECT_FALSE(rows[1].selected);
    EXPECT_EQ(rows[1].creditsPerSecond, 1.5);
    EXPECT_EQ(rows[2].creditsPerSecond, std::nullopt);
    EXPECT_FALSE(rows[0].busy);
    // Without a rate of the pass the selected row takes its own rate; the engine's spinner shows while "engine" is
    // being written.
    rows = engineRows(listed, QStringLiteral("cinema_v2"), rates, std::nullopt, QStringLiteral("engine"), {});
    EXPECT_EQ(rows[0].creditsPerSecond, 3);
    // The spinner follows the setting being written, not one engine, so the rows turn busy
    // together. A write of "audio" leaves them idle.
    EXPECT_TRUE(rows[0].busy && rows[1].busy);
    EXPECT_FALSE(engineRows(listed, QStringLiteral("cinema_v2"), rates, std::nullopt, QStringLiteral("audio"), {})[0].busy);

    // A server that lists no engines: one lone row for the current engine, named from its id.
    ProjectVideoSettings unlisted;
    rows = engineRows(unlisted, QStringLiteral("veo31"), rates, 4.0, std::nullopt, QStringLiteral("note"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].lone && rows[0].selected);
    // The id is all there is to go on, so the label is the id with its first letter raised:
    // "veo31" becomes "Veo31".
    EXPECT_EQ(rows[0].engine.label, QStringLiteral("Veo31"));
    EXPECT_EQ(rows[0].engine.note, QStringLiteral("note"));
    EXPECT_EQ(rows[0].creditsPerSecond, 4.0);
    // With neither a list nor a current engine there is nothing to name a row after, so no row
    // appears even though a rate of 4.0 is passed.
    EXPECT_TRUE(engineRows(unlisted, std::nullopt, rates, 4.0, std::nullopt, {}).empty());

    // The current rate: the median of a pass over videos only.
    StoryboardPricingSnapshot pricing;
    // Image prices say nothing about credits a second of video, so an image pass yields no rate,
    // the same as having no pass.
    pricing.kind = StoryboardMediaType::image;
    EXPECT_EQ(currentEngineRate(pricing, {}), std::nullopt);
    EXPECT_EQ(currentEngineRate(std::nullopt, {}), std::nullopt);

    // The confirmation's message: the move, then the note, then the resolutions.
    VideoEngineChoice veo{QStringLiteral("veo31"), QStringLiteral("Veo 3.1"), QStringLiteral("Best motion"),
        {QStringLiteral("720p"), QStringLiteral("1080p")}};
    // Splitting at line breaks also proves that each part has a line of its own and that no blank
    // line slips in between.
    const QStringList lines = engineSwitchMessage(veo, QStringLiteral("en")).split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Every scene of the film moves to Veo 3.1.")));
    EXPECT_EQ(lines[1], QStringLiteral("Best motion"));
    EXPECT_EQ(lines[2], QStringLiteral("Resolutions: 720p, 1080p"));
    // This engine has neither note nor resolutions. Their lines are dropped entirely instead of
    // being left empty, so the message holds no line break.
    EXPECT_EQ(engineSwitchMessage(engine("x"), QStringLiteral("en")).count(u'\n'), 0);
}

TEST(ProviderBarEngineModes, EachEngineShowsItsOwnModesWithTheValueInEffect)
{
    // The two snapshots differ only in their audio mode: "toggle" lets the film switch sound,
    // "always" does not.
    StoryboardProjectSnapshot toggle;
    toggle.limits.audioMode = QStringLiteral("toggle");
    StoryboardProjectSnapshot fixed;
    fixed.limits.audioMode = QStringLiteral("always");
    const QString en = QStringLiteral("en");

    // Veo 3.1: the three tiers, none active without a stored tier; audio only where the engine lets it be switched.
    EngineModes modes = engineModes(QStringLiteral("veo31"), engineObject(R"({"audio": true})"), {}, toggle, en);
    // The audio value has three states: true or false shows a switch in that position, and unset
    // means no switch. The "always" snapshot and the absent snapshot below both give the unset
    // state.
    EXPECT_EQ(modes.audio, true);
    ASSERT_EQ(modes.rows.size(), 1u);
    EXPECT_EQ(modes.rows[0].key, QStringLiteral("veo_mode"));
    EXPECT_EQ(modes.rows[0].values, (QStringList{"lite", "fast", "pro"}));
    EXPECT_EQ(modes.rows[0].labels, (QStringList{"Lite", "Fast", "Pro"}));
    EXPECT_EQ(modes.rows[0].current, std::nullopt);
    // Only a JSON bool counts. The string "true" still leaves the switch visible, because the
    // snapshot allows it, but reads as off.
    EXPECT_EQ(engineModes(QStringLiteral("veo31"), engineObject(R"({"audio": "true"})"), {}, toggle, en).audio, false);
    EXPECT_EQ(engineModes(QStringLiteral("veo31"), {}, {}, fixed, en).audio, std::nullopt);
    EXPECT_EQ(engineModes(QStringLiteral("veo31"), {}, {}, std::nullopt, en).audio, std::nullopt);

    // Kling: any id beginning with "kling"; its tier as stored.
    modes = engineModes(QStringLiteral("kling21_master"), engineObject(R"({"kling_mode": "pro"})"), {}, std::nullopt, en);
    ASSERT_EQ(modes.rows.size(), 1u);
    EXPECT_EQ(modes.rows[0].key, QStringLiteral("kling_mode"));
    EXPECT_EQ(modes.rows[0].current, QStringLiteral("pro"));

    // Seedance 2 exactly: its speed (fast only for the bool true) and its mode from the metadata.
    modes = engineModes(QStringLiteral("seedance2"), engineObject(R"({"seedance2_fast": "true"})"),
        engineObject(R"({"seedance2_mode": "references"})"), std::nullopt, en);
    ASSERT_EQ(modes.rows.size(), 2u);
    EXPECT_EQ(modes.rows[0].key, QStringLiteral("seedance2_fast"));
    EXPECT_EQ(modes.rows[0].current, QStringLiteral("standard"));
    EXPECT_EQ(modes.rows[1].key, QStringLiteral("seedance2_mode"));
    // "references" and "reference" are separate stored values that are easy to confuse. The plural
    // selects the tooltip for Reference mode, while the singular, checked below, gets the First
    // Frame tooltip; both are reported as stored.
    EXPECT_EQ(modes.rows[1].current, QStringLiteral("references"));
    EXPECT_TRUE(modes.rows[1].tooltip.startsWith(QStringLiteral("Reference mode")));
    modes = engineModes(QStringLiteral("seedance2"), engineObject(R"({"seedance2_fast": true})"),
        engineObject(R"({"seedance2_mode": "reference"})"), std::nullopt, en);
    EXPECT_EQ(modes.rows[0].current, QStringLiteral("fast"));
    EXPECT_EQ(modes.rows[1].current, QStringLiteral("reference"));
    EXPECT_TRUE(modes.rows[1].tooltip.startsWith(QStringLiteral("First Frame mode")));
    // With no mode stored the row still has a value in effect, "first_frame", unlike Veo's tiers,
    // which stay unset.
    EXPECT_EQ(engineModes(QStringLiteral("seedance2"), {}, {}, std::nullopt, en).rows[1].current,
        QStringLiteral("first_frame"));
    // These ids sit close to ones that do have modes. "seedance2_mini" begins with "seedance2" and
    // still gets no rows, so prefix matching, which is right for Kling, must not be used for
    // Seedance.
    for (const char *other : {"seedance25", "seedance2_mini", "cinema_v2", "veo3"})
        EXPECT_TRUE(engineModes(QString::fromLatin1(other), {}, {}, std::nullopt, en).rows.empty()) << other;

    // What a choice writes.
    EXPECT_EQ(JSONValue(engineSettingChoice(QStringLiteral("seedance2_fast"), QStringLiteral("fast"))),
        JSONValue(engineObject(R"({"seedance2_fast": true})")));
    // The speed row works with the words "fast" and "standard", but the stored setting is a bool.
    // Writing it as text would not survive the round trip, since engineModes reads the string
    // "true" as "standard". Other keys, such as "veo_mode" below, store the chosen word itself.
    EXPECT_EQ(JSONValue(engineSettingChoice(QStringLiteral("seedance2_fast"), QStringLiteral("standard"))),
        JSONValue(engineObject(R"({"seedance2_fast": false})")));
    EXPECT_EQ(JSONValue(engineSettingChoice(QStringLiteral("veo_mode"), QStringLiteral("lite"))),
        JSONValue(engineObject(R"({"veo_mode": "lite"})")));
    // The answer matches where engineModes reads each value: "seedance2_mode" from the metadata
    // argument, "veo_mode" from the engine settings. A choice has to be written to the same place
    // it is read from, or the row would not show it.
    EXPECT_TRUE(isMetadataMode(QStringLiteral("seedance2_mode")));
    EXPECT_FALSE(isMetadataMode(QStringLiteral("veo_mode")));
}
