// The narration row's rules and the preview's tick: where a take sits and how it drags and drops on a track, the
// status text and its colour by precedence, and what each 50 ms tick of the preview does with the voice and the
// clip's sound.
#include "Tessary/narration/NarrationLaneRules.h"

#include "Tessary/narration/FilmNarration.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tessary;

namespace {

SceneNarration take(std::optional<double> length, double offset = 0, bool recorded = true)
{
    SceneNarration made;
    if (recorded)
        made.url = QUrl(QStringLiteral("https://media.example/take.mp3"));
    made.duration = length;
    made.offset = offset;
    return made;
}

TEST(NarrationLane, ATakeSitsDragsAndDropsOnTheTrack)
{
    // 8 s scene, 3 s take at 2.5 s, a track 400 wide.
    const double scene = sceneSeconds(8);
    const SceneNarration three = take(3.0, 2.5);
    EXPECT_EQ(narrationBar(scene, three, shownOffset(scene, three, std::nullopt), 400), (NarrationBar{125, 150}));
    EXPECT_EQ(narrationStatusText(scene, three, shownOffset(scene, three, std::nullopt)), QString::fromUtf8("3.0s · +2.5s"));
    EXPECT_TRUE(canDrag(scene, three));
    EXPECT_DOUBLE_EQ(draggedOffset(scene, three, 200, 400), 2.5);
    EXPECT_DOUBLE_EQ(draggedOffset(scene, three, 390, 400), 5.0);
    EXPECT_DOUBLE_EQ(draggedOffset(scene, three, 20, 400), 0.0);
    // A drop within 0.05 s of the stored offset sends nothing; another is sent to the hundredth.
    const SceneNarration stored = take(3.0, 2.0);
    EXPECT_EQ(droppedOffset(stored, 2.04), std::nullopt);
    EXPECT_EQ(droppedOffset(stored, 3.456), 3.46);

    // A scene of 0 s is a 1 s scene.
    EXPECT_DOUBLE_EQ(sceneSeconds(0), 1.0);
    EXPECT_DOUBLE_EQ(largestOffset(sceneSeconds(0), take(std::nullopt)), 1.0);

    // Too long by a second: amber, no drag, the bar the whole track; within 0.25 s: green but no room.
    const SceneNarration nine = take(9.0);
    EXPECT_EQ(narrationStatusText(scene, nine, shownOffset(scene, nine, std::nullopt)), QString::fromUtf8("9.0s · 1.0s too long"));
    EXPECT_EQ(narrationStatusTone(scene, nine), NarrationStatusTone::warning);
    EXPECT_FALSE(canDrag(scene, nine));
    EXPECT_DOUBLE_EQ(largestOffset(scene, nine), 0.0);
    EXPECT_EQ(narrationBar(scene, nine, 0, 400), (NarrationBar{0, 400}));
    const SceneNarration fits = take(8.2);
    EXPECT_EQ(narrationStatusTone(scene, fits), NarrationStatusTone::good);
    EXPECT_FALSE(canDrag(scene, fits));

    // No recording: no bar, no drag; no known length: a 4 wide bar and the pointer places its start.
    EXPECT_EQ(narrationBar(scene, take(3.0, 0, false), 0, 400), std::nullopt);
    EXPECT_FALSE(canDrag(scene, take(3.0, 0, false)));
    EXPECT_EQ(narrationBar(scene, take(std::nullopt), 0, 400), (NarrationBar{0, 4}));
    EXPECT_DOUBLE_EQ(draggedOffset(scene, take(std::nullopt), 200, 400), 4.0);
}

TEST(NarrationLane, StatusTextAndColourFollowTheirPrecedence)
{
    const double scene = 8;
    const auto with = [](std::optional<QString> status, std::optional<QString> error, std::optional<QString> source,
                          bool recorded, bool stale) {
        SceneNarration made = take(3.0, 0, recorded);
        made.status = std::move(status);
        made.error = std::move(error);
        made.source = std::move(source);
        made.stale = stale;
        return made;
    };
    const std::optional<QString> none;
    const struct {
        SceneNarration take;
        const char *text;
        NarrationStatusTone tone;
    } rows[] = {
        {with(QStringLiteral("processing"), QStringLiteral("old error"), none, true, false), "voicing…", NarrationStatusTone::failed},
        {with(QStringLiteral("queued"), none, QStringLiteral("master_slice"), true, false), "3s", NarrationStatusTone::good},
        {with(QStringLiteral("failed"), none, none, true, false), "failed", NarrationStatusTone::failed},
        {with(none, QStringLiteral("boom"), none, false, false), "failed", NarrationStatusTone::failed},
        {with(none, none, none, false, false), "to voice", NarrationStatusTone::good},
        {with(QStringLiteral("stale_text"), none, none, true, false), "3.0s · out of date", NarrationStatusTone::warning},
        {with(QStringLiteral("ready"), none, none, true, true), "3.0s · out of date", NarrationStatusTone::warning},
        {with(QStringLiteral("ready"), none, none, true, false), "3.0s", NarrationStatusTone::good},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(narrationStatusText(scene, row.take, 0), QString::fromUtf8(row.text)) << row.text;
        EXPECT_EQ(narrationStatusTone(scene, row.take), row.tone) << row.text;
    }
    EXPECT_EQ(narrationStatusColor(NarrationStatusTone::warning, ColorScheme::dark), QColor(245, 158, 11));
}

TEST(NarrationPreview, EachTickPlacesTheVoiceDucksTheClipAndLoops)
{
    const NarrationPreviewTake voice{2.0, 3.0, false, 0.32};
    const struct {
        const char *name;
        double t;
        bool speaking;
        NarrationPreviewTick tick;
    } rows[] = {
        {"before the window", 1.0, false, {std::nullopt, false, false, 1.0, false}},
        {"enters at its place", 2.5, false, {0.5, false, true, 0.32, false}},
        {"speaks on, ducked", 4.0, true, {std::nullopt, false, true, 0.32, false}},
        {"the tail still speaks", 5.1, true, {std::nullopt, false, true, 0.32, false}},
        {"after the window", 5.2, true, {std::nullopt, true, false, 1.0, false}},
        {"back before the offset", 0.5, true, {std::nullopt, true, false, 1.0, false}},
        {"loop at the end", 7.96, false, {std::nullopt, true, false, 1.0, true}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(narrationPreviewTick(voice, row.t, 8.0, row.speaking), row.tick) << row.name;
    // A take from the track starts with the clip at its own place; an unknown clip length never loops.
    EXPECT_EQ(narrationPreviewTick(NarrationPreviewTake{0, 0, true, 0.5}, 3.0, std::nullopt, false),
        (NarrationPreviewTick{3.0, false, true, 0.5, false}));
    EXPECT_EQ(narrationPreviewCaption(1.5, 0.32, 2.5), QString::fromUtf8("Voice 150% · scene 32% under it · in at 2.5s"));
    EXPECT_DOUBLE_EQ(narrationVoiceVolume(1.5), 1.0);
}

} // namespace

TEST(NarrationPreview, TheRequestCarriesTheTakeAndDucksOnlyAVoiceOverTheClip)
{
    StoryboardScene scene;
    scene.uid = QStringLiteral("s-1");
    scene.videoURL = QUrl(QStringLiteral("https://media.example/clip.mp4"));
    scene.narration = take(3.0, 2.5);
    FilmNarration film;
    film.duck = 0.32;
    film.volume = 1.5;

    const std::optional<NarrationPreviewRequest> over = narrationPreviewRequest(QStringLiteral("film"), scene, film, 2.0);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->video, *scene.videoURL);
    EXPECT_EQ(over->voice, *scene.narration.url);
    EXPECT_EQ(over->take, (NarrationPreviewTake{2.0, 3.0, false, 0.32}));
    EXPECT_DOUBLE_EQ(over->volume, 1.5);

    // The narration as the only sound, or a slice of the film's track: nothing is ducked.
    film.mix = QStringLiteral("only");
    EXPECT_DOUBLE_EQ(narrationPreviewRequest(QStringLiteral("film"), scene, film, 2.0)->take.duck, 0.0);
    film.mix = QStringLiteral("over");
    scene.narration.source = QStringLiteral("master_slice");
    const NarrationPreviewTake slice = narrationPreviewRequest(QStringLiteral("film"), scene, film, 0)->take;
    EXPECT_TRUE(slice.fromTrack);
    EXPECT_DOUBLE_EQ(slice.duck, 0.0);

    // No recording: no preview. No clip yet: the take alone.
    StoryboardScene silent = scene;
    silent.narration.url.reset();
    EXPECT_EQ(narrationPreviewRequest(QStringLiteral("film"), silent, film, 0), std::nullopt);
    StoryboardScene unshot = scene;
    unshot.videoURL.reset();
    const std::optional<NarrationPreviewRequest> alone = narrationPreviewRequest(QStringLiteral("film"), unshot, film, 0);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->video, std::nullopt);
    EXPECT_EQ(alone->voice, *scene.narration.url);
    EXPECT_EQ(narrationVoiceAloneCaption(1.5), QString::fromUtf8("Voice 150% · no shot yet: the take plays alone"));
}

TEST(NarrationPreview, OnlySecureAddressesAndTheProgramsOwnClipCopiesArePlayed)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString clips = root.filePath(QStringLiteral("clips"));
    QDir().mkpath(clips);
    const QString copy = clips + QStringLiteral("/abc.mp4");
    const QString elsewhere = root.filePath(QStringLiteral("secret.mp4"));
    for (const QString &path : {copy, elsewhere}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A link inside the folder that leads out of it is judged by where it leads.
    ASSERT_TRUE(QFile::link(elsewhere, clips + QStringLiteral("/link.mp4")));

    const struct {
        QUrl url;
        bool played;
    } cases[] = {
        {QUrl(QStringLiteral("https://media.example/take.mp3")), true},
        {QUrl(QStringLiteral("HTTPS://media.example/take.mp3")), true},
        {QUrl(QStringLiteral("https:///take.mp3")), false},
        {QUrl(QStringLiteral("http://media.example/take.mp3")), false},
        // A service on this computer over plain http, as every media link of the program may be.
        {QUrl(QStringLiteral("http://127.0.0.1:8080/media/take.mp3")), true},
        {QUrl(QStringLiteral("http://localhost/take.mp3")), true},
        {QUrl(QStringLiteral("rtsp://media.example/take")), false},
        {QUrl::fromLocalFile(copy), true},
        {QUrl::fromLocalFile(clips + QStringLiteral("/../secret.mp4")), false},
        {QUrl::fromLocalFile(elsewhere), false},
        {QUrl::fromLocalFile(clips + QStringLiteral("/link.mp4")), false},
        {QUrl::fromLocalFile(clips + QStringLiteral("/missing.mp4")), false},
        {QUrl(), false},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.url.toString().toStdString());
        EXPECT_EQ(narrationPlayableURL(each.url, clips).has_value(), each.played);
    }
    EXPECT_FALSE(narrationPlayableURL(QUrl::fromLocalFile(copy), QString()).has_value());
}
