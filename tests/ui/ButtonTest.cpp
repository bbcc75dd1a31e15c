#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QGraphicsDropShadowEffect>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tessary;

namespace {

// A black stage holding one button of a fixed size, drawn offscreen.
struct ButtonStage {
    QWidget stage;
    TessaryButton *button;

    explicit ButtonStage(ButtonKind kind, QSize size = QSize(200, 36))
    {
        installApplicationUi(false);
        QPalette palette = stage.palette();
        palette.setColor(QPalette::Window, Qt::black);
        stage.setPalette(palette);
        stage.setAutoFillBackground(true);
        button = new TessaryButton(kind, &stage);
        button->setFixedSize(size);
        button->move(0, 0);
        stage.resize(size);
    }

    QColor pixel(int x, int y) { return test::grabbed(stage).pixelColor(x, y); }
};

} // namespace

TEST(TessaryButton, FillAndScaleByKindPressAndEnablement)
{
    const QColor black(Qt::black);
    const QColor accent = namedColor(NamedColor::appAccent, ColorScheme::dark);
    struct Case {
        ButtonKind kind;
        bool pressed;
        bool enabled;
        QColor fill;
        qreal scale;
    };
    const Case cases[] = {
        {ButtonKind::primary, false, true, accent, 1},
        {ButtonKind::primary, true, true, withOpacity(accent, 0.78), 0.98},
        {ButtonKind::primary, false, false, withOpacity(accent, 0.38), 1},
        {ButtonKind::secondary, false, true, QColor::fromRgbF(1, 1, 1, 0.08f), 1},
        {ButtonKind::secondary, true, true, QColor::fromRgbF(1, 1, 1, 0.14f), 0.98},
        {ButtonKind::secondary, false, false, QColor::fromRgbF(1, 1, 1, 0.08f * 0.38f), 1},
        {ButtonKind::quiet, false, true, QColor::fromRgbF(1, 1, 1, 0.001f), 1},
        {ButtonKind::quiet, true, true, QColor::fromRgbF(1, 1, 1, 0.10f), 0.98},
        {ButtonKind::quiet, true, false, QColor::fromRgbF(1, 1, 1, 0.10f * 0.38f), 0.98},
    };
    for (const Case &c : cases) {
        const std::string label = buttonKindName(c.kind).toStdString() + (c.pressed ? " pressed" : "")
            + (c.enabled ? "" : " disabled");
        const ButtonLook look = buttonLook(c.kind, c.pressed ? 1 : 0, false, c.enabled, ColorScheme::dark);
        EXPECT_DOUBLE_EQ(look.scale, c.scale) << label;

        ButtonStage stage(c.kind);
        stage.button->setDown(c.pressed);
        stage.button->setEnabled(c.enabled);
        EXPECT_TRUE(test::closeColors(stage.pixel(100, 18), test::over(c.fill, black))) << label;
        // At 98 % the 200-pixel button leaves its two outer columns on each side.
        const QColor edge = stage.pixel(1, 18);
        if (c.scale < 1)
            EXPECT_TRUE(test::closeColors(edge, black)) << label;
        else
            EXPECT_TRUE(test::closeColors(edge, test::over(c.fill, black))) << label;
    }
}

TEST(TessaryButton, SizesPaddingAndTheRoundedHitArea)
{
    installApplicationUi(false);
    TessaryButton primary(ButtonKind::primary, QStringLiteral("Continue"));
    TessaryButton quiet(ButtonKind::quiet, QStringLiteral("Continue"));
    EXPECT_EQ(primary.sizeHint().height(), kButtonMinimumHeight);
    const int textWidth = QFontMetrics(primary.font()).horizontalAdvance(QStringLiteral("Continue"));
    EXPECT_EQ(primary.sizeHint().width(), textWidth + 28);
    EXPECT_EQ(quiet.sizeHint().width(), textWidth + 18);
    EXPECT_EQ(primary.font().family(), QStringLiteral("Inter"));
    EXPECT_EQ(primary.font().weight(), QFont::Medium);
    EXPECT_EQ(primary.property(kButtonKindProperty).toString(), QStringLiteral("primary"));

    // A plain push button tagged for the style measures the same under the application style.
    QPushButton tagged(QStringLiteral("Continue"));
    tagged.setProperty(kButtonKindProperty, QStringLiteral("primary"));
    tagged.setFont(primary.font());
    EXPECT_EQ(tagged.sizeHint().height(), kButtonMinimumHeight);
}

TEST(TessaryButton, QuietButtonTakesClicksOverItsShapeButNotItsCorners)
{
    ButtonStage stage(ButtonKind::quiet, QSize(120, 36));
    stage.stage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.stage));
    QSignalSpy clicks(stage.button, &QAbstractButton::clicked);
    QTest::mouseClick(stage.button, Qt::LeftButton, {}, QPoint(60, 18));
    QTest::mouseClick(stage.button, Qt::LeftButton, {}, QPoint(5, 18));
    EXPECT_EQ(clicks.count(), 2);
    QTest::mouseClick(stage.button, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(stage.button, Qt::LeftButton, {}, QPoint(118, 34));
    EXPECT_EQ(clicks.count(), 2);
}

TEST(TessaryButton, CompactIconButtonSelectedCardShadowAndForeground)
{
    ButtonStage stage(ButtonKind::compactIcon, QSize(42, 42));
    EXPECT_EQ(stage.button->sizeHint(), QSize(42, 42));
    stage.button->setIcon(symbolIcon(QStringLiteral("plus")));
    EXPECT_EQ(stage.button->graphicsEffect(), nullptr);
    EXPECT_TRUE(test::closeColors(stage.pixel(3, 21), test::over(QColor::fromRgbF(1, 1, 1, 0.001f), Qt::black)));

    stage.button->setSelected(true);
    EXPECT_NE(qobject_cast<QGraphicsDropShadowEffect *>(stage.button->graphicsEffect()), nullptr);
    EXPECT_TRUE(test::closeColors(stage.pixel(3, 21), namedColor(NamedColor::appCard, ColorScheme::dark), 3));
    const ButtonLook selected = buttonLook(ButtonKind::compactIcon, 0, true, true, ColorScheme::dark);
    EXPECT_EQ(selected.foreground, QColor(Qt::white));
    EXPECT_DOUBLE_EQ(selected.cornerRadius, 14);
    EXPECT_TRUE(selected.shadow);
    const ButtonLook plain = buttonLook(ButtonKind::compactIcon, 0, false, true, ColorScheme::light);
    EXPECT_EQ(plain.foreground, secondaryColor(ColorScheme::light));
    // The plus glyph is drawn white in its middle when selected.
    EXPECT_GT(stage.pixel(21, 21).lightness(), 200);
    stage.button->setSelected(false);
    EXPECT_EQ(stage.button->graphicsEffect(), nullptr);
}

TEST(TessaryButton, PressEasesInAndSettlesBackToTheButtonsState)
{
    ButtonStage stage(ButtonKind::primary);
    stage.stage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.stage));
    QTest::mousePress(stage.button, Qt::LeftButton, {}, QPoint(100, 18));
    const qreal early = TessaryStyle::pressProgress(stage.button, true);
    EXPECT_LT(early, 1);
    QTest::qWait(kPressDurationMs + 80);
    EXPECT_DOUBLE_EQ(TessaryStyle::pressProgress(stage.button, true), 1);
    QTest::mouseRelease(stage.button, Qt::LeftButton, {}, QPoint(100, 18));
    QTest::qWait(kPressDurationMs + 80);
    EXPECT_DOUBLE_EQ(TessaryStyle::pressProgress(stage.button, false), 0);
}
