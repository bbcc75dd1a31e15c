// The style strip's rules: the person's own styles as stored (and what an unreadable text keeps), the style text,
// which styles are offered, the strip's identities, paging three cards at a time, and the reveal of a chosen style.
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/ui/creation/StoryboardStyleGalleryRules.h"
#include "tests/storyboard/ui/NewStoryboardFixture.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// The label repeats the id, so a test names only what it compares. The value is separate because
// the answer is matched by value while the strip's identities use the id.
StoryboardCreationOption styleOption(const char *id, JSONValue value)
{
    StoryboardCreationOption option;
    option.id = QString::fromLatin1(id);
    option.label = option.id;
    option.value = std::move(value);
    return option;
}

} // namespace

TEST(StoryboardStyleGalleryRules, OwnStylesReadWholeOrNotAtAll)
{
    // Without a description the text is the bare name, with no trailing colon.
    EXPECT_EQ(customStyleText({QStringLiteral("Soft Pastel"), QString()}), QStringLiteral("Soft Pastel"));
    EXPECT_EQ(customStyleText({QStringLiteral("Soft Pastel"), QStringLiteral("chalky colours")}),
        QStringLiteral("Soft Pastel: chalky colours"));

    // The quotes and the line break in the description check that the stored JSON escapes them and
    // reads them back unchanged.
    const std::vector<CustomStyle> two{{QStringLiteral("Neon"), QStringLiteral("pink \"glow\"\nat night")},
        {QStringLiteral("Ink"), QString()}};
    EXPECT_EQ(decodeCustomStyles(encodeCustomStyles(two)), two);
    EXPECT_EQ(decodeCustomStyles(QStringLiteral("[]")), std::vector<CustomStyle>());
    // Key order does not matter and unknown keys are ignored.
    EXPECT_EQ(decodeCustomStyles(QStringLiteral(R"([{"description": "b", "name": "a", "extra": 1}])")),
        (std::vector<CustomStyle>{{QStringLiteral("a"), QStringLiteral("b")}}));
    // One bad entry rejects the whole list, even after a good one, as with the stray 3. A missing
    // description is unreadable, while an empty one is fine. No value here differs from the empty
    // list that "[]" gives.
    for (const char *unreadable : {"", "not json", "{}", R"([{"name": "a"}])", R"([{"name": "a", "description": 2}])",
             R"([{"name": "a", "description": ""}, 3])", "[null]"}) {
        SCOPED_TRACE(unreadable);
        EXPECT_EQ(decodeCustomStyles(QString::fromUtf8(unreadable)), std::nullopt);
    }
}

TEST(StoryboardStyleGalleryRules, AddingReplacesTheSameNameAndPutsTheNewStyleFirst)
{
    // Names are matched without regard to case, so "neon" takes the place of "Neon" and moves to
    // the front with its new spelling.
    const std::vector<CustomStyle> stored{{QStringLiteral("Ink"), QString()}, {QStringLiteral("Neon"), QStringLiteral("old")}};
    EXPECT_EQ(withCustomStyle(stored, {QStringLiteral("neon"), QStringLiteral("new")}),
        (std::vector<CustomStyle>{{QStringLiteral("neon"), QStringLiteral("new")}, {QStringLiteral("Ink"), QString()}}));
    // Removing takes only the entry equal in both texts.
    EXPECT_EQ(withoutCustomStyle(stored, {QStringLiteral("Neon"), QStringLiteral("other")}), stored);
    EXPECT_EQ(withoutCustomStyle(stored, {QStringLiteral("Neon"), QStringLiteral("old")}),
        (std::vector<CustomStyle>{{QStringLiteral("Ink"), QString()}}));

    // A blank name gives no style, even when a description was typed.
    EXPECT_EQ(enteredCustomStyle(QStringLiteral(" \n\t "), QStringLiteral("x")), std::nullopt);
    // Only the ends are trimmed; the line break between a and b stays.
    EXPECT_EQ(enteredCustomStyle(QStringLiteral("  Neon \n"), QStringLiteral("\n a\nb  ")),
        (CustomStyle{QStringLiteral("Neon"), QStringLiteral("a\nb")}));
    // Both texts stop at 500 characters. The description has 300 letters and 300 flags, so 200
    // flags remain. Each flag takes four UTF-16 units, so a cut by QString length would land
    // elsewhere and could split one.
    const std::optional<CustomStyle> long_ = enteredCustomStyle(QString(600, u'n'), QString(300, u'e') + QStringLiteral("🇩🇪").repeated(300));
    ASSERT_TRUE(long_);
    EXPECT_EQ(long_->name.size(), 500);
    // Characters as a person counts them: a flag is one.
    EXPECT_EQ(long_->description, QString(300, u'e') + QStringLiteral("🇩🇪").repeated(200));
}

TEST(StoryboardStyleGalleryRules, AnUnreadableStoreIsKeptAsideBeforeTheFirstWrite)
{
    // The store works on this object through a pointer, so it is declared first and outlives the
    // store.
    MemoryDefaults defaults;
    CustomStyleStore store(&defaults);
    // A key never written counts as an empty list, not as unreadable, so the first add below
    // leaves no backup.
    EXPECT_TRUE(store.styles().empty());
    EXPECT_FALSE(store.isUnreadable());
    store.add({QStringLiteral("Ink"), QString()});
    EXPECT_FALSE(store.hasBackup());

    // The second entry is complete, but the first lacks a description, which makes the whole text
    // unreadable.
    const QString broken = QStringLiteral(R"([{"name": "Old one"}, {"name": "Old two", "description": "kept"}])");
    defaults.setValue(QString::fromLatin1(kCustomStylesKey), broken);
    // The text was changed behind the store's back, and the same store object sees it without a
    // reload.
    EXPECT_TRUE(store.styles().empty());
    EXPECT_TRUE(store.isUnreadable());
    // Adding first copies the unreadable text to the backup key, then writes a list holding just
    // the new style.
    store.add({QStringLiteral("Neon"), QStringLiteral("glow")});
    EXPECT_EQ(store.styles(), (std::vector<CustomStyle>{{QStringLiteral("Neon"), QStringLiteral("glow")}}));
    EXPECT_EQ(defaults.string(QString::fromLatin1(kCustomStylesBackupKey)), broken);
    EXPECT_FALSE(store.isUnreadable());
    // Another unreadable text later does not replace the first backup.
    defaults.setValue(QString::fromLatin1(kCustomStylesKey), QStringLiteral("garbage"));
    // Removing writes too, although the unreadable list has no such entry: the list counts as
    // empty, so "[]" replaces the garbage.
    store.remove({QStringLiteral("Neon"), QStringLiteral("glow")});
    EXPECT_EQ(defaults.string(QString::fromLatin1(kCustomStylesBackupKey)), broken);
    EXPECT_EQ(defaults.string(QString::fromLatin1(kCustomStylesKey)), QStringLiteral("[]"));
}

TEST(StoryboardStyleGalleryRules, OfferedStylesIdentitiesPagingAndReveal)
{
    StoryboardCreationField field = creationForm("[" + formField("style", "styleGallery", R"(, "defaultValue": null)") + "]").steps.front().fields.front();
    field.options = std::vector<StoryboardCreationOption>{styleOption("a", JSONValue("a")), styleOption("b", JSONValue("b"))};
    // The second list wins only when it is longer: two against the field's two keeps the field's
    // own options, three against two replaces them.
    const std::vector<StoryboardCreationOption> sameCount{styleOption("s1", JSONValue("S1")), styleOption("s2", JSONValue("S2"))};
    const std::vector<StoryboardCreationOption> more{sameCount[0], sameCount[1], styleOption("s3", JSONValue("S3"))};
    EXPECT_EQ(galleryStyleOptions(field, sameCount), *field.options);
    EXPECT_EQ(galleryStyleOptions(field, more), more);

    const std::vector<CustomStyle> customs{{QStringLiteral("Ink"), QString()}};
    // The add card comes first, then one's own styles, then the offered ones. The "c:" prefix
    // keeps an own style apart from an offered one whose id equals its name.
    const QStringList identities = styleStripIdentities(customs, more);
    EXPECT_EQ(identities, (QStringList{QStringLiteral("custom"), QStringLiteral("c:Ink"), QStringLiteral("s1"),
                              QStringLiteral("s2"), QStringLiteral("s3")}));

    // Seven cards: forward 0 → 3 → 6 (the arrow then hides), back 6 → 3 → 0.
    struct Page {
        int from;
        int next;
        int previous;
        bool forward;
        bool back;
    };
    // A step is three cards, held within the first and last index: from 6 of seven, next stays at
    // 6. The forward arrow shows while from + 3 is below the count, so 3 shows it and 6 does not.
    for (const Page &page : {Page{0, 3, 0, true, false}, Page{3, 6, 0, true, true}, Page{6, 6, 3, false, true}}) {
        SCOPED_TRACE(page.from);
        EXPECT_EQ(nextStylePage(page.from, 7), page.next);
        EXPECT_EQ(previousStylePage(page.from, 7), page.previous);
        EXPECT_EQ(showsNextStyles(page.from, 7), page.forward);
        EXPECT_EQ(showsPreviousStyles(page.from), page.back);
    }
    EXPECT_FALSE(showsNextStyles(0, 3));
    EXPECT_EQ(nextStylePage(0, 1), 0);

    // The result is a position in the whole strip: S3 is third among the options, behind the add
    // card and one own style, so 4. An own style's text is not found this way.
    EXPECT_EQ(revealedStyleIndex(JSONValue("S3"), more, identities), 4);
    EXPECT_EQ(revealedStyleIndex(JSONValue("Ink"), more, identities), std::nullopt);
    EXPECT_EQ(revealedStyleIndex(JSONValue(), more, identities), std::nullopt);
    // A number is not its text.
    const std::vector<StoryboardCreationOption> numbered{styleOption("n", JSONValue(3))};
    EXPECT_EQ(revealedStyleIndex(JSONValue("3"), numbered, styleStripIdentities({}, numbered)), std::nullopt);
    // With no own styles, only the add card stands before the option, so the index is 1.
    EXPECT_EQ(revealedStyleIndex(JSONValue(3), numbered, styleStripIdentities({}, numbered)), 1);
}
