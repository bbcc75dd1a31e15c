// Messages and turns as chat_read answers them: identity and role, https-only media with their media ids, the
// generation a text announces, the turn's pending client tool, and the label of a proposal's card.
#include "Tessary/chat/core/ChatMessages.h"
#include "tests/chat/core/ChatTestSupport.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <limits>

using namespace tessary;
using namespace tessary::test;
namespace gc = tessary::GeneralChat;

namespace {

// Entries that cannot be read come back empty, so a test that goes straight on with -> must pass a
// valid id and role, or check the result first.
std::optional<gc::Message> message(const char *text)
{
    return gc::Message::fromJSON(json(text));
}

QUrl url(const char *text)
{
    return QUrl(QString::fromLatin1(text));
}

} // namespace

TEST(ChatMessages, IdentityAndRole)
{
    struct Case {
        const char *entry;
        bool read;
    };
    // Both fields are required. The role is matched exactly, so "User" fails, and an id may be a
    // text or a number, but 1e300 is refused, as is a bare text in place of the object.
    const Case cases[] = {
        {R"({"id": "m1", "role": "user"})", true},
        {R"({"id": 7, "role": "assistant"})", true},
        {R"({"id": "m1", "role": "system"})", false},
        {R"({"id": "m1", "role": "User"})", false},
        {R"({"id": "", "role": "user"})", false},
        {R"({"id": 1e300, "role": "user"})", false},
        {R"({"role": "user"})", false},
        {R"({"id": "m1"})", false},
        {R"("m1")", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(message(c.entry).has_value(), c.read);
    }
    // A numeric id is kept as plain digits, so it compares equal to the same id sent as text.
    EXPECT_EQ(message(R"({"id": 7, "role": "assistant"})")->id, QStringLiteral("7"));
}

TEST(ChatMessages, FieldsOfAMessage)
{
    // Usable and unusable values are mixed in one entry to show that a bad element costs only
    // itself. Of the six images two are http, which leaves four; 2.png stays twice, because
    // repeats inside the list are kept and only image_url is checked against it.
    const auto read = message(R"({"id": "m1", "role": "assistant", "content": true, "created_at": "2026-02-03T18:20:00Z",
        "content_type": "text", "status": "done",
        "images": ["https://m.example/1.png", {"url": "https://m.example/2.png", "media_id": "med-2"},
                   "http://m.example/3.png", {"url": "https://m.example/4.png", "media_id": ""},
                   {"url": "http://m.example/5.png", "media_id": "med-5"}, {"url": "https://m.example/2.png", "media_id": 99}],
        "image_url": "https://m.example/1.png",
        "videos": [{"url": "https://m.example/v.mp4", "media_id": "med-v"}], "video_url": "HTTPS://m.example/w.mp4",
        "music_url": "http://m.example/song.mp3", "uploaded_images": ["https://m.example/up.png", "file:///tmp/x.png"],
        "charged_credits": "1.5", "storyboard_id": "sb-9", "script": {"title": "Script"}, "op_id": "op-7"})");
    // Stops the test here on failure, since the lines below dereference the message.
    ASSERT_TRUE(read);
    // A flag as content is taken in its text form, although the same flag as op_id counts as
    // missing in the second message below.
    EXPECT_EQ(read->content, QStringLiteral("true"));
    EXPECT_EQ(read->createdAt, QDateTime(QDate(2026, 2, 3), QTime(18, 20), QTimeZone::utc()));
    EXPECT_EQ(read->contentType, QStringLiteral("text"));
    EXPECT_EQ(read->status, QStringLiteral("done"));
    // The http picture is dropped, the message kept; the single image_url already listed adds nothing.
    EXPECT_EQ(read->images, (std::vector<QUrl>{url("https://m.example/1.png"), url("https://m.example/2.png"),
                                url("https://m.example/4.png"), url("https://m.example/2.png")}));
    // The single video_url is not in the list yet, so it is appended after it; the https check
    // ignores the case of the scheme.
    EXPECT_EQ(read->videos, (std::vector<QUrl>{url("https://m.example/v.mp4"), url("HTTPS://m.example/w.mp4")}));
    // A later element of the same address replaces the id; plain texts, empty ids and http addresses carry none.
    EXPECT_EQ(read->mediaIDs, (std::map<QUrl, QString>{{url("https://m.example/2.png"), QStringLiteral("99")},
                                  {url("https://m.example/v.mp4"), QStringLiteral("med-v")}}));
    // Music has one address only, so an http one leaves the field unset while the rest of the
    // message still reads.
    EXPECT_EQ(read->music, std::nullopt);
    EXPECT_EQ(read->uploaded, std::vector<QUrl>{url("https://m.example/up.png")});
    // The amount arrives as text and is still read as a number.
    EXPECT_EQ(read->chargedCredits, 1.5);
    EXPECT_EQ(read->operationID, QStringLiteral("op-7"));
    ASSERT_TRUE(read->script);
    EXPECT_EQ(read->script->storyboardID, QStringLiteral("sb-9")); // the message's film stands in
    EXPECT_FALSE(read->generation);
    EXPECT_FALSE(read->proposal);

    // The second message covers the opposite cases: single addresses that do count, a zero charge,
    // and nested values of the wrong type or with too little in them.
    const auto bare = message(R"({"id": "m2", "role": "user", "image_url": "https://m.example/a.png",
        "images": ["https://m.example/b.png"], "music_url": "https://m.example/song.mp3", "charged_credits": 0,
        "proposal": "not an object", "job": {"job_id": "j"}, "op_id": true})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->content, QString());
    // Pictures from the list come first and image_url last, although image_url stands earlier in
    // the entry.
    EXPECT_EQ(bare->images, (std::vector<QUrl>{url("https://m.example/b.png"), url("https://m.example/a.png")}));
    EXPECT_TRUE(bare->mediaIDs.empty());
    EXPECT_EQ(bare->music, url("https://m.example/song.mp3"));
    // Zero credits read as no charge at all, and so does the negative amount at the end of this
    // test; only the 1.5 above is kept.
    EXPECT_EQ(bare->chargedCredits, std::nullopt);
    EXPECT_FALSE(bare->proposal);
    // An object holding nothing but job_id is not enough for a job, and the message is kept
    // without one.
    EXPECT_FALSE(bare->job);
    EXPECT_EQ(bare->operationID, std::nullopt) << "a flag names no request";
    EXPECT_EQ(message(R"({"id": "m", "role": "user", "charged_credits": -2})")->chargedCredits, std::nullopt);
}

TEST(ChatMessages, GenerationFromTheText)
{
    struct Case {
        const char *entry;
        std::optional<gc::Generation> generation;
    };
    // Left at its defaults on purpose: a picture announced without an image must equal a default
    // Generation, so changing those defaults breaks these cases.
    gc::Generation pictureGenerating;
    gc::Generation pictureDone;
    pictureDone.state = QStringLiteral("completed");
    gc::Generation clipGenerating;
    clipGenerating.kind = QStringLiteral("video");
    // No provider is set here, while the matching entry carries an empty one; the two must still
    // compare equal.
    gc::Generation given;
    given.kind = QStringLiteral("video");
    given.state = QStringLiteral("failed");
    given.error = QStringLiteral("moderation");
    // The notice counts only at the very start of the content and in its exact case; text after
    // it, such as ": a lighthouse", changes nothing. A generation object wins over the text, so
    // the last entry is a failed video although its content announces an image.
    const Case cases[] = {
        {R"({"id": "m", "role": "assistant", "content": "Image generation started: a lighthouse"})", pictureGenerating},
        {R"({"id": "m", "role": "assistant", "content": "Image generation started", "images": ["https://m.example/a.png"]})",
            pictureDone},
        // The clip list decides for a video; a picture does not complete it.
        {R"({"id": "m", "role": "assistant", "content": "Video generation started", "images": ["https://m.example/a.png"]})",
            clipGenerating},
        {R"({"id": "m", "role": "assistant", "content": "image generation started"})", std::nullopt},
        {R"({"id": "m", "role": "assistant", "content": "Look: Image generation started"})", std::nullopt},
        // A generation that is not an object does not stop the text's rule.
        {R"({"id": "m", "role": "assistant", "content": "Image generation started", "generation": "soon"})",
            pictureGenerating},
        {R"({"id": "m", "role": "assistant", "content": "Image generation started",
             "generation": {"kind": "video", "state": "failed", "error": "moderation", "provider": ""}})", given},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(message(c.entry)->generation, c.generation);
    }
}

TEST(ChatMessages, TurnsAndThreadPages)
{
    // Under a German default locale a locale-aware conversion would write 12345 as 12.345, so this
    // catches ids formatted with the user's separators.
    const DefaultLocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(gc::Turn::fromJSON(json(R"({"id": 12345, "status": "running"})"))->id, QStringLiteral("12345"));
    EXPECT_FALSE(gc::Turn::fromJSON(json(R"({"id": 1e300, "status": "running"})")));
    // JSON has no way to write NaN, so this value is built by hand instead of parsed.
    JSONValue::Object notANumber{{QStringLiteral("id"), JSONValue(std::numeric_limits<double>::quiet_NaN())}};
    EXPECT_FALSE(gc::Turn::fromJSON(JSONValue(notANumber)));
    EXPECT_FALSE(gc::Turn::fromJSON(json(R"({"status": "running"})")));
    EXPECT_FALSE(gc::Turn::fromJSON(json(R"({"id": null})")));

    // An empty id is accepted for a turn, unlike for a message, while a missing or null one is
    // refused. Without a status the turn does not count as in progress.
    const auto empty = gc::Turn::fromJSON(json(R"({"id": ""})"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, QString());
    EXPECT_FALSE(empty->isInProgress());

    // A fragment without outer braces, spliced into two turns below that differ in status; each
    // caller supplies the comma before it and the closing brace after it.
    const char *tool = R"("pending_client_tool": {"call_id": "c1", "name": "local_files_list", "arguments": {"path": "~"}})";
    const auto running = gc::Turn::fromJSON(json(QByteArray(R"({"id": "t", "status": "running", )") + tool + "}"));
    // The tool is present in the JSON but ignored, because the turn is running and not waiting for
    // the client.
    EXPECT_FALSE(running->pendingClientTool);
    EXPECT_TRUE(running->isInProgress());
    const auto waiting = gc::Turn::fromJSON(json(QByteArray(R"({"id": "t", "status": "waiting_client", "error": "x", )")
        + tool + "}"));
    ASSERT_TRUE(waiting->pendingClientTool);
    EXPECT_EQ(waiting->pendingClientTool->callID, QStringLiteral("c1"));
    EXPECT_EQ(waiting->pendingClientTool->arguments, (JSONValue::Object{{QStringLiteral("path"), JSONValue("~")}}));
    EXPECT_EQ(waiting->error, QStringLiteral("x"));
    EXPECT_TRUE(waiting->isInProgress());
    // The status alone does not create a tool; the object has to be there as well.
    EXPECT_FALSE(gc::Turn::fromJSON(json(R"({"id": "t", "status": "waiting_client"})"))->pendingClientTool);
    EXPECT_FALSE(gc::Turn::fromJSON(json(R"({"id": "t", "status": "complete"})"))->isInProgress());

    // The system message is skipped without failing the page, so m3 moves up to index 1. The
    // turn's numeric id becomes text, and has_older as the text "true" does not count as a flag.
    const gc::ThreadPage page = gc::ThreadPage::fromJSON(json(R"({"messages": [
        {"id": "m1", "role": "user", "content": "Hi"}, {"id": "m2", "role": "system"},
        {"id": "m3", "role": "assistant", "content": "Hello"}], "turn": {"id": 5, "status": "queued"},
        "has_older": "true"})"));
    ASSERT_EQ(page.messages.size(), 2u);
    EXPECT_EQ(page.messages[1].id, QStringLiteral("m3"));
    EXPECT_EQ(page.turn->id, QStringLiteral("5"));
    EXPECT_FALSE(page.hasOlder);
    EXPECT_TRUE(gc::ThreadPage::fromJSON(json(R"({"messages": [], "has_older": true})")).hasOlder);
    // An array in place of the object gives the same page as no data, not an error.
    EXPECT_EQ(gc::ThreadPage::fromJSON(json("[]")), gc::ThreadPage());
}

TEST(ChatMessages, ProposalCardLabels)
{
    // Labels depend on the chat language, so it is fixed to English for the exact texts below.
    const ChatLanguageScope english("en");
    gc::Proposal proposal;
    proposal.status = QStringLiteral("in progress");
    // Builds a message that follows the proposal, with a generation in the given state and, if
    // asked, one picture.
    const auto withGeneration = [](const char *state, bool picture) {
        gc::Message later;
        later.id = QStringLiteral("later");
        later.role = QStringLiteral("assistant");
        gc::Generation generation;
        generation.state = QString::fromLatin1(state);
        later.generation = generation;
        if (picture)
            later.images.push_back(QUrl(QStringLiteral("https://m.example/a.png")));
        return later;
    };
    // Carries no generation, so the search for a deciding message must pass over it.
    gc::Message plain;
    plain.id = QStringLiteral("plain");

    // With nothing after it the card shows the proposal's own status, each word capitalised.
    EXPECT_EQ(gc::proposalStatusLabel(proposal, {}), QStringLiteral("In Progress"));
    const std::vector<gc::Message> noGeneration{plain};
    EXPECT_EQ(gc::proposalStatusLabel(proposal, noGeneration), QStringLiteral("In Progress"));
    // The first later generation decides, even when a still later one failed.
    const std::vector<gc::Message> done{plain, withGeneration("completed", true), withGeneration("failed", false)};
    EXPECT_EQ(gc::proposalStatusLabel(proposal, done), QStringLiteral("Done"));
    const std::vector<gc::Message> failed{withGeneration("failed", false), withGeneration("completed", true)};
    EXPECT_EQ(gc::proposalStatusLabel(proposal, failed), QStringLiteral("Failed"));
    // A generation still under way settles nothing, so the label falls back to the proposal's
    // status, "pending" shown as "Pending".
    const std::vector<gc::Message> running{withGeneration("generating", false)};
    proposal.status = QStringLiteral("pending");
    EXPECT_EQ(gc::proposalStatusLabel(proposal, running), QStringLiteral("Pending"));
}
