#pragma once

// A frame's titles as the preview and the film draw them: a wide title low in the frame, a red star sticker at the
// left and a fire emoji sticker at the right (as the library's Stickers panel places one), and what a 320 × 180
// frame of them must show.
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "tests/editlab/support/TestMediaKit.h"

#include <QColor>
#include <QImage>
#include <QList>

#include <gtest/gtest.h>

namespace tessary::testmedia {

[[nodiscard]] inline QList<EditRecipe::Overlay> titleStarAndFire(double duration)
{
    EditRecipe::Overlay title;
    title.text = QStringLiteral("Hello Tessary");
    title.duration = duration;
    title.y = 0.75;
    EditRecipe::Overlay star;
    star.symbol = QStringLiteral("star.fill");
    star.color = QStringLiteral("#FF0000");
    star.duration = duration;
    star.x = 0.2;
    star.y = 0.3;
    EditRecipe::Overlay fire;
    fire.text = QStringLiteral("\U0001F525");
    fire.kind = QStringLiteral("sticker");
    fire.size = 160;
    fire.color = QStringLiteral("#FFFFFF");
    fire.shadow = false;
    fire.duration = duration;
    fire.x = 0.75;
    fire.y = 0.3;
    return {title, star, fire};
}

// The star red at its centre, strong colours filling the emoji's box and none on the grey clip beside it, the title
// white: pixel samples of a 320 × 180 frame.
inline void expectTitleStarAndFire(const QImage &frame)
{
    const QColor star = frame.pixelColor(64, 54);
    EXPECT_GT(star.red(), 180) << star.name().toStdString();
    EXPECT_LT(star.green(), 90) << star.name().toStdString();
    EXPECT_LT(star.blue(), 90) << star.name().toStdString();
    EXPECT_GE(saturatedPixels(frame, QRect(224, 38, 33, 33)), 60);
    EXPECT_EQ(saturatedPixels(frame, QRect(140, 38, 33, 33)), 0);
    int white = 0;
    for (int x = 60; x < 260; ++x)
        for (int y = 126; y < 144; ++y)
            white += frame.pixelColor(x, y).lightness() > 230 ? 1 : 0;
    EXPECT_GE(white, 40);
}

} // namespace tessary::testmedia
