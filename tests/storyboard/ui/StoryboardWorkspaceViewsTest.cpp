// The storyboard workspace's drawn pieces, offscreen: the card look's highlight and outline in front of the
// content and its colours in both appearances, the section header's tile, and the status pill.
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/storyboard/ui/workspace/StoryboardSectionHeader.h"
#include "Tessary/storyboard/ui/workspace/StoryboardStatusPill.h"
#include "Tessary/ui/Appearance.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QVBoxLayout>

using namespace tessary;

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 60;

// A card of kWidth × kHeight with the given radius, drawn into an image.
QImage cardImage(qreal radius, QWidget *content = nullptr)
{
    StoryboardCardFrame card(radius);
    auto *layout = new QVBoxLayout(&card);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);
    card.resize(kWidth, kHeight);
    card.ensurePolished();
    return card.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int brightness(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

} // namespace

TEST(StoryboardCardLook, AtRadiusZeroTheHighlightSpansTheWholeTopEdge)
{
    const QImage card = cardImage(0);
    // Left edge: the outline alone. Top edge: the outline and the highlight, brightest in the middle.
    const int outlineOnly = brightness(card, 0, kHeight / 2);
    EXPECT_GT(brightness(card, kWidth / 4, 0), outlineOnly + 4);
    EXPECT_GT(brightness(card, kWidth / 2, 0), brightness(card, kWidth / 4, 0) + 4);
    EXPECT_GT(brightness(card, 3 * kWidth / 4, 0), outlineOnly + 4);
    // Inside: the fill alone, darker than the outline.
    EXPECT_LT(brightness(card, kWidth / 2, kHeight / 2), outlineOnly);

    // With corners the line starts where they end: at a radius of a quarter of the width nothing of it shows there.
    const QImage rounded = cardImage(kWidth / 4.0);
    EXPECT_LT(brightness(rounded, kWidth / 4 + 1, 0), brightness(card, kWidth / 4 + 1, 0) - 4);
}

TEST(StoryboardCardLook, TheHighlightLiesInsideTheCornersOrNowhere)
{
    const QRectF rect(0, 0, 200, 60);
    EXPECT_EQ(storyboardCardHighlightRect(rect, 0), QRectF(0, 0, 200, 1));
    EXPECT_EQ(storyboardCardHighlightRect(rect, 12), QRectF(12, 0, 176, 1));
    EXPECT_TRUE(storyboardCardHighlightRect(rect, 100).isEmpty());
    EXPECT_TRUE(storyboardCardHighlightRect(rect, 140).isEmpty());
    // The shape's corners are held to half the shorter side.
    EXPECT_EQ(storyboardCardShape(rect, 140).boundingRect(), rect);
    EXPECT_FALSE(storyboardCardShape(rect, 140).contains(QPointF(1, 1)));
}

TEST(StoryboardCardLook, ContentWithItsOwnBackgroundStaysBehindTheEdges)
{
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, Qt::black);
    content->setPalette(palette);
    const QImage card = cardImage(0, content);
    EXPECT_EQ(brightness(card, kWidth / 2, kHeight / 2), 0);
    // The outline and the highlight are drawn over the black content.
    EXPECT_GT(brightness(card, 0, kHeight / 2), 5);
    EXPECT_GT(brightness(card, kWidth / 2, 0), brightness(card, 0, kHeight / 2) + 10);
}

TEST(StoryboardCardLook, FollowsTheAppearanceItIsDrawnIn)
{
    // The light appearance: the application's card colour inside, a darker outline, no light line along the top.
    Appearance::instance().setColorScheme(ColorScheme::light);
    const QImage light = cardImage(0);
    const QColor card = namedColor(NamedColor::appCard, ColorScheme::light);
    EXPECT_EQ(light.pixel(kWidth / 2, kHeight / 2), card.rgb());
    EXPECT_LT(brightness(light, 0, kHeight / 2), qGray(card.rgb()) - 10);
    EXPECT_EQ(brightness(light, kWidth / 2, 0), brightness(light, kWidth / 4, 0));
    EXPECT_EQ(storyboardCardColors(ColorScheme::light).fill, card);

    // Back in the dark appearance the same frame is the translucent ink again, under a lighter outline.
    Appearance::instance().setColorScheme(ColorScheme::dark);
    const QImage dark = cardImage(0);
    EXPECT_LT(brightness(dark, kWidth / 2, kHeight / 2), 40);
    EXPECT_GT(brightness(dark, 0, kHeight / 2), brightness(dark, kWidth / 2, kHeight / 2));
    EXPECT_EQ(storyboardCardColors(ColorScheme::dark).fill, StoryboardPalette::cardFill());
    EXPECT_EQ(storyboardCardColors(ColorScheme::dark).outline, StoryboardPalette::hairline());
}

TEST(StoryboardSectionHeader, TheTileFollowsItsSizeAndTheLeadingEdge)
{
    StoryboardSectionHeader header(QStringLiteral("film"), StoryboardPalette::coral(), QStringLiteral("Cast"),
        std::nullopt, 42);
    header.resize(300, header.sizeHint().height());
    EXPECT_EQ(header.sizeHint().height(), 42);
    EXPECT_EQ(header.tileRect(), QRectF(0, 0, 42, 42));
    EXPECT_DOUBLE_EQ(header.tile().cornerRadius, 12.6);
    EXPECT_DOUBLE_EQ(header.symbolRect().width(), 18.48);
    EXPECT_EQ(header.symbolRect().center(), QPointF(21, 21));
    // The tile is filled with the tint, its corners are not.
    const QImage image = header.grab().toImage();
    const QColor inside = image.pixelColor(21, 4);
    EXPECT_GT(inside.red(), inside.blue() + 40);
    EXPECT_NE(image.pixelColor(0, 0), inside);

    header.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(header.tileRect(), QRectF(258, 0, 42, 42));

    StoryboardSectionHeader withSubtitle(QStringLiteral("film"), StoryboardPalette::violet(), QStringLiteral("Cast"),
        QStringLiteral("Everyone in the film"), 24);
    EXPECT_GT(withSubtitle.sizeHint().height(), 24);
    EXPECT_GT(withSubtitle.sizeHint().height(),
        StoryboardSectionHeader(QStringLiteral("film"), StoryboardPalette::violet(), QStringLiteral("Cast"), std::nullopt, 24)
            .sizeHint()
            .height());
}

TEST(StoryboardStatusPill, ShowsTheStatusLabelOnItsColour)
{
    StoryboardStatusPill pill(QStringLiteral("Completed"));
    EXPECT_EQ(pill.shown(), (StoryboardStatusLabel{QStringLiteral("Ready"), StoryboardColor::green}));
    EXPECT_EQ(pill.accessibleName(), QStringLiteral("Ready"));
    const int readyWidth = pill.sizeHint().width();
    pill.setStatus(QStringLiteral("generating_scenes"));
    EXPECT_EQ(pill.shown().label, QStringLiteral("Processing"));
    EXPECT_GT(pill.sizeHint().width(), readyWidth);

    pill.setStatus(QStringLiteral("failed"));
    pill.resize(pill.sizeHint());
    const QImage image = pill.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The capsule's middle, left of the text: red at 14 % over the window.
    const QColor fill = image.pixelColor(3, pill.height() / 2);
    EXPECT_GT(fill.red(), fill.green() + 10);
}
