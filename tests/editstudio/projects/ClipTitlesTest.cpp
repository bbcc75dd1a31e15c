// The names the Studio shows for a project's files: scene downloads and narration by number in a film-linked
// project, every other file by its name.
#include "Tessary/editstudio/projects/ClipTitles.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

TEST(ClipTitles, ScenesAndNarrationByNumberOnlyInAFilmLinkedProject)
{
    editlab::test::DocumentRig rig;
    EditRecipe linked;
    linked.storyboard = QStringLiteral("film-1");
    linked.title = QStringLiteral("Recipe title");
    auto film = rig.make(linked);
    film->setFilmTitle(QStringLiteral("Harbour"));
    struct Case {
        const char *path;
        const char *title;
    };
    const Case cases[] = {
        {"scene-12-ab.mp4", "Scene 12 · Harbour"},
        {"Film/scene-3-x-1a.mp4", "Scene 3 · Harbour"},
        {"voice-2-ab.m4a", "Narration 2"},
        {"voice-+2-ab.m4a", "Narration 2"},
        {"scene--4-ab.mp4", "scene--4-ab.mp4"},
        {"scene-x-ab.mp4", "scene-x-ab.mp4"},
        {"scene-4.mp4", "scene-4.mp4"},
        {"scene- 4-ab.mp4", "scene- 4-ab.mp4"},
        {"scene-99999999999999999999-ab.mp4", "scene-99999999999999999999-ab.mp4"},
        {"music-1-ab.m4a", "music-1-ab.m4a"},
        {"/home/me/holiday.mov", "holiday.mov"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clipTitle(*film, QString::fromUtf8(c.path)), QString::fromUtf8(c.title)) << c.path;

    // Without the document's film title the recipe's title names the film; without either, the number alone.
    auto titled = rig.make(linked);
    EXPECT_EQ(clipTitle(*titled, QStringLiteral("scene-3-x.mp4")), QStringLiteral("Scene 3 · Recipe title"));
    linked.title.reset();
    auto untitled = rig.make(linked);
    EXPECT_EQ(clipTitle(*untitled, QStringLiteral("scene-3-x.mp4")), QStringLiteral("Scene 3"));

    // A project of the person's own names every file by its name.
    auto own = rig.make(EditRecipe{});
    own->setFilmTitle(QStringLiteral("Harbour"));
    EXPECT_EQ(clipTitle(*own, QStringLiteral("scene-12-ab.mp4")), QStringLiteral("scene-12-ab.mp4"));
    EXPECT_EQ(clipTitle(*own, QStringLiteral("voice-2-ab.m4a")), QStringLiteral("voice-2-ab.m4a"));
}

TEST(ClipTitles, TitlesOfARecipeListFollowItsContent)
{
    editlab::test::DocumentRig rig;
    EditRecipe linked;
    linked.storyboard = QStringLiteral("film-1");
    linked.title = QStringLiteral("Harbour");
    auto film = rig.make(linked);
    ClipTitles titles(*film);
    QList<EditRecipe::Segment> clips{{.file = "scene-1-ab.mp4"}, {.file = "voice-2-ab.m4a"}, {.file = "Film/a.mp4"}};
    const QStringList named{"Scene 1 · Harbour", "Narration 2", "a.mp4"};
    EXPECT_EQ(titles.titles(clips), named);
    const QList<EditRecipe::Segment> before = clips;
    EXPECT_EQ(titles.titles(before), named);

    // A list changed in place, one of the same size, one shorter: each named from what it holds now.
    clips[1].file = QStringLiteral("scene-5-ab.mp4");
    EXPECT_EQ(titles.titles(clips), (QStringList{"Scene 1 · Harbour", "Scene 5 · Harbour", "a.mp4"}));
    EXPECT_EQ(titles.titles(before), named);
    clips.removeLast();
    EXPECT_EQ(titles.titles(clips), (QStringList{"Scene 1 · Harbour", "Scene 5 · Harbour"}));
    EXPECT_TRUE(titles.titles(QList<EditRecipe::Segment>{}).isEmpty());

    // Layers and sounds are kept apart from the clips.
    const QList<EditRecipe::Layer> layers{{.file = "stills/p.png"}};
    const QList<EditRecipe::AudioCue> cues{{.file = "voice-3-ab.m4a"}};
    EXPECT_EQ(titles.titles(layers), QStringList{"p.png"});
    EXPECT_EQ(titles.titles(cues), QStringList{"Narration 3"});
    EXPECT_EQ(titles.titles(clips), (QStringList{"Scene 1 · Harbour", "Scene 5 · Harbour"}));
}

} // namespace
} // namespace tessary::editstudio
