// A film's scene list read in brief, page by page, and the scenes without text completed from their full form.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storychat/ideas/ProductionReader.h"
#include "tests/storychat/ideas/ProductionTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tessary;
using namespace tessary::test;

namespace {

// A brief scene of the service: with a text preview unless `withText` is false.
JSONValue serviceScene(int number, bool withText = true)
{
    // The pos and image_status members are there to be dropped: the brief form that the reader
    // makes has no place for them.
    JSONValue::Object scene{{QStringLiteral("uid"), JSONValue(QStringLiteral("s%1").arg(number))},
        {QStringLiteral("pos"), JSONValue(number)}, {QStringLiteral("image_status"), JSONValue(QStringLiteral("ready"))}};
    if (withText)
        scene.insert_or_assign(QStringLiteral("text_preview"), JSONValue(QStringLiteral("Scene %1.").arg(number)));
    return JSONValue(std::move(scene));
}

// Answers brief pages from `scenes`, cut at the asked offset and limit, with `total` as given (none: left out);
// full forms from `full` by uid (a missing uid fails the call).
struct SceneService {
    JSONValue::Array scenes;
    std::optional<JSONValue> total;
    std::map<QString, JSONValue::Object> full;

    // The returned function keeps a pointer to this object and reads its members at each call.
    // Tests can therefore fill scenes, total and full after it was installed, but the object must
    // stay in place as long as calls are made.
    FakeProductionTools::Answer answer()
    {
        return [this](const FakeProductionTools::Call &call, int) {
            if (call["detail"] == JSONValue(QStringLiteral("full"))) {
                const QString uid = call["scene"]["uid"].asString().value_or(QString());
                const auto found = full.find(uid);
                if (found == full.end())
                    throw MCPClientError::transport(0, QStringLiteral("No such scene."));
                return found->second;
            }
            // A call without an offset starts at 0. One without a limit gets an empty page, so a
            // reader that forgot to send it would be noticed.
            const auto offset = size_t(call["offset"].asNumber().value_or(0));
            const auto limit = size_t(call["limit"].asNumber().value_or(0));
            JSONValue::Array page;
            // Two bounds: the end of the list and the end of the page. With 130 scenes, offset 120
            // and limit 60 the page holds the 10 scenes 120 to 129; an offset at or past the end
            // gives an empty page, not an error.
            for (size_t index = offset; index < scenes.size() && index < offset + limit; ++index)
                page.push_back(scenes[index]);
            JSONValue::Object answer{{QStringLiteral("scenes"), JSONValue(std::move(page))}};
            if (total)
                answer.insert_or_assign(QStringLiteral("total"), *total);
            return answer;
        };
    }
};

struct ScenesFixture {
    // Runs after all members are built, so the reader already has its caller when the answer is
    // set. That works because the answer is looked up at call time, which also lets a test replace
    // it later.
    ScenesFixture() { tools.answer = service.answer(); }

    JSONValue::Array read() { return run(reader.readScenes(QStringLiteral("sb-3"))); }

    // Picks the calls that asked for a full form, in the order they were made. The pointers lead
    // into tools.calls, so take the list once the reading is done.
    [[nodiscard]] std::vector<const FakeProductionTools::Call *> fills() const
    {
        std::vector<const FakeProductionTools::Call *> list;
        for (const auto &call : tools.calls) {
            if (call["detail"] == JSONValue(QStringLiteral("full")))
                list.push_back(&call);
        }
        return list;
    }

    SceneService service;
    FakeProductionTools tools;
    // Declared after the tools on purpose: members are built in the order of declaration, and this
    // initializer already uses them.
    ProductionReader reader{tools.caller(), std::make_shared<TestClock>()};
};

// True only for this one error case. No exception or another MCPClientError gives false, while an
// exception of any other type passes through and fails the test.
bool isInvalidResponse(const std::function<void()> &action)
{
    try {
        action();
    } catch (const MCPClientError &error) {
        return error.errorCase() == MCPClientError::Case::invalidResponse;
    }
    return false;
}

} // namespace

TEST(IdeaScenes, BriefPagesAreReadUntilTheTotal)
{
    struct Case {
        const char *name;
        int scenes;
        std::optional<JSONValue> total;
        std::vector<double> offsets;
        size_t listed;
    };
    // The next offset is the number of scenes listed so far. With 70 scenes and a total of 200 the
    // pages bring 60, 10 and 0, so the offsets are 0, 60 and 70, and the empty page ends the
    // reading. A total of 120.9 counts as 120: two pages reach it, and the 10 scenes beyond are
    // never asked for. A total that cannot be used as a count is no error; it leaves the first
    // page alone.
    const std::vector<Case> cases{
        {"130 of 130", 130, JSONValue(130.0), {0, 60, 120}, 130},
        {"a total as text", 130, JSONValue(QStringLiteral("130")), {0, 60, 120}, 130},
        {"a fractional total is truncated", 130, JSONValue(120.9), {0, 60}, 120},
        {"no total: one page", 130, std::nullopt, {0}, 60},
        {"a total that is no number: one page", 130, JSONValue(QStringLiteral("many")), {0}, 60},
        {"an endless total: one page", 130, JSONValue(QStringLiteral("inf")), {0}, 60},
        {"a total past exact integers: one page", 130, JSONValue(1e300), {0}, 60},
        {"a list shorter than its total ends on an empty page", 70, JSONValue(200.0), {0, 60, 70}, 70},
        {"an empty list", 0, JSONValue(0.0), {0}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScenesFixture fixture;
        for (int number = 0; number < c.scenes; ++number)
            fixture.service.scenes.push_back(serviceScene(number));
        fixture.service.total = c.total;
        const JSONValue::Array scenes = fixture.read();
        EXPECT_EQ(scenes.size(), c.listed);
        EXPECT_EQ(fixture.tools.offsets(), c.offsets);
        // All these scenes have a text preview, so no full form may be requested. This also keeps
        // the recorded offsets to those of the pages.
        EXPECT_TRUE(fixture.fills().empty());
        for (const auto &call : fixture.tools.calls) {
            EXPECT_EQ(call.name, QStringLiteral("read_scenes"));
            EXPECT_EQ(call["storyboard_id"], JSONValue(QStringLiteral("sb-3")));
            EXPECT_EQ(call["detail"], JSONValue(QStringLiteral("brief")));
            EXPECT_EQ(call["limit"], JSONValue(60.0));
        }
    }
}

TEST(IdeaScenes, FiftyPagesAreTheMostAListTakes)
{
    // Fifty pages of 60 make 3000. A total of 3001 would need a page more, and the reader then
    // throws instead of returning a list that is cut short.
    for (const auto &[total, complete] : std::vector<std::pair<double, bool>>{{3000, true}, {3001, false}}) {
        SCOPED_TRACE(total);
        ScenesFixture fixture;
        // There are 3060 scenes, enough for a 51st full page, so the reading stops because of its
        // limit and not because the service runs out.
        for (int number = 0; number < 3060; ++number)
            fixture.service.scenes.push_back(serviceScene(number));
        fixture.service.total = JSONValue(total);
        if (complete) {
            EXPECT_EQ(fixture.read().size(), 3000u);
        } else {
            EXPECT_TRUE(isInvalidResponse([&] { (void)fixture.read(); }));
            EXPECT_TRUE(fixture.fills().empty());
        }
        // Holds for both totals: the list that is too long fails only after the fiftieth page has
        // been read.
        EXPECT_EQ(fixture.tools.calls.size(), 50u);
    }
}

TEST(IdeaScenes, APageWithoutAScenesArrayIsABrokenAnswer)
{
    // The member missing, of the wrong kind, and null. None of them may pass for an empty list,
    // which would show a film without scenes instead of an error.
    for (const char *answer : {R"({"total": 3})", R"({"scenes": {"uid": "s1"}})", R"({"scenes": null})"}) {
        SCOPED_TRACE(answer);
        ScenesFixture fixture;
        const JSONValue::Object page = objectOf(answer);
        fixture.tools.answer = [page](const FakeProductionTools::Call &, int) { return page; };
        EXPECT_TRUE(isInvalidResponse([&] { (void)fixture.read(); }));
    }
}

TEST(IdeaScenes, BriefFormKeepsWhatTheIdeaStepShows)
{
    struct Case {
        const char *element;
        const char *brief;
    };
    // The two preview members are renamed, and pos, image_status and dialogue fall away. The
    // image_prompt is always there, empty if need be, while scene_text appears only when the
    // element has a preview. Values are not converted: the number 12, the null and the blanks come
    // through as they are. An element that is no object gives the same as an empty one.
    const std::vector<Case> cases{
        {R"({"uid": "s1", "pos": 1, "prompt_preview": "A quay", "text_preview": "They meet.", "image_url": "https://x/1.png",
            "video_url": null, "duration": 5, "image_status": "ready", "dialogue": []})",
            R"({"uid": "s1", "image_prompt": "A quay", "scene_text": "They meet.", "image_url": "https://x/1.png",
            "video_url": null, "duration": 5})"},
        {R"({"uid": 7, "prompt_preview": 12})", R"({"uid": 7, "image_prompt": 12})"},
        {R"({"text_preview": "   "})", R"({"image_prompt": "", "scene_text": "   "})"},
        {R"({})", R"({"image_prompt": ""})"},
        {R"("scene")", R"({"image_prompt": ""})"},
        {R"(null)", R"({"image_prompt": ""})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.element);
        EXPECT_EQ(ProductionReader::briefScene(JSONValue::parse(c.element)), JSONValue::parse(c.brief));
    }
}

TEST(IdeaScenes, TheFirstFortyScenesWithoutTextAreReadInFull)
{
    ScenesFixture fixture;
    // 45 scenes without text between scenes that have one: a blank preview counts as none, a prompt as text.
    fixture.service.scenes.push_back(serviceScene(1000));
    for (int number = 0; number < 45; ++number) {
        JSONValue::Object scene = *serviceScene(number, false).asObject();
        if (number == 3)
            scene.insert_or_assign(QStringLiteral("text_preview"), JSONValue(QStringLiteral(" \n ")));
        fixture.service.scenes.push_back(JSONValue(std::move(scene)));
        // Every one of the 45 has a full form ready, so a scene left without text was not asked
        // for, rather than failed. The uid "x" and the video_prompt are in the answer to show that
        // neither is copied.
        fixture.service.full[QStringLiteral("s%1").arg(number)] = objectOf(
            R"({"scene": {"uid": "x", "scene_text": "Full text.", "dialogue": [{"speaker": "Ana", "text": "Hi"}],
            "description": "Wide.", "action": "Runs.", "video_prompt": "not copied"}})");
    }
    fixture.service.scenes.push_back(JSONValue(objectOf(R"({"uid": "p", "prompt_preview": "A quay at dusk"})")));
    // The total is 47, less than a page, so a single brief call comes before the fills.
    fixture.service.total = JSONValue(double(fixture.service.scenes.size()));

    const JSONValue::Array scenes = fixture.read();

    ASSERT_EQ(scenes.size(), 47u);
    const auto fills = fixture.fills();
    ASSERT_EQ(fills.size(), 40u);
    for (size_t index = 0; index < fills.size(); ++index) {
        // The fills follow the order of the list, s0 to s39, and the scene that already has text
        // is not counted among them. The uid is sent inside a scene object.
        EXPECT_EQ(fills[index]->arguments, objectOf(QStringLiteral(
            R"({"storyboard_id": "sb-3", "detail": "full", "scene": {"uid": "s%1"}})").arg(index).toUtf8().constData()));
    }
    // Filled scenes take the four text members and keep their own uid; the rest keep their brief form.
    EXPECT_EQ(JSONValue(scenes[1]), JSONValue::parse(R"({"uid": "s0", "image_prompt": "", "scene_text": "Full text.",
        "dialogue": [{"speaker": "Ana", "text": "Hi"}], "description": "Wide.", "action": "Runs."})"));
    // The fourth scene without text, s3, stands at index 4 because the list opens with a scene
    // that has one. Its blank preview has been replaced by the full text.
    EXPECT_EQ(scenes[4]["scene_text"], JSONValue(QStringLiteral("Full text.")));
    EXPECT_EQ(scenes[41]["uid"], JSONValue(QStringLiteral("s40")));
    // Scene s40 is the forty-first without text, one past the limit, so it is returned as the
    // brief page gave it.
    EXPECT_EQ(scenes[41], ProductionReader::briefScene(serviceScene(40, false)));
    EXPECT_EQ(scenes[0], ProductionReader::briefScene(serviceScene(1000)));
    EXPECT_EQ(scenes[46], JSONValue::parse(R"({"uid": "p", "image_prompt": "A quay at dusk"})"));
}

TEST(IdeaScenes, AFailedFillLeavesItsSceneAndTheOthersAreStillFilled)
{
    FakeProductionTools tools;
    tools.answer = [](const FakeProductionTools::Call &call, int) -> JSONValue::Object {
        const QString uid = call["scene"]["uid"].plainText().value_or(QString());
        // The three answers cover a call that throws, one that succeeds with a useless scene
        // member, and a good one. The good one is last, so it is reached only if the two before it
        // do not end the loop.
        if (uid == QLatin1String("a"))
            throw MCPClientError::transport(0, QStringLiteral("The server is busy."));
        if (uid == QLatin1String("b"))
            return objectOf(R"({"scene": "not an object"})");
        return objectOf(R"({"scene": {"scene_text": "Filled."}})");
    };
    const ProductionReader reader(tools.caller(), std::make_shared<TestClock>());
    const JSONValue::Array scenes{JSONValue::parse(R"({"uid": "a", "image_prompt": ""})"),
        JSONValue::parse(R"({"uid": "b", "image_prompt": ""})"), JSONValue::parse(R"({"uid": "c", "image_prompt": ""})"),
        // Not asked for: no uid, a uid of another kind, an empty object, not an object.
        JSONValue::parse(R"({"image_prompt": ""})"), JSONValue::parse(R"({"uid": ["d"]})"), JSONValue::parse("{}"),
        JSONValue(QStringLiteral("e"))};

    const JSONValue::Array filled = run(reader.fillSceneTexts(scenes, QStringLiteral("sb-3")));

    // Only a, b and c have a uid that can be sent. The other four cost no call and must keep their
    // places, since the result is compared index by index.
    EXPECT_EQ(tools.calls.size(), 3u);
    EXPECT_EQ(filled[0], scenes[0]);
    EXPECT_EQ(filled[1], scenes[1]);
    // Only members present in the answer are added; there is no empty dialogue, description or
    // action.
    EXPECT_EQ(filled[2], JSONValue::parse(R"({"uid": "c", "image_prompt": "", "scene_text": "Filled."})"));
    for (size_t index = 3; index < scenes.size(); ++index)
        EXPECT_EQ(filled[index], scenes[index]);
}

TEST(IdeaScenes, ANumericUidGoesBackInPlainForm)
{
    // A default-constructed QLocale copies the current default, which is kept here to be put back.
    const QLocale previous;
    // German groups digits with dots, so formatting by the default locale would turn 1234567 into
    // "1.234.567", a uid that the service does not know.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    FakeProductionTools tools;
    tools.answer = [](const FakeProductionTools::Call &, int) { return objectOf(R"({"scene": {"action": "Runs."}})"); };
    const ProductionReader reader(tools.caller(), std::make_shared<TestClock>());
    const JSONValue::Array filled = run(reader.fillSceneTexts({JSONValue::parse(R"({"uid": 1234567})")}, QStringLiteral("sb-3")));
    // Put back before the checks: a failed ASSERT leaves the function at once, and the default
    // locale holds for the whole process, so later tests would run with the German one.
    QLocale::setDefault(previous);
    ASSERT_EQ(tools.calls.size(), 1u);
    // The number goes out as text, digits only.
    EXPECT_EQ(tools.calls[0]["scene"]["uid"], JSONValue(QStringLiteral("1234567")));
    EXPECT_EQ(filled[0]["action"], JSONValue(QStringLiteral("Runs.")));
}
