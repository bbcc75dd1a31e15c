// How Activity names a kept paid call and what it says of one asked for again.
#include "Tessary/generation/runs/KeptCalls.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Checks the words shown for kept paid calls, on receipts built by hand, with no model, service or
// disk. A receipt either has a road, as those from roadReceipt and named do, or is one of the
// Create screen's, told by its kind, its prompt or its storyboard target. From it keptCallTitle
// makes the name of the work, keptCallFilmTitle finds the film it belongs to, and
// keptCallOutcomeText puts name, price and failure into one sentence. The last test holds these
// sentences, and the fixed ones beside them, against a list of words that must not appear.
ConfirmedCallReceipt roadReceipt(const char *road, JSONValue::Object arguments = {})
{
    ConfirmedCallReceipt receipt;
    receipt.providerName = QStringLiteral("Vemaris");
    receipt.road = QString::fromLatin1(road);
    receipt.arguments = std::move(arguments);
    return receipt;
}

// A road's receipt that names its work as the person named it.
ConfirmedCallReceipt named(const char *road, const char *title)
{
    ConfirmedCallReceipt receipt = roadReceipt(road);
    // Read as UTF-8 because a title may hold the "·" of "Cover · Harbour Lights", which is two
    // bytes; fromLatin1 would turn it into two characters. The road names are plain ASCII.
    receipt.context = JSONValue::Object{{QStringLiteral("title"), JSONValue(QString::fromUtf8(title))}};
    return receipt;
}

} // namespace

// The receipts made from a storyboard target come first and share one target variable, which is
// changed between uses. Each receipt holds its own copy, so a later change does not reach the ones
// already made.
TEST(KeptCalls, ACallIsNamedByTheWorkItMakes)
{
    ConfirmedCallReceipt create;
    create.providerName = QStringLiteral("Vemaris");
    create.kind = CreationKind::video;
    ConfirmedCallReceipt scene = create;
    StoryboardAttachmentTarget target;
    target.storyboardID = QStringLiteral("sb-1");
    target.sceneUID = QStringLiteral("scene-3");
    // Positions count from 0, and the title counts from 1: position 2 reads "Scene 3".
    target.scenePosition = 2;
    scene.storyboardTarget = target;
    ConfirmedCallReceipt portrait = create;
    // The target still holds the scene's id and position 2, yet the title must read "Portrait ·
    // Anna": the destination decides the name, not the fields that happen to be filled.
    target.destination = StoryboardAttachmentDestination::characterPortrait;
    target.characterName = QStringLiteral("Anna");
    portrait.storyboardTarget = target;
    // Kept by an earlier version, whose portrait target named no character.
    ConfirmedCallReceipt unnamedPortrait = portrait;
    // With no character name the title is "Portrait" alone, with no dangling separator.
    unnamedPortrait.storyboardTarget->characterName.reset();
    ConfirmedCallReceipt reference = create;
    // Anna is still in the target here, and must not show: a board reference is named by its
    // label.
    target.destination = StoryboardAttachmentDestination::boardReference;
    target.referenceLabel = QStringLiteral("Tram");
    reference.storyboardTarget = target;

    // The title starts with the kind of work and adds a detail after "·" when the receipt has one:
    // a language, a name, a scene. Without the detail the first part stands alone, as in
    // "Translation". A road or action with no wording of its own is made readable from its name:
    // make_trailer becomes "Make Trailer" and film.poster becomes "Film Poster".
    const struct {
        const char *name;
        ConfirmedCallReceipt receipt;
        QString title;
    } cases[] = {
        {"the Create screen's", create, QStringLiteral("Vemaris · Video")},
        {"a scene's clip", scene, QStringLiteral("Scene 3 · Video")},
        {"a portrait", portrait, QStringLiteral("Portrait · Anna")},
        {"a board reference", reference, QStringLiteral("Reference · Tram")},
        {"a portrait of an earlier version", unnamedPortrait, QStringLiteral("Portrait")},
        {"a translation", roadReceipt("scene.paid", {{QStringLiteral("action"), JSONValue(QStringLiteral("translate_project"))}}),
            QStringLiteral("Translation")},
        {"a translation into French",
            roadReceipt("scene.paid", {{QStringLiteral("action"), JSONValue(QStringLiteral("translate_project"))},
                {QStringLiteral("parameters"), JSONValue::object({{"target_language", "fr"}})}}),
            QStringLiteral("Translation · French")},
        {"a reference draw", roadReceipt("scene.paid", {{QStringLiteral("action"), JSONValue(QStringLiteral("generate_reference"))}}),
            QStringLiteral("Reference")},
        {"a reference draw, by the reference's name",
            roadReceipt("scene.paid", {{QStringLiteral("action"), JSONValue(QStringLiteral("generate_reference"))},
                {QStringLiteral("parameters"),
                    JSONValue(JSONValue::Object{{QStringLiteral("suggestion"), JSONValue::object({{"name", "Tram"}, {"prompt", "A red tram"}})}})}}),
            QStringLiteral("Reference · Tram")},
        {"a scene's narration, by its scene",
            roadReceipt("scene.paid", {{QStringLiteral("action"), JSONValue(QStringLiteral("narration"))},
                {QStringLiteral("parameters"),
                    JSONValue(JSONValue::Object{{QStringLiteral("action"), JSONValue(QStringLiteral("voice"))},
                        {QStringLiteral("scene_index"), JSONValue(qint64(2))}})}}),
            QStringLiteral("Narration · Scene 3")},
        {"the assembly, as its button reads",
            roadReceipt("scene.paid", {{QStringLiteral("action"), JSONValue(QStringLiteral("export_film"))},
                {QStringLiteral("parameters"), JSONValue(JSONValue::Object{{QStringLiteral("without_narration"), JSONValue(false)}})}}),
            QStringLiteral("Assemble film")},
        {"the assembly without narration",
            roadReceipt("scene.paid", {{QStringLiteral("action"), JSONValue(QStringLiteral("export_film"))},
                {QStringLiteral("parameters"), JSONValue(JSONValue::Object{{QStringLiteral("without_narration"), JSONValue(true)}})}}),
            QStringLiteral("Assemble without narration")},
        {"Animate All, as its button reads",
            roadReceipt("scene.paid", {{QStringLiteral("action"), JSONValue(QStringLiteral("generate_all"))}}),
            QStringLiteral("Animate All")},
        {"a tool run, by its tool", named("tool", "Upscale"), QStringLiteral("Tool run · Upscale")},
        {"a music action, by itself and its track", named("music.action", "Cover · Harbour Lights"),
            QStringLiteral("Cover · Harbour Lights")},
        {"a music action of an earlier version", roadReceipt("music.action"), QStringLiteral("Music action")},
        {"another film action", roadReceipt("scene.paid", {{QStringLiteral("action"), JSONValue(QStringLiteral("make_trailer"))}}),
            QStringLiteral("Make Trailer")},
        {"a prompt improvement", roadReceipt("create.improvePrompt"), QStringLiteral("Prompt improvement")},
        {"a scene's preparation, by its place in the film", [] {
             // Built in a lambda called on the spot, because the receipt needs two fields that
             // roadReceipt does not set.
             ConfirmedCallReceipt preparation = roadReceipt("scene.prepare");
             preparation.scene = QStringLiteral("scene-seed-1");
             // Index 0 gives "Scene 1". The scene's own id, scene-seed-1, must not show in the
             // title; with no index the title is "Scene preparation" alone.
             preparation.context = JSONValue::Object{{QStringLiteral("scene_index"), JSONValue(qint64(0))}};
             return preparation;
         }(), QStringLiteral("Scene preparation · Scene 1")},
        {"a scene's preparation of an earlier version", roadReceipt("scene.prepare"), QStringLiteral("Scene preparation")},
        {"a plan change", roadReceipt("plan"), QStringLiteral("Plan change")},
        {"a road of a later version", roadReceipt("film.poster"), QStringLiteral("Film Poster")},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The second argument is the language of the words: under "en" the code fr is written as
        // "French".
        EXPECT_EQ(keptCallTitle(testCase.receipt, QStringLiteral("en")), testCase.title);
    }
}

// A receipt can lead to its film in several ways: by its film field, by its storyboard target, or
// by the thread_id among its arguments. One receipt is made for each, with two more that lead to
// no film in the list.
TEST(KeptCalls, TheFilmOfTheWorkIsNamedWhereTheCallNamesIt)
{
    StoryboardProject lighthouse;
    lighthouse.id = QStringLiteral("sb-1");
    lighthouse.title = QStringLiteral("The Lighthouse Keeper");
    lighthouse.storychatThreadID = QStringLiteral("thread-1");
    StoryboardProject ferry;
    ferry.id = QStringLiteral("sb-2");
    ferry.title = QStringLiteral("Night Ferry");
    // The expected films stand at both places in the list, so a lookup that simply took the first
    // entry would fail.
    const std::vector<StoryboardProject> films{ferry, lighthouse};

    ConfirmedCallReceipt placed = roadReceipt("scene.prepare");
    placed.film = QStringLiteral("sb-2");
    ConfirmedCallReceipt portrait;
    StoryboardAttachmentTarget target;
    target.storyboardID = QStringLiteral("sb-1");
    target.destination = StoryboardAttachmentDestination::characterPortrait;
    target.characterName = QStringLiteral("Anna");
    portrait.storyboardTarget = target;
    // Has neither a film nor a target, so the thread is the one link: thread-1 is the story-chat
    // thread of the film sb-1.
    const ConfirmedCallReceipt inThread = roadReceipt("scene.paid",
        {{QStringLiteral("action"), JSONValue(QStringLiteral("translate_project"))},
            {QStringLiteral("thread_id"), JSONValue(QStringLiteral("thread-1"))}});
    // A plan change belongs to no film, so the answer is nullopt, not an empty title.
    ConfirmedCallReceipt elsewhere = roadReceipt("plan");
    ConfirmedCallReceipt gone = placed;
    // An id that is not in the list, with no title kept beside it, gives nullopt as well; the bare
    // id is not shown in its place.
    gone.film = QStringLiteral("sb-9");

    EXPECT_EQ(keptCallFilmTitle(placed, films), std::optional<QString>(QStringLiteral("Night Ferry")));
    EXPECT_EQ(keptCallFilmTitle(portrait, films), std::optional<QString>(QStringLiteral("The Lighthouse Keeper")));
    EXPECT_EQ(keptCallFilmTitle(inThread, films), std::optional<QString>(QStringLiteral("The Lighthouse Keeper")));
    EXPECT_EQ(keptCallFilmTitle(elsewhere, films), std::nullopt);
    EXPECT_EQ(keptCallFilmTitle(gone, films), std::nullopt);
    // A director's decision is placed in its film's story-chat thread.
    ConfirmedCallReceipt decision = roadReceipt("director.stop");
    // The film field may hold a thread id instead of a storyboard id, so it has to be compared
    // with both.
    decision.film = QStringLiteral("thread-1");
    EXPECT_EQ(keptCallFilmTitle(decision, films), std::optional<QString>(QStringLiteral("The Lighthouse Keeper")));
    // Before the films are read (after a launch), a storyboard target names the film it was made for.
    ConfirmedCallReceipt titled = portrait;
    titled.storyboardTarget->storyboardTitle = QStringLiteral("Harbour Lights");
    EXPECT_EQ(keptCallFilmTitle(titled, {}), std::optional<QString>(QStringLiteral("Harbour Lights")));
    // The list wins over the title kept in the target: "Harbour Lights" is used while the list is
    // empty, and gives way once sb-1 is found there.
    EXPECT_EQ(keptCallFilmTitle(titled, films), std::optional<QString>(QStringLiteral("The Lighthouse Keeper")))
        << "the film as it is called now, once read";
    // With no list and no kept title there is nothing to show, though the target does name sb-1.
    EXPECT_EQ(keptCallFilmTitle(portrait, {}), std::nullopt);
    // The film's title is looked up by the caller and passed in; keptCallTitle puts it last, after
    // the work and its detail.
    EXPECT_EQ(keptCallTitle(portrait, QStringLiteral("en"), nullptr, keptCallFilmTitle(portrait, films)),
        QStringLiteral("Portrait · Anna · The Lighthouse Keeper"));
}

// Goes through the ends a repeated call can have and checks the whole sentence for each, with the
// reason handed over as an exception.
TEST(KeptCalls, WhatBecameOfACallAskedForAgain)
{
    // The two receipts differ in the expected cost alone. With 12.5 the sentence names the charge;
    // without a cost it stops after "went through".
    ConfirmedCallReceipt priced = roadReceipt("scene.shoot");
    priced.expectedCost = 12.5;
    const ConfirmedCallReceipt free = roadReceipt("scene.shoot");
    // The Create screen's own picture, named in Latest update by what the person asked for.
    ConfirmedCallReceipt picture;
    picture.providerName = QStringLiteral("Vemaris");
    // The spaces at both ends are there on purpose: the prompt must be trimmed before it is put
    // between quotation marks.
    picture.prompt = QStringLiteral(" A red tram in the snow ");
    picture.expectedCost = 12.4;
    ConfirmedCallReceipt toolRun = roadReceipt("tool", {{QStringLiteral("tool"), JSONValue(QStringLiteral("upscale-2x"))}});
    // The argument holds the tool's raw name, upscale-2x, and the context its title. The sentence
    // must use the title.
    toolRun.context = JSONValue::Object{{QStringLiteral("title"), JSONValue(QStringLiteral("Upscale"))}};
    toolRun.expectedCost = 12.4;
    ConfirmedCallReceipt translation = roadReceipt("scene.paid", {{QStringLiteral("action"), JSONValue(QStringLiteral("translate_project"))},
        {QStringLiteral("parameters"), JSONValue::object({{"target_language", "fr"}})}});
    translation.expectedCost = 12.4;
    const struct {
        const char *name;
        PaidCallEnd end;
        // Carries the reason, and null means that none is known. A refusal then reads "It was
        // refused." with no colon and no empty reason.
        std::exception_ptr failure;
        ConfirmedCallReceipt receipt;
        // After a refusal the sentence ends by saying that nothing was charged, once: it is added
        // to "Not enough credits", which also gets its full stop, but not to a reason that says so
        // already. "No." keeps its single stop. The text for a call that was not started, and that
        // of a mismatched answer, stand alone with no "It was refused:" in front.
        QString said;
    } cases[] = {
        {"went through, with its charge", PaidCallEnd::answered, nullptr, priced,
            QStringLiteral("Scene shot went through: 12.5 cr were charged.")},
        {"went through, unpriced", PaidCallEnd::answered, nullptr, free, QStringLiteral("Scene shot went through.")},
        {"a tool run, by its tool", PaidCallEnd::answered, nullptr, toolRun,
            QStringLiteral("Tool run · Upscale went through: 12.4 cr were charged.")},
        {"a translation, by its language", PaidCallEnd::answered, nullptr, translation,
            QStringLiteral("Translation · French went through: 12.4 cr were charged.")},
        {"the Create screen's, by its prompt", PaidCallEnd::answered, nullptr, picture,
            QStringLiteral("“A red tram in the snow” went through: 12.4 cr were charged.")},
        {"not started", PaidCallEnd::refused, std::make_exception_ptr(PaidCallRefusal(paidCallNotStartedText())), priced,
            QStringLiteral("Vemaris did not start it; nothing was charged.")},
        {"refused with a reason that says nothing was charged", PaidCallEnd::refused,
            std::make_exception_ptr(PaidCallRefusal(QStringLiteral("The request was refused. Nothing was charged."))), priced,
            QStringLiteral("It was refused: The request was refused. Nothing was charged.")},
        {"refused with the service's reason", PaidCallEnd::refused,
            std::make_exception_ptr(MCPClientError::transport(0, QStringLiteral("Not enough credits"))), priced,
            QStringLiteral("It was refused: Not enough credits. Nothing was charged.")},
        {"refused by the road", PaidCallEnd::refused, std::make_exception_ptr(PaidCallRefusal(QStringLiteral("No."))), priced,
            QStringLiteral("It was refused: No. Nothing was charged.")},
        {"refused without a reason", PaidCallEnd::refused, nullptr, priced, QStringLiteral("It was refused. Nothing was charged.")},
        {"an answer for another request", PaidCallEnd::mismatched,
            std::make_exception_ptr(PaidAnswerMismatch(QStringLiteral("Another request."))), priced, QStringLiteral("Another request.")},
        {"still lost", PaidCallEnd::lost, nullptr, priced,
            QStringLiteral("Still no answer. It may have been charged; Check again asks for it without paying twice.")},
        {"on its way", PaidCallEnd::onItsWay, nullptr, priced, paidCallOnItsWayText()},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(keptCallOutcomeText(testCase.end, testCase.failure, testCase.receipt, QStringLiteral("en")), testCase.said);
    }
}

// Every sentence said of a held call, on its road or in Activity, is in the person's words: no operation id, no
// repeat to tell, no raw answer.
TEST(KeptCalls, WhatIsSaidOfAHeldCallIsInThePersonsWords)
{
    // Has a prompt and no road, while the plan receipt below has a road and no prompt, so both
    // ways of naming the work go through the word check.
    ConfirmedCallReceipt unrepeatable;
    unrepeatable.providerName = QStringLiteral("Vemaris");
    unrepeatable.prompt = QStringLiteral("A red tram in the snow");
    unrepeatable.expectedCost = 12.4;
    const ConfirmedCallReceipt plan = roadReceipt("plan");
    const QString en = QStringLiteral("en");
    QStringList said{paidCallLostText(), paidCallUnrepeatableText(), paidCallHeldText(unrepeatable), paidCallOnItsWayText(),
        paidCallOfAnotherAccountText(), paidCallNotStartedText(), paidCallSignedOutText(),
        keptCallUnrepeatableText(unrepeatable, en), keptCallUnrepeatableText(plan, en)};
    // The failure is null for each end, so what is checked is the program's own wording and not a
    // reason sent by a service.
    for (const PaidCallEnd end : {PaidCallEnd::answered, PaidCallEnd::refused, PaidCallEnd::lost, PaidCallEnd::mismatched,
             PaidCallEnd::onItsWay})
        said << keptCallOutcomeText(end, nullptr, unrepeatable, en) << keptCallOutcomeText(end, nullptr, plan, en);
    // What is said when the disk refuses to set a held call aside or put it away, wherever the call goes on.
    for (const HeldCallGoesOn goesOn :
        {HeldCallGoesOn::atCheckAgain, HeldCallGoesOn::atNextConnection, HeldCallGoesOn::whenItsChatOpens})
        said << paidCallNotSetAsideText(goesOn);
    // The text for a moved price is taken both with and without the new price, as the two
    // sentences may differ.
    said << paidCallNotPutAwayText() << paidCallSetAsideText() << paidAnswerNamesNothingText() << paidCallPriceMovedText()
         << paidCallPriceMovedText(12.5) << paidCallQuoteOfAnotherRequestText();
    for (const QString &text : said) {
        // Compared as parts of words and without regard to case, so "repeat" also catches
        // "Repeated" and "MCP" catches "mcp". The "{" catches a raw JSON answer that slipped into
        // a sentence.
        for (const char *word : {"operation id", "op id", "op_id", "repeat", "{", "MCP", "recovery queue"})
            EXPECT_FALSE(text.contains(QString::fromLatin1(word), Qt::CaseInsensitive)) << word << " in: " << text.toStdString();
    }
}
