// Every input a person gives a draft that the router could leave out (a picture's attachment, a clip's reference
// picture, a first frame, inspirations, a singing voice, lyrics), on the stand-in's engines: on an engine whose schema
// has no place for it the person is told before the price, in their own words, and the start button's run uploads
// nothing, asks no price and charges nothing (the stand-in's log and ledger); on an engine that takes it, the same
// draft's priced call carries it.
//
// The places that build a paid call from a person's inputs, and how each now names or carries an input:
// - the router's argument object (GenerationRouter::arguments, checked before any upload by checkArguments): files of
//   every role, Kling elements and voice samples, inspirations, the singing and the speaking voice, lyrics;
// - the Create pages and the studio composer (GenerationRuns::validateDraft), which name them before the price;
// - the music form's Inspo menu, which refuses a kind of inspiration the engine has no place for before it uploads;
// - storyboard renders on another engine, which go through the same run and so through the same check.
#include "tests/generation/runs/RunsServiceSupport.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace tessary;
using namespace tessary::test;

namespace {

// One way of giving an input: the stand-in's engines (its knobs), the draft, and the tool the draft names.
struct Giving {
    QJsonObject knobs;
    std::function<void(GenerationDraft &)> fill;
    const char *tool;
};

struct Row {
    const char *input;
    Giving lacking;
    const char *refusal;
    std::optional<Giving> taking;
    const char *carried; // the argument the taking engine's priced call holds it in
};

// The engines priced, so that a draft they take is asked its price before anything is started.
QJsonObject priced(QJsonObject knobs)
{
    knobs.insert(QStringLiteral("generationPrice"), 8);
    return knobs;
}

GenerationDraft given(const Giving &giving, const AppModel &model)
{
    GenerationDraft draft = model.draft();
    draft.references.clear();
    draft.musicInspo.clear();
    draft.musicVoiceID.clear();
    draft.toolName = QString::fromLatin1(giving.tool);
    draft.model.clear();
    giving.fill(draft);
    return draft;
}

MusicInspo inspiration(MusicInspo::Kind kind, const char *link)
{
    return MusicInspo{QUuid::createUuid(), kind, QUrl(QString::fromLatin1(link)), QStringLiteral("harbour"), std::nullopt, std::nullopt};
}

} // namespace

TEST(UntakenInputsService, AnInputTheEngineHasNoPlaceForIsNamedBeforeThePriceAndNothingIsUploadedOrCharged)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("harbour.png"));
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    const auto file = [&picture](ReferenceRole role) {
        return ReferenceAsset{QUuid::createUuid(), QUrl::fromLocalFile(picture), role, {}};
    };
    const auto clip = [&](ReferenceRole role) {
        return [&file, role](GenerationDraft &draft) {
            draft.kind = CreationKind::video;
            draft.prompt = QStringLiteral("the harbour at dawn");
            draft.aspectRatio = QStringLiteral("16:9");
            draft.durationSeconds = 5;
            draft.references = {file(role)};
        };
    };
    const auto song = [](MusicMode mode, std::function<void(GenerationDraft &)> more) {
        return [mode, more](GenerationDraft &draft) {
            draft.kind = CreationKind::music;
            draft.musicMode = mode;
            draft.prompt = QStringLiteral("a song of the harbour");
            more(draft);
        };
    };
    const QJsonObject frameTools{{QStringLiteral("frameVideoTools"), true}};
    const auto musicSchema = [](const char *form) { return QJsonObject{{QStringLiteral("musicToolSchema"), QLatin1String(form)}}; };
    const auto lyrics = [](GenerationDraft &draft) { draft.lyrics = QStringLiteral("[Verse]\nRain on the pier"); };
    const auto voice = [](GenerationDraft &draft) { draft.musicVoiceID = QStringLiteral("voice-harbour"); };

    const std::vector<Row> rows{
        {"a picture's attachment",
            {QJsonObject{{QStringLiteral("imageReferencesListed"), false}},
                [&](GenerationDraft &draft) {
                    draft.kind = CreationKind::image;
                    draft.prompt = QStringLiteral("a harbour poster");
                    draft.references = {file(ReferenceRole::reference)};
                },
                "generate_image"},
            "This engine takes no reference image: remove it or choose another engine.",
            Giving{{}, [&](GenerationDraft &draft) {
                       draft.kind = CreationKind::image;
                       draft.prompt = QStringLiteral("a harbour poster");
                       draft.references = {file(ReferenceRole::reference)};
                   },
                "generate_image"},
            "reference_image_urls"},
        {"a clip's reference picture", {frameTools, clip(ReferenceRole::referenceImage), "video_from_first_frame"},
            "This engine takes no reference images: remove it or choose another engine.",
            Giving{frameTools, clip(ReferenceRole::referenceImage), "video_from_pictures"}, "reference_image_urls"},
        {"a first frame", {frameTools, clip(ReferenceRole::firstFrame), "video_from_pictures"},
            "This engine takes no first frame: remove it or choose another engine.",
            Giving{frameTools, clip(ReferenceRole::firstFrame), "video_from_first_frame"}, "first_frame_url"},
        {"inspirations",
            {musicSchema("standard"),
                song(MusicMode::simple,
                    [](GenerationDraft &draft) { draft.musicInspo = {inspiration(MusicInspo::Kind::image, "https://media.example/a.png")}; }),
                "generate_music"},
            "This engine takes no inspirations: remove it or choose another engine.",
            Giving{musicSchema("full"),
                song(MusicMode::simple,
                    [](GenerationDraft &draft) { draft.musicInspo = {inspiration(MusicInspo::Kind::image, "https://media.example/a.png")}; }),
                "generate_music"},
            "image_urls"},
        // The seed's music engine: pictures and sounds, no video.
        {"a video inspiration",
            {musicSchema("full"),
                song(MusicMode::simple,
                    [](GenerationDraft &draft) { draft.musicInspo = {inspiration(MusicInspo::Kind::video, "https://media.example/clip.mp4")}; }),
                "generate_music"},
            "This engine takes no video inspirations: remove it or choose another engine.", std::nullopt, nullptr},
        {"a singing voice", {musicSchema("plain"), song(MusicMode::simple, voice), "generate_music"},
            "This engine takes no voice: remove it or choose another engine.",
            Giving{musicSchema("standard"), song(MusicMode::simple, voice), "generate_music"}, "persona_id"},
        {"lyrics", {musicSchema("standard"), song(MusicMode::advanced, lyrics), "generate_music"},
            "This engine takes no lyrics: remove them or choose another engine.",
            Giving{musicSchema("full"), song(MusicMode::advanced, lyrics), "generate_music"}, "lyrics"},
    };

    for (const Row &row : rows) {
        SCOPED_TRACE(row.input);
        {
            RunsServiceFixture runs(priced(row.lacking.knobs));
            runs.model().setDraft(given(row.lacking, runs.model()));
            ASSERT_EQ(runs.runs->selectedTool().value_or(MCPTool{}).name, QString::fromLatin1(row.lacking.tool));
            EXPECT_EQ(runs.runs->validateDraft(), QString::fromUtf8(row.refusal)) << "said before the price";
            runs.runs->startGeneration(std::nullopt);
            ASSERT_TRUE(runs.waitForState(GenerationState::Case::failed));
            EXPECT_EQ(runs.model().generationState().text, QString::fromUtf8(row.refusal));
            EXPECT_TRUE(runs.toolCalls(row.lacking.tool).empty()) << "no price asked";
            EXPECT_TRUE(runs.toolCalls("upload_reference").empty()) << "nothing uploaded";
            EXPECT_EQ(runs.generationState().value(QStringLiteral("totalCharges")), QJsonValue(0)) << "nothing charged";
        }
        if (!row.taking)
            continue;
        RunsServiceFixture runs(priced(row.taking->knobs));
        const GenerationDraft draft = given(*row.taking, runs.model());
        runs.model().setDraft(draft);
        EXPECT_EQ(runs.runs->validateDraft(), std::nullopt);
        runs.runs->startGeneration(std::nullopt);
        ASSERT_TRUE(runs.waitForState(GenerationState::Case::needsConfirmation)) << runs.model().generationState().text.toStdString();
        const std::vector<QJsonObject> asked = runs.toolCalls(row.taking->tool);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].contains(QLatin1String(row.carried))) << QJsonDocument(asked[0]).toJson().toStdString();
        EXPECT_EQ(runs.toolCalls("upload_reference").size(), draft.references.size()) << "each file uploaded once";
        EXPECT_EQ(runs.generationState().value(QStringLiteral("totalCharges")), QJsonValue(0)) << "only asked";
    }
}
