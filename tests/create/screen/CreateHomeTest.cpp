// The Create screen's frame rules: what opening a page does to the prompt, and which film the chip leads to.
#include "Tessary/create/screen/CreateHome.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::createhome;

namespace {

// Builds conversations by hand and compares what pageChange, chipFilm and chipProgress return for
// them, with no widget or model involved. film() uses the id as the title too, so the scene and
// clip counts alone decide whether a film reads as finished, partly made or empty.
StoryChatConversation film(const char *id, qint64 scenes, qint64 clips)
{
    StoryChatConversation made;
    made.id = QString::fromLatin1(id);
    made.project.title = QString::fromLatin1(id);
    made.project.sceneCount = scenes;
    made.project.videoCount = clips;
    return made;
}

} // namespace

TEST(CreateHome, OpeningAPageRestoresTheKindsPromptUnlessOneWasHandedOver)
{
    const std::map<CreationKind, QString> prompts{{CreationKind::image, QStringLiteral("a harbour")}};
    EXPECT_EQ(pageChange(HomeMode::making(CreationKind::image), false, prompts, QStringLiteral("x")).prompt, QStringLiteral("a harbour"));
    EXPECT_EQ(pageChange(HomeMode::making(CreationKind::video), false, prompts, QStringLiteral("x")).prompt, QString())
        << "none kept: an empty prompt";
    const PageChange film = pageChange(HomeMode::film(), true, prompts, QStringLiteral("x"));
    EXPECT_EQ(film, PageChange{}) << "the films page leaves everything alone";
    const PageChange handed = pageChange(HomeMode::making(CreationKind::video), true, prompts, QStringLiteral("from chat"));
    // A handed-over prompt gives no prompt at all, which differs from the empty text expected
    // above: that one blanks the field, this one leaves the text standing.
    EXPECT_FALSE(handed.prompt);
    EXPECT_TRUE(handed.clearHandedOver);
    EXPECT_FALSE(handed.rememberAsSpeech);
    const PageChange spoken = pageChange(HomeMode::making(CreationKind::speech), true, prompts, QStringLiteral("read this"));
    // The speech page also gets the handed-over text back to remember; the video page above gets
    // none.
    EXPECT_EQ(spoken.rememberAsSpeech, QStringLiteral("read this"));
}

TEST(CreateHome, TheChipLeadsToTheFilmInProgress)
{
    const StoryChatConversation finished = film("A", 4, 4);
    const StoryChatConversation partly = film("B", 5, 3);
    const StoryChatConversation empty = film("C", 0, 0);
    const auto chosen = [](const std::vector<StoryChatConversation> &films, std::optional<QString> last) {
        const auto found = chipFilm(films, last);
        return found ? found->id : QString();
    };
    EXPECT_EQ(chosen({finished, partly}, QStringLiteral("A")), QStringLiteral("B")) << "the last one is finished";
    EXPECT_EQ(chosen({finished, partly}, QStringLiteral("B")), QStringLiteral("B"));
    EXPECT_EQ(chosen({finished, empty}, QStringLiteral("A")), QStringLiteral("A")) << "no film under way";
    // With no last film and none partly made, C is expected: it stands first in the list, even
    // without scenes.
    EXPECT_EQ(chosen({empty, finished}, std::nullopt), QStringLiteral("C"));
    EXPECT_EQ(chosen({}, QStringLiteral("A")), QString());
    EXPECT_EQ(chipProgress(finished.project), ChipProgress::finished);
    EXPECT_EQ(chipProgress(partly.project), ChipProgress::partly);
    EXPECT_EQ(chipProgress(empty.project), ChipProgress::none);
    // Three scenes without a clip still count as none, so it takes a clip to make a film partly
    // done.
    EXPECT_EQ(chipProgress(film("D", 3, 0).project), ChipProgress::none);
}
