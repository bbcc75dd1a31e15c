// Title pictures: text sizing and style defaults, symbol and picture sizes, emoji stickers in their own colours, the 8192-pixel refusal, and the cache
// that survives moves and retiming but not a new colour, font or wording.
#include "Tessary/editlab/cli/SymbolSetImages.h"
#include "Tessary/editlab/render/EditLabCompositor.h"
#include "Tessary/editlab/render/EditLabFramePlan.h"
#include "Tessary/editlab/render/TitleRenderer.h"

#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

// Symbol drawing that records its calls; draws a square of the point size, or nothing.
class RecordingSymbols final : public SymbolImages {
public:
    // The call is recorded before the drawing switch is looked at, so failed attempts count too.
    // Tests rely on that to tell a retry from a remembered failure.
    std::optional<QImage> draw(const QString &name, const RGBAColor &color, double pointSize) override
    {
        calls.append({name, pointSize});
        lastColor = color;
        if (!drawing)
            return std::nullopt;
        // The fraction is cut off: a point size of 172.8 gives a square of 172 pixels.
        const int side = int(pointSize);
        QImage picture(side, side, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        return picture;
    }

    // Set to false to make draw return nothing, as for a symbol that cannot be drawn.
    bool drawing = true;
    QList<std::pair<QString, double>> calls;
    RGBAColor lastColor;
};

// The symbol source and the title caches are static state of TitleRenderer, shared by the tests in
// this process. The rig empties the caches and installs a fresh recorder at the start, then undoes
// both at the end, so call counts and cache keys in one test do not depend on pictures drawn by
// another.
struct TitleRig {
    std::shared_ptr<RecordingSymbols> symbols = std::make_shared<RecordingSymbols>();

    TitleRig()
    {
        TitleRenderer::clearCaches();
        TitleRenderer::installSymbolImages(symbols);
    }
    ~TitleRig()
    {
        TitleRenderer::installSymbolImages(nullptr);
        TitleRenderer::clearCaches();
    }
    // A copy would uninstall the symbols and empty the caches a second time when it is destroyed,
    // possibly in the middle of a test.
    TitleRig(const TitleRig &) = delete;
    TitleRig &operator=(const TitleRig &) = delete;
};

EditRecipe::Overlay titleText(const QString &text)
{
    EditRecipe::Overlay overlay;
    overlay.text = text;
    overlay.duration = 3;
    return overlay;
}

// Builds a new EditRenderer for each call, so a picture that two calls share must come from a
// cache that outlives the renderer. An empty result means that no picture was made.
std::optional<QImage> titleAt(const EditRecipe::Overlay &overlay, RenderSize render = RenderSize{1920, 1080},
                              const QString &base = {})
{
    return EditRenderer(EditRecipe{}, base).titleImage(overlay, render);
}

TEST(TitleRenderer, TextScalesWithTheRenderHeightAndWrapsAtItsWidth)
{
    const EditRecipe::Overlay overlay = titleText(QStringLiteral("Hello"));
    const TextTitleMetrics hd = TitleRenderer::textMetrics(overlay, RenderSize{1920, 1080});
    // At 1080 pixels high the font is 1/15 of the height, the wrapping width is 92% of the 1920
    // pixel width, and the margin is a third of the font size. Doubling both sides of the film
    // doubles all three values.
    EXPECT_DOUBLE_EQ(hd.fontSize, 72);
    EXPECT_DOUBLE_EQ(hd.wrapWidth, 1766.4);
    EXPECT_DOUBLE_EQ(hd.margin, 24);
    const TextTitleMetrics uhd = TitleRenderer::textMetrics(overlay, RenderSize{3840, 2160});
    EXPECT_DOUBLE_EQ(uhd.fontSize, 144);
    EXPECT_DOUBLE_EQ(uhd.wrapWidth, 3532.8);
    EXPECT_DOUBLE_EQ(uhd.margin, 48);

    TitleRig rig;
    const std::optional<QImage> line = titleAt(overlay);
    ASSERT_TRUE(line);
    // 48 is the two 24 pixel margins together, so a wider picture has room for letters between
    // them.
    EXPECT_GT(line->width(), 48);
    EXPECT_GT(line->height(), 72);
    // A long text wraps into lines no wider than the wrapping width less the margins.
    const std::optional<QImage> wrapped = titleAt(titleText(QStringLiteral("word ").repeated(200)));
    ASSERT_TRUE(wrapped);
    // 1767 is the wrapping width of 1766.4 rounded up to whole pixels.
    EXPECT_LE(wrapped->width(), 1767);
    // More than five font sizes high, which a single line of this text could not reach.
    EXPECT_GT(wrapped->height(), 5 * 72);
}

// The columns a picture has ink in (alpha above a quarter): first and last.
std::pair<int, int> inkColumns(const QImage &image)
{
    // The search starts with the ends crossed. A picture without ink returns {width, -1}, whose
    // negative span fails the caller's check that the letters fill the line.
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

TEST(TitleRenderer, AWideTitleFitsItsMeasuredBoxWithItsMargins)
{
    // Laid out and drawn in the same unit: the letters fill the measured line and stop at the margins on both sides,
    // in every alignment and at two film sizes, and the measured size is the drawn picture's.
    TitleRig rig;
    for (const RenderSize render : {RenderSize{1920, 1080}, RenderSize{1280, 720}}) {
        for (const char *align : {"center", "left", "right"}) {
            EditRecipe::Overlay overlay = titleText(QStringLiteral("Hello Tessary"));
            // A shadow is ink as well and could shift the first and last column away from the
            // letters being measured.
            overlay.shadow = false;
            overlay.align = QString::fromLatin1(align);
            const TextTitleMetrics metrics = TitleRenderer::textMetrics(overlay, render);
            const std::optional<QImage> picture = titleAt(overlay, render);
            ASSERT_TRUE(picture);
            // overlayTextSize has to agree with the drawing to the pixel, given the font size and
            // wrapping width that textMetrics reports for the same overlay and film size.
            EXPECT_EQ(TitleRenderer::overlayTextSize(*overlay.text, overlay, metrics.fontSize, metrics.wrapWidth),
                      picture->size());
            const auto [first, last] = inkColumns(*picture);
            const double textWidth = picture->width() - 2 * metrics.margin;
            // Half a margin of tolerance lets glyph edges lean out of the text box: with a margin
            // of 24, ink may start at column 12 but no earlier.
            EXPECT_GE(first, metrics.margin * 0.5) << align << " at " << render.height;
            EXPECT_LE(last, picture->width() - 1 - metrics.margin * 0.5) << align << " at " << render.height;
            // Guards against text drawn smaller than it was measured, which would keep clear of
            // both margins and still be wrong.
            EXPECT_GE(last - first, 0.9 * textWidth) << align << " at " << render.height;
        }
    }
}

TEST(TitleRenderer, StyleDefaultsHeavyWithShadowAndOutlineOnlyWithAWidth)
{
    EditRecipe::Overlay overlay = titleText(QStringLiteral("x"));
    TextTitleStyle style = TitleRenderer::textStyle(overlay, 72);
    EXPECT_EQ(style.font.weight(), QFont::ExtraBold);
    EXPECT_TRUE(style.shadow);
    EXPECT_FALSE(style.outline);
    EXPECT_EQ(style.color, (RGBAColor{1, 1, 1, 1}));
    EXPECT_EQ(style.alignment, Qt::AlignHCenter);

    overlay.bold = false;
    overlay.shadow = false;
    // A stroke colour without a width gives no outline; the width is what switches it on, and a
    // width of 0 below counts as none.
    overlay.stroke = QStringLiteral("#000000");
    overlay.align = QStringLiteral("right");
    overlay.letterSpacing = 2;
    style = TitleRenderer::textStyle(overlay, 72);
    EXPECT_EQ(style.font.weight(), QFont::Medium);
    EXPECT_FALSE(style.shadow);
    EXPECT_FALSE(style.outline);
    EXPECT_EQ(style.alignment, Qt::AlignRight);
    EXPECT_NEAR(style.font.letterSpacing(), 7.2, 1.0 / 64); // the font keeps 1/64 pixel steps
    overlay.strokeWidth = 0;
    EXPECT_FALSE(TitleRenderer::textStyle(overlay, 72).outline);
    overlay.strokeWidth = 3;
    style = TitleRenderer::textStyle(overlay, 72);
    ASSERT_TRUE(style.outline);
    // The overlay's width is a percentage of the font size and is doubled for the style: 3 at 72
    // pixels gives 2 × 2.16 = 4.32.
    EXPECT_DOUBLE_EQ(style.outlineWidth, 2 * 3 * 72 / 100.0);

    // The shadow darkens below the letters: a shadowless title has clear pixels there.
    TitleRig rig;
    EditRecipe::Overlay plain = titleText(QStringLiteral("I"));
    plain.shadow = false;
    EditRecipe::Overlay shaded = titleText(QStringLiteral("I"));
    const QImage without = *titleAt(plain);
    const QImage with = *titleAt(shaded);
    // The shadow must not enlarge the picture; with equal sizes the two alpha sums below can be
    // compared directly.
    ASSERT_EQ(without.size(), with.size());
    // Adds up the alpha of the whole picture, so even a faint, soft shadow raises the total.
    const auto coverage = [](const QImage &image) {
        qint64 total = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                total += qAlpha(image.pixel(x, y));
        return total;
    };
    EXPECT_GT(coverage(with), coverage(without));
}

TEST(TitleRenderer, StickersAndPicturesTakeTheirShareOfTheFrame)
{
    TitleRig rig;
    EditRecipe::Overlay sticker;
    sticker.symbol = QStringLiteral("star.fill");
    // With both a symbol and a text set, the symbol is drawn; the recorded call below shows it.
    sticker.text = QStringLiteral("ignored");
    sticker.color = QStringLiteral("#FF0000");
    EXPECT_DOUBLE_EQ(TitleRenderer::symbolPointSize(sticker, RenderSize{1920, 1080}), 216);
    const std::optional<QImage> star = titleAt(sticker);
    ASSERT_TRUE(star);
    ASSERT_EQ(rig.symbols->calls.size(), 1);
    EXPECT_EQ(rig.symbols->calls[0].first, QStringLiteral("star.fill"));
    // The symbol is requested at 80% of its nominal size: 0.8 × 216 = 172.8.
    EXPECT_DOUBLE_EQ(rig.symbols->calls[0].second, 172.8);
    EXPECT_EQ(rig.symbols->lastColor, (RGBAColor{1, 0, 0, 1}));
    // The same sticker moved is the cached picture; without a symbol map there is none.
    sticker.x = 0.9;
    // Equal cache keys mean that both QImages share the same pixel data, which is stronger than
    // looking alike. The unchanged call count confirms that nothing was redrawn.
    EXPECT_EQ(titleAt(sticker)->cacheKey(), star->cacheKey());
    EXPECT_EQ(rig.symbols->calls.size(), 1);
    TitleRenderer::installSymbolImages(nullptr);
    // A new name is needed here: star.fill is already cached, so asking for it again would not
    // show what happens without a symbol source.
    sticker.symbol = QStringLiteral("heart");
    EXPECT_FALSE(titleAt(sticker));

    EditRecipe::Overlay picture;
    picture.size = 0.5;
    // The size is a share of the film's width: 0.5 × 1920 = 960 pixels, and 960 / 4000 = 0.24. A
    // picture one pixel wide is scaled up by 960, so the scale itself has no upper limit here.
    EXPECT_DOUBLE_EQ(TitleRenderer::pictureScale(picture, RenderSize{1920, 1080}, 4000), 0.24);
    EXPECT_DOUBLE_EQ(TitleRenderer::pictureScale(picture, RenderSize{1920, 1080}, 1), 960);
    QTemporaryDir folder;
    QImage logo(400, 200, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(folder.filePath(QStringLiteral("logo.png"))));
    picture.image = QStringLiteral("logo.png");
    // Text takes precedence over an image, as the last case of this test shows, so it is cleared
    // to let the file be used.
    picture.text.reset();
    const std::optional<QImage> placed = titleAt(picture, RenderSize{1920, 1080}, folder.path());
    ASSERT_TRUE(placed);
    // The 400 pixel logo is scaled by 2.4 to 960, and its height follows from 200 to 480, keeping
    // the proportions.
    EXPECT_EQ(placed->size(), QSize(960, 480));
    picture.image = QStringLiteral("missing.png");
    EXPECT_FALSE(titleAt(picture, RenderSize{1920, 1080}, folder.path()));
    EditRecipe::Overlay both = titleText(QStringLiteral("text wins"));
    both.image = QStringLiteral("logo.png");
    EXPECT_NE(titleAt(both, RenderSize{1920, 1080}, folder.path())->size(), QSize(960, 480));
}

TEST(TitleRenderer, AnEmojiStickerIsItsFacesColourPictureWithOutlineAndShadowFromItsShape)
{
    TitleRenderer::clearCaches();
    // The sticker is drawn with SymbolSetImages instead of the recorder, because its real colours
    // are under test. That is why this test installs and clears the shared state itself rather
    // than through TitleRig.
    TitleRenderer::installSymbolImages(std::make_shared<SymbolSetImages>());
    EditRecipe::Overlay fire;
    fire.kind = QStringLiteral("sticker");
    fire.text = QStringLiteral("\U0001F525");
    fire.size = 160;
    // White makes a wrong drawing visible: if the overlay's colour filled the shape, the warm
    // pixels counted below would be missing.
    fire.color = QStringLiteral("#FFFFFF");
    fire.shadow = false;
    const RenderSize render{1920, 1080};
    const std::optional<QImage> plain = titleAt(fire);
    ASSERT_TRUE(plain);
    const TextTitleMetrics metrics = TitleRenderer::textMetrics(fire, render);
    EXPECT_EQ(plain->size(), TitleRenderer::overlayTextSize(*fire.text, fire, metrics.fontSize, metrics.wrapWidth));
    // Counts the pixels that satisfy a colour test. The thresholds used with it are loose lower
    // bounds, so small differences in scaling or smoothing do not matter.
    const auto count = [](const QImage &picture, const std::function<bool(const QColor &)> &kind) {
        int found = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                found += kind(picture.pixelColor(x, y)) ? 1 : 0;
        return found;
    };
    // Nearly opaque red to orange. (255, 140, 0) passes, while white fails because its blue is not
    // below 120.
    const auto warm = [](const QColor &colour) {
        return colour.alpha() > 200 && colour.red() > 180 && colour.blue() < 120 && colour.red() - colour.blue() > 100;
    };
    const auto blue = [](const QColor &colour) {
        return colour.alpha() > 200 && colour.blue() > 200 && colour.red() < 60 && colour.green() < 60;
    };
    // Near black with alpha as low as 21, since a soft shadow is mostly translucent.
    const auto shade = [](const QColor &colour) {
        return colour.alpha() > 20 && colour.red() < 20 && colour.green() < 20 && colour.blue() < 20;
    };
    // The flame in its own colours, not a white or empty outline fill.
    EXPECT_GT(count(*plain, warm), 2000);
    // No blue and no near-black pixels in the plain sticker means that those found in the styled
    // one come from the outline and the shadow.
    EXPECT_EQ(count(*plain, blue), 0);
    EXPECT_EQ(count(*plain, shade), 0);

    // An outline rings the picture's shape in its colour, and the shadow falls from it.
    fire.stroke = QStringLiteral("#0000FF");
    fire.strokeWidth = 4;
    fire.shadow = true;
    const std::optional<QImage> styled = titleAt(fire);
    ASSERT_TRUE(styled);
    // Outline and shadow fit into the room the plain picture already has, so switching them on
    // does not change the sticker's size.
    EXPECT_EQ(styled->size(), plain->size());
    EXPECT_GT(count(*styled, blue), 300);
    EXPECT_GT(count(*styled, shade), 100);
    EXPECT_GT(count(*styled, warm), 2000);
    TitleRenderer::installSymbolImages(nullptr);
    TitleRenderer::clearCaches();
}

TEST(TitleRenderer, PicturesOver8192PixelsASideAreNotDrawn)
{
    TitleRig rig;
    EditRecipe::Overlay huge = titleText(QStringLiteral("Big"));
    huge.size = 1e7;
    EXPECT_FALSE(titleAt(huge));
    EditRecipe::Overlay wide = titleText(QStringLiteral("W"));
    wide.size = 6000; // one glyph over 8192 pixels high
    EXPECT_FALSE(titleAt(wide));
    EditRecipe::Overlay sticker;
    sticker.symbol = QStringLiteral("star");
    sticker.size = 100;
    EXPECT_FALSE(titleAt(sticker));
    // The oversized sticker is refused from its computed size, before the symbol source is asked
    // for an image.
    EXPECT_TRUE(rig.symbols->calls.isEmpty());

    QTemporaryDir folder;
    QImage logo(100, 100, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(folder.filePath(QStringLiteral("logo.png"))));
    EditRecipe::Overlay picture;
    picture.image = folder.filePath(QStringLiteral("logo.png"));
    // Ten times the film's width of 1920 would be 19200 pixels, far over the limit although the
    // file itself is only 100 pixels wide.
    picture.size = 10;
    EXPECT_FALSE(titleAt(picture));
}

TEST(TitleRenderer, CacheHitsOnPlacementAndTimingAndMissesOnStyleAndWording)
{
    TitleRig rig;
    EditRecipe::Overlay base = titleText(QStringLiteral("Cached"));
    base.color = QStringLiteral("#FFCC00");
    // The cache key of the first drawing stands for its pixel data; the changes below are compared
    // against it.
    const qint64 drawn = titleAt(base)->cacheKey();
    const std::function<void(EditRecipe::Overlay &)> hits[] = {
        [](EditRecipe::Overlay &o) { o.x = 0.1; },
        [](EditRecipe::Overlay &o) { o.y = 0.9; },
        [](EditRecipe::Overlay &o) { o.start = 7; },
        [](EditRecipe::Overlay &o) { o.duration = 9; },
        [](EditRecipe::Overlay &o) { o.rotation = 30; },
        [](EditRecipe::Overlay &o) { o.fade = 1; },
        [](EditRecipe::Overlay &o) { o.opacity = 0.2; },
        [](EditRecipe::Overlay &o) { o.track = 4; },
        [](EditRecipe::Overlay &o) { o.animIn = EditRecipe::Animation{QStringLiteral("pop"), {}}; },
    };
    for (const auto &change : hits) {
        // Each change is applied to a fresh copy of the base title, so a hit or a miss can be
        // traced to that one field.
        EditRecipe::Overlay moved = base;
        change(moved);
        EXPECT_EQ(titleAt(moved)->cacheKey(), drawn);
    }
    const std::function<void(EditRecipe::Overlay &)> misses[] = {
        [](EditRecipe::Overlay &o) { o.color = QStringLiteral("#00CCFF"); },
        [](EditRecipe::Overlay &o) { o.font = QStringLiteral("Serif"); },
        [](EditRecipe::Overlay &o) { o.text = QStringLiteral("Cached!"); },
        [](EditRecipe::Overlay &o) { o.size = 60; },
    };
    for (const auto &change : misses) {
        EditRecipe::Overlay restyled = base;
        change(restyled);
        EXPECT_NE(titleAt(restyled)->cacheKey(), drawn);
    }
    EXPECT_NE(titleAt(base, RenderSize{1280, 720})->cacheKey(), drawn);
    // The restyled and resized pictures were added beside the first one and did not push it out.
    EXPECT_EQ(titleAt(base)->cacheKey(), drawn);

    // A failed drawing is not remembered: it is tried again.
    rig.symbols->drawing = false;
    EditRecipe::Overlay sticker;
    sticker.symbol = QStringLiteral("nope");
    EXPECT_FALSE(titleAt(sticker));
    EXPECT_FALSE(titleAt(sticker));
    // Two requests gave two attempts. An empty result stored in the cache would have left the
    // count at one.
    EXPECT_EQ(rig.symbols->calls.size(), 2);
}

} // namespace
} // namespace tessary::editlab

namespace tessary::editlab {
namespace {

TEST(TitleRenderer, APlanDrawsNothingAndSharesTheTitlesWhoseStyleItKeeps)
{
    TitleRig rig;
    EditRecipe recipe;
    recipe.segments = {EditRecipe::Segment{}};
    EditRecipe::Overlay sticker;
    sticker.symbol = QStringLiteral("star");
    sticker.duration = 2;
    recipe.overlays = QList<EditRecipe::Overlay>{titleText(QStringLiteral("first")), sticker};
    const EditRenderer::Timeline timeline;
    const RenderSize render{1920, 1080};
    const auto first = EditRenderer(recipe, {}).framePlan(timeline, render);
    // This reference points into the content of the first plan, so that plan has to stay alive
    // while later plans are compared with it.
    const QList<EditLabFramePlan::Title> &drawnFirst = first->content()->titles;
    ASSERT_EQ(drawnFirst.size(), 2);
    EXPECT_TRUE(rig.symbols->calls.isEmpty());
    // Asking the title's picture for its image is what triggers the drawing; building the plan
    // only prepared it.
    ASSERT_TRUE(drawnFirst[1].picture->image());
    EXPECT_EQ(rig.symbols->calls.size(), 1);

    // Moved and retimed, the titles keep their pictures.
    (*recipe.overlays)[1].x = 0.2;
    (*recipe.overlays)[0].start = 1;
    // The previous plan is passed in so that titles with an unchanged style can take over its
    // picture objects.
    const auto second = EditRenderer(recipe, {}).framePlan(timeline, render, first.get());
    const QList<EditLabFramePlan::Title> &drawnSecond = second->content()->titles;
    ASSERT_EQ(drawnSecond.size(), 2);
    // Compares the shared pointers, not the pixels: the new plan must hold the very same picture
    // object.
    EXPECT_EQ(drawnSecond[0].picture, drawnFirst[0].picture);
    EXPECT_EQ(drawnSecond[1].picture, drawnFirst[1].picture);
    EXPECT_EQ(drawnSecond[0].start, 1);
    // The new position is read from the overlay and not from the shared picture: 0.2 × 1920 = 384.
    EXPECT_EQ(drawnSecond[1].centre.x(), 384);

    // A new colour or another render size takes a picture of its own, drawn when it is shown.
    (*recipe.overlays)[1].color = QStringLiteral("#FF0000");
    const auto third = EditRenderer(recipe, {}).framePlan(timeline, render, second.get());
    const std::shared_ptr<const TitlePicture> red = third->content()->titles[1].picture;
    EXPECT_NE(red, drawnSecond[1].picture);
    // The text title's picture has now been handed on twice, from the first plan to the second and
    // from there to the third.
    EXPECT_EQ(third->content()->titles[0].picture, drawnFirst[0].picture);
    // Still one drawing: the red picture exists as an object but has not been asked for its image.
    EXPECT_EQ(rig.symbols->calls.size(), 1);
    ASSERT_TRUE(red->image());
    EXPECT_EQ(rig.symbols->calls.size(), 2);
    EXPECT_EQ(rig.symbols->lastColor, (RGBAColor{1, 0, 0, 1}));
    const auto smaller = EditRenderer(recipe, {}).framePlan(timeline, RenderSize{1280, 720}, third.get());
    EXPECT_NE(smaller->content()->titles[0].picture, drawnFirst[0].picture);
    EXPECT_NE(smaller->content()->titles[1].picture, red);
    // The recipe's title now starts at 1 and the fresh one does not, so the start time is no part
    // of the style. The wording is, down to upper and lower case.
    EXPECT_TRUE(sameTitleStyle((*recipe.overlays)[0], titleText(QStringLiteral("first"))));
    EXPECT_FALSE(sameTitleStyle((*recipe.overlays)[0], titleText(QStringLiteral("First"))));
}

TEST(TitleRenderer, ATitleIsDrawnWhenAFrameFirstShowsIt)
{
    TitleRig rig;
    EditRecipe recipe;
    recipe.segments = {EditRecipe::Segment{}};
    EditRecipe::Overlay sticker;
    sticker.symbol = QStringLiteral("star");
    sticker.start = 1;
    sticker.duration = 2;
    // Without a fade the white square is at full strength while it is shown, so the middle pixel
    // can be checked for exactly 255.
    sticker.fade = 0;
    sticker.size = 0.5;
    recipe.overlays = QList<EditRecipe::Overlay>{sticker};
    const RenderSize render{64, 36};
    const auto plan = EditRenderer(recipe, {}).framePlan(EditRenderer::Timeline{}, render);
    const EditLabCompositor compositor;
    // Half a second lies before the title's start at 1, so composing this frame must leave its
    // picture undrawn.
    const QImage before = compositor.compose(*plan, ticksFromSeconds(0.5), {});
    EXPECT_TRUE(rig.symbols->calls.isEmpty());
    EXPECT_EQ(qGray(before.pixel(32, 18)), 0);
    const QImage shown = compositor.compose(*plan, ticksFromSeconds(1.5), {});
    EXPECT_EQ(qGray(shown.pixel(32, 18)), 255);
    (void)compositor.compose(*plan, ticksFromSeconds(2), {});
    // The frames at 1.5 and 2 seconds both show the sticker, yet it was drawn once: the second
    // reuses the first one's picture.
    EXPECT_EQ(rig.symbols->calls.size(), 1);
}

TEST(TitleRenderer, APictureFileChangedOnDiskShowsItsNewPixels)
{
    TitleRig rig;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("logo.png"));
    QImage blue(400, 200, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(file));
    EditRecipe recipe;
    EditRecipe::Overlay logo;
    logo.image = QStringLiteral("logo.png");
    logo.size = 0.5;
    logo.duration = 2;
    recipe.overlays = QList<EditRecipe::Overlay>{logo};
    const auto plan = EditRenderer(recipe, folder.path()).framePlan(EditRenderer::Timeline{}, RenderSize{1920, 1080});
    const std::shared_ptr<const TitlePicture> picture = plan->content()->titles.at(0).picture;
    const std::optional<QImage> first = picture->image();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(960, 480));
    EXPECT_EQ(first->pixel(480, 240), qRgb(0, 0, 255));
    // While the file is unchanged, repeated requests return the same pixel data instead of scaling
    // the logo again.
    EXPECT_EQ(picture->image()->cacheKey(), first->cacheKey());

    // The new file differs in shape as well as colour, so old pixels and an old scale would both
    // be noticed. 200 pixels scaled to 960 is a factor of 4.8 on both sides.
    QImage red(200, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(file));
    // The same picture object is asked again, with no new plan in between, so it has to notice the
    // changed file by itself.
    const std::optional<QImage> second = picture->image();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size(), QSize(960, 960));
    EXPECT_EQ(second->pixel(480, 480), qRgb(255, 0, 0));
}

TEST(TitleRenderer, APictureThatCannotBeDrawnStaysOutOfTheFrameUntilTheNextPlan)
{
    TitleRig rig;
    rig.symbols->drawing = false;
    EditRecipe recipe;
    recipe.segments = {EditRecipe::Segment{}};
    EditRecipe::Overlay sticker;
    sticker.symbol = QStringLiteral("unknown");
    sticker.duration = 2;
    sticker.fade = 0;
    recipe.overlays = QList<EditRecipe::Overlay>{sticker};
    const EditRenderer::Timeline timeline;
    const RenderSize render{64, 36};
    const auto first = EditRenderer(recipe, {}).framePlan(timeline, render);
    ASSERT_EQ(first->content()->titles.size(), 1);
    const std::shared_ptr<const TitlePicture> failing = first->content()->titles[0].picture;
    // Not yet failed, because no drawing has been tried; the flag is set by the first attempt,
    // made while composing the frame below.
    EXPECT_FALSE(failing->failed());
    const EditLabCompositor compositor;
    const QImage frame = compositor.compose(*first, ticksFromSeconds(1), {});
    // The frame is still composed, with black where the sticker would have been.
    EXPECT_EQ(qGray(frame.pixel(32, 18)), 0);
    EXPECT_TRUE(failing->failed());
    // Remembered for this plan: later frames do not draw it again.
    (void)compositor.compose(*first, ticksFromSeconds(1.5), {});
    // Asking the picture directly gives nothing either and makes no new attempt, so the call count
    // stays at one.
    EXPECT_FALSE(failing->image());
    EXPECT_EQ(rig.symbols->calls.size(), 1);

    // The next plan tries again, even with the style unchanged.
    rig.symbols->drawing = true;
    // The first plan is offered for sharing as usual, but a failed picture is not taken over.
    // Reusing it would carry the failure into the new plan and keep the sticker hidden.
    const auto second = EditRenderer(recipe, {}).framePlan(timeline, render, first.get());
    EXPECT_NE(second->content()->titles[0].picture, failing);
    EXPECT_EQ(qGray(compositor.compose(*second, ticksFromSeconds(1), {}).pixel(32, 18)), 255);
    // One failed attempt for the first plan and one successful drawing for the second.
    EXPECT_EQ(rig.symbols->calls.size(), 2);
}

} // namespace
} // namespace tessary::editlab
