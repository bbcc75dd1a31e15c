/*
 * Checks how a scene render packet is read from a JSON object. A missing or unusable id or prompt
 * makes the whole read throw, whereas the optional fields fall back to defaults and unusable
 * references are dropped one by one. Preflight results end up as a list of messages on the packet,
 * so a failed preflight does not throw.
 */
#include "Tessary/storyboard/data/StoryboardRenderPacket.h"

#include "Tessary/mcp/MCPClientError.h"

#include "tests/storyboard/data/StoryboardTestSupport.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using test::jsonObject;

// Empty, missing and null ids are refused, as are empty, missing and object prompts, all with the
// same transport error and message.
TEST(StoryboardRenderPacket, RefusesAPacketWithoutIdOrPrompt)
{
    for (const char *text : {R"({"render_packet_id": "", "prompt": "p"})", R"({"prompt": "p"})",
                             R"({"render_packet_id": "r"})", R"({"render_packet_id": "r", "prompt": ""})",
                             R"({"render_packet_id": null, "prompt": "p"})", R"({"render_packet_id": "r", "prompt": {}})"}) {
        try {
            (void)StoryboardRenderPacket::fromJSON(jsonObject(text));
            // Reached only when fromJSON returns normally, which would otherwise let the row pass
            // unnoticed.
            ADD_FAILURE() << text;
        } catch (const MCPClientError &error) {
            EXPECT_EQ(error.errorCase(), MCPClientError::Case::transport) << text;
            EXPECT_EQ(error.message(), "Vemaris returned an incomplete scene render packet.") << text;
        }
    }
}

// A numeric id is accepted as text, and a prompt of blanks counts as present because it is neither
// trimmed nor refused.
TEST(StoryboardRenderPacket, Defaults)
{
    const StoryboardRenderPacket packet =
        StoryboardRenderPacket::fromJSON(jsonObject(R"({"render_packet_id": 17, "prompt": "   "})"));
    EXPECT_EQ(packet.id, "17");
    EXPECT_EQ(packet.prompt, "   ");
    EXPECT_EQ(packet.negativePrompt, "");
    EXPECT_EQ(packet.aspectRatio, "16:9");
    EXPECT_EQ(packet.duration, 5);
    EXPECT_TRUE(packet.references.empty());
    EXPECT_TRUE(packet.preflightIssues.isEmpty());
}

// A readable duration is cut to a whole number and raised to at least 1, so 0 and -3 both give 1.
// An unreadable one such as "1e300" gives the default 5 instead. Issues are taken only when ok is
// the boolean false; the text "false" does not count. If issues is then missing or not an array,
// one general message stands in, but an empty array stays empty. In the last row, elements without
// a message are dropped, the empty message is kept and 2 becomes "2".
TEST(StoryboardRenderPacket, DurationAndPreflight)
{
    struct Case {
        const char *extra;
        qint64 duration;
        QStringList issues;
    } cases[] = {
        {R"("duration": 0)", 1, {}},
        {R"("duration": -3)", 1, {}},
        {R"("duration": "8")", 8, {}},
        {R"("duration": 7.9)", 7, {}},
        {R"("duration": "1e300")", 5, {}},
        {R"("preflight": {"ok": false})", 5, {"Vemaris could not verify the scene continuity packet."}},
        {R"("preflight": {"ok": false, "issues": "bad"})", 5, {"Vemaris could not verify the scene continuity packet."}},
        {R"("preflight": {"ok": false, "issues": []})", 5, {}},
        {R"("preflight": {"ok": "false"})", 5, {}},
        {R"("preflight": {"ok": true, "issues": [{"message": "x"}]})", 5, {}},
        {R"("preflight": {"ok": false, "issues": [{"message": "Hat changes colour"}, {}, "loose", {"message": ""},
                                                   {"code": 3}, {"message": 2}]})",
         5, {"Hat changes colour", "", "2"}},
    };
    for (const Case &c : cases) {
        // The fragment is spliced in after the two required fields, so each row varies only the
        // optional part.
        const QByteArray text = QByteArray(R"({"render_packet_id": "r", "prompt": "p", )") + c.extra + "}";
        const StoryboardRenderPacket packet = StoryboardRenderPacket::fromJSON(jsonObject(text.constData()));
        EXPECT_EQ(packet.duration, c.duration) << c.extra;
        EXPECT_EQ(packet.preflightIssues, c.issues) << c.extra;
    }
}

// Three of the eight entries survive, in their original order. Plain http and file URLs, a missing
// role, the singular role "referenceImage" and the bare string are all dropped. The accepted
// spelling is the plural "referenceImages", which maps to the singular enumerator.
TEST(StoryboardRenderPacket, References)
{
    const StoryboardRenderPacket packet = StoryboardRenderPacket::fromJSON(jsonObject(R"({
        "render_packet_id": "r", "prompt": "p", "references": [
            {"url": "https://r.example/a.png", "role": "firstFrame"},
            {"url": "http://r.example/b.png", "role": "firstFrame"},
            {"url": "https://r.example/c.png", "role": "referenceImage"},
            {"url": "https://r.example/d.png"},
            {"url": "file:///etc/passwd", "role": "reference"},
            {"url": "HTTPS://r.example/e.png", "role": "referenceImages", "required": "no", "purpose": "style"},
            {"url": "https://r.example/f.png", "role": "lastFrame", "required": false},
            "https://r.example/g.png"]})"));
    using Reference = StoryboardRenderPacket::RenderReference;
    // The upper-case scheme still matches because QUrl lowercases it when parsing. A missing
    // required flag, or the text "no", reads as true, while the boolean false is honoured. A
    // missing purpose becomes "reference".
    EXPECT_EQ(packet.references,
              (std::vector<Reference>{
                  {QUrl("https://r.example/a.png"), ReferenceRole::firstFrame, true, "reference"},
                  {QUrl("https://r.example/e.png"), ReferenceRole::referenceImage, true, "style"},
                  {QUrl("https://r.example/f.png"), ReferenceRole::lastFrame, false, "reference"},
              }));
}

} // namespace
} // namespace tessary
