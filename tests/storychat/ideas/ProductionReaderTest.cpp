// The production reader against an in-process fake of `storychat_read_production`: pages of one version joined and
// parsed; every broken answer ending as one of the reader's errors with nothing returned; restarts after a changed
// state; the time limit on a test clock.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"
#include "Tessary/storychat/ideas/ProductionReader.h"
#include "tests/storychat/ideas/ProductionTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// Stands for every MCPClientError of the invalidResponse case, whatever its own message, so tests
// compare with one text.
const QString kInvalidResponse = QStringLiteral("The server's answer could not be read.");

// What a read ended with: the document, or a short name of its error.
struct Outcome {
    // Set when the read succeeded; error then stays empty.
    std::optional<JSONValue> document;
    QString error;
};

// A template because read() and readProject() return different types; both results are turned into
// a JSONValue. An exception of another type is not caught and fails the test.
template<typename T>
Outcome outcomeOf(QCoro::Task<T> &&task)
{
    Outcome outcome;
    try {
        outcome.document = JSONValue(run(std::move(task)));
    } catch (const MCPClientError &error) {
        outcome.error = error.errorCase() == MCPClientError::Case::invalidResponse ? kInvalidResponse : error.message();
    } catch (const StoryChatRemoteError &error) {
        // Remote errors are compared by code, so their message does not matter: NOT_FOUND becomes
        // "remote NOT_FOUND".
        outcome.error = QStringLiteral("remote ") + error.code();
    } catch (const CancellationError &) {
        outcome.error = QStringLiteral("cancelled");
    }
    return outcome;
}

struct ReaderFixture {
    // The reader is initialised from the tools and the clock, so both must be declared before it.
    // The clock is shared, which lets a test move the reader's time while a request is being
    // answered.
    ReaderFixture()
        : clock(std::make_shared<TestClock>())
        , reader(tools.caller(), clock)
    {
    }

    // Uses a fixed resource and thread, which the tests then look for in the logged calls.
    Outcome read(JSONValue::Object parameters = {}, CancellationToken token = {})
    {
        return outcomeOf(reader.read(QStringLiteral("project"), QStringLiteral("th-7"), std::move(parameters), token));
    }

    FakeProductionTools tools;
    std::shared_ptr<TestClock> clock;
    ProductionReader reader;
};

// Scripts the answers by the number of the call, counted from 0. Past the end the last page
// repeats, so a reader that asks too often shows up in the call count instead of running out of
// answers. The list must not be empty.
FakeProductionTools::Answer pages(std::vector<JSONValue::Object> list)
{
    return [list](const FakeProductionTools::Call &, int index) {
        return list.at(size_t(std::min<qsizetype>(index, qsizetype(list.size()) - 1)));
    };
}

JSONValue number(double value)
{
    return JSONValue(value);
}

} // namespace

TEST(ProductionReader, ThreePagesOfOneVersionAreJoinedInOrderAndParsed)
{
    ReaderFixture fixture;
    // The cuts fall inside a string and between a name and its colon, so no page parses alone and
    // the text has to be joined first. The second next_offset comes as the text "29" and counts as
    // the number 29.
    fixture.tools.answer = pages({productionPage(QStringLiteral(R"({"title": "Ha)"), QStringLiteral("v9"), number(11)),
        productionPage(QStringLiteral(R"(rbour", "scenes")"), QStringLiteral("v9"), JSONValue(QStringLiteral("29"))),
        productionPage(QStringLiteral(R"(: [1, 2]})"), QStringLiteral("v9"))});

    const Outcome outcome = fixture.read();

    ASSERT_TRUE(outcome.document) << outcome.error.toStdString();
    EXPECT_EQ(*outcome.document, JSONValue::parse(R"({"title": "Harbour", "scenes": [1, 2]})"));
    ASSERT_EQ(fixture.tools.calls.size(), 3u);
    // The reader follows the announced offsets and does not compute them: the first page holds 13
    // characters, yet the next request asks for 11.
    EXPECT_EQ(fixture.tools.offsets(), (std::vector<double>{0, 11, 29}));
    const auto &first = fixture.tools.calls[0];
    EXPECT_EQ(first.name, QStringLiteral("storychat_read_production"));
    EXPECT_EQ(first["thread_id"], JSONValue(QStringLiteral("th-7")));
    EXPECT_EQ(first["resource"], JSONValue(QStringLiteral("project")));
    // No version is known before the first answer; from then on the one received is sent along,
    // which ties later pages to the same document.
    EXPECT_FALSE(first.has("version"));
    for (size_t page = 1; page < 3; ++page)
        EXPECT_EQ(fixture.tools.calls[page]["version"], JSONValue(QStringLiteral("v9")));
}

TEST(ProductionReader, OnePageCostsOneRequestAndNumbersCountAsText)
{
    ReaderFixture fixture;
    // A bare number is a whole document; a numeric version is pinned as its plain text.
    fixture.tools.answer = pages({objectOf(R"({"content": 12345, "version": 3})")});
    const Outcome outcome = fixture.read();
    ASSERT_TRUE(outcome.document) << outcome.error.toStdString();
    EXPECT_EQ(*outcome.document, JSONValue(12345.0));
    EXPECT_EQ(fixture.tools.calls.size(), 1u);
}

TEST(ProductionReader, ParametersGoWithEveryPageUnderTheReadersOwnMembers)
{
    ReaderFixture fixture;
    // The document has 15 characters, so pages of 6 start at 0, 6 and 12.
    fixture.tools.answer = servedDocument(QStringLiteral(R"({"options": []})"), 6, QStringLiteral("v2"));
    // Everything but scene_index collides with a member the reader sets itself. The reader's
    // values win for thread, resource and offset, so 99 is never requested.
    const JSONValue::Object parameters = objectOf(
        R"({"scene_index": 4, "thread_id": "other", "resource": "cast_library", "offset": 99, "version": "mine"})");

    const Outcome outcome = fixture.read(parameters);

    ASSERT_TRUE(outcome.document) << outcome.error.toStdString();
    EXPECT_EQ(fixture.tools.offsets(), (std::vector<double>{0, 6, 12}));
    for (const auto &call : fixture.tools.calls) {
        EXPECT_EQ(call["scene_index"], JSONValue(4.0));
        EXPECT_EQ(call["thread_id"], JSONValue(QStringLiteral("th-7")));
        EXPECT_EQ(call["resource"], JSONValue(QStringLiteral("project")));
    }
    // The first page goes with the caller's version; the pinned one replaces it from then on.
    EXPECT_EQ(fixture.tools.calls[0]["version"], JSONValue(QStringLiteral("mine")));
    EXPECT_EQ(fixture.tools.calls[1]["version"], JSONValue(QStringLiteral("v2")));
    EXPECT_EQ(fixture.tools.calls[2]["version"], JSONValue(QStringLiteral("v2")));
}

TEST(ProductionReader, BrokenPagesEndAsTheReadersErrorsWithNothingReturned)
{
    const QString incomplete = ProductionReader::incompleteText();
    struct Case {
        const char *name;
        std::vector<JSONValue::Object> pages;
        QString error;
    };
    // Two groups of errors. A page whose content or version is missing or of the wrong kind, or
    // whose version differs from the first page's, is incomplete. An offset that does not grow,
    // has a fraction or lies past the limit, and a joined text that does not parse, are invalid.
    // In the first case "[1," and "2]" would join to valid JSON, so nothing but the version check
    // can refuse it. The offset 1.5 is greater than 0, so growth alone would let it through.
    const std::vector<Case> cases{
        {"version changes on page 2",
            {productionPage(QStringLiteral("[1,"), QStringLiteral("v1"), number(3)),
                productionPage(QStringLiteral("2]"), QStringLiteral("v2"))},
            incomplete},
        {"no content", {objectOf(R"({"version": "v1"})")}, incomplete},
        {"content an object", {objectOf(R"({"content": {"a": 1}, "version": "v1"})")}, incomplete},
        {"content an array", {objectOf(R"({"content": ["{}"], "version": "v1"})")}, incomplete},
        {"content null", {objectOf(R"({"content": null, "version": "v1"})")}, incomplete},
        {"no version", {objectOf(R"({"content": "{}"})")}, incomplete},
        {"version an object", {objectOf(R"({"content": "{}", "version": {}})")}, incomplete},
        {"next_offset decreasing",
            {productionPage(QStringLiteral("[1,"), QStringLiteral("v1"), number(40)),
                productionPage(QStringLiteral("2,"), QStringLiteral("v1"), number(20))},
            kInvalidResponse},
        {"next_offset equal to the offset",
            {productionPage(QStringLiteral("[1,"), QStringLiteral("v1"), number(40)),
                productionPage(QStringLiteral("2,"), QStringLiteral("v1"), number(40))},
            kInvalidResponse},
        {"next_offset 0 on the first page", {productionPage(QStringLiteral("[1,"), QStringLiteral("v1"), number(0))},
            kInvalidResponse},
        {"next_offset 1.5", {productionPage(QStringLiteral("[1,"), QStringLiteral("v1"), number(1.5))}, kInvalidResponse},
        {"next_offset 10.5", {productionPage(QStringLiteral("[1,"), QStringLiteral("v1"), number(10.5))}, kInvalidResponse},
        {"next_offset 1e300", {productionPage(QStringLiteral("[1,"), QStringLiteral("v1"), number(1e300))},
            kInvalidResponse},
        {"next_offset past the size limit",
            {productionPage(QStringLiteral("[1,"), QStringLiteral("v1"), number(12000001))}, kInvalidResponse},
        {"next_offset the text nan",
            {productionPage(QStringLiteral("[1,"), QStringLiteral("v1"), JSONValue(QStringLiteral("nan")))},
            kInvalidResponse},
        {"next_offset the text -inf",
            {productionPage(QStringLiteral("[1,"), QStringLiteral("v1"), JSONValue(QStringLiteral("-inf")))},
            kInvalidResponse},
        // A last page announced too early leaves a text that does not parse.
        {"next_offset missing before the end", {productionPage(QStringLiteral(R"({"title": )"), QStringLiteral("v1"))},
            kInvalidResponse},
        {"next_offset unreadable before the end",
            {productionPage(QStringLiteral(R"({"title": )"), QStringLiteral("v1"), JSONValue(QStringLiteral("soon")))},
            kInvalidResponse},
        {"an empty document", {productionPage(QString(), QStringLiteral("v1"))}, kInvalidResponse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReaderFixture fixture;
        fixture.tools.answer = pages(c.pages);
        const Outcome outcome = fixture.read();
        EXPECT_FALSE(outcome.document);
        EXPECT_EQ(outcome.error, c.error);
        // Each script ends with its broken page, so an equal count shows that the reader got as
        // far as that page and asked for nothing after it.
        EXPECT_EQ(fixture.tools.calls.size(), c.pages.size());
    }
}

TEST(ProductionReader, NextOffsetMayComeAsTextAndANullOneEndsTheDocument)
{
    ReaderFixture fixture;
    // The offset 200 is far beyond the three characters received and is still used as given. The
    // JSON null on the second page has the same effect as a missing next_offset.
    fixture.tools.answer = pages({productionPage(QStringLiteral("[1,"), QStringLiteral("v1"), JSONValue(QStringLiteral("200"))),
        productionPage(QStringLiteral("2]"), QStringLiteral("v1"), JSONValue())});
    const Outcome outcome = fixture.read();
    ASSERT_TRUE(outcome.document) << outcome.error.toStdString();
    EXPECT_EQ(*outcome.document, JSONValue::parse("[1, 2]"));
    EXPECT_EQ(fixture.tools.offsets(), (std::vector<double>{0, 200}));
}

TEST(ProductionReader, TwelveMillionBytesOfUTF8AreTheMostItJoins)
{
    // Two-byte characters: six million characters are twelve million bytes, so a count of characters would pass
    // where the byte count must not.
    const QString body = QString(5999999, QChar(0x00E9));
    // One quote and 5,999,999 two-byte characters make 11,999,999 bytes. The closing quote brings
    // that to exactly 12,000,000, and the extra space to 12,000,001. A space after the string is
    // valid JSON, so just the size can refuse the second text.
    const QString opening = QStringLiteral("\"") + body;
    for (const auto &[closing, accepted] :
        std::vector<std::pair<QString, bool>>{{QStringLiteral("\""), true}, {QStringLiteral("\" "), false}}) {
        SCOPED_TRACE(accepted ? "exactly 12,000,000 bytes" : "12,000,001 bytes");
        ReaderFixture fixture;
        // The over-long text fails at once, even though its last page announces more.
        fixture.tools.answer = pages({productionPage(opening, QStringLiteral("v1"), number(6000000)),
            productionPage(closing, QStringLiteral("v1"), accepted ? std::nullopt : std::optional<JSONValue>(number(6000002)))});
        // The offsets 6,000,000 and 6,000,002 count characters and stay below the limit for
        // offsets, so they cannot cause the error expected here.
        const Outcome outcome = fixture.read();
        EXPECT_EQ(fixture.tools.calls.size(), 2u);
        if (accepted) {
            ASSERT_TRUE(outcome.document) << outcome.error.toStdString();
            // Compares characters, not bytes: the string without its quotes has 5,999,999 of them.
            EXPECT_EQ(outcome.document->asString()->size(), body.size());
        } else {
            EXPECT_FALSE(outcome.document);
            EXPECT_EQ(outcome.error, ProductionReader::tooLargeText());
        }
    }
}

TEST(ProductionReader, SixHundredPagesWithoutAnEndAreTooMany)
{
    for (const bool endsOnTheLast : {true, false}) {
        SCOPED_TRACE(endsOnTheLast ? "599 pages announce more, the 600th ends" : "600 pages announce more");
        ReaderFixture fixture;
        // Builds "[", then 598 times "0,", then "0]", which makes an array of 599 zeros.
        fixture.tools.answer = [endsOnTheLast](const FakeProductionTools::Call &, int index) {
            const bool last = index == 599;
            const QString content = index == 0 ? QStringLiteral("[") : (last ? QStringLiteral("0]") : QStringLiteral("0,"));
            if (last && endsOnTheLast)
                return productionPage(content, QStringLiteral("v1"));
            // Offsets rise by 10 up to 6000, so the growth check never steps in. In the endless
            // case the joined text is a complete array as well, which leaves the number of pages
            // as the reason for the failure.
            return productionPage(content, QStringLiteral("v1"), number(double(index + 1) * 10));
        };
        const Outcome outcome = fixture.read();
        EXPECT_EQ(fixture.tools.calls.size(), 600u);
        if (endsOnTheLast) {
            ASSERT_TRUE(outcome.document) << outcome.error.toStdString();
            EXPECT_EQ(outcome.document->asArray()->size(), 599u);
        } else {
            EXPECT_FALSE(outcome.document);
            EXPECT_EQ(outcome.error, kInvalidResponse);
        }
    }
}

TEST(ProductionReader, ThreeHundredSecondsEndTheReadRestartsIncluded)
{
    struct Case {
        const char *name;
        // Added to the clock within each call, before it answers or throws, so a refused request
        // uses up time as well.
        std::chrono::milliseconds perCall;
        // Makes the second call fail with STATE_CHANGED, which sends the reader back to the first
        // page.
        bool stateChangedFirst;
        size_t calls;
        bool read;
    };
    // Three pages; the clock moves while each page is under way. The limit is checked before every request.
    const std::vector<Case> cases{
        {"149 s a page", 149s, false, 3, true},
        {"150 s a page: the third request would start at 300 s", 150s, false, 2, false},
        {"a restart keeps the first deadline", 100s, true, 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReaderFixture fixture;
        // Nine characters in pages of three, so an undisturbed read takes three requests.
        const auto document = servedDocument(QStringLiteral("[1, 2, 3]"), 3);
        fixture.tools.answer = [&](const FakeProductionTools::Call &call, int index) {
            fixture.clock->advance(c.perCall);
            if (c.stateChangedFirst && index == 1)
                throw StoryChatRemoteError(QStringLiteral("STATE_CHANGED"), QString(), std::nullopt);
            return document(call, index);
        };
        // At 149 s a page the requests start at 0, 149 and 298 s; the last one is allowed and its
        // answer counts although it arrives at 447 s. With the restart they start at 0, 100 and
        // 200 s, and the next would start at 300 s. A fresh deadline after the restart would have
        // let that one go out.
        const Outcome outcome = fixture.read();
        EXPECT_EQ(fixture.tools.calls.size(), c.calls);
        if (c.read) {
            EXPECT_TRUE(outcome.document) << outcome.error.toStdString();
        } else {
            EXPECT_FALSE(outcome.document);
            EXPECT_EQ(outcome.error, ProductionReader::timedOutText());
        }
    }
}

TEST(ProductionReader, AChangedStateStartsOverAtZeroAtMostTwice)
{
    for (const int refusals : {1, 2, 3}) {
        SCOPED_TRACE(refusals);
        ReaderFixture fixture;
        const auto document = servedDocument(QStringLiteral(R"({"a": [1, 2]})"), 5, QStringLiteral("v4"));
        int refused = 0;
        // Each attempt is refused on its second page until the refusals run out.
        fixture.tools.answer = [&](const FakeProductionTools::Call &call, int index) {
            // A version in the call marks a page after the first, so every attempt gets its first
            // page and is refused on the next one.
            if (call.has("version") && refused < refusals) {
                ++refused;
                throw StoryChatRemoteError(QStringLiteral("STATE_CHANGED"), QStringLiteral("The film changed."), std::nullopt);
            }
            return document(call, index);
        };
        const Outcome outcome = fixture.read();
        // Two restarts are allowed, which makes three attempts. With two refusals the offsets are
        // 0, 5, 0, 5, 0, 5, 10.
        if (refusals <= 2) {
            ASSERT_TRUE(outcome.document) << outcome.error.toStdString();
            EXPECT_EQ(*outcome.document, JSONValue::parse(R"({"a": [1, 2]})"));
            // Every refused attempt asked for two pages; the read that succeeds asks for three.
            std::vector<double> offsets;
            for (int attempt = 0; attempt < refusals; ++attempt)
                offsets.insert(offsets.end(), {0, 5});
            offsets.insert(offsets.end(), {0, 5, 10});
            EXPECT_EQ(fixture.tools.offsets(), offsets);
            // Each attempt's first page goes without a version.
            for (size_t call = 0; call < offsets.size(); ++call)
                EXPECT_EQ(fixture.tools.calls[call].has("version"), offsets[call] != 0) << call;
        } else {
            EXPECT_FALSE(outcome.document);
            // The third refusal is not turned into an error of the reader; the service's own error
            // comes through.
            EXPECT_EQ(outcome.error, QStringLiteral("remote STATE_CHANGED"));
            // Three attempts of two pages each, with no fourth attempt.
            EXPECT_EQ(fixture.tools.calls.size(), 6u);
        }
    }
}

TEST(ProductionReader, OtherErrorsOfTheCallReachTheCallerUnchanged)
{
    ReaderFixture fixture;
    // The return type is spelled out because the body only throws: it would be deduced as void,
    // which does not fit the answer's type.
    fixture.tools.answer = [](const FakeProductionTools::Call &, int) -> JSONValue::Object {
        throw StoryChatRemoteError(QStringLiteral("NOT_FOUND"), QStringLiteral("No such thread."), std::nullopt);
    };
    EXPECT_EQ(fixture.read().error, QStringLiteral("remote NOT_FOUND"));
    // One call shows that this code is not retried, unlike STATE_CHANGED.
    EXPECT_EQ(fixture.tools.calls.size(), 1u);

    ReaderFixture lost;
    lost.tools.answer = [](const FakeProductionTools::Call &, int) -> JSONValue::Object {
        throw MCPClientError::transport(0, QStringLiteral("The connection broke."));
    };
    // A transport error keeps its own message, since outcomeOf() replaces only that of the
    // invalidResponse case.
    EXPECT_EQ(lost.read().error, QStringLiteral("The connection broke."));
}

TEST(ProductionReader, ACancelledReadStopsBeforeTheNextRequest)
{
    ReaderFixture before;
    CancellationSource cancelled;
    cancelled.cancel();
    before.tools.answer = servedDocument(QStringLiteral("[1]"), 10);
    // The token is already cancelled when the read starts, so not even the first page is
    // requested.
    EXPECT_EQ(before.read({}, cancelled.token()).error, QStringLiteral("cancelled"));
    EXPECT_TRUE(before.tools.calls.empty());

    // Cancelled while the first page was under way: its answer is dropped and nothing more is asked.
    ReaderFixture during;
    CancellationSource source;
    // Six characters in pages of three, so the first answer announces a second page that the
    // reader would otherwise ask for.
    const auto document = servedDocument(QStringLiteral("[1, 2]"), 3);
    during.tools.answer = [&](const FakeProductionTools::Call &call, int index) {
        // Cancels from within the call and then still answers normally, so the reader has to
        // notice the token by itself after the page arrives.
        source.cancel();
        return document(call, index);
    };
    EXPECT_EQ(during.read({}, source.token()).error, QStringLiteral("cancelled"));
    EXPECT_EQ(during.tools.calls.size(), 1u);
}

TEST(ProductionReader, TheProjectMustBeAnObject)
{
    ReaderFixture fixture;
    // The page size of 100 is larger than the text, so the project arrives in one page.
    fixture.tools.answer = servedDocument(QStringLiteral(R"({"title": "Harbour"})"), 100);
    const JSONValue::Object project = run(fixture.reader.readProject(QStringLiteral("th-7")));
    EXPECT_EQ(JSONValue(project), JSONValue::parse(R"({"title": "Harbour"})"));
    EXPECT_EQ(fixture.tools.calls.at(0)["resource"], JSONValue(QStringLiteral("project")));

    // Each text is valid JSON and would pass read(); it is the kind of the value that
    // readProject() refuses. A null is refused too and does not count as an empty project.
    for (const char *text : {"[]", "\"Harbour\"", "null", "3"}) {
        SCOPED_TRACE(text);
        ReaderFixture other;
        other.tools.answer = servedDocument(QString::fromLatin1(text), 100);
        EXPECT_EQ(outcomeOf(other.reader.readProject(QStringLiteral("th-7"))).error, kInvalidResponse);
    }
}
