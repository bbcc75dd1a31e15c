// A scene's narration row offscreen over scripted workspace replies: the take's bar dragged with the mouse sends
// one offset at the drop (none within the dead band), the controls each kind of take offers, the voice sample and
// the reading direction sent as narration actions; and the preview's two players driven by its ticks, with the
// addresses it refuses.
#include "tests/narration/NarrationFixture.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/support/UiScreenshot.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/narration/NarrationLane.h"
#include "Tessary/media/VideoSurface.h"
#include "Tessary/narration/NarrationPreviewSheet.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

StoryboardScene sceneWith(SceneNarration take, qint64 duration = 8)
{
    StoryboardScene scene;
    scene.uid = scene.id = QStringLiteral("scene-3");
    scene.position = 3;
    scene.duration = duration;
    scene.videoURL = QUrl(QStringLiteral("https://media.example/clip.mp4"));
    scene.narration = std::move(take);
    scene.narration.text = QStringLiteral("The keeper climbs the stairs.");
    return scene;
}

SceneNarration recorded(double length, double offset)
{
    SceneNarration take;
    take.url = QUrl(QStringLiteral("https://media.example/take.mp3"));
    take.duration = length;
    take.offset = offset;
    take.status = QStringLiteral("ready");
    return take;
}

struct LaneFixture : NarrationFixture {
    explicit LaneFixture(const char *settings = R"({"narration_mode": "tts"})")
    {
        installApplicationUi(false);
        metadata[QStringLiteral("th-film-1")] = settings;
        model->openStoryboard().setSelectedStoryboardID(QStringLiteral("film-1"));
        run(narrations->state(QStringLiteral("film-1")).reload(QStringLiteral("film-1")));
    }

    NarrationLane &show(StoryboardScene scene)
    {
        lane = std::make_unique<NarrationLane>(*model, narrations->state(QStringLiteral("film-1")), std::move(scene),
            QStringLiteral("film-1"));
        lane->resize(424, 160);
        lane->show();
        QCoreApplication::processEvents();
        return *lane;
    }

    // The parameters of the narration scene actions sent (price requests of the voice button left out).
    [[nodiscard]] std::vector<JSONValue> sceneActions() const
    {
        std::vector<JSONValue> sent;
        for (const JSONValue &each : argumentsOf("storychat_production_action")) {
            const QString action = each["parameters"]["action"].asString().value_or(QString());
            if (action != QLatin1String("voice") && action != QLatin1String("settings"))
                sent.push_back(each["parameters"]);
        }
        return sent;
    }

    std::unique_ptr<NarrationLane> lane;
};

} // namespace

TEST(NarrationLaneView, DraggingTheBarSendsOneOffsetAtTheDropAndNoneWithinTheDeadBand)
{
    LaneFixture f;
    NarrationLane &lane = f.show(sceneWith(recorded(3.0, 2.5)));
    NarrationLaneTrack *track = lane.track();
    ASSERT_EQ(track->width(), 400);
    EXPECT_EQ(lane.statusLabel()->text(), QString::fromUtf8("3.0s · +2.5s"));

    // Held at the take's middle (x 200) and moved to x 300: the take then starts at 4.5 s.
    QTest::mousePress(track, Qt::LeftButton, {}, QPoint(200, 7));
    QTest::mouseMove(track, QPoint(201, 7));
    EXPECT_FALSE(lane.dragOffset().has_value()) << "a move under two pixels is no drag";
    QTest::mouseMove(track, QPoint(260, 7));
    QTest::mouseMove(track, QPoint(300, 7));
    EXPECT_EQ(lane.dragOffset(), 4.5);
    EXPECT_EQ(lane.statusLabel()->text(), QString::fromUtf8("3.0s · +4.5s"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.sceneActions().empty()) << "nothing is sent while dragging";
    QTest::mouseRelease(track, Qt::LeftButton, {}, QPoint(300, 7));

    ASSERT_TRUE(waitUntil([&] { return !lane.dragOffset().has_value(); }));
    ASSERT_EQ(f.sceneActions().size(), 1u);
    EXPECT_EQ(f.sceneActions()[0], JSONValue::parse(R"({"action": "offset", "scene_index": 3, "offset": 4.5})"));
    ASSERT_FALSE(f.loads.empty()) << "the storyboard is read again after the offset";

    // A drop 0.04 s from the stored offset sends nothing and the bar goes back.
    QTest::mousePress(track, Qt::LeftButton, {}, QPoint(200, 7));
    QTest::mouseMove(track, QPoint(202, 7));
    EXPECT_EQ(lane.dragOffset(), 2.54);
    QTest::mouseRelease(track, Qt::LeftButton, {}, QPoint(202, 7));
    EXPECT_FALSE(lane.dragOffset().has_value());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.sceneActions().size(), 1u);

    // The arrow keys move it a tenth at a time and drop it when let go.
    track->setFocus();
    QTest::keyPress(track, Qt::Key_Right);
    EXPECT_EQ(lane.statusLabel()->text(), QString::fromUtf8("3.0s · +2.6s"));
    QTest::keyPress(track, Qt::Key_Right);
    QTest::keyRelease(track, Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return f.sceneActions().size() == 2; }));
    EXPECT_EQ(f.sceneActions()[1], JSONValue::parse(R"({"action": "offset", "scene_index": 3, "offset": 2.7})"));
}

TEST(NarrationLaneView, EachKindOfTakeOffersItsOwnControls)
{
    SceneNarration failed = recorded(3.0, 0);
    failed.status = QStringLiteral("failed");
    failed.error = QStringLiteral("The voice service refused the line.");
    SceneNarration unvoiced;
    SceneNarration busy = recorded(3.0, 1.0);
    busy.status = QStringLiteral("processing");
    SceneNarration slice = recorded(4.0, 0);
    slice.source = QStringLiteral("master_slice");
    SceneNarration tooLong = recorded(9.0, 0);

    const struct {
        const char *name;
        SceneNarration take;
        QString status;
        std::optional<QString> voice; // the voice button's title, none when it is not offered
        bool preview;
        bool draggable;
        bool direction; // under a provider that reads a direction
    } cases[] = {
        {"failed", failed, QStringLiteral("failed"), QStringLiteral("Try again"), true, true, true},
        {"to voice", unvoiced, QStringLiteral("to voice"), QStringLiteral("Record"), false, false, true},
        {"busy", busy, QString::fromUtf8("voicing…"), std::nullopt, true, false, true},
        {"track slice", slice, QStringLiteral("4s"), std::nullopt, true, false, false},
        {"too long", tooLong, QString::fromUtf8("9.0s · 1.0s too long"), QStringLiteral("Re-voice"), true, false, true},
    };
    LaneFixture f(R"({"narration_mode": "tts", "narrator_voice_provider": "gemini"})");
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        NarrationLane &lane = f.show(sceneWith(each.take));
        EXPECT_EQ(lane.statusLabel()->text(), each.status);
        EXPECT_EQ(lane.voiceButton() != nullptr, each.voice.has_value());
        if (each.voice && lane.voiceButton())
            EXPECT_TRUE(lane.voiceButton()->button()->text().startsWith(*each.voice))
                << lane.voiceButton()->button()->text().toStdString();
        EXPECT_EQ(lane.previewButton()->isVisible(), each.preview);
        EXPECT_EQ(lane.draggable(), each.draggable);
        EXPECT_EQ(lane.directionField()->isVisible(), each.direction);
        EXPECT_EQ(lane.errorLabel()->isVisible(), each.take.error.has_value());
        EXPECT_EQ(lane.titleLabel()->text(), each.take.source ? QStringLiteral("Track") : QStringLiteral("Narrator"));
        // Gemini reads a direction but takes no voice sample.
        EXPECT_FALSE(lane.useSampleButton()->isVisible());
        EXPECT_FALSE(lane.removeSampleButton()->isVisible());
    }
}

TEST(NarrationLaneView, TheSampleAndTheDirectionAreSentAsNarrationActions)
{
    LaneFixture f(R"({"narration_mode": "tts", "narrator_voice_provider": "seed_audio",
        "narrator_voice_ref_urls": ["https://media.example/take.mp3"]})");
    SceneNarration take = recorded(3.0, 0);
    take.delivery = QStringLiteral("Softly");
    NarrationLane &lane = f.show(sceneWith(take));

    // This take is the film's voice sample: it can be removed, for the whole film.
    EXPECT_TRUE(lane.sampleLabel()->isVisible());
    EXPECT_FALSE(lane.useSampleButton()->isVisible());
    ASSERT_TRUE(lane.removeSampleButton()->isVisible());
    lane.removeSampleButton()->click();
    ASSERT_TRUE(waitUntil([&] { return f.sceneActions().size() == 1; }));
    EXPECT_EQ(f.sceneActions()[0], JSONValue::parse(R"({"action": "reference", "scene_index": -1})"));
    ASSERT_TRUE(waitUntil([&] { return f.narrations->state(QStringLiteral("film-1")).busyKeys().empty(); }));

    // The direction field holds the scene's; Return with the same text sends nothing, a cleared one sends "" as it
    // is cleared, with no Return.
    EXPECT_EQ(lane.directionField()->text(), QStringLiteral("Softly"));
    lane.directionField()->setFocus();
    QTest::keyClick(lane.directionField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.sceneActions().size(), 1u);
    lane.directionField()->setText(QStringLiteral("  "));
    ASSERT_TRUE(waitUntil([&] { return f.sceneActions().size() == 2; }));
    EXPECT_EQ(f.sceneActions()[1], JSONValue::parse(R"({"action": "delivery", "scene_index": 3, "delivery": ""})"));
    QTest::keyClick(lane.directionField(), Qt::Key_Return);
    // Set through the text interface (no key, no Return), then again while the first is being saved: each counts,
    // the latest sent after the one under way, and the field keeps what was set.
    lane.directionField()->clearFocus();
    lane.directionField()->setText(QStringLiteral("Warm"));
    lane.directionField()->setText(QStringLiteral("Warm, unhurried"));
    ASSERT_TRUE(waitUntil([&] { return f.sceneActions().size() == 4; }));
    EXPECT_EQ(f.sceneActions()[2], JSONValue::parse(R"({"action": "delivery", "scene_index": 3, "delivery": "Warm"})"));
    EXPECT_EQ(f.sceneActions()[3],
        JSONValue::parse(R"({"action": "delivery", "scene_index": 3, "delivery": "Warm, unhurried"})"));
    ASSERT_TRUE(waitUntil([&] { return f.narrations->state(QStringLiteral("film-1")).busyKeys().empty(); }));
    EXPECT_EQ(lane.directionField()->text(), QStringLiteral("Warm, unhurried"));

    // Another take of the film offers itself as the sample.
    SceneNarration other = recorded(2.0, 0);
    other.url = QUrl(QStringLiteral("https://media.example/other.mp3"));
    NarrationLane &second = f.show(sceneWith(other));
    EXPECT_FALSE(second.sampleLabel()->isVisible());
    ASSERT_TRUE(second.useSampleButton()->isVisible());
    second.useSampleButton()->click();
    ASSERT_TRUE(waitUntil([&] { return f.sceneActions().size() == 5; }));
    EXPECT_EQ(f.sceneActions()[4], JSONValue::parse(R"({"action": "reference", "scene_index": 3})"));

    // "Play" asks the root for the preview of this scene at its offset.
    second.previewButton()->click();
    ASSERT_TRUE(f.narrations->preview().has_value());
    EXPECT_EQ(f.narrations->preview()->voice, *other.url);
    EXPECT_EQ(f.narrations->preview()->sceneUID, QStringLiteral("scene-3"));
}

// Every voiced take offers "Play" beside its "Re-voice", the shot or not: with the shot the preview holds the clip,
// without one the take alone; a take not voiced yet has nothing to play.
TEST(NarrationLaneView, EveryVoicedTakeHasPlayBesideReVoiceWithTheShotOrAlone)
{
    LaneFixture f;
    // The re-voicing is priced at 12 credits.
    f.server.handlers[QStringLiteral("storychat_production_action")] = [&f](const StoryboardToolCall &call) {
        const JSONValue arguments(call.arguments);
        if (arguments["parameters"]["action"].asString() == QStringLiteral("voice") && arguments["confirm"].asBool() == false)
            return jsonResult(R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 12})");
        return textResult(QStringLiteral(R"({"turn_id": "t-%1"})").arg(++f.turns));
    };
    for (const bool shot : {true, false}) {
        SCOPED_TRACE(shot ? "shot" : "not shot yet");
        StoryboardScene scene = sceneWith(recorded(3.0, 2.5));
        if (!shot)
            scene.videoURL.reset();
        NarrationLane &lane = f.show(scene);
        TessaryButton *play = lane.previewButton();
        ASSERT_TRUE(play->isVisible());
        EXPECT_EQ(play->text(), QStringLiteral("Play"));
        EXPECT_EQ(play->toolTip(), shot ? QStringLiteral("Plays the take with the shot")
                                        : QStringLiteral("Plays the take alone: the scene has no shot yet"));
        // Beside the paid re-voicing, in the same row and after it is laid out, before it.
        ASSERT_TRUE(waitUntil([&] {
            return lane.voiceButton() && lane.voiceButton()->isVisible()
                && lane.voiceButton()->button()->text().contains(QStringLiteral("12"))
                && lane.voiceButton()->geometry().left() > 0;
        })) << (lane.voiceButton() ? lane.voiceButton()->button()->text().toStdString() : "no voice button");
        EXPECT_TRUE(lane.voiceButton()->button()->text().startsWith(QStringLiteral("Re-voice")));
        EXPECT_EQ(play->parentWidget(), lane.voiceButton()->parentWidget());
        EXPECT_LT(play->geometry().right(), lane.voiceButton()->geometry().left());
        EXPECT_EQ(play->geometry().center().y() / 4, lane.voiceButton()->geometry().center().y() / 4);

        play->click();
        ASSERT_TRUE(f.narrations->preview().has_value());
        EXPECT_EQ(f.narrations->preview()->video, scene.videoURL);
        EXPECT_EQ(f.narrations->preview()->voice, *scene.narration.url);
        EXPECT_DOUBLE_EQ(f.narrations->preview()->take.offset, 2.5);
        f.narrations->setPreview(std::nullopt);
    }
    NarrationLane &unvoiced = f.show(sceneWith(SceneNarration{}));
    EXPECT_FALSE(unvoiced.previewButton()->isVisible());
}

namespace {

struct PreviewPlayers {
    FakePlayerEngine *clip = nullptr;
    FakePlayerEngine *voice = nullptr;

    NarrationPreviewSheet::Services services(const QString &clipsFolder = QString())
    {
        NarrationPreviewSheet::Services made;
        made.makeClipEngine = [this] {
            auto engine = std::make_unique<FakePlayerEngine>();
            clip = engine.get();
            return engine;
        };
        made.makeVoiceEngine = [this] {
            auto engine = std::make_unique<FakePlayerEngine>();
            voice = engine.get();
            return engine;
        };
        made.clipsFolder = clipsFolder;
        return made;
    }
};

NarrationPreviewRequest previewOf(QUrl voice = QUrl(QStringLiteral("https://media.example/take.mp3")))
{
    NarrationPreviewRequest request;
    request.video = QUrl(QStringLiteral("https://media.example/clip.mp4"));
    request.voice = std::move(voice);
    request.take = NarrationPreviewTake{2.5, 3.0, false, 0.32};
    request.volume = 1.5;
    return request;
}

} // namespace

TEST(NarrationPreviewView, TheTicksStartTheVoiceAtItsOffsetDuckTheClipAndLoop)
{
    installApplicationUi(false);
    PreviewPlayers players;
    int closes = 0;
    NarrationPreviewSheet sheet(previewOf(), players.services(), [&closes] { ++closes; });
    EXPECT_FALSE(players.clip->source().isValid()) << "nothing opens before the sheet shows";
    sheet.show();
    ASSERT_TRUE(sheet.started());
    EXPECT_EQ(sheet.caption()->text(), QString::fromUtf8("Voice 150% · scene 32% under it · in at 2.5s"));
    EXPECT_FALSE(sheet.message()->isVisible());
    EXPECT_TRUE(players.clip->isPlayRequested());
    EXPECT_FALSE(players.voice->isPlayRequested());
    EXPECT_DOUBLE_EQ(players.voice->volume(), 1.0) << "the voice plays at most at full level";
    EXPECT_TRUE(sheet.players().isTicking());

    NarrationPreviewPlayers &driven = sheet.players();
    players.clip->reportDuration(8.0);
    players.clip->reportPosition(1.0);
    driven.tick();
    EXPECT_FALSE(driven.speaking());
    EXPECT_DOUBLE_EQ(players.clip->volume(), 1.0);

    players.voice->calls.clear();
    players.clip->reportPosition(3.0);
    driven.tick();
    EXPECT_TRUE(driven.speaking());
    EXPECT_EQ(players.voice->calls, (QStringList{QStringLiteral("seek 0.5"), QStringLiteral("play")}));
    EXPECT_DOUBLE_EQ(players.clip->volume(), 0.32);
    // Speaking on: the voice is not placed again.
    players.clip->reportPosition(4.0);
    driven.tick();
    EXPECT_EQ(players.voice->calls.size(), 2);

    // Past the window's end the voice pauses and the clip comes back to full.
    players.clip->reportPosition(5.7);
    driven.tick();
    EXPECT_FALSE(driven.speaking());
    EXPECT_FALSE(players.voice->isPlayRequested());
    EXPECT_DOUBLE_EQ(players.clip->volume(), 1.0);

    // At the end the clip starts over.
    players.clip->calls.clear();
    players.clip->reportPosition(7.96);
    driven.tick();
    EXPECT_TRUE(players.clip->calls.contains(QStringLiteral("seek 0")));
    EXPECT_TRUE(players.clip->isPlayRequested());

    // A player's failure shows; closing stops both players and the ticks.
    players.voice->reportFailure();
    EXPECT_TRUE(sheet.message()->isVisible());
    EXPECT_EQ(sheet.message()->text(), QStringLiteral("The take could not be played."));
    sheet.closeButton()->click();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(sheet.players().isTicking());
    EXPECT_FALSE(players.clip->isPlayRequested());
}

// A scene not shot yet: the take plays alone from its start, no clip is opened and no picture shown.
TEST(NarrationPreviewView, WithoutAShotTheTakePlaysAloneFromItsStart)
{
    installApplicationUi(false);
    PreviewPlayers players;
    NarrationPreviewRequest request = previewOf();
    request.video.reset();
    int closes = 0;
    NarrationPreviewSheet sheet(request, players.services(), [&closes] { ++closes; });
    sheet.show();
    ASSERT_TRUE(sheet.started());
    EXPECT_TRUE(players.clip->calls.isEmpty());
    EXPECT_FALSE(sheet.surface()->isVisible());
    EXPECT_EQ(players.voice->source(), request.voice);
    EXPECT_EQ(players.voice->calls,
        (QStringList{QStringLiteral("source ") + request.voice.toString(), QStringLiteral("seek 0"), QStringLiteral("play")}));
    EXPECT_DOUBLE_EQ(players.voice->volume(), 1.0);
    EXPECT_FALSE(sheet.players().isTicking());
    EXPECT_EQ(sheet.caption()->text(), QString::fromUtf8("Voice 150% · no shot yet: the take plays alone"));
    EXPECT_FALSE(sheet.message()->isVisible());
    saveUiScreenshot(sheet, QStringLiteral("sheet-narrationPreview-takeAlone.dark"));
    sheet.closeButton()->click();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(players.voice->isPlayRequested());
}

TEST(NarrationPreviewView, AnAddressThatIsNotSecureOrTheProgramsOwnCopyIsNotPlayed)
{
    installApplicationUi(false);
    QTemporaryDir clips;
    for (const QUrl &voice : {QUrl(QStringLiteral("http://media.example/take.mp3")),
             QUrl::fromLocalFile(QStringLiteral("/etc/passwd"))}) {
        SCOPED_TRACE(voice.toString().toStdString());
        PreviewPlayers players;
        NarrationPreviewSheet sheet(previewOf(voice), players.services(clips.path()), [] {});
        sheet.show();
        EXPECT_FALSE(sheet.started());
        EXPECT_TRUE(players.clip->calls.isEmpty());
        EXPECT_TRUE(players.voice->calls.isEmpty());
        EXPECT_TRUE(sheet.message()->isVisible());
        EXPECT_EQ(sheet.message()->text(), QStringLiteral("The take's address is not a secure web address: it is not played."));
    }
}

// In the light appearance the take's status ("3.0s · +2.5s") and its bar are drawn in a mint deep enough to read:
// the status text's darkest pixel against the lane's ground at 4.5:1 at least, and the bar darker than its track.
TEST(NarrationLaneView, TheStatusAndTheBarReadInTheLightAppearance)
{
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::light ? "light" : "dark");
        Appearance::instance().setColorScheme(scheme);
        LaneFixture f;
        NarrationLane &lane = f.show(sceneWith(recorded(3.0, 2.5)));
        auto *status = lane.findChild<QLabel *>(QStringLiteral("NarrationLane.status"));
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text(), QString::fromUtf8("3.0s · +2.5s"));
        QCoreApplication::processEvents();
        const QImage picture = lane.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = picture.devicePixelRatio();
        const QRect box(QPoint(int(status->mapTo(&lane, QPoint(0, 0)).x() * ratio), int(status->mapTo(&lane, QPoint(0, 0)).y() * ratio)),
            status->size() * ratio);
        // The ground is the pixel at the box's corner; the text's pixel the one farthest from it in contrast.
        const QColor ground = picture.pixelColor(box.topLeft());
        double best = 1;
        for (int y = box.top(); y <= box.bottom() && y < picture.height(); ++y) {
            for (int x = box.left(); x <= box.right() && x < picture.width(); ++x)
                best = std::max(best, contrastRatio(picture.pixelColor(x, y), ground));
        }
        EXPECT_GE(best, 4.5) << "ground " << ground.name().toStdString();
        if (scheme == ColorScheme::light) {
            // The bar's fill against the track's own ground beside it.
            auto *track = lane.findChild<QWidget *>(QStringLiteral("NarrationLane.track"));
            ASSERT_NE(track, nullptr);
            const QImage bar = track->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QColor fill = bar.pixelColor(bar.width() / 2, bar.height() / 2);
            const QColor edge = bar.pixelColor(bar.width() - 2, bar.height() / 2);
            EXPECT_LT(qGray(fill.rgb()), qGray(edge.rgb())) << fill.name().toStdString() << " on " << edge.name().toStdString();
        }
        saveUiScreenshot(lane, scheme == ColorScheme::light ? QStringLiteral("filmCard-narrationLane-take.light")
                                                            : QStringLiteral("filmCard-narrationLane-take.dark"));
    }
    Appearance::instance().setColorScheme(ColorScheme::dark);
}
