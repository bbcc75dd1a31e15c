/*
 * Checks how scenes' speaker names divide a cast into speaking and silent characters, and which
 * picture a cast card shows. The rules are plain functions over the values passed in, so they can
 * be called in any order. Filtered casts are reduced to their names before comparing, which checks
 * both membership and order.
 */
#include "Tessary/storyboard/ui/production/CastStepRules.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace tessary;

namespace {

StoryboardCharacter named(const char *name)
{
    StoryboardCharacter character;
    character.id = character.name = QString::fromUtf8(name);
    return character;
}

QStringList names(const std::vector<StoryboardCharacter> &characters)
{
    QStringList list;
    for (const StoryboardCharacter &character : characters)
        list.append(character.name);
    return list;
}

} // namespace

TEST(CastStepRules, SpeakersAreMatchedExactlyAndTheFilterKeepsTheCastsOrder)
{
    const std::vector<StoryboardCharacter> cast{named("Hero"), named("Mara"), named("Pepper")};
    StoryboardScene first;
    first.speakers = {QStringLiteral("hero"), QStringLiteral("Mara")};
    StoryboardScene second;
    second.speakers = {QStringLiteral("Stranger")};
    const std::vector<StoryboardScene> scenes{first, second};
    // The counts are total, speaking and silent. "hero" does not match "Hero", so only Mara
    // speaks, and "Stranger", who is not in the cast, adds nothing: 3 = 1 + 2.
    EXPECT_EQ(castCounts(cast, scenes), (CastCounts{3, 1, 2}));
    EXPECT_EQ(names(filteredCast(cast, scenes, QStringLiteral("speaking"))), QStringList{"Mara"});
    EXPECT_EQ(names(filteredCast(cast, scenes, QStringLiteral("silent"))), (QStringList{"Hero", "Pepper"}));
    // A filter that isn't known hides nobody.
    EXPECT_EQ(names(filteredCast(cast, scenes, QStringLiteral("unknown"))), (QStringList{"Hero", "Mara", "Pepper"}));
    // No scenes loaded: nobody speaks.
    EXPECT_TRUE(filteredCast(cast, {}, QStringLiteral("speaking")).empty());
    EXPECT_EQ(castCounts({}, scenes), (CastCounts{0, 0, 0}));
    EXPECT_TRUE(showsNarratorCard(QStringLiteral("all")));
    EXPECT_FALSE(showsNarratorCard(QStringLiteral("speaking")));
    EXPECT_FALSE(showsNarratorCard(QStringLiteral("silent")));
}

TEST(CastStepRules, ACardShowsTheMainPictureStandAloneAndAnyPictureEmbedded)
{
    StoryboardCharacter portrait = named("Mara");
    portrait.portraitURL = QUrl(QStringLiteral("https://cdn.example.com/portrait.png"));
    EXPECT_EQ(castCardPicture(portrait, false), portrait.portraitURL);
    portrait.imageURL = QUrl(QStringLiteral("https://cdn.example.com/image.png"));
    // The main picture replaces the portrait as soon as there is one.
    EXPECT_EQ(castCardPicture(portrait, false), portrait.imageURL);
    StoryboardCharacter angles = named("Theo");
    const QUrl angle(QStringLiteral("https://cdn.example.com/angle.png"));
    angles.angles = {angle};
    EXPECT_EQ(castCardPicture(angles, true), angle);
    // Stand-alone, a character with only angle pictures has no card picture.
    EXPECT_EQ(castCardPicture(angles, false), std::nullopt);
}
