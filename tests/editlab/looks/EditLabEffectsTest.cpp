// The effect and transition catalogue: its order and grouping, and the name look-ups with their two separate name
// spaces.
#include "Tessary/editlab/looks/EditLabEffects.h"

#include <gtest/gtest.h>

#include <QSet>

namespace tessary::editlab {
namespace {

// Keeps the catalogue's order, so comparing the result with a literal list checks order, spelling
// and number of the sections at once.
QStringList titlesOf(const QList<EditLabEffects::Category> &catalogue)
{
    QStringList titles;
    for (const EditLabEffects::Category &category : catalogue)
        titles << category.title;
    return titles;
}

// Flattens the sections into one list in catalogue order. The first id is therefore the first
// entry of the first section, and the last id the last entry of the last section, which the test
// below relies on.
QStringList idsOf(const QList<EditLabEffects::Category> &catalogue)
{
    QStringList ids;
    for (const EditLabEffects::Category &category : catalogue)
        for (const EditLabEffects::Entry &entry : category.entries)
            ids << entry.id;
    return ids;
}

TEST(EditLabEffects, CataloguesAreGroupedInTheLibrarysOrder)
{
    EXPECT_EQ(titlesOf(EditLabEffects::effects()),
              (QStringList{QStringLiteral("Basic"), QStringLiteral("Motion"), QStringLiteral("Retro"),
                           QStringLiteral("Stylize")}));
    EXPECT_EQ(titlesOf(EditLabEffects::transitions()),
              (QStringList{QStringLiteral("Basic"), QStringLiteral("Slide"), QStringLiteral("Wipe"),
                           QStringLiteral("Camera")}));
    const QStringList effects = idsOf(EditLabEffects::effects());
    const QStringList transitions = idsOf(EditLabEffects::transitions());
    EXPECT_EQ(effects.size(), 25);
    EXPECT_EQ(transitions.size(), 20);
    // A set drops duplicates, so a set as large as the list proves that no id occurs twice in that
    // catalogue. Each catalogue gets its own set, because an id may be in both.
    EXPECT_EQ(QSet<QString>(effects.begin(), effects.end()).size(), 25);
    EXPECT_EQ(QSet<QString>(transitions.begin(), transitions.end()).size(), 20);
    EXPECT_EQ(effects.first(), QStringLiteral("blur"));
    EXPECT_EQ(effects.last(), QStringLiteral("invert"));
    EXPECT_EQ(transitions.first(), QStringLiteral("dissolve"));
    EXPECT_EQ(transitions.last(), QStringLiteral("whip"));
    // Sizes of the sections as the library shows them.
    QList<qsizetype> effectSections;
    for (const auto &category : EditLabEffects::effects())
        effectSections << category.entries.size();
    // The sizes add up to the 25 ids counted above. Moving an entry to a neighbouring section
    // keeps that total and is noticed here.
    EXPECT_EQ(effectSections, (QList<qsizetype>{7, 5, 5, 8}));
    QList<qsizetype> transitionSections;
    for (const auto &category : EditLabEffects::transitions())
        transitionSections << category.entries.size();
    EXPECT_EQ(transitionSections, (QList<qsizetype>{5, 5, 5, 5}));
    // "blur" and "flash" are ids of both, each with its own symbol.
    EXPECT_EQ(EditLabEffects::effects()[0].entries[0].symbol, QStringLiteral("drop"));
    // The indexes fix the place as well as the symbol: this is the fourth entry of the first
    // section, so inserting an entry before it fails the check.
    EXPECT_EQ(EditLabEffects::transitions()[0].entries[3].symbol, QStringLiteral("drop.fill"));
}

// An id that is not found comes back as its own name, so rows whose id and name are equal expect
// the fall-back, apart from look-ups that miss nothing but happen to match. "Slow-zoom" is the
// telling row for case: a look-up that ignored case would answer "Ken Burns".
TEST(EditLabEffects, NamesComeFromTheirOwnCatalogueAndUnknownIdsComeBackUnchanged)
{
    struct Case {
        // Chooses the look-up: true asks effectName(), false asks transitionName().
        bool effect;
        QString id;
        QString name;
    };
    const Case cases[] = {
        {true, QStringLiteral("slow-zoom"), QStringLiteral("Ken Burns")},
        {true, QStringLiteral("rgb-split"), QStringLiteral("Glitch")},
        {true, QStringLiteral("letterbox"), QStringLiteral("Cinema bars")},
        {true, QStringLiteral("blur"), QStringLiteral("Blur")},
        {false, QStringLiteral("whip"), QStringLiteral("Whip pan")},
        {false, QStringLiteral("dissolve"), QStringLiteral("Dissolve")},
        {false, QStringLiteral("glitch"), QStringLiteral("Glitch")},
        {false, QStringLiteral("flash"), QStringLiteral("Flash")},
        // The other catalogue's ids, an empty id and another case are not entries here.
        {true, QStringLiteral("wipe-left"), QStringLiteral("wipe-left")},
        {false, QStringLiteral("vhs"), QStringLiteral("vhs")},
        {true, QString(), QString()},
        {false, QString(), QString()},
        {true, QStringLiteral("Blur"), QStringLiteral("Blur")},
        {false, QStringLiteral("Dissolve"), QStringLiteral("Dissolve")},
        {true, QStringLiteral("Slow-zoom"), QStringLiteral("Slow-zoom")},
    };
    for (const Case &c : cases) {
        const QString name = c.effect ? EditLabEffects::effectName(c.id) : EditLabEffects::transitionName(c.id);
        // The id is added to the message because the loop would otherwise not show which row
        // failed.
        EXPECT_EQ(name, c.name) << c.id.toStdString();
    }
}

} // namespace
} // namespace tessary::editlab
