// The library's Text panel: the two preset lists with every field, the preview text and picture of a tile, a title
// in a style at the playhead (snapped to the frame, a free track each), and the pages of its rail.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/kit/StudioChoices.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/library/CaptionsPanel.h"
#include "Tessary/editstudio/library/TextPanel.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using editlab::test::DocumentRig;
using Animation = EditRecipe::Animation;

// Two stills ending at 4 s each, at 30 fps. The frame rate matters most here: the expected start
// of 37/30 in the playhead test rests on it, so changing it means working out that value again.
EditRecipe film()
{
    return EditRecipe::fromProjectFile(QByteArray(R"({
        "output": {"fps": 30},
        "segments": [{"file": "a.png", "end": 4}, {"file": "b.png", "end": 4}]})"));
}

// Looks a preset up by its shown name and returns a reference into the list it was given, so the
// result may be used only as long as that list lives.
const TextStyle &style(const std::vector<TextStyle> &styles, const QString &name)
{
    const auto found = std::find_if(styles.begin(), styles.end(), [&](const TextStyle &each) { return each.name == name; });
    EXPECT_NE(found, styles.end()) << name.toStdString();
    return *found;
}

TEST(TextPanel, ThePresetsCarryEveryFieldTheirTableGives)
{
    const std::vector<TextStyle> &basic = basicTextStyles();
    QStringList names;
    for (const TextStyle &each : basic)
        names << each.name;
    // Compares the whole list, so the order is pinned along with the names: adding, renaming or
    // moving a basic style has to be matched here.
    EXPECT_EQ(names, (QStringList{"Default text", "Title", "Subtitle", "Outline", "Box", "Lower third"}));
    // What the basic styles share: a 3 s length, no fade, and no kind, track or symbol set. The
    // start of 0 is only a starting value; the playhead test below shows it replaced when a tile
    // is activated, while the 3 s stay.
    for (const TextStyle &each : basic) {
        SCOPED_TRACE(each.name.toStdString());
        EXPECT_EQ(each.overlay.start, 0);
        EXPECT_EQ(each.overlay.duration, 3);
        EXPECT_EQ(each.overlay.fade, 0);
        EXPECT_EQ(each.overlay.kind, std::nullopt);
        EXPECT_EQ(each.overlay.track, std::nullopt);
        EXPECT_EQ(each.overlay.symbol, std::nullopt);
    }
    EXPECT_EQ(style(basic, QStringLiteral("Default text")).overlay.text, QStringLiteral("Default text"));
    EXPECT_EQ(style(basic, QStringLiteral("Title")).overlay.size, 110);
    EXPECT_EQ(style(basic, QStringLiteral("Title")).overlay.y, 0.45);
    EXPECT_EQ(style(basic, QStringLiteral("Subtitle")).overlay.bold, false);
    EXPECT_EQ(style(basic, QStringLiteral("Subtitle")).overlay.y, 0.82);
    EXPECT_EQ(style(basic, QStringLiteral("Outline")).overlay.stroke, QStringLiteral("#000000"));
    EXPECT_EQ(style(basic, QStringLiteral("Outline")).overlay.strokeWidth, 4);
    const EditRecipe::Overlay &box = style(basic, QStringLiteral("Box")).overlay;
    EXPECT_EQ(box.color, QStringLiteral("#111111"));
    // Stops the test when the background is absent, since the next two checks dereference the
    // optional.
    ASSERT_TRUE(box.background.has_value());
    EXPECT_TRUE(box.background->startsWith(QStringLiteral("#FFFFFF")));
    // Nine characters are the "#", the six digits of white and two more digits, whose value is
    // left open here.
    EXPECT_EQ(box.background->size(), 9);
    EXPECT_EQ(box.shadow, false);
    const EditRecipe::Overlay &lower = style(basic, QStringLiteral("Lower third")).overlay;
    EXPECT_EQ(lower.align, QStringLiteral("left"));
    EXPECT_EQ(lower.x, 0.3);
    EXPECT_EQ(lower.background, QStringLiteral("#000000AA"));

    const std::vector<TextStyle> &templates = templateTextStyles();
    // The rows below index the list from 0 to 7, so a wrong size must end the test before the loop
    // runs.
    ASSERT_EQ(templates.size(), 8u);
    // One row per template, found by its position and not by its name. A null text leaves the text
    // unchecked, as in row 0. An empty animation is still compared, so std::nullopt demands that
    // the template has none in that place.
    const struct {
        int index;
        const char *text;
        double size;
        const char *color;
        std::optional<Animation> in, out, loop;
    } cases[] = {
        {0, nullptr, 96, "#FF4FD8", std::nullopt, std::nullopt, Animation{QStringLiteral("flicker"), 1.5}},
        {1, "WOW!", 140, "#FFE14D", Animation{QStringLiteral("pop"), 0.45}, std::nullopt, std::nullopt},
        {2, "Once upon a time…", 64, "#FFFFFF", Animation{QStringLiteral("typewriter"), 1.5}, std::nullopt, std::nullopt},
        {3, "C H A P T E R  O N E", 58, "#FFFFFF", Animation{QStringLiteral("fade"), 1}, Animation{QStringLiteral("fade"), 1},
            std::nullopt},
        {4, "Rising", 88, "#FFFFFF", Animation{QStringLiteral("slide-up"), 0.6}, std::nullopt, std::nullopt},
        {5, "NEW", 70, "#FFFFFF", std::nullopt, std::nullopt, Animation{QStringLiteral("pulse"), 1}},
        {6, "The End", 110, "#FFFFFF", std::nullopt, std::nullopt, std::nullopt},
        {7, "BOOM", 130, "#FF3B30", std::nullopt, std::nullopt, Animation{QStringLiteral("shake"), 0.6}},
    };
    for (const auto &each : cases) {
        const EditRecipe::Overlay &overlay = templates[size_t(each.index)].overlay;
        SCOPED_TRACE(templates[size_t(each.index)].name.toStdString());
        // The texts go through fromUtf8 because row 2 ends in "…", which takes several bytes; read
        // as Latin-1 it would become several characters and never match.
        if (each.text)
            EXPECT_EQ(overlay.text, QString::fromUtf8(each.text));
        EXPECT_EQ(overlay.size, each.size);
        EXPECT_EQ(overlay.color, QString::fromLatin1(each.color));
        // Every template sits in the middle of the picture, unlike basic styles such as Title at
        // 0.45 or Lower third at 0.3 across.
        EXPECT_EQ(overlay.x, 0.5);
        EXPECT_EQ(overlay.y, 0.5);
        EXPECT_EQ(overlay.animIn, each.in);
        EXPECT_EQ(overlay.animOut, each.out);
        EXPECT_EQ(overlay.animLoop, each.loop);
    }
    // Fields that only single templates are checked for, again by position; reordering the
    // templates breaks these lines as well as the table.
    EXPECT_EQ(templates[0].name, QStringLiteral("Neon"));
    EXPECT_EQ(templates[2].overlay.font, QStringLiteral("Courier New"));
    EXPECT_EQ(templates[3].overlay.letterSpacing, 8);
    EXPECT_EQ(templates[5].overlay.background, QStringLiteral("#FF6F61"));
    EXPECT_EQ(templates[6].overlay.italic, true);
    EXPECT_EQ(templates[6].overlay.font, QStringLiteral("Georgia"));

    // A tile shows the first two words of its text, split at single spaces.
    EXPECT_EQ(textStylePreviewText(templates[2].overlay), QStringLiteral("Once upon"));
    // The letters of this title are parted by spaces, so each letter counts as a word and the
    // first two are "C" and "H".
    EXPECT_EQ(textStylePreviewText(templates[3].overlay), QStringLiteral("C H"));
    EXPECT_EQ(textStylePreviewText(templates[4].overlay), QStringLiteral("Rising"));
    // An overlay without text has no words to show, so the preview falls back to "Aa".
    EXPECT_EQ(textStylePreviewText(EditRecipe::Overlay{}), QStringLiteral("Aa"));
}

TEST(TextPanel, AStyleTilePutsItsTitleAtThePlayheadOnAFreeTrack)
{
    DocumentRig rig;
    auto document = rig.make(film());
    document->refreshPlacements();
    // 1.234 s at 30 fps is frame 37.02, so the title is expected to start at frame 37, about
    // 1.2333 s.
    document->seek(1.234);
    TextPanel panel(*document);
    panel.resize(460, 520);
    panel.show();
    QCoreApplication::processEvents();
    // Tiles are found by object name, a fixed prefix followed by the style's name, so renaming a
    // style also changes what has to be looked up here.
    auto *lower = panel.findChild<StudioTile *>(QStringLiteral("studio.library.textStyle.Lower third"));
    ASSERT_NE(lower, nullptr);
    test::saveUiScreenshot(panel, QStringLiteral("library-text"));
    // Emits the tile's signal directly instead of clicking. The playhead does not move between the
    // two, so both titles cover the same 3 s and cannot share a track.
    emit lower->activated();
    emit lower->activated();
    const QList<EditRecipe::Overlay> overlays = *document->recipe().overlays;
    // Guards the indexing of both overlays below.
    ASSERT_EQ(overlays.size(), 2);
    EXPECT_DOUBLE_EQ(overlays[0].start, 37.0 / 30) << "snapped down to the frame";
    EXPECT_EQ(overlays[0].duration, 3);
    EXPECT_EQ(overlays[0].align, QStringLiteral("left"));
    EXPECT_EQ(overlays[0].x, 0.3);
    EXPECT_EQ(overlays[0].y, 0.82);
    EXPECT_EQ(overlays[0].shadow, false);
    EXPECT_EQ(overlays[0].text, style(basicTextStyles(), QStringLiteral("Lower third")).overlay.text)
        << "the style's own text";
    EXPECT_NE(overlays[0].track, overlays[1].track) << "two titles, two tracks";

    // The templates page, its tiles' pictures drawn over the dark ground; then the captions page.
    ASSERT_GE(panel.rail()->items().size(), 3u);
    // Rail items are reached by position: 1 opens the templates and 2, further down, the captions.
    panel.rail()->items()[1]->click();
    QCoreApplication::processEvents();
    auto *shake = panel.findChild<StudioTile *>(QStringLiteral("studio.library.textStyle.Shake"));
    ASSERT_NE(shake, nullptr);
    test::saveUiScreenshot(panel, QStringLiteral("library-text-templates"));
    auto *preview = shake->findChild<TextStylePreview *>();
    ASSERT_NE(preview, nullptr);
    // Gives the preview a known size before it is grabbed, so the search for red does not depend
    // on how the panel laid the tile out.
    preview->resize(120, 72);
    const QImage picture = preview->grab().toImage();
    bool reddish = false;
    for (int y = 0; y < picture.height() && !reddish; ++y) {
        for (int x = 0; x < picture.width() && !reddish; ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // The text's #FF3B30 is 255, 59, 48 and passes all three limits. White fails on green
            // and blue, and a dark ground fails on red. The margins leave room for softened edges,
            // and one matching pixel ends both loops.
            reddish = pixel.red() > 180 && pixel.green() < 120 && pixel.blue() < 120;
        }
    }
    EXPECT_TRUE(reddish) << "the red BOOM is drawn on the tile";
    panel.rail()->items()[2]->click();
    QCoreApplication::processEvents();
    EXPECT_NE(panel.findChild<CaptionsPanel *>(), nullptr);
}

} // namespace
} // namespace tessary::editstudio
