// Random and truncated JSON through every reader of outside data in generation: none may crash (the sanitizer
// build turns any fault into a failure), each either reads or refuses.
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/generation/data/ConnectedAccountProfile.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/MusicValues.h"
#include "Tessary/generation/data/PendingGeneration.h"
#include "Tessary/generation/data/RemoteLibraryCacheSnapshot.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/model/ResultInspector.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace tessary;

namespace {

// Member names for the random objects. "url", "video_url", "job_id", "op_id" and "cost" are also
// the names the first test puts in its routing, so random members land on the keys the inspector
// is configured with.
const char *const kFuzzKeys[] = {"id", "createdAt", "kind", "title", "providerName", "prompt", "sourceURL", "thumbnailURL",
    "pixelWidth", "providerID", "jobID", "statusToolName", "statusArguments", "configurationRevision", "storyboardTarget",
    "voice_id", "ready", "url", "video_url", "job_id", "op_id", "cost", "error", "error_code", "required_credits",
    "resets_at", "detail", "content", "text", "type", "assets", "accounts", "totals"};

// Some entries are JSON themselves, such as the object with a "url" and the list holding another
// list as text, so one random string can carry a further document. Others hold non-ASCII
// characters, which is why randomJSON decodes them as UTF-8.
const char *const kFuzzTexts[] = {"", "https://c.example/a.mp4", "file:///etc/passwd", "Music", "video", "unknown",
    "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "INSUFFICIENT_CREDITS", "FREE_LIMIT_REACHED", "2025-03-10T00:00:00Z",
    "1,250.5", "½", "needs 12.5 credits", "{\"url\": \"https://c.example/b.png\"}", "[\"[\\\"x\\\"]\"]", "\"\"",
    "Confirm to proceed", "не хватает 1 250 кредитов", "%zz://", "ṩ̣̇"};

// Recursion ends by depth: beyond depth 4 the draw covers cases 0 to 3, which are plain values, so
// containers occur at depths 0 to 4 and nothing lies deeper than 5. Above that limit an object is
// twice as likely as an array, having two of the seven cases. The generator is shared by
// reference, so each nested value advances the same sequence.
JSONValue randomJSON(QRandomGenerator &random, int depth)
{
    const int choice = int(random.bounded(depth > 4 ? 4 : 7));
    switch (choice) {
    case 0:
        return JSONValue(QString::fromUtf8(kFuzzTexts[random.bounded(int(std::size(kFuzzTexts)))]));
    case 1: {
        // 1e308 is finite but far outside any 64-bit integer, so a reader that converts it must
        // check the range first. 9007199254740993 is 2^53 + 1, which a double cannot hold; it
        // becomes 9007199254740992.
        const double numbers[] = {0, -1, 1e308, -1e308, 12345, 0.5, 9007199254740993.0, 1920, 760000000.25};
        return JSONValue(numbers[random.bounded(int(std::size(numbers)))]);
    }
    case 2:
        return JSONValue(random.bounded(2) == 1);
    case 3:
        return JSONValue(nullptr);
    case 4:
    case 5: {
        JSONValue::Object object;
        const int members = int(random.bounded(8));
        // A name drawn twice overwrites the earlier member, so seven draws may leave fewer than
        // seven members.
        for (int i = 0; i < members; ++i)
            object[QString::fromLatin1(kFuzzKeys[random.bounded(int(std::size(kFuzzKeys)))])] = randomJSON(random, depth + 1);
        return JSONValue(std::move(object));
    }
    default: {
        JSONValue::Array array;
        const int elements = int(random.bounded(5));
        for (int i = 0; i < elements; ++i)
            array.push_back(randomJSON(random, depth + 1));
        return JSONValue(std::move(array));
    }
    }
}

// Swallows a decode error alone. Any other exception leaves the helper and fails the test, so a
// reader wrapped here may refuse in just this one way.
template<typename Read>
void readOrRefuse(Read read)
{
    try {
        read();
    } catch (const JSONDecodeError &) {
    }
}

// The calls outside readOrRefuse are held to more: a decode error thrown by one of them fails the
// test too. `text` serves both as the result's text beside `value` and as the body of a failed
// call, so it need not be valid JSON.
void throughEveryReader(const JSONValue &value, const QString &text, const RoutingConfiguration &routing)
{
    readOrRefuse([&] { (void)GeneratedAsset::fromJSON(value).mediaKeys(); });
    readOrRefuse([&] { (void)generatedAssetsFromJSON(value); });
    readOrRefuse([&] { (void)ConnectedAccountProfile::fromJSON(value).initials(); });
    readOrRefuse([&] { (void)RemoteLibraryCacheSnapshot::fromJSON(value); });
    (void)PendingGeneration::fromJSON(value);
    (void)MusicVoice::fromJSON(value);
    const ResultInspector inspector(value, text, routing.results, routing.media);
    (void)inspector.text();
    (void)inspector.values(routing.results.jobIDKeys);
    (void)inspector.cost();
    (void)inspector.mediaURLs();
    const MCPTool tool{QStringLiteral("t"), std::nullopt, JSONValue()};
    (void)ResultInspector::quote(MCPCallResult::fromPayload(value), tool, {}, routing);
    (void)classifyFailure(MCPClientError::transport(402, text));
    (void)classifyFailureMessage(text);
}

} // namespace

TEST(GenerationReaderFuzz, RandomAndTruncatedJSONNeverCrash)
{
    RoutingConfiguration routing;
    routing.results.mediaURLKeys = {QStringLiteral("url"), QStringLiteral("video_url")};
    routing.results.jobIDKeys = {QStringLiteral("job_id")};
    routing.results.operationIDKeys = {QStringLiteral("op_id")};
    routing.results.costKeys = {QStringLiteral("cost")};
    routing.media.allowedSchemes = {QStringLiteral("https"), QStringLiteral("file")};
    routing.media.imageExtensions = {QStringLiteral("png")};
    routing.media.videoExtensions = {QStringLiteral("mp4")};
    routing.confirmation.signalTerms = {QStringLiteral("confirm")};

    // A fixed seed gives the same values, cuts and flipped bytes on every run, so a failing round
    // can be reproduced. Adding or removing a draw anywhere changes all that follow it.
    QRandomGenerator random(20250310);
    for (int round = 0; round < 1500; ++round) {
        test::releaseUnwoundFrames();
        const JSONValue value = randomJSON(random, 0);
        QByteArray bytes;
        try {
            bytes = value.serialized();
        } catch (const JSONEncodeError &) {
            // A value with no JSON text leaves nothing to cut or damage, so the round ends here.
            continue;
        }
        throughEveryReader(value, QString::fromUtf8(bytes), routing);
        // Cut anywhere, and with a byte flipped: what still parses goes through the readers, and the text itself
        // reaches them embedded in a result and as an error body.
        const qsizetype cut = bytes.isEmpty() ? 0 : qsizetype(random.bounded(int(bytes.size())));
        // `cut` is below the full size, so a piece is always shorter than the whole: 10 bytes give
        // cuts from 0 to 9.
        QByteArray damaged = bytes.left(cut);
        if (!damaged.isEmpty())
            damaged[qsizetype(random.bounded(int(damaged.size())))] = char(random.bounded(256));
        for (const QByteArray &piece : {bytes.left(cut), damaged}) {
            if (const auto parsed = JSONValue::tryParse(piece))
                throughEveryReader(*parsed, QString::fromUtf8(piece), routing);
            // Runs whether or not the piece parsed, so broken JSON also reaches the readers as an
            // ordinary string member. A cut inside a multi-byte character still gives a string, as
            // fromUtf8 puts a replacement character there.
            const JSONValue embedded = JSONValue::object({{QStringLiteral("text"), JSONValue(QString::fromUtf8(piece))}});
            throughEveryReader(embedded, QString::fromUtf8(piece), routing);
        }
    }
}

TEST(GenerationReaderFuzz, DeeplyNestedEmbeddedTextsEndTheWalk)
{
    // Each level carries the next as JSON text; the walk stops at its depth limit instead of exhausting the stack.
    QString text = QStringLiteral("\"https://c.example/a.mp4\"");
    for (int level = 0; level < 12; ++level)
        text = QString::fromUtf8(JSONValue(JSONValue::Array{JSONValue(text)}).serialized());
    // Far deeper than the walk goes, and as deep as a parsed reply can be (the parser stops at 1,024 levels).
    JSONValue::Array deep{JSONValue(text)};
    for (int level = 0; level < 1000; ++level)
        deep = JSONValue::Array{JSONValue(std::move(deep))};
    RoutingConfiguration routing;
    routing.media.allowedSchemes = {QStringLiteral("https")};
    routing.media.videoExtensions = {QStringLiteral("mp4")};
    // The link lies 13 parses down: one for each of the 12 wrappings and one for the quoted string
    // they start from. It must still be found, and once.
    const ResultInspector shallow(JSONValue(JSONValue::Array{JSONValue(text)}), QString(), routing.results, routing.media);
    EXPECT_EQ(shallow.mediaURLs().size(), 1u);
    // The same text now sits under 1,001 arrays, one from the start and 1,000 from the loop, so
    // the walk has to end before it gets to the link.
    const ResultInspector inspector(JSONValue(deep), QString(), routing.results, routing.media);
    EXPECT_TRUE(inspector.mediaURLs().empty());
}
