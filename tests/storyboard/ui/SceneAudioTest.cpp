// The scene editor's Audio tab: where a scene's sound comes from by the film's output mode, the spoken lines (text
// kept as written), the voice that renders them (by speaker in any case, then by cast, a voice needed), the speaker
// labels, and the voiceover started with the joined lines, the voice's id (empty without one) and the speech source.
#include "Tessary/storyboard/ui/scenedetail/SceneDetailModel.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessary;
using namespace tessary::test;

namespace {

// Both strings are read as UTF-8, and each call makes a fresh random id, so the tests compare
// texts and counts instead of whole lines.
StoryboardDialogueLine said(const char *speaker, const char *text)
{
    return {QUuid::createUuid(), QString::fromUtf8(speaker), QString::fromUtf8(text)};
}

// An empty voice string makes a character without a voice, the kind the voice rule has to pass
// over.
StoryboardCharacter character(const char *id, const char *name, const char *voice)
{
    StoryboardCharacter made;
    made.id = QString::fromLatin1(id);
    made.name = QString::fromLatin1(name);
    made.voiceID = QString::fromLatin1(voice);
    return made;
}

// The three flags are independent, so a row can describe a scene with sound but no clip. The type
// stays empty unless a case depends on it.
StoryboardScene audioScene(bool frame, bool clip, bool sound, const char *type = "")
{
    StoryboardScene made;
    made.uid = QStringLiteral("s1");
    made.id = made.uid;
    made.imagePrompt = QStringLiteral("Night street");
    made.hasImage = frame;
    made.hasVideo = clip;
    made.hasAudio = sound;
    made.sceneType = QString::fromLatin1(type);
    return made;
}

// Options made here share provider and model and differ in tool name alone, so the tool name tells
// which source was used.
GenerationSourceOption speechOption(const char *tool)
{
    GenerationSourceOption made;
    made.providerID = QUuid(QStringLiteral("{22222222-2222-3333-4444-555555555555}"));
    made.toolName = QString::fromLatin1(tool);
    made.model = QStringLiteral("v1");
    return made;
}

} // namespace

TEST(SceneAudioRules, ModeFollowsTheFilmsOutputModeThenTheScene)
{
    struct Case {
        const char *mode;
        StoryboardScene scene;
        bool spoken;
        SceneAudioMode expected;
    };
    // Under "video_voiceover" a scene of type "image_voiceover" takes the voice track although it
    // has a clip, and so does a scene with sound but no clip; with both clip and sound, the clip's
    // sound is used. Modes are matched by exact case: "Voice_First" is not the master track mode
    // but falls to the general rule, where a scene without a frame gets clip sound.
    const Case cases[] = {
        {"voice_first", audioScene(true, true, true), true, SceneAudioMode::masterTrack},
        {"voiceover", audioScene(true, true, false), false, SceneAudioMode::voiceTrack},
        {"first_last_frame", audioScene(true, false, true), true, SceneAudioMode::clipSound},
        {"video_voiceover", audioScene(true, true, false, "image_voiceover"), false, SceneAudioMode::voiceTrack},
        {"video_voiceover", audioScene(false, false, true), false, SceneAudioMode::voiceTrack},
        {"video_voiceover", audioScene(true, true, true), true, SceneAudioMode::clipSound},
        {"video_voiceover", audioScene(false, false, false), true, SceneAudioMode::clipSound},
        // Any other mode: a frame, no clip and a spoken line.
        {"video", audioScene(true, false, false), true, SceneAudioMode::voiceTrack},
        {"video", audioScene(true, false, false), false, SceneAudioMode::clipSound},
        {"video", audioScene(true, true, false), true, SceneAudioMode::clipSound},
        {"", audioScene(true, false, false), true, SceneAudioMode::voiceTrack},
        {"Voice_First", audioScene(false, false, false), true, SceneAudioMode::clipSound},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sceneAudioMode(QString::fromLatin1(c.mode), c.scene, c.spoken), c.expected) << c.mode;
}

TEST(SceneAudioRules, SpokenLinesKeepTheirTextAndJoinWithOneSpace)
{
    // The empty text and the one of whitespace alone are dropped. The last line stays although it
    // has no speaker, because the text decides.
    const std::vector<StoryboardDialogueLine> dialogue{said("A", " Hi "), said("B", ""), said("C", " \n\t"),
        said("", "Go.")};
    const std::vector<StoryboardDialogueLine> spoken = spokenLines(dialogue);
    ASSERT_EQ(spoken.size(), 2u);
    EXPECT_EQ(spoken[0].text, QStringLiteral(" Hi "));
    // The two spaces in the middle are the one that ends " Hi " and the one that joins the lines.
    EXPECT_EQ(voiceoverText(spoken), QStringLiteral(" Hi  Go."));
    EXPECT_EQ(voiceoverText({}), QString());

    // A blank speaker is labelled as the narrator; a given one is trimmed but keeps its case.
    EXPECT_EQ(speakerLabel(QStringLiteral("  ")), QStringLiteral("Narrator"));
    EXPECT_EQ(speakerLabel(QStringLiteral(" narrator ")), QStringLiteral("narrator"));
    EXPECT_TRUE(speaksAsNarrator(QStringLiteral(" NARRATOR ")));
    // A missing speaker is not the narrator here, although a blank one gets the narrator's label.
    EXPECT_FALSE(speaksAsNarrator(QString()));
    EXPECT_EQ(voiceProviderLabel(QStringLiteral("eleven labs")), QStringLiteral("Eleven Labs"));
}

TEST(SceneAudioRules, TheVoiceIsFoundBySpeakerThenByCastAndNeedsAVoice)
{
    const std::vector<StoryboardCharacter> cast{character("c-anna", "Anna", "v-anna"), character("c-bo", "Bo", ""),
        character("c-cy", "Cy", "v-cy")};
    struct Case {
        const char *name;
        std::vector<StoryboardDialogueLine> spoken;
        QSet<QString> castIDs;
        const char *voice;
    };
    // In the first row Bo matches but has no voice, so the search goes on to the second line and
    // finds Anna. A QSet has no fixed order, so the second row puts just one voiced character in
    // the cast to keep the answer definite.
    const Case cases[] = {
        {"any case, first line first", {said("bo", "x"), said("ANNA", "y")}, {}, "c-anna"},
        {"a voiceless match is passed over for the cast", {said("bo", "x")}, {QStringLiteral("c-bo"), QStringLiteral("c-cy")}, "c-cy"},
        {"the speaker is not trimmed", {said(" Anna", "x")}, {}, ""},
        {"nobody voiced", {said("Bo", "x")}, {QStringLiteral("c-bo")}, ""},
    };
    for (const Case &c : cases) {
        // No match becomes an empty id, which equals the empty string the table expects.
        const auto found = voiceCharacter(c.spoken, cast, c.castIDs);
        EXPECT_EQ(found ? found->id : QString(), QString::fromLatin1(c.voice)) << c.name;
    }
}

TEST(SceneAudioModel, VoiceoverNeedsASourceAndLinesAndSendsTheJoinedText)
{
    struct Sent {
        QString text;
        QString voice;
        QString tool;
    };
    std::vector<Sent> sent;
    // The service captures this list by reference, so the test can change the cast later without
    // building a new model.
    std::vector<StoryboardCharacter> cast{character("c-anna", "Anna", "v-anna")};
    SceneDetailModel::Services services;
    services.characters = [&cast] { return cast; };
    services.generateSpeech = [&sent](StoryboardScene, QString text, QString voice, GenerationSourceOption source) {
        sent.push_back({text, voice, source.toolName});
    };
    SceneDetailModel::Setup setup;
    // With a frame, no clip and mode "video", the audio mode turns on whether anything is spoken,
    // which the test uses to switch it.
    setup.scene = audioScene(true, false, false);
    setup.project.outputMode = QStringLiteral("video");
    setup.speechSources = {speechOption("speak_a"), speechOption("speak_b")};
    setup.speechSourceID = QStringLiteral("gone");
    auto model = std::make_unique<SceneDetailModel>(setup, services);
    model->appear();
    ASSERT_TRUE(waitUntil([&] { return model->detailsLoaded(); }));

    // No lines: clip sound, nothing to voice.
    EXPECT_EQ(model->audioMode(), SceneAudioMode::clipSound);
    EXPECT_FALSE(model->canGenerateVoiceover());
    model->setDialogue({said("ANNA", "It never stops."), said("", " Then stay. ")});
    EXPECT_EQ(model->audioMode(), SceneAudioMode::voiceTrack);
    ASSERT_TRUE(model->canGenerateVoiceover());
    model->generateVoiceover();
    ASSERT_EQ(sent.size(), 1u);
    // The second text keeps its own outer spaces: its leading one follows the joining space, and
    // its trailing one ends the result.
    EXPECT_EQ(sent[0].text, QStringLiteral("It never stops.  Then stay. "));
    EXPECT_EQ(sent[0].voice, QStringLiteral("v-anna"));
    // An unknown chosen id: the first source.
    EXPECT_EQ(sent[0].tool, QStringLiteral("speak_a"));

    // Nobody's voice: sent with an empty id.
    cast.front().voiceID.clear();
    // The model was not told that the voice was cleared, so the empty id shows that it asks for
    // the characters anew.
    model->generateVoiceover();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].voice, QString());

    // No speech source: nothing can start.
    SceneDetailModel::Setup silent = setup;
    silent.speechSources.clear();
    SceneDetailModel without(silent, services);
    without.appear();
    ASSERT_TRUE(waitUntil([&] { return without.detailsLoaded(); }));
    // This scene has a line to speak, which leaves the missing source as the reason for the
    // refusal.
    without.setDialogue({said("Anna", "Hello")});
    EXPECT_FALSE(without.canGenerateVoiceover());
    // Called in spite of the refusal, to show that the method checks for itself and does not rely
    // on a disabled button.
    without.generateVoiceover();
    EXPECT_EQ(sent.size(), 2u);
}
