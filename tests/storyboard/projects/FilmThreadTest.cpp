// The film's story-chat thread asked through a tool caller: the request it sends and the id it reads.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessary;
using namespace tessary::test;

namespace {

// Owns copies of what one call was given, so a test can compare them after the call has finished.
struct Request {
    QString name;
    JSONValue::Object arguments;
    QString scope;
};

// Answers every call with `answer` and keeps the requests.
ScopedWorkspaceToolCaller scripted(std::vector<Request> &requests, QByteArray answer)
{
    // The vector is held by reference and must outlive the caller, while the answer is copied in.
    // The coroutine reads both through the lambda, which therefore has to live until the task is
    // done.
    return [&requests, answer](QString name, JSONValue::Object arguments,
               QString scope) -> QCoro::Task<JSONValue::Object> {
        // Recorded before the answer is parsed, so the request is kept whatever the answer holds.
        requests.push_back({std::move(name), std::move(arguments), std::move(scope)});
        co_return *JSONValue::parse(answer).asObject();
    };
}

} // namespace

TEST(FilmThread, AsksTheWorkspaceForTheFilmsThreadAndReadsItsID)
{
    // The film's id is the one argument expected. The scope travels beside the arguments and is
    // not part of them.
    const JSONValue::Object asked{{QStringLiteral("storyboard_id"), JSONValue("sb-1")}};
    std::vector<Request> requests;
    EXPECT_EQ(run(askFilmThread(scripted(requests, R"({"thread_id":"th-9"})"), QStringLiteral("sb-1"),
                  QStringLiteral("scope-a"))),
        QStringLiteral("th-9"));
    // Through a caller bound to one scope the request is the same.
    EXPECT_EQ(run(askFilmThread(callerForScope(scripted(requests, R"({"thread_id":12345})"), QStringLiteral("scope-b")),
                  QStringLiteral("sb-1"))),
        QStringLiteral("12345"));
    // An assertion, because the two requests are indexed below.
    ASSERT_EQ(requests.size(), 2u);
    for (const Request &request : requests) {
        EXPECT_EQ(request.name, QStringLiteral("storychat_ensure_thread"));
        // Compared as whole objects, so an extra argument would fail as well as a missing one.
        EXPECT_EQ(JSONValue(request.arguments), JSONValue(asked));
    }
    EXPECT_EQ(requests[0].scope, QStringLiteral("scope-a"));
    // The second call names no scope itself, so "scope-b" can come only from callerForScope.
    EXPECT_EQ(requests[1].scope, QStringLiteral("scope-b"));
}

// A missing, null or object-valued thread_id is an invalid response, whereas the number 12345
// above was read as text.
TEST(FilmThread, AnAnswerWithoutAThreadOrAFailedCallThrows)
{
    std::vector<Request> requests;
    for (const char *answer : {R"({})", R"({"thread_id":null})", R"({"thread_id":{}})"}) {
        SCOPED_TRACE(answer);
        try {
            (void)run(askFilmThread(scripted(requests, answer), QStringLiteral("sb"), QStringLiteral("s")));
            // Reached when nothing was thrown. It records a failure without throwing, so the catch
            // block does not hide it.
            ADD_FAILURE() << "no error";
        } catch (const MCPClientError &error) {
            EXPECT_EQ(error.errorCase(), MCPClientError::Case::invalidResponse);
        }
    }
    // The caller's own error comes through unchanged.
    const ScopedWorkspaceToolCaller failing = [](QString, JSONValue::Object, QString) -> QCoro::Task<JSONValue::Object> {
        // The co_return below makes this lambda a coroutine, so the error arrives through the
        // awaited task and not from the call itself.
        throw MCPClientError::transport(503, QStringLiteral("busy"));
        co_return {};
    };
    try {
        (void)run(askFilmThread(failing, QStringLiteral("sb"), QStringLiteral("s")));
        ADD_FAILURE() << "no error";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.errorCase(), MCPClientError::Case::transport);
        // Compared with a freshly made error, so the test does not depend on how the message is
        // worded.
        EXPECT_EQ(error.message(), MCPClientError::transport(503, QStringLiteral("busy")).message());
    }
}
