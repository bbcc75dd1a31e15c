// The palette's overlay with its Escape key, and the toolbar glyph.
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PalettePanel.h"
#include "Tessary/ui/ToolbarGlyphButton.h"

#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace tessary;

namespace {

// A line edit that counts the Escape presses that reach it.
class EscapeCountingEdit final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        QLineEdit::keyPressEvent(event);
    }
};

struct PaletteStage {
    PaletteStage()
    {
        installApplicationUi(false);
        window.resize(900, 700);
        edit = new EscapeCountingEdit(&window);
        panel = new PalettePanel(
            [this](QWidget *parent) {
                ++made;
                auto *palette = new QLineEdit(parent);
                palette->setFixedSize(520, 48);
                return palette;
            },
            &window);
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
    }
    QWidget window;
    EscapeCountingEdit *edit;
    PalettePanel *panel;
    int made = 0;
};

} // namespace

TEST(PalettePanel, EscapeClosesItWhileShownAndReachesTheFocusedFieldOtherwise)
{
    PaletteStage stage;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.window));

    // Closed: Escape is the focused field's.
    QTest::keyClick(stage.edit, Qt::Key_Escape);
    EXPECT_EQ(stage.edit->escapes, 1);
    EXPECT_FALSE(stage.panel->escapeInstalled());

    // Open: the palette hangs 72 px below the top, centred, over a backdrop as large as the window.
    stage.panel->setShown(true);
    ASSERT_NE(stage.panel->palette(), nullptr);
    EXPECT_EQ(stage.made, 1);
    EXPECT_EQ(stage.panel->geometry(), stage.window.rect());
    EXPECT_EQ(stage.panel->palette()->geometry(), QRect((stage.window.width() - 520) / 2, 72, 520, 48));
    EXPECT_EQ(stage.panel->backdrop()->accessibleName(), QStringLiteral("Close"));
    EXPECT_TRUE(stage.panel->escapeInstalled());

    // Escape closes it and never reaches the field beneath, even sent straight to it.
    QSignalSpy shown(stage.panel, &PalettePanel::shownChanged);
    QTest::keyClick(stage.edit, Qt::Key_Escape);
    EXPECT_FALSE(stage.panel->isShown());
    EXPECT_EQ(stage.edit->escapes, 1);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_FALSE(stage.panel->escapeInstalled());
    // Once faded out the panel hides and drops its palette; the next showing makes a fresh one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stage.panel->isHidden(); }, 2000));
    EXPECT_EQ(stage.panel->palette(), nullptr);
    QTest::keyClick(stage.edit, Qt::Key_Escape);
    EXPECT_EQ(stage.edit->escapes, 2);

    // A click on the backdrop closes it; a click on the palette does not.
    stage.panel->setShown(true);
    EXPECT_EQ(stage.made, 2);
    QTest::mouseClick(stage.panel->palette(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(stage.panel->isShown());
    QTest::mouseClick(stage.panel->backdrop(), Qt::LeftButton, {}, QPoint(10, 500));
    EXPECT_FALSE(stage.panel->isShown());

    // Opened again while the last palette still fades out: a fresh one, not the last with what was typed in it.
    const QPointer<QWidget> fading = stage.panel->palette();
    ASSERT_NE(fading, nullptr);
    stage.panel->setShown(true);
    EXPECT_EQ(stage.made, 3);
    EXPECT_EQ(fading, nullptr);
    EXPECT_NE(stage.panel->palette(), nullptr);
}

TEST(ToolbarGlyph, ColoursAndHoverFill)
{
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const QColor primary = primaryColor(scheme);
        const QColor accent = namedColor(NamedColor::appAccent, scheme);
        EXPECT_EQ(toolbarGlyphColor(false, true, scheme), withOpacity(primary, 0.8));
        EXPECT_EQ(toolbarGlyphColor(false, false, scheme), withOpacity(primary, 0.3));
        // An `on` glyph keeps the accent whether enabled or not.
        EXPECT_EQ(toolbarGlyphColor(true, true, scheme), accent);
        EXPECT_EQ(toolbarGlyphColor(true, false, scheme), accent);
        EXPECT_EQ(toolbarGlyphFill(true, true, scheme), withOpacity(primary, 0.07));
        EXPECT_EQ(toolbarGlyphFill(true, false, scheme), std::nullopt);
        EXPECT_EQ(toolbarGlyphFill(false, true, scheme), std::nullopt);
    }
}

TEST(ToolbarGlyph, DrawsTheHoverFillOnlyWhenEnabled)
{
    installApplicationUi(false);
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    window.setPalette(palette);
    auto *glyph = new ToolbarGlyphButton(QStringLiteral("magnifyingglass"), &window);
    EXPECT_EQ(glyph->size(), QSize(28, 28));
    window.resize(40, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QEnterEvent enter(QPointF(14, 14), QPointF(14, 14), QPointF(14, 14));
    QApplication::sendEvent(glyph, &enter);
    ASSERT_TRUE(glyph->isHovering());
    // A point inside the rounded fill but outside the 15 px symbol.
    const QPoint sample(8, 4);
    const QColor hovered = test::grabbed(window).pixelColor(sample);
    EXPECT_GT(hovered.red(), 5);
    glyph->setEnabled(false);
    EXPECT_EQ(test::grabbed(window).pixelColor(sample), QColor(Qt::black));
}
