// The wizard's style strip drawn offscreen over a scripted form: choosing an offered style and one's own, adding and
// removing one's own styles through the entry sheet (and what an unreadable store keeps), paging with the arrows,
// revealing a style handed over from elsewhere, the preview sheet, the wheel guard on clicks, and players held only
// by the cards in sight.
#include "Tessary/media/CachedImageView.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/ui/creation/StoryboardStyleCard.h"
#include "Tessary/storyboard/ui/creation/StoryboardRecentState.h"
#include "Tessary/storyboard/ui/creation/StoryboardStyleGallery.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/storyboard/ui/NewStoryboardFixture.h"
#include "tests/support/ItemMenus.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// A form whose style field offers `count` styles "s0".."sN", each with a clip; the third is a wide one.
StoryboardCreationConfiguration styleForm(int count)
{
    QByteArray options = "[";
    for (int index = 0; index < count; ++index) {
        options += (index ? ", " : "") + QStringLiteral(R"({"id": "s%1", "label": "Style %1", "value": "v%1",
            "videoURL": "https://media.vemaris.com/styles/s%1.mp4"%2})")
                                             .arg(index)
                                             .arg(index == 2 ? QStringLiteral(R"(, "orientation": "landscape")") : QString())
                                             .toUtf8();
    }
    options += "]";
    return creationForm("[" + formField("idea", "longText", R"(, "defaultValue": "")") + ", "
        + formField("look", "styleGallery", QByteArray(R"(, "defaultValue": null, "options": )" + options).constData()) + "]");
}

struct Gallery {
    explicit Gallery(int options = 5)
        : fixture(styleForm(options))
        , state(fixture.state())
    {
        state->loadValues();
    }

    void show(int width = 420)
    {
        gallery = std::make_unique<NewStoryboardStyleGallery>(*fixture.model, *state, *state->field(u"look"));
        gallery->setMakeLoopEngine([] { return std::make_unique<FakePlayerEngine>(); });
        gallery->resize(width, 320);
        gallery->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(gallery.get()));
    }

    [[nodiscard]] Defaults &defaults() const { return *standardDefaultsOf(*fixture.model); }

    NewStoryboardFixture fixture;
    std::unique_ptr<NewStoryboardState> state;
    std::unique_ptr<NewStoryboardStyleGallery> gallery;
};

// Writes one of one's own styles through the entry sheet.
void addThroughTheSheet(NewStoryboardStyleGallery &gallery, const QString &name, const QString &description)
{
    QTest::mouseClick(gallery.addCard(), Qt::LeftButton);
    ASSERT_NE(gallery.customStyleSheet(), nullptr);
    auto *sheet = qobject_cast<StoryboardCustomStyleSheet *>(gallery.customStyleSheet()->view());
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    QTest::keyClicks(sheet->nameField(), QStringLiteral("   "));
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    sheet->nameField()->setText(name);
    sheet->descriptionField()->setPlainText(description);
    ASSERT_TRUE(sheet->addButton()->isEnabled());
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return gallery.customStyleSheet() == nullptr; }));
}

} // namespace

TEST(StoryboardStyleGallery, ChoosingStylesAndKeepingOnesOwn)
{
    Gallery g;
    g.show();
    ASSERT_EQ(g.gallery->optionCards().size(), 5u);
    EXPECT_TRUE(g.gallery->customCards().empty());
    EXPECT_EQ(g.gallery->optionCards()[2]->width(), StoryboardStyleCard::kWideWidth);
    EXPECT_EQ(g.gallery->optionCards()[1]->width(), StoryboardStyleCard::kNarrowWidth);
    // The strip paints no ground of its own over the section's card.
    EXPECT_FALSE(g.gallery->strip()->widget()->autoFillBackground());
    EXPECT_FALSE(g.gallery->strip()->viewport()->autoFillBackground());

    // An offered style stores its value under the field's id.
    g.gallery->optionCards()[1]->click();
    EXPECT_EQ(g.state->answer(QStringLiteral("look")), JSONValue("v1"));
    EXPECT_TRUE(g.gallery->optionCards()[1]->isSelected());
    // A click just after a wheel scroll chooses nothing; Space still does.
    StoryboardStyleCard *first = g.gallery->optionCards()[0];
    first->clickAllowed = [] { return false; };
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(g.state->answer(QStringLiteral("look")), JSONValue("v1"));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Space);
    EXPECT_EQ(g.state->answer(QStringLiteral("look")), JSONValue("v0"));

    // One's own style: stored, chosen as its text, first after the add card; the same name again replaces it.
    addThroughTheSheet(*g.gallery, QStringLiteral("  Soft Pastel "), QStringLiteral("chalky colours"));
    EXPECT_EQ(g.state->answer(QStringLiteral("look")), JSONValue("Soft Pastel: chalky colours"));
    ASSERT_EQ(g.gallery->customCards().size(), 1u);
    EXPECT_TRUE(g.gallery->customCards()[0]->isSelected());
    EXPECT_FALSE(g.gallery->optionCards()[0]->isSelected());
    addThroughTheSheet(*g.gallery, QStringLiteral("Ink"), QString());
    addThroughTheSheet(*g.gallery, QStringLiteral("soft pastel"), QString());
    EXPECT_EQ(g.gallery->identities().mid(0, 3),
        (QStringList{QStringLiteral("custom"), QStringLiteral("c:soft pastel"), QStringLiteral("c:Ink")}));
    EXPECT_EQ(g.defaults().string(QString::fromLatin1(kCustomStylesKey)),
        encodeCustomStyles({{QStringLiteral("soft pastel"), QString()}, {QStringLiteral("Ink"), QString()}}));
    EXPECT_EQ(g.state->answer(QStringLiteral("look")), JSONValue("soft pastel"));
    // Own styles have no preview; offered ones show the eye while hovered.
    g.gallery->customCards()[0]->setHovering(true);
    EXPECT_EQ(g.gallery->customCards()[0]->previewButton(), nullptr);
    g.gallery->optionCards()[0]->setHovering(true);
    ASSERT_NE(g.gallery->optionCards()[0]->previewButton(), nullptr);
    EXPECT_TRUE(g.gallery->optionCards()[0]->previewButton()->isVisible());

    // Removing the chosen one takes its card and keeps the answer.
    g.gallery->removeCustomStyle({QStringLiteral("soft pastel"), QString()});
    ASSERT_EQ(g.gallery->customCards().size(), 1u);
    EXPECT_EQ(g.gallery->customCards()[0]->label(), QStringLiteral("Ink"));
    EXPECT_EQ(g.state->answer(QStringLiteral("look")), JSONValue("soft pastel"));

    // Cancel adds nothing.
    QTest::mouseClick(g.gallery->addCard(), Qt::LeftButton);
    auto *sheet = qobject_cast<StoryboardCustomStyleSheet *>(g.gallery->customStyleSheet()->view());
    sheet->nameField()->setText(QStringLiteral("Never"));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return g.gallery->customStyleSheet() == nullptr; }));
    EXPECT_EQ(g.gallery->customCards().size(), 1u);
}

TEST(StoryboardStyleGallery, UnreadableOwnStylesAreReportedAndKeptAside)
{
    Gallery g;
    const QString broken = QStringLiteral(R"([{"name": "Lost"}])");
    g.defaults().setValue(QString::fromLatin1(kCustomStylesKey), broken);
    g.show();
    EXPECT_TRUE(g.gallery->customCards().empty());
    EXPECT_TRUE(g.gallery->unreadableNote()->isVisible());
    addThroughTheSheet(*g.gallery, QStringLiteral("Neon"), QString());
    EXPECT_EQ(g.gallery->customCards().size(), 1u);
    EXPECT_FALSE(g.gallery->unreadableNote()->isVisible());
    EXPECT_EQ(g.defaults().string(QString::fromLatin1(kCustomStylesBackupKey)), broken);
}

TEST(StoryboardStyleGallery, ArrowsPageThreeCardsAndAHandedOverStyleIsRevealed)
{
    Gallery g(6);
    g.show(420);
    // Seven cards: the add card and six styles.
    ASSERT_EQ(g.gallery->identities().size(), 7);
    EXPECT_FALSE(g.gallery->previousArrow()->isVisible());
    ASSERT_TRUE(g.gallery->nextArrow()->isVisible());
    QTest::mouseClick(g.gallery->nextArrow(), Qt::LeftButton);
    EXPECT_EQ(g.gallery->styleIndex(), 3);
    QScrollBar *bar = g.gallery->strip()->horizontalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->value() == g.gallery->optionCards()[2]->x(); }));
    QTest::mouseClick(g.gallery->nextArrow(), Qt::LeftButton);
    EXPECT_EQ(g.gallery->styleIndex(), 6);
    EXPECT_FALSE(g.gallery->nextArrow()->isVisible());
    g.gallery->showPreviousStyles();
    g.gallery->showPreviousStyles();
    EXPECT_EQ(g.gallery->styleIndex(), 0);
    EXPECT_FALSE(g.gallery->previousArrow()->isVisible());

    // A preset's style is scrolled into sight and becomes the position the arrows page from; one the strip does not
    // offer leaves it where it is.
    g.fixture.home->setStoryboardPreset(StoryboardPreset{QUuid::createUuid(), "v4", QString()});
    g.state->applyPreset();
    EXPECT_EQ(g.gallery->styleIndex(), 5);
    EXPECT_TRUE(g.gallery->optionCards()[4]->isSelected());
    g.fixture.home->setStoryboardPreset(StoryboardPreset{QUuid::createUuid(), "unknown", QString()});
    g.state->applyPreset();
    EXPECT_EQ(g.gallery->styleIndex(), 5);
}

TEST(StoryboardStyleGallery, OnlyTheCardsInSightHoldAPlayer)
{
    Gallery g(8);
    g.show(420);
    const auto holding = [&] {
        QStringList names;
        for (StoryboardStyleCard *card : g.gallery->optionCards()) {
            if (card->player())
                names << card->label();
        }
        return names;
    };
    const QRect seen(QPoint(0, 0), g.gallery->strip()->viewport()->size());
    // In sight at first: the add card, then the first styles.
    for (StoryboardStyleCard *card : g.gallery->optionCards())
        EXPECT_EQ(card->player() != nullptr, card->geometry().intersects(seen)) << card->label().toStdString();
    EXPECT_TRUE(holding().contains(QStringLiteral("Style 0")));
    EXPECT_FALSE(holding().contains(QStringLiteral("Style 7")));
    // Scrolled to the end, the first ones let theirs go.
    QScrollBar *bar = g.gallery->strip()->horizontalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_FALSE(holding().contains(QStringLiteral("Style 0")));
    EXPECT_TRUE(holding().contains(QStringLiteral("Style 7")));
    // Hidden, none.
    g.gallery->hide();
    EXPECT_TRUE(holding().isEmpty());
}

TEST(StoryboardStyleGallery, ThePreviewSelectsAndCloses)
{
    Gallery g;
    g.show();
    StoryboardStyleCard *card = g.gallery->optionCards()[3];
    card->setHovering(true);
    QTest::mouseClick(card->previewButton(), Qt::LeftButton);
    ASSERT_NE(g.gallery->previewSheet(), nullptr);
    auto *preview = qobject_cast<StoryboardStylePreview *>(g.gallery->previewSheet()->view());
    ASSERT_NE(preview, nullptr);
    // No picture: the clip plays over "Preview unavailable".
    ASSERT_NE(preview->player(), nullptr);
    EXPECT_EQ(preview->picture()->phase().kind, CachedImagePhase::Kind::failure);
    EXPECT_EQ(preview->selectButton()->text(), QStringLiteral("Select"));
    QTest::keyClick(preview->selectButton(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return g.gallery->previewSheet() == nullptr; }));
    EXPECT_EQ(g.state->answer(QStringLiteral("look")), JSONValue("v3"));
    EXPECT_TRUE(card->isSelected());
}

// A card's menu stays while the strip makes its cards again (another style removed): Remove then removes that style;
// Remove chosen for a style that went meanwhile does nothing.
TEST(StoryboardStyleGallery, ACardsMenuOutlivesTheCardsAndRemovesOnlyAStyleStillShown)
{
    Gallery g;
    g.show();
    addThroughTheSheet(*g.gallery, QStringLiteral("Ink"), QString());
    addThroughTheSheet(*g.gallery, QStringLiteral("Chalk"), QString());
    addThroughTheSheet(*g.gallery, QStringLiteral("Neon"), QString());
    ASSERT_EQ(g.gallery->customCards().size(), 3u);
    const auto names = [&] {
        QStringList shown;
        for (const StoryboardStyleCard *card : g.gallery->customCards())
            shown << card->label();
        return shown;
    };
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Neon"), QStringLiteral("Chalk"), QStringLiteral("Ink")}));

    QPointer<StoryboardStyleCard> ink = g.gallery->customCards()[2];
    QPointer<QMenu> menu = openContextMenuOn(ink, QStringLiteral("styleCard.menu"));
    ASSERT_TRUE(menu);
    changeFromAnEvent([&] { g.gallery->removeCustomStyle({QStringLiteral("Neon"), QString()}); });
    EXPECT_FALSE(ink) << "the cards were made again";
    ASSERT_TRUE(menu);
    QAction *remove = menuActionNamed(*menu, QStringLiteral("removeStyle"));
    ASSERT_NE(remove, nullptr);
    chooseFromKeyboard(*menu, *remove);
    ASSERT_TRUE(waitUntil([&] { return names() == QStringList{QStringLiteral("Chalk")}; }));

    menu = openContextMenuOn(g.gallery->customCards()[0], QStringLiteral("styleCard.menu"));
    ASSERT_TRUE(menu);
    remove = menuActionNamed(*menu, QStringLiteral("removeStyle"));
    ASSERT_NE(remove, nullptr);
    changeFromAnEvent([&] { g.gallery->removeCustomStyle({QStringLiteral("Chalk"), QString()}); });
    ASSERT_TRUE(menu);
    chooseFromKeyboard(*menu, *remove);
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(names().isEmpty());
    EXPECT_FALSE(menu) << "closed and deleted";
}
