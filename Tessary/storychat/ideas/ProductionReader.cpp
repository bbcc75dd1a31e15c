/*
 * Fetches a film's documents and scene list through a workspace tool caller and hands back parsed
 * JSON. The class's reads forward copies of the caller, and of the clock where time is limited, to
 * coroutines in the unnamed namespace that do the work. A document passes through two nested
 * loops, the outer one per attempt and the inner one per page, and is parsed after its last page.
 * The scene list goes page by page through briefScene() and then through the text filling, which
 * asks for single scenes. Cancellation and malformed pages leave as exceptions, while a filling
 * request that fails is logged and passed over.
 */
#include "Tessary/storychat/ideas/ProductionReader.h"

#include "Tessary/mcp/JSONNumbers.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/StoryChatRemoteError.h"
#include "Tessary/storychat/ideas/StoryChatSceneText.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <optional>

namespace tessary {

namespace {

Q_LOGGING_CATEGORY(lcProduction, "tessary.storychat.production")

constexpr char kReadProductionTool[] = "storychat_read_production";
constexpr char kReadScenesTool[] = "read_scenes";
constexpr char kStateChanged[] = "STATE_CHANGED";

constexpr char kTimedOut[] =
    "Loading the idea took too long. Other steps are available; try refreshing the script later.";
constexpr char kIncomplete[] =
    "The server returned an incomplete idea or a different data version. Refresh the script.";
// The size stands here in words, so a change of kMaximumBytes needs a change of this text too.
constexpr char kTooLarge[] =
    "This film is too large to load here in one piece (over 12 MB). Its scenes are on the Script step.";

// The names passed in are plain ASCII, so Latin-1 converts them exactly.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A text member of a page: a string as it is, a number in plain form, a bool; none for anything else.
std::optional<QString> pageText(const JSONValue::Object &page, const char *name)
{
    const auto found = page.find(key(name));
    if (found == page.end())
        return std::nullopt;
    return found->second.plainText();
}

// The arguments of one page: the caller's parameters under the reader's own members.
JSONValue::Object pageArguments(const JSONValue::Object &parameters, const QString &threadID, const QString &resource,
    qint64 offset, const std::optional<QString> &version)
{
    // insert_or_assign overwrites where insert would keep a value of the caller's under the same
    // name. The first page carries no "version", since the answer to it is what tells which
    // version is being read.
    JSONValue::Object arguments = parameters;
    arguments.insert_or_assign(key("thread_id"), JSONValue(threadID));
    arguments.insert_or_assign(key("resource"), JSONValue(resource));
    arguments.insert_or_assign(key("offset"), JSONValue(double(offset)));
    if (version)
        arguments.insert_or_assign(key("version"), JSONValue(*version));
    return arguments;
}

// Where the next piece starts; none when this page is the last (no "next_offset", or one that is not a number).
// A number that is not a whole step forward within the size limit is a broken answer.
std::optional<qint64> nextOffset(const JSONValue::Object &page, qint64 offset)
{
    const auto found = page.find(key("next_offset"));
    if (found == page.end())
        return std::nullopt;
    const std::optional<double> number = found->second.doubleValue();
    if (!number)
        return std::nullopt;
    const std::optional<qint64> next = checkedInteger(*number);
    // Demanding a step forward keeps a repeated offset from fetching the same page over and over.
    // After offset 1000, a next offset of 1000 or 999 throws and 1001 goes on; 12000000 is still
    // accepted and 12000001 is not.
    if (!next || *next <= offset || *next > ProductionReader::kMaximumBytes)
        throw MCPClientError::invalidResponse();
    return next;
}

// The parameters are taken by value because a coroutine outlives the call that starts it:
// references to the caller's temporaries would dangle after the first suspension.
QCoro::Task<JSONValue> readDocument(WorkspaceToolCaller call, std::shared_ptr<const Clock> clock, QString resource,
    QString threadID, JSONValue::Object parameters, CancellationToken token)
{
    // Set once, before the attempts begin, so restarts share the 300 seconds and do not renew
    // them.
    const auto deadline = clock->now() + ProductionReader::kTimeLimit;
    int restarts = 0;
    for (;;) {
        // Everything gathered belongs to one attempt. Starting each attempt with empty text,
        // offset 0 and no version keeps pieces of an abandoned version out of the next one.
        QByteArray joined;
        qint64 offset = 0;
        std::optional<QString> version;
        int pages = 0;
        bool restart = false;
        bool complete = false;
        while (!restart && !complete) {
            token.throwIfCancelled();
            // The time is looked at between requests, not during them: a last page requested at
            // 299 seconds still completes the document if it arrives at 310.
            if (clock->now() >= deadline)
                throw MCPClientError::transport(0, ProductionReader::timedOutText());
            JSONValue::Object page;
            try {
                auto calling = call(key(kReadProductionTool),
                    pageArguments(parameters, threadID, resource, offset, version));
                page = co_await calling;
            } catch (const StoryChatRemoteError &error) {
                // Two refusals each lead to a fresh attempt and the third is rethrown, which makes
                // three attempts at most. A remote error with another code is rethrown at once.
                if (error.code() != QLatin1String(kStateChanged) || restarts >= ProductionReader::kMaximumRestarts)
                    throw;
                restart = true;
            }
            if (restart) {
                ++restarts;
                qCInfo(lcProduction) << "the film's data changed while" << resource << "was read; reading it again";
                break;
            }
            // A cancellation that came while the request was under way discards its answer here,
            // before any of it is used.
            token.throwIfCancelled();

            const std::optional<QString> content = pageText(page, "content");
            const std::optional<QString> pageVersion = pageText(page, "version");
            // An empty content is a valid piece; a missing one is not. A version that differs from
            // the first page's without a refusal from the service ends the read with an error and
            // does not start it over.
            if (!content || !pageVersion || (version && *version != *pageVersion))
                throw MCPClientError::transport(0, ProductionReader::incompleteText());
            version = pageVersion;
            // Pieces are joined as UTF-8 and parsed together because a single piece need not be
            // valid JSON. The limit therefore counts bytes, not characters: "é" adds two.
            joined += content->toUtf8();
            if (joined.size() > ProductionReader::kMaximumBytes)
                throw MCPClientError::transport(0, ProductionReader::tooLargeText());

            const std::optional<qint64> next = nextOffset(page, offset);
            if (!next) {
                complete = true;
                break;
            }
            // Counts the pages that announce another one, so a 600th page is accepted if it is the
            // last and throws if it is not.
            if (++pages >= ProductionReader::kMaximumPages)
                throw MCPClientError::invalidResponse();
            offset = *next;
        }
        // The inner loop ends without a complete document just when a restart was asked for, so
        // this begins the next attempt.
        if (!complete)
            continue;
        // A text that does not parse (a last page announced too early, an empty document) is a broken answer.
        std::optional<JSONValue> document = JSONValue::tryParse(joined);
        if (!document)
            throw MCPClientError::invalidResponse();
        co_return std::move(*document);
    }
}

QCoro::Task<JSONValue::Object> readProjectDocument(WorkspaceToolCaller call, std::shared_ptr<const Clock> clock,
    QString threadID, CancellationToken token)
{
    auto reading = readDocument(std::move(call), std::move(clock), QStringLiteral("project"), std::move(threadID), {},
        token);
    const JSONValue project = co_await reading;
    // The pointer refers into `project`, which stays alive in the coroutine until the object has
    // been copied into the result.
    const JSONValue::Object *object = project.asObject();
    if (!object)
        throw MCPClientError::invalidResponse();
    co_return *object;
}

// The scene's full form; none when the request fails or the answer holds no scene object.
QCoro::Task<std::optional<JSONValue::Object>> fullScene(WorkspaceToolCaller call, QString storyboardID, QString uid,
    CancellationToken token)
{
    JSONValue::Object arguments{{key("storyboard_id"), JSONValue(storyboardID)},
        {key("detail"), JSONValue(QStringLiteral("full"))},
        {key("scene"), JSONValue::object({{QStringLiteral("uid"), JSONValue(uid)}})}};
    JSONValue::Object answer;
    try {
        auto calling = call(key(kReadScenesTool), std::move(arguments));
        // A cancellation has to be caught ahead of the general handlers, which would otherwise
        // turn it into "no scene" and let the filling carry on with the next one.
        answer = co_await calling;
    } catch (const CancellationError &) {
        throw;
    } catch (const std::exception &error) {
        qCInfo(lcProduction) << "a scene's full form could not be read:" << error.what();
        co_return std::nullopt;
    } catch (...) {
        qCInfo(lcProduction) << "a scene's full form could not be read";
        co_return std::nullopt;
    }
    // The request may succeed although the token was cancelled meanwhile; the answer is then
    // dropped.
    token.throwIfCancelled();
    const auto scene = answer.find(key("scene"));
    if (scene == answer.end() || !scene->second.isObject())
        co_return std::nullopt;
    co_return *scene->second.asObject();
}

QCoro::Task<JSONValue::Array> fillTexts(WorkspaceToolCaller call, JSONValue::Array scenes, QString storyboardID,
    CancellationToken token)
{
    // Candidates are picked before any request is sent, so the limit counts attempts, not
    // successes. With 55 scenes lacking text, the first 40 are asked for and the other 15 stay as
    // they are, even if some of the 40 requests fail.
    std::vector<std::pair<size_t, QString>> candidates;
    for (size_t index = 0; index < scenes.size() && candidates.size() < size_t(ProductionReader::kMaximumSceneFills);
         ++index) {
        const JSONValue &scene = scenes[index];
        const JSONValue::Object *object = scene.asObject();
        if (!object || object->empty() || !storyChatSceneText(scene).isEmpty())
            continue;
        const JSONValue *uid = scene.find("uid");
        // The uid must be something that can be sent as text; a scene whose uid is null, an array
        // or an object is passed over and takes no place among the 40.
        if (!uid || !(uid->isString() || uid->isNumber() || uid->isBool()))
            continue;
        candidates.emplace_back(index, uid->plainText().value_or(QString()));
    }
    for (const auto &[index, uid] : candidates) {
        token.throwIfCancelled();
        auto reading = fullScene(call, storyboardID, uid, token);
        const std::optional<JSONValue::Object> full = co_await reading;
        if (!full)
            continue;
        // The stored index still fits, as the array is neither resized nor reordered, and
        // asObject() was checked when the candidate was picked. Working on a copy of the brief
        // scene keeps its other members, such as "image_url" and "duration", while the text
        // members found in the full form replace their namesakes.
        JSONValue::Object filled = *scenes[index].asObject();
        for (const char *name : {"dialogue", "scene_text", "description", "action"}) {
            const auto found = full->find(key(name));
            if (found != full->end())
                filled.insert_or_assign(key(name), found->second);
        }
        scenes[index] = JSONValue(std::move(filled));
    }
    co_return scenes;
}

QCoro::Task<JSONValue::Array> readSceneList(WorkspaceToolCaller call, QString storyboardID, CancellationToken token)
{
    JSONValue::Array scenes;
    // Serves as the offset of the next request and grows by what a page really held, so a page
    // shorter than the limit leaves no gap.
    qint64 received = 0;
    int pages = 0;
    for (;;) {
        token.throwIfCancelled();
        JSONValue::Object arguments{{key("storyboard_id"), JSONValue(storyboardID)},
            {key("detail"), JSONValue(QStringLiteral("brief"))},
            {key("limit"), JSONValue(double(ProductionReader::kScenePageSize))},
            {key("offset"), JSONValue(double(received))}};
        auto calling = call(key(kReadScenesTool), std::move(arguments));
        const JSONValue::Object page = co_await calling;
        token.throwIfCancelled();
        const auto elements = page.find(key("scenes"));
        if (elements == page.end() || !elements->second.isArray())
            throw MCPClientError::invalidResponse();
        const JSONValue::Array &pageScenes = *elements->second.asArray();
        for (const JSONValue &element : pageScenes)
            scenes.push_back(ProductionReader::briefScene(element));
        // Without a readable total (absent, not a number, not finite or beyond what an integer holds exactly) the
        // list ends with this page.
        std::optional<qint64> total;
        const auto totalMember = page.find(key("total"));
        if (totalMember != page.end()) {
            if (const std::optional<double> number = totalMember->second.doubleValue())
                total = truncatedInteger(*number);
        }
        received += qint64(pageScenes.size());
        // With a total of 130, pages of 60, 60 and 10 bring `received` to 60, 120 and 130, and the
        // third ends the list. Without a total the comparison is with the scenes gathered so far,
        // which equals `received` because each element yields one scene. An empty page ends the
        // list even below the total, since the offset could not advance.
        if (pageScenes.empty() || received >= total.value_or(qint64(scenes.size())))
            break;
        if (++pages >= ProductionReader::kMaximumScenePages)
            throw MCPClientError::invalidResponse();
    }
    // Filling starts after the last page, so its limit applies to the whole list and not to each
    // page.
    auto filling = fillTexts(std::move(call), std::move(scenes), std::move(storyboardID), token);
    co_return co_await filling;
}

} // namespace

ProductionReader::ProductionReader(WorkspaceToolCaller call, std::shared_ptr<const Clock> clock)
    : m_call(std::move(call))
    , m_clock(std::move(clock))
{
}

// The operations run as free coroutines over copies of the caller and the clock, so that a read keeps what it
// uses whatever becomes of the reader.
QCoro::Task<JSONValue> ProductionReader::read(QString resource, QString threadID, JSONValue::Object parameters,
    CancellationToken token) const
{
    return readDocument(m_call, m_clock, std::move(resource), std::move(threadID), std::move(parameters),
        std::move(token));
}

QCoro::Task<JSONValue::Object> ProductionReader::readProject(QString threadID, CancellationToken token) const
{
    return readProjectDocument(m_call, m_clock, std::move(threadID), std::move(token));
}

QCoro::Task<JSONValue::Array> ProductionReader::readScenes(QString storyboardID, CancellationToken token) const
{
    return readSceneList(m_call, std::move(storyboardID), std::move(token));
}

QCoro::Task<JSONValue::Array> ProductionReader::fillSceneTexts(JSONValue::Array scenes, QString storyboardID,
    CancellationToken token) const
{
    return fillTexts(m_call, std::move(scenes), std::move(storyboardID), std::move(token));
}

JSONValue ProductionReader::briefScene(const JSONValue &element)
{
    JSONValue::Object brief;
    const JSONValue::Object *object = element.asObject();
    const JSONValue *prompt = object ? element.find("prompt_preview") : nullptr;
    // Written ahead of the object check so that "image_prompt" exists in each result, whatever the
    // element was.
    brief.insert_or_assign(key("image_prompt"), prompt ? *prompt : JSONValue(QString()));
    if (!object)
        return JSONValue(std::move(brief));
    if (const JSONValue *text = element.find("text_preview"))
        brief.insert_or_assign(key("scene_text"), *text);
    // A member missing from the element stays missing in the result and is not replaced by null or
    // an empty text.
    for (const char *name : {"uid", "image_url", "video_url", "duration"}) {
        if (const JSONValue *value = element.find(name))
            brief.insert_or_assign(key(name), *value);
    }
    return JSONValue(std::move(brief));
}

QString ProductionReader::timedOutText()
{
    return mcp::clientText(kTimedOut);
}

QString ProductionReader::incompleteText()
{
    return mcp::clientText(kIncomplete);
}

QString ProductionReader::tooLargeText()
{
    return mcp::clientText(kTooLarge);
}

} // namespace tessary
