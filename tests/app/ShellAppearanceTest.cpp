// The shell in each appearance, offscreen: what a person reads (the sidebar's rows, the top bar's title, a
// a page's title) stands out from what is drawn behind it, measured on the window's own picture, and the
// top strip, the sidebar and the content are all of the appearance's background family. Built in one appearance and
// switched to the other while shown, the window looks as if it had been built in the new one.
#include "Tessary/app/CreateToolsSection.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DockBadge.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/NamedColors.h"
#include "tests/app/AppTestSupport.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <map>

using namespace tessary;
using namespace tessary::test;

namespace {

// WCAG relative luminance of an opaque colour.
double luminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// The colour most pixels of `area` have: what the text is drawn on.
QColor backgroundIn(const QImage &image, const QRect &area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
        [](const auto &a, const auto &b) { return a.second < b.second; });
    return QColor::fromRgb(most->first);
}

struct TextSample {
    QColor background;
    QColor ink;
    double ratio = 0;
};

// The text of `label` as drawn in the window's picture: the background is the colour most of the label's pixels
// have, the ink its pixel that stands out most from it (a glyph's solid stem).
TextSample sampleText(const QImage &image, QWidget &window, const QWidget &label)
{
    const QRect area = QRect(label.mapTo(&window, QPoint(0, 0)), label.size()).intersected(image.rect());
    TextSample sample;
    sample.background = backgroundIn(image, area);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = QColor::fromRgb(image.pixel(x, y) | 0xff000000u);
            const double ratio = contrast(pixel, sample.background);
            if (ratio > sample.ratio) {
                sample.ratio = ratio;
                sample.ink = pixel;
            }
        }
    }
    return sample;
}

// The colour at a point of `widget` in the window's picture.
QColor pixelOf(const QImage &image, QWidget &window, const QWidget &widget, QPoint point)
{
    return image.pixelColor(widget.mapTo(&window, point));
}

std::string describe(const QColor &color)
{
    return color.name().toStdString();
}

struct ShellFixture {
    ShellFixture()
        : model(fixture.makeModel())
    {
        // The look the program gives itself before its first window (its palette, style and fonts).
        installApplicationUi(/*followDesktop*/ false);
        ProviderConnections::attach(*model);
        DockBadge::attach(*model);
        StoryboardProjects::attach(*model);
        ShellRequests::attach(*model);
        model->setRequiresWelcome(false);
        model->setShowsFirstFilmIntro(false);
        actions.recordUsage = [](const QString &, const QVariantMap &) {};
        actions.usageConsentPending = [] { return false; };
        actions.setUsageConsent = [](bool) {};
        window = std::make_unique<MainWindow>(model.get(), &actions);
        window->resize(MainWindow::kDefaultSize);
    }
    RootView &root() const { return window->root(); }
    QImage picture() const
    {
        QCoreApplication::processEvents();
        return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    RootActions actions;
    std::unique_ptr<MainWindow> window;
};

// Restores the dark appearance the other tests expect.
struct SchemeGuard {
    ~SchemeGuard() { Appearance::instance().setColorScheme(ColorScheme::dark); }
};

const char *nameOf(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? "dark" : "light";
}

// Everything the tests look at, in the appearance `scheme` the window should be drawn in now.
void expectReadableShell(ShellFixture &shell, ColorScheme scheme, const QString &pictureName)
{
    SCOPED_TRACE(nameOf(scheme));
    RootView &root = shell.root();
    // My work, whose heading is a screen title like any other.
    root.navigator().open(AppTool::library);
    QImage image = shell.picture();
    saveUiScreenshot(*shell.window, pictureName + QStringLiteral("-library"));
    QWidget &window = *shell.window;

    // The sidebar: its heading and every destination row's title.
    auto *tools = root.sidebar()->findChild<CreateToolsSection *>();
    ASSERT_NE(tools, nullptr);
    ASSERT_FALSE(tools->rows().empty());
    for (SidePanelRow *row : tools->rows()) {
        const TextSample title = sampleText(image, window, *row->titleLabel());
        EXPECT_GE(title.ratio, 4.5) << row->text().toStdString() << ": " << describe(title.ink) << " on "
                                    << describe(title.background);
    }

    // The top bar's title: the brand beside the orb.
    auto *brand = root.topBar()->findChild<QToolButton *>(QStringLiteral("topBar.brand"));
    ASSERT_NE(brand, nullptr);
    const TextSample brandText = sampleText(image, window, *brand);
    EXPECT_GE(brandText.ratio, 4.5) << describe(brandText.ink) << " on " << describe(brandText.background);

    // A screen's title.
    ASSERT_NE(root.detail(), nullptr) << root.detailID().toStdString();
    auto *heading = root.detail()->findChild<QLabel *>(QStringLiteral("library.header.title"));
    ASSERT_NE(heading, nullptr);
    const TextSample headingText = sampleText(image, window, *heading);
    EXPECT_GE(headingText.ratio, 4.5) << describe(headingText.ink) << " on " << describe(headingText.background);

    // The top strip, the sidebar and the content are of one background family: each is near the appearance's
    // background, far from the other appearance's.
    const QColor background = namedColor(NamedColor::appBackground, scheme);
    const QColor otherBackground =
        namedColor(NamedColor::appBackground, scheme == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark);
    const std::pair<const char *, QColor> surfaces[] = {
        {"top strip", pixelOf(image, window, *root.topStrip(), QPoint(root.topStrip()->width() / 2, 4))},
        {"sidebar", pixelOf(image, window, *root.sidebar(), QPoint(root.sidebar()->width() / 2,
                                                                root.sidebar()->height() - 4))},
        {"content", pixelOf(image, window, *root.detail(), QPoint(8, 8))},
    };
    for (const auto &[name, color] : surfaces) {
        EXPECT_LT(std::abs(color.lightnessF() - background.lightnessF()), 0.06)
            << name << ": " << describe(color) << " against " << describe(background);
        EXPECT_GT(contrast(color, otherBackground), 8) << name << ": " << describe(color);
    }

    // The film screen's top bar title: the film switcher ("New film" with no film open).
    root.navigator().show(RootScreen::film());
    image = shell.picture();
    auto *filmTitle = root.topBar()->findChild<QToolButton *>(QStringLiteral("topBar.filmTitle"));
    ASSERT_NE(filmTitle, nullptr);
    ASSERT_TRUE(filmTitle->isVisible());
    const TextSample filmText = sampleText(image, window, *filmTitle);
    EXPECT_GE(filmText.ratio, 4.5) << describe(filmText.ink) << " on " << describe(filmText.background);
    const QColor strip = pixelOf(image, window, *root.topStrip(), QPoint(root.topStrip()->width() / 2, 4));
    EXPECT_LT(std::abs(strip.lightnessF() - background.lightnessF()), 0.06) << describe(strip);
    root.navigator().open(AppTool::home);
}

} // namespace

TEST(ShellAppearance, TextStandsOutAndSurfacesShareTheBackgroundInEachAppearance)
{
    SchemeGuard guard;
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        ShellFixture shell;
        shell.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.window.get()));
        expectReadableShell(shell, scheme, QStringLiteral("shell-built-") + QString::fromLatin1(nameOf(scheme)));
    }
}

TEST(ShellAppearance, ASwitchWhileShownRedrawsTheWholeShell)
{
    SchemeGuard guard;
    for (const ColorScheme first : {ColorScheme::dark, ColorScheme::light}) {
        const ColorScheme second = first == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
        Appearance::instance().setColorScheme(first);
        ShellFixture shell;
        shell.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.window.get()));
        (void)shell.picture();
        Appearance::instance().setColorScheme(second);
        expectReadableShell(shell, second, QStringLiteral("shell-switched-to-") + QString::fromLatin1(nameOf(second)));
        // And back again.
        Appearance::instance().setColorScheme(first);
        expectReadableShell(shell, first, QStringLiteral("shell-switched-back-to-") + QString::fromLatin1(nameOf(first)));
    }
}
