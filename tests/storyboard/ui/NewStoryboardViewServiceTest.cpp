// The new-storyboard wizard drawn offscreen from the stand-in's configuration document: the form's sections stand
// in the column's order, each showing the fields it claims, the seconds of a picture scene show only once the
// slideshow mode is chosen, and the unavailable state stands alone without a form.
#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/directors/SectionIntro.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardModeSections.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardSections.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardView.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardUploadSection.h"
#include "Tessary/storyboard/ui/creation/StoryboardStyleCard.h"
#include "Tessary/storyboard/ui/creation/StoryboardStyleGallery.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/ui/ChipButton.h"
#include "tests/qaservice/QAService.h"
#include "tests/storyboard/ui/NewStoryboardFixture.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

int g_skippedCardWarnings = 0;

// The creation section of the stand-in's document with the whole form, as the client decodes and checks it.
StoryboardCreationConfiguration servedCreationForm()
{
    const QAService service;
    const QByteArray document =
        service.controlRequest("GET", QStringLiteral("/config/tessary-config-v1.json?workspace=creation"));
    const TessaryRemoteConfiguration configuration = TessaryRemoteConfiguration::decode(document);
    configuration.validate(1);
    EXPECT_TRUE(configuration.workspaces && configuration.workspaces->front().creation);
    StoryboardCreationConfiguration creation = *configuration.workspaces->front().creation;
    // The styles' pictures and clips live on the content host, which a test cannot reach: the cards show their
    // placeholders instead of waiting for loads that never come.
    for (StoryboardCreationStepConfiguration &step : creation.steps) {
        for (StoryboardCreationFieldConfiguration &field : step.fields) {
            if (!field.options)
                continue;
            for (StoryboardCreationOptionConfiguration &option : *field.options) {
                option.thumbnailURL.reset();
                option.videoURL.reset();
            }
        }
    }
    return creation;
}

} // namespace

TEST(NewStoryboardViewService, TheStandInsFormShowsItsCardsInStepOrderAndAHiddenFieldOnItsCondition)
{
    NewStoryboardFixture fixture(servedCreationForm());
    g_skippedCardWarnings = 0;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (type == QtWarningMsg && QByteArray(context.category) == "tessary.storyboard.creation"
                && message.contains(QStringLiteral("video_clone")))
                ++g_skippedCardWarnings;
        });
    NewStoryboardView view(*fixture.model);
    qInstallMessageHandler(previous);
    view.state().preferredLanguages = [] { return QStringList{QStringLiteral("de-DE")}; };
    view.resize(900, 2400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    ASSERT_TRUE(view.isAvailable());
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("New storyboard"));
    EXPECT_NE(view.sectionIntro(), nullptr);
    // The video to clone comes with its own section, not a field card: nothing is skipped with a warning.
    EXPECT_EQ(g_skippedCardWarnings, 0);
    ASSERT_NE(view.uploadSection(), nullptr);
    EXPECT_EQ(view.card(QStringLiteral("video_clone")), view.uploadSection());
    // Coming on screen filled the answers: the defaults with the preferred language.
    ASSERT_TRUE(waitUntil([&] { return !view.state().answers().empty(); }));
    EXPECT_EQ(view.state().answer(QStringLiteral("language")), JSONValue("de-DE"));
    EXPECT_EQ(view.state().answer(QStringLiteral("scenes_count")), JSONValue(8));

    const QStringList inOrder{QStringLiteral("idea"), QStringLiteral("long_prompts"), QStringLiteral("extra_directives"),
        QStringLiteral("style"), QStringLiteral("video_clone"), QStringLiteral("target_duration"), QStringLiteral("aspect_ratio"),
        QStringLiteral("scenes_count"), QStringLiteral("language"), QStringLiteral("model"), QStringLiteral("output_mode"),
        QStringLiteral("seamless_frames"), QStringLiteral("scene_continuity")};
    EXPECT_EQ(view.shownFieldIDs(), inOrder);
    // The sections stand top to bottom in that order; the fields of one section share its card.
    int top = -1;
    QWidget *above = nullptr;
    for (const QString &id : inOrder) {
        SCOPED_TRACE(id.toStdString());
        QWidget *card = view.card(id);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->isVisible());
        if (card != above)
            EXPECT_GT(card->y(), top);
        top = card->y();
        above = card;
    }
    EXPECT_EQ(view.card(QStringLiteral("long_prompts")), view.card(QStringLiteral("idea")));
    EXPECT_EQ(view.card(QStringLiteral("language")), view.settingsRow());
    // The language menu shows the preferred language, and offers "auto" only with a video to clone.
    auto *settings = qobject_cast<NewStoryboardSettingsRow *>(view.settingsRow());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->languageLabel()->text(), QStringLiteral("German"));
    EXPECT_EQ(settings->languageOptions().size(), 3u);
    view.state().setUploadedVideo(true);
    EXPECT_EQ(settings->languageOptions().size(), 4u);
    view.state().setUploadedVideo(false);
    // Side by side in a wide window.
    EXPECT_FALSE(settings->isStacked());
    // The style strip: the add card, then the configured styles (the service lists fewer), the default chosen.
    auto *style = qobject_cast<NewStoryboardStyleGallery *>(view.card(QStringLiteral("style")));
    ASSERT_NE(style, nullptr);
    ASSERT_FALSE(style->optionCards().empty());
    EXPECT_EQ(style->identities().first(), QStringLiteral("custom"));
    EXPECT_EQ(style->identities()[1], QStringLiteral("noir"));
    EXPECT_TRUE(style->optionCards().front()->isSelected());

    // The kind of film: closed at first; opened, the slideshow mode shows its seconds per picture, suggested from the
    // length and the scene count (60 s over 8 scenes) and stored as shown.
    auto *mode = qobject_cast<NewStoryboardOutputModeSection *>(view.card(QStringLiteral("output_mode")));
    ASSERT_NE(mode, nullptr);
    EXPECT_FALSE(mode->isOpen());
    QTest::mouseClick(mode->header(), Qt::LeftButton);
    ASSERT_TRUE(mode->isOpen());
    ASSERT_EQ(mode->rows().size(), 2u);
    ASSERT_NE(mode->pictureSceneBlock(), nullptr);
    EXPECT_FALSE(mode->pictureSceneBlock()->isVisible());
    QTest::mouseClick(mode->rows()[1], Qt::LeftButton);
    EXPECT_EQ(view.state().answer(QStringLiteral("output_mode")), JSONValue("voiceover"));
    EXPECT_TRUE(mode->pictureSceneBlock()->isVisible());
    EXPECT_EQ(view.shownFieldIDs().last(), QStringLiteral("image_scene_duration"));
    EXPECT_EQ(mode->pictureSceneValue()->text(), QStringLiteral("8s"));
    EXPECT_EQ(view.state().answer(QStringLiteral("image_scene_duration")), JSONValue(8));
    // The suggestion follows the scene count until the person moves the slider; then the slider's value holds.
    view.state().setAnswer(QStringLiteral("scenes_count"), JSONValue(4));
    EXPECT_EQ(view.state().answer(QStringLiteral("image_scene_duration")), JSONValue(15));
    mode->pictureSceneSlider()->setValue(30);
    EXPECT_EQ(view.state().answer(QStringLiteral("image_scene_duration")), JSONValue(30));
    view.state().setAnswer(QStringLiteral("scenes_count"), JSONValue(8));
    EXPECT_EQ(mode->pictureSceneValue()->text(), QStringLiteral("30s"));
    // Back to video scenes: hidden again, its answer kept.
    QTest::mouseClick(mode->rows()[0], Qt::LeftButton);
    EXPECT_FALSE(mode->pictureSceneBlock()->isVisible());
    EXPECT_EQ(view.state().answer(QStringLiteral("image_scene_duration")), JSONValue(30));
    // The script writer: the cards with the service's prices; with a video to clone only the Gemini writers.
    auto *writer = qobject_cast<NewStoryboardModelSection *>(view.card(QStringLiteral("model")));
    ASSERT_NE(writer, nullptr);
    QTest::mouseClick(writer->header(), Qt::LeftButton);
    ASSERT_EQ(writer->cards().size(), 2u);
    EXPECT_TRUE(writer->cards()[0]->isChosen());
    view.state().setUploadedVideo(true);
    EXPECT_TRUE(writer->uploadNote()->isVisible());
    EXPECT_TRUE(writer->cards()[0]->isEnabled());
    view.state().setUploadedVideo(false);

    // Typing the idea writes the text exactly as typed, and the whole answers into the draft.
    auto *ideaCard = qobject_cast<NewStoryboardIdeaCard *>(view.card(QStringLiteral("idea")));
    ASSERT_NE(ideaCard, nullptr);
    QPlainTextEdit *idea = ideaCard->editor();
    ASSERT_NE(idea, nullptr);
    QTest::keyClicks(idea, QStringLiteral("A ferry "));
    EXPECT_EQ(view.state().answer(QStringLiteral("idea")), JSONValue("A ferry "));
    EXPECT_EQ(fixture.draft->answers(), view.state().answers());
}

TEST(NewStoryboardViewService, WithoutACreationSectionOnlyTheUnavailableStateShows)
{
    NewStoryboardFixture fixture(std::nullopt);
    NewStoryboardView view(*fixture.model);
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_FALSE(view.isAvailable());
    EXPECT_TRUE(view.unavailableState()->isVisible());
    EXPECT_EQ(view.unavailableState()->titleLabel()->text(), QStringLiteral("Storyboard configuration is unavailable"));
    EXPECT_EQ(view.unavailableState()->detailLabel()->text(),
        QStringLiteral("Refresh the Vemaris connection to download the current creation screen."));
    EXPECT_TRUE(view.cards().empty());

    // The section arrives with a new configuration: the form replaces the state.
    fixture.setForm(servedCreationForm());
    EXPECT_TRUE(view.isAvailable());
    EXPECT_FALSE(view.unavailableState()->isVisible());
    EXPECT_FALSE(view.cards().empty());
}
