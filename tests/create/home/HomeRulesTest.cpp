// The home screen's small rules: when its composer may send and what the continue strip offers.
#include "Tessary/create/home/HomeComposer.h"
#include "Tessary/create/home/HomeView.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessary;

// Two conditions, each checked alone: some text besides blanks and line breaks, and no picture
// still on its way.
TEST(HomeRules, Sending)
{
    EXPECT_TRUE(homeCanSend(QStringLiteral("a film about a lighthouse"), false));
    EXPECT_FALSE(homeCanSend(QStringLiteral(" \n "), false));
    EXPECT_FALSE(homeCanSend(QStringLiteral("words"), true)) << "a picture still uploading";
}

TEST(HomeRules, TheContinueStripsFilmAndPieces)
{
    // Builds a film from the numbers that decide: it counts as unfinished while it has fewer clips
    // than scenes. A film with 0 of 0 is therefore not unfinished.
    const auto film = [](const char *id, qint64 scenes, qint64 clips) {
        StoryChatConversation made;
        made.id = QString::fromLatin1(id);
        made.project.title = QString::fromLatin1(id);
        made.project.sceneCount = scenes;
        made.project.videoCount = clips;
        return made;
    };
    EXPECT_FALSE(tessary::homeContinueFilm({}).has_value());
    // "half" has 3 clips for 8 scenes and is chosen although it stands last.
    EXPECT_EQ(tessary::homeContinueFilm({film("done", 4, 4), film("empty", 0, 0), film("half", 8, 3)})->id, QStringLiteral("half"));
    EXPECT_EQ(tessary::homeContinueFilm({film("done", 4, 4), film("empty", 0, 0)})->id, QStringLiteral("done"))
        << "none unfinished: the first";

    std::vector<GeneratedAsset> library;
    // Index 1 is of unknown kind, every third from 0 is audio and the rest are images. That leaves
    // 11 usable pieces, more than the eight the strip takes, so both the filter and the limit are
    // tested.
    for (int index = 0; index < 12; ++index) {
        GeneratedAsset asset;
        asset.title = QString::number(index);
        asset.kind = index == 1 ? MediaKind::unknown : (index % 3 == 0 ? MediaKind::audio : MediaKind::image);
        library.push_back(asset);
    }
    const auto recent = tessary::homeRecentWork(library);
    ASSERT_EQ(recent.size(), 8u);
    // The library's order is kept, and the gap left by piece 1 is closed by piece 2.
    EXPECT_EQ(recent[0].title, QStringLiteral("0"));
    EXPECT_EQ(recent[1].title, QStringLiteral("2")) << "an unknown kind is left out";
}
