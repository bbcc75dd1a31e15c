// Price previews of portraits and drafts against the stand-in's provider: the gates in their order (no call for any
// of them), the credit quote read from a call with "confirm" false, and an answer that started work never read as a
// price; the stand-in's ledger shows that no preview charged or started anything it should not have.
#include "tests/generation/runs/RunsServiceSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/SavedWork.h"

#include <QJsonArray>

#include <variant>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Several refusals share this text: the tool, provider and schema gates, and an answer that
// started work. The tests compare the whole message, so a change of wording in the program has to
// be made here too.
const QString kNoSafePreviewText = QStringLiteral(
    "This image model does not expose a safe price preview. Choose another image model or refresh the connection.");

// The source points at the given provider's id; a test that needs an unknown provider overwrites
// that field afterwards.
GenerationSourceOption portraitSource(const MCPProvider &provider, const char *tool = "generate_image")
{
    return GenerationSourceOption{provider.id, provider.name, QString::fromLatin1(tool), QStringLiteral("flux-pro"),
        QStringLiteral("Flux Pro")};
}

// Turns the two endings of a quote into one value, so a test can ask which it got. Other exception
// types are not caught and fail the test.
std::variant<double, MCPClientError> portraitOutcome(RunsServiceFixture &runs, GenerationSourceOption source, const char *prompt)
{
    try {
        return run(runs.runs->quotePortrait(std::move(source), QString::fromUtf8(prompt), QStringLiteral("4:5")));
    } catch (const MCPClientError &error) {
        return error;
    }
}

} // namespace

TEST(PortraitPreviewService, TheGatesStopInOrderBeforeAnyCall)
{
    // Each case also trips the gates after its own, and the message tells which one stopped first.
    // "another tool" is disconnected and has a blank prompt as well, yet must report the missing
    // safe preview; "no client" has a blank prompt too, yet must report the connection. Only the
    // last case is connected, with the prompt as its sole fault.
    struct Case {
        const char *name;
        QJsonObject scenario;
        const char *tool;
        bool otherProvider;
        bool disconnected;
        const char *prompt;
        QString message;
    };
    const QJsonObject noConfirm{{QStringLiteral("generateImageConfirm"), false}};
    const std::vector<Case> cases{
        {"another tool", {}, "generate_video", false, true, " ", kNoSafePreviewText},
        {"a provider without server information", {}, "generate_image", true, true, " ", kNoSafePreviewText},
        {"no confirm in the schema", noConfirm, "generate_image", false, true, " ", kNoSafePreviewText},
        {"no client", {}, "generate_image", false, true, " ",
            QStringLiteral("The image service is disconnected. Reconnect it, then retry the price check.")},
        {"a blank prompt", {}, "generate_image", false, false, " \n\t",
            QStringLiteral("Add a portrait description, then check the price again.")},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        QJsonObject scenario = each.scenario;
        scenario.insert(QStringLiteral("generationPrice"), 12.5);
        scenario.insert(QStringLiteral("generationQuoteForm"), QStringLiteral("creditQuote"));
        RunsServiceFixture runs(scenario);
        GenerationSourceOption source = portraitSource(runs.provider, each.tool);
        // A fresh id matches no provider in the model, so there is no server information to look
        // up.
        if (each.otherProvider)
            source.providerID = QUuid::createUuid();
        // Removing the client leaves the provider itself in place, so the tool and schema gates
        // can still be judged without a connection.
        if (each.disconnected)
            runs.model().setClient(runs.provider.id, nullptr);
        const GenerationDraft before = runs.model().draft();
        const auto outcome = portraitOutcome(runs, source, each.prompt);
        ASSERT_TRUE(std::holds_alternative<MCPClientError>(outcome));
        EXPECT_EQ(std::get<MCPClientError>(outcome), MCPClientError::transport(0, each.message));
        // Both tools are checked because the first case names generate_video; a call to either
        // would mean a gate came too late.
        EXPECT_TRUE(runs.toolCalls("generate_image").empty());
        EXPECT_TRUE(runs.toolCalls("generate_video").empty());
        EXPECT_EQ(runs.model().draft(), before);
    }
}

TEST(PortraitPreviewService, ThePriceComesFromACallThatConfirmsNothing)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 12.5},
        {QStringLiteral("generationQuoteForm"), QStringLiteral("creditQuote")}});
    const GenerationDraft before = runs.model().draft();
    const auto outcome = portraitOutcome(runs, portraitSource(runs.provider), " Mara at the helm ");
    ASSERT_TRUE(std::holds_alternative<double>(outcome));
    EXPECT_EQ(std::get<double>(outcome), 12.5);
    const auto calls = runs.toolCalls("generate_image");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value(QStringLiteral("confirm")), QJsonValue(false));
    // The prompt goes out with its outer blanks. The blank check refuses a prompt made of nothing
    // else but does not trim one that has text.
    EXPECT_EQ(calls[0].value(QStringLiteral("prompt")), QJsonValue(QStringLiteral(" Mara at the helm ")));
    EXPECT_EQ(calls[0].value(QStringLiteral("model")), QJsonValue(QStringLiteral("flux-pro")));
    EXPECT_FALSE(calls[0].contains(QStringLiteral("reference_image_urls")));
    EXPECT_EQ(runs.model().draft(), before) << "the published draft is not changed";
    // The ledger is the engine's side of the same call: one preview recorded, no job, no charge.
    const QJsonObject ledger = runs.generationState();
    EXPECT_EQ(ledger.value(QStringLiteral("totalCharges")).toInt(), 0);
    EXPECT_TRUE(ledger.value(QStringLiteral("jobs")).toObject().isEmpty());
    EXPECT_EQ(ledger.value(QStringLiteral("previews")).toArray().size(), 1);

    // An answer without a credit quote is no price.
    RunsServiceFixture sentence(QJsonObject{{QStringLiteral("generationPrice"), 12.5}});
    EXPECT_TRUE(std::holds_alternative<MCPClientError>(portraitOutcome(sentence, portraitSource(sentence.provider), "Mara")));
    EXPECT_EQ(sentence.generationState().value(QStringLiteral("totalCharges")).toInt(), 0);
}

TEST(PortraitPreviewService, AnAnswerThatStartedWorkIsNeverAPrice)
{
    // Differs from the passing scenario in the quote form alone, so the refusal comes from the
    // started work and not from a missing price.
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 12.5},
        {QStringLiteral("generationQuoteForm"), QStringLiteral("creditQuoteStarted")}});
    AppModel &model = runs.model();
    const auto outcome = portraitOutcome(runs, portraitSource(runs.provider), "Mara");
    ASSERT_TRUE(std::holds_alternative<MCPClientError>(outcome));
    EXPECT_EQ(std::get<MCPClientError>(outcome), MCPClientError::transport(0, kNoSafePreviewText));
    // The engine did start a job (the stand-in's routing names no status tool for pictures, so it cannot be
    // followed here; the draft preview below follows one), and the tool is not asked again.
    EXPECT_EQ(runs.generationState().value(QStringLiteral("jobs")).toObject().size(), 1);
    EXPECT_TRUE(model.savedWork().pendingGenerations().empty());
    // The second attempt fails as well, while the count below stays at 1: the refusal comes from
    // what the first answer taught the runs, not from a new call that might start another job.
    EXPECT_TRUE(std::holds_alternative<MCPClientError>(portraitOutcome(runs, portraitSource(runs.provider), "Mara")));
    EXPECT_EQ(runs.toolCalls("generate_image").size(), 1u);

    // The draft preview reads such an answer the same way: no price, the job kept.
    RunsServiceFixture drafts(QJsonObject{{QStringLiteral("generationPrice"), 12.5},
        {QStringLiteral("generationQuoteForm"), QStringLiteral("creditQuoteStarted")}});
    // Here the refusal is an empty optional, where the portrait quote throws. The job that was
    // started is kept among the pending generations, so it can still be followed.
    EXPECT_EQ(run(drafts.runs->quoteDraft(drafts.runs->standardDraft(CreationKind::video))), std::nullopt);
    EXPECT_EQ(drafts.model().savedWork().pendingGenerations().size(), 1u);
    EXPECT_EQ(drafts.toolCalls("generate_video").size(), 1u);
}

TEST(DraftPreviewService, PricesAPlainCopyOfTheDraftAndGivesNoPriceWhereItCannot)
{
    // No quote form is set, and the draft preview still reads 30 from the answer; the portrait
    // preview gives an error for the same kind of scenario.
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 30}});
    runs.videoDraft("a long harbour scene");
    GenerationDraft draft = runs.model().draft();
    // The reference is added to show that it stays out of the call. The prompt is replaced too:
    // "price check" is sent in place of the harbour scene.
    draft.references = {ReferenceAsset{QUuid::createUuid(), QUrl(QStringLiteral("https://cdn.example.com/keeper.png")),
        ReferenceRole::referenceImage, QStringLiteral("keeper")}};
    runs.model().setDraft(draft);
    EXPECT_EQ(run(runs.runs->quoteDraft()), std::optional<double>(30));
    const auto calls = runs.toolCalls("generate_video");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value(QStringLiteral("confirm")), QJsonValue(false));
    EXPECT_EQ(calls[0].value(QStringLiteral("text_prompt")), QJsonValue(QStringLiteral("price check")));
    EXPECT_FALSE(calls[0].contains(QStringLiteral("reference_image_urls")));
    EXPECT_EQ(runs.model().draft(), draft) << "the draft itself is not changed";

    // A provider without a client: no price, no error, no call.
    runs.model().setClient(runs.provider.id, nullptr);
    // A missing client gives an empty optional here, not the error a portrait quote throws. The
    // call count of 1 is the one made above.
    EXPECT_EQ(run(runs.runs->quoteDraft()), std::nullopt);
    EXPECT_EQ(runs.toolCalls("generate_video").size(), 1u);
    EXPECT_EQ(runs.generationState().value(QStringLiteral("totalCharges")).toInt(), 0);
}

TEST(DraftPreviewService, AnErrorAnswerIsThrownWithItsText)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationReply"), QStringLiteral("error")}});
    runs.videoDraft();
    try {
        (void)run(runs.runs->quoteDraft());
        ADD_FAILURE() << "an error answer gave a price";
    } catch (const MCPClientError &error) {
        // The tool's error text is handed on as it came, JSON and all, with code 0; it is not
        // unpacked to the inner message.
        EXPECT_EQ(error, MCPClientError::transport(0, QStringLiteral(R"({"error":"the engine is busy"})")));
    }
}
