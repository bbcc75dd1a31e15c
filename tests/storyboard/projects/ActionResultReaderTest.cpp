// The action result reader against a scripted tool caller: joined pages, offsets, and every protocol violation.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessary;
using namespace tessary::test;

namespace {

// Answers each page request with the page for its offset and keeps the requests.
struct ScriptedResultPages {
    std::function<QString(qint64 offset)> page;
    // Kept in the order of arrival, so its size tells how far the reader went before it finished
    // or gave up.
    std::vector<JSONValue::Object> requests;

    // The closure holds `this`, so the script must stay in place while the caller is in use. The
    // closure itself must also live until its coroutine ends, because captures are not copied into
    // the coroutine frame.
    WorkspaceToolCaller caller()
    {
        return [this](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
            EXPECT_EQ(name, QStringLiteral("storychat_action_result"));
            // Recorded before the page is built, so the request that leads to a refusal is counted
            // too.
            requests.push_back(arguments);
            const qint64 offset = qint64(*arguments.at(QStringLiteral("offset")).asNumber());
            co_return *JSONValue::parse(page(offset).toUtf8()).asObject();
        };
    }

    [[nodiscard]] std::vector<qint64> offsets() const
    {
        std::vector<qint64> result;
        for (const auto &request : requests)
            result.push_back(qint64(*request.at(QStringLiteral("offset")).asNumber()));
        return result;
    }
};

// A page whose content is the JSON string of `content`, with `rest` appended to the object.
QString resultPage(const QString &content, const QString &rest = {})
{
    // Serializing escapes the quotes in `content`, so a fragment of JSON can travel as a string.
    // The closing brace waits until `rest` is in, which comes without a leading comma.
    QString page = QStringLiteral(R"({"available": true, "content": %1)")
                       .arg(QString::fromUtf8(JSONValue(content).serialized()));
    if (!rest.isEmpty())
        page += u", " + rest;
    return page + u'}';
}

// True only for the invalidResponse case. A normal finish or another MCPClientError case gives
// false, and other exception types pass through.
bool failsAsInvalidResponse(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const MCPClientError &error) {
        return error.errorCase() == MCPClientError::Case::invalidResponse;
    }
    return false;
}

} // namespace

TEST(ActionResultReader, JoinsPagesAndFollowsTheirOffsets)
{
    ScriptedResultPages pages;
    pages.page = [](qint64 offset) -> QString {
        // The cut falls inside the key "scenes", so the pages only parse once joined. The first
        // piece has 17 characters but names 250, so offsets must come from the reply and not from
        // counting. The text "250" is read as a number, 260.9 becomes 260, and "later" ends the
        // reading like a missing offset.
        switch (offset) {
        case 0: return resultPage(QStringLiteral(R"({"ok": true, "sce)"), QStringLiteral(R"("next_offset": "250")"));
        case 250: return resultPage(QStringLiteral(R"(nes": [1, 2)"), QStringLiteral(R"("next_offset": 260.9)"));
        default: return resultPage(QStringLiteral("]}"), QStringLiteral(R"("next_offset": "later")"));
        }
    };
    const JSONValue::Object result = run(actionResult(QStringLiteral("t-9"), pages.caller()));
    EXPECT_EQ(JSONValue(result), JSONValue::parse(R"({"ok": true, "scenes": [1, 2]})"));
    EXPECT_EQ(pages.offsets(), (std::vector<qint64>{0, 250, 260}));
    EXPECT_EQ(pages.requests.front().at(QStringLiteral("turn_id")), JSONValue("t-9"));

    // A number or boolean content counts as its text.
    ScriptedResultPages scalar;
    // The number sits between two text pages and must keep its digits: a form such as 1.23457e+06
    // would change the joined value.
    scalar.page = [](qint64 offset) -> QString {
        switch (offset) {
        case 0: return QStringLiteral(R"({"available": true, "content": "{\"n\": ", "next_offset": 1})");
        case 1: return QStringLiteral(R"({"available": true, "content": 1234567, "next_offset": 2})");
        default: return QStringLiteral(R"({"available": true, "content": "}"})");
        }
    };
    EXPECT_EQ(JSONValue(run(actionResult(QStringLiteral("t"), scalar.caller()))), JSONValue::parse(R"({"n": 1234567})"));
}

TEST(ActionResultReader, RefusesPagesThatBreakTheProtocol)
{
    struct Case {
        const char *what;
        std::function<QString(qint64)> page;
        // Pins the page at which the reader gives up: 1 means the first page was refused and no
        // second one was asked for.
        size_t requests;
    } cases[] = {
        {"available missing", [](qint64) { return QStringLiteral(R"({"content": "{}"})"); }, 1},
        {"available as a string", [](qint64) { return QStringLiteral(R"({"available": "true", "content": "{}"})"); }, 1},
        {"available false later",
            [](qint64 offset) {
                return offset == 0 ? resultPage(QStringLiteral("{"), QStringLiteral(R"("next_offset": 5)"))
                                   : QStringLiteral(R"({"available": false, "content": "}"})");
            },
            2},
        {"content missing", [](qint64) { return QStringLiteral(R"({"available": true})"); }, 1},
        {"content null", [](qint64) { return QStringLiteral(R"({"available": true, "content": null})"); }, 1},
        {"content an object", [](qint64) { return QStringLiteral(R"({"available": true, "content": {}})"); }, 1},
        {"next_offset 0", [](qint64) { return resultPage(QStringLiteral("{"), QStringLiteral(R"("next_offset": 0)")); }, 1},
        {"next_offset going back",
            [](qint64 offset) {
                // Offset 0 leads to 10, and the page at 10 names 5, which is refused. Together
                // with the case of 0 after 0, this means an offset must grow from page to page.
                return resultPage(QStringLiteral(" "), QStringLiteral(R"("next_offset": %1)").arg(offset == 0 ? 10 : 5));
            },
            2},
        {"next_offset beyond 64 bits", [](qint64) { return resultPage(QStringLiteral("{"), QStringLiteral(R"("next_offset": 1e19)")); }, 1},
        {"next_offset infinite as text", [](qint64) { return resultPage(QStringLiteral("{"), QStringLiteral(R"("next_offset": "inf")")); }, 1},
        {"next_offset not a number as text", [](qint64) { return resultPage(QStringLiteral("{"), QStringLiteral(R"("next_offset": "nan")")); }, 1},
        {"every page names another",
            [](qint64 offset) { return resultPage(QStringLiteral(" "), QStringLiteral(R"("next_offset": %1)").arg(offset + 1)); },
            128},
    };
    // The text "inf" or "nan" is refused, unlike "later" above, and 1e19 lies beyond the 64-bit
    // maximum of about 9.22e18. In the last case the offset grows properly, so only the limit of
    // 128 requests ends it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh script for each case starts the request count at zero.
        ScriptedResultPages pages;
        pages.page = c.page;
        EXPECT_TRUE(failsAsInvalidResponse([&] { (void)run(actionResult(QStringLiteral("t"), pages.caller())); }));
        EXPECT_EQ(pages.requests.size(), c.requests);
    }
}

TEST(ActionResultReader, CapsTheJoinedTextAtTwoMillionBytes)
{
    // Two pages of a JSON object padded with spaces to an exact total size.
    const auto pagesOfTotal = [](qsizetype total) {
        // The opening text has 7 characters, so the head comes to total / 2 and the tail, brace
        // included, takes the rest. For 2000001 that is 1000000 and 1000001. Plain ASCII keeps
        // characters and bytes equal.
        const QString head = QStringLiteral("{\"a\": 1") + QString(total / 2 - 7, u' ');
        const QString tail = QString(total - head.size() - 1, u' ') + u'}';
        // Held by pointer so that its address, which caller() captures, stays the same after the
        // return.
        auto pages = std::make_shared<ScriptedResultPages>();
        pages->page = [head, tail](qint64 offset) {
            return offset == 0 ? resultPage(head, QStringLiteral(R"("next_offset": 1)")) : resultPage(tail);
        };
        return pages;
    };
    const auto exact = pagesOfTotal(2000000);
    EXPECT_EQ(JSONValue(run(actionResult(QStringLiteral("t"), exact->caller()))), JSONValue::parse(R"({"a": 1})"));
    const auto over = pagesOfTotal(2000001);
    EXPECT_TRUE(failsAsInvalidResponse([&] { (void)run(actionResult(QStringLiteral("t"), over->caller())); }));
    // Each page is below the cap by itself, so the excess shows only once the second has arrived.
    EXPECT_EQ(over->requests.size(), 2u);
}

TEST(ActionResultReader, JoinedTextThatIsNotAnObjectFailsWithTheJSONReadersError)
{
    for (const char *content : {"[1, 2]", "", "{\"a\":"}) {
        SCOPED_TRACE(content);
        ScriptedResultPages pages;
        // The page itself obeys the protocol and names no further offset, so the failure comes
        // from parsing the joined text: a list, nothing, or an object cut short.
        pages.page = [content](qint64) { return resultPage(QString::fromUtf8(content)); };
        EXPECT_THROW((void)run(actionResult(QStringLiteral("t"), pages.caller())), JSONDecodeError);
    }
    // The caller's own error passes through unchanged.
    const WorkspaceToolCaller failing = [](QString, JSONValue::Object) -> QCoro::Task<JSONValue::Object> {
        throw MCPClientError::connectionLost(QStringLiteral("gone"));
        // Not reached, but it makes the lambda a coroutine, so the error travels through the task
        // instead of being thrown by the call itself.
        co_return {};
    };
    EXPECT_THROW((void)run(actionResult(QStringLiteral("t"), failing)), MCPClientError);
}
