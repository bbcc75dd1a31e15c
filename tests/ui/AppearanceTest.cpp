/*
 * Pins the named colour values in both appearances, the reading of desktop portal values, and how
 * a change of colour scheme reaches windows, followers and symbol icons. The tests share one
 * process-wide Appearance object, so those that change it hold an AppearanceReset, and several
 * take the dark scheme as their starting state. Changes are made either directly through
 * setColorScheme or over a private session bus, where FakeSettingsPortal answers the reads and the
 * test then sends a change signal. Painting and bus traffic arrive through the event loop, so
 * those tests turn it or wait before they look at the result.
 */
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>

using namespace tessary;

namespace {

// Channels are 8-bit, alpha included: the tint's alpha of 41 is 41/255, about 0.16. Other rows of
// the table give fractions from 0 to 1 instead.
QColor rgb8(int red, int green, int blue, int alpha = 255)
{
    return QColor(red, green, blue, alpha);
}

// Restores the dark appearance and full motion after a test that changed them.
struct AppearanceReset {
    // Runs on an early return from a failed ASSERT too, so the next test still starts from dark.
    // Tests declare it first, which makes it the last local to be destroyed, after their windows
    // and connections.
    ~AppearanceReset()
    {
        Appearance::instance().setColorScheme(ColorScheme::dark);
        Appearance::instance().setReduceMotion(false);
    }
};

// The settings portal as a desktop serves it, with the value wrapped twice as older portals do.
class FakeSettingsPortal final : public QDBusVirtualObject {
public:
    // Both defaults differ from the state AppearanceReset leaves: 2 reads as light, and animations
    // off reads as reduced motion. A test can therefore tell that each value was really fetched.
    uint colorScheme = 2;
    bool animations = false;

    // Answers Read(namespace, key) only. Returning false tells Qt the message was not handled, and
    // Qt then replies with an error of its own; true means a reply has already been sent here.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("Read") || message.arguments().size() != 2)
            return false;
        const QString nameSpace = message.arguments().at(0).toString();
        const QString key = message.arguments().at(1).toString();
        QVariant value;
        if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            value = QVariant::fromValue(colorScheme);
        else if (nameSpace == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations"))
            value = animations;
        // The value stays invalid for a namespace and key pair that matches neither branch. The
        // caller gets an error reply instead of silence, and since that is a reply, the message
        // counts as handled.
        if (!value.isValid()) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                QStringLiteral("Requested setting not found")));
            return true;
        }
        // The outer variant is the reply's argument and holds a second variant, which holds the
        // value. A reader that unwraps only one layer would find a variant where it expects a
        // number or a boolean.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))))));
        return true;
    }

    QString introspect(const QString &) const override { return {}; }
};

} // namespace

// Each row gives one name with its dark and light colour. Some rows hold the same colour twice,
// such as appAccent and studioHairline, which pins that they do not follow the scheme, while
// railLine turns from white to black at the same 0.07 opacity.
TEST(NamedColors, BothAppearancesTable)
{
    struct Case {
        NamedColor name;
        QColor dark;
        QColor light;
    };
    // The muted text opacity is a product: the secondary colour's 0.55 times 0.78, about 0.43.
    const Case cases[] = {
        {NamedColor::appBackground, QColor::fromRgbF(0.055f, 0.055f, 0.055f), QColor::fromRgbF(0.925f, 0.925f, 0.925f)},
        {NamedColor::appPanel, QColor::fromRgbF(0.085f, 0.085f, 0.085f), QColor::fromRgbF(0.955f, 0.955f, 0.955f)},
        {NamedColor::appCard, QColor::fromRgbF(0.12f, 0.12f, 0.12f), QColor::fromRgbF(0.99f, 0.99f, 0.99f)},
        {NamedColor::appField, QColor::fromRgbF(0.11f, 0.112f, 0.124f), QColor::fromRgbF(0.985f, 0.985f, 0.985f)},
        {NamedColor::appAccent, rgb8(255, 111, 97), rgb8(255, 111, 97)},
        {NamedColor::appMint, rgb8(125, 224, 194), rgb8(125, 224, 194)},
        {NamedColor::appMutedText, QColor::fromRgbF(1, 1, 1, 0.55f * 0.78f), QColor::fromRgbF(0, 0, 0, 0.55f * 0.78f)},
        {NamedColor::studioLevel0, rgb8(14, 14, 18), rgb8(242, 242, 245)},
        {NamedColor::studioLevel1, rgb8(21, 21, 25), rgb8(255, 255, 255)},
        {NamedColor::studioText1, rgb8(245, 245, 247), rgb8(28, 28, 30)},
        {NamedColor::studioText4, rgb8(138, 138, 147), rgb8(138, 138, 147)},
        {NamedColor::studioRed, rgb8(255, 179, 170), rgb8(192, 57, 43)},
        {NamedColor::studioGreen, rgb8(52, 199, 89), rgb8(30, 142, 62)},
        {NamedColor::studioAccentTint, rgb8(255, 111, 97, 41), rgb8(255, 111, 97, 41)},
        {NamedColor::studioGreenTint, QColor::fromRgbF(0.204f, 0.78f, 0.349f, 0.12f), QColor::fromRgbF(0.204f, 0.78f, 0.349f, 0.12f)},
        {NamedColor::studioHairline, QColor::fromRgbF(1, 1, 1, 0.07f), QColor::fromRgbF(1, 1, 1, 0.07f)},
        {NamedColor::railSurface, QColor::fromRgbF(0.063f, 0.063f, 0.075f), QColor::fromRgbF(0.945f, 0.945f, 0.955f)},
        {NamedColor::railLine, QColor::fromRgbF(1, 1, 1, 0.07f), QColor::fromRgbF(0, 0, 0, 0.07f)},
        {NamedColor::railHighlight, QColor::fromRgbF(1, 1, 1, 0.07f), QColor::fromRgbF(0, 0, 0, 0.07f)},
    };
    // Fractions rarely fall on a whole 8-bit step (0.055 × 255 is about 14.03), so colours are
    // compared for closeness, not equality. The name's number is printed because a failure would
    // otherwise not say which row it was.
    for (const Case &c : cases) {
        EXPECT_TRUE(test::closeColors(namedColor(c.name, ColorScheme::dark), c.dark, 1)) << int(c.name);
        EXPECT_TRUE(test::closeColors(namedColor(c.name, ColorScheme::light), c.light, 1)) << int(c.name);
    }
    // Covers names that have no row above: each must at least give a valid colour in the dark
    // appearance.
    for (const NamedColor name : kAllNamedColors)
        EXPECT_TRUE(namedColor(name, ColorScheme::dark).isValid()) << int(name);
    EXPECT_EQ(primaryColor(ColorScheme::dark), QColor(Qt::white));
    EXPECT_EQ(primaryColor(ColorScheme::light), QColor(Qt::black));
    EXPECT_NEAR(secondaryColor(ColorScheme::dark).alphaF(), 0.55, 0.01);
    EXPECT_NEAR(tertiaryColor(ColorScheme::light).alphaF(), 0.25, 0.01);
}

// Only the number 2 gives light, bare or inside a variant; 0, 1, a string and an empty value all
// fall back to dark. Motion has the opposite sense to the portal's setting, as animations on means
// motion is not reduced. A value that is not a boolean gives no answer at all, which a caller can
// tell apart from false.
TEST(Appearance, PortalValuesNoPreferenceIsDarkAndAnimationsOffReduceMotion)
{
    EXPECT_EQ(colorSchemeFromPortal(QVariant::fromValue(uint(0))), ColorScheme::dark);
    EXPECT_EQ(colorSchemeFromPortal(QVariant::fromValue(uint(1))), ColorScheme::dark);
    EXPECT_EQ(colorSchemeFromPortal(QVariant::fromValue(uint(2))), ColorScheme::light);
    EXPECT_EQ(colorSchemeFromPortal(QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(2))))), ColorScheme::light);
    EXPECT_EQ(colorSchemeFromPortal(QVariant(QStringLiteral("light"))), ColorScheme::dark);
    EXPECT_EQ(colorSchemeFromPortal(QVariant()), ColorScheme::dark);
    EXPECT_EQ(reduceMotionFromPortal(QVariant(false)), true);
    EXPECT_EQ(reduceMotionFromPortal(QVariant(true)), false);
    EXPECT_EQ(reduceMotionFromPortal(QVariant::fromValue(uint(0))), std::nullopt);
}

TEST(Appearance, ChangeRecoloursAnOpenWindow)
{
    AppearanceReset reset;
    installApplicationUi(false);
    QWidget window;
    // Makes the window fill itself from its palette, so the pixel sampled at its centre is the
    // palette's background colour.
    window.setAutoFillBackground(true);
    window.resize(80, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(test::closeColors(test::grabbed(window).pixelColor(40, 30), namedColor(NamedColor::appBackground, ColorScheme::dark)));

    Appearance::instance().setColorScheme(ColorScheme::light);
    // The new palette reaches open windows through the event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::closeColors(test::grabbed(window).pixelColor(40, 30), namedColor(NamedColor::appBackground, ColorScheme::light)));
    // Without a scheme argument, namedColor uses the appearance in effect, which is light by now.
    EXPECT_EQ(namedColor(NamedColor::appCard), namedColor(NamedColor::appCard, ColorScheme::light));
}

namespace {

// A view that draws itself from the appearance and does nothing of its own when it changes.
class PaintCounter final : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    // Draws nothing and only counts, so the count shows whether a repaint reached this view.
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

// Two windows are open, so a change that reached just one of them would fail. Their own palettes
// rule out the palette change as the cause of the repaint, which leaves the appearance change
// itself.
TEST(Appearance, ChangeRepaintsEveryWindowAtOnce)
{
    AppearanceReset reset;
    installApplicationUi(false);
    std::vector<std::unique_ptr<QWidget>> windows;
    // Plain pointers to children of the windows above; they stay valid because the windows live in
    // the vector until the test ends.
    std::vector<PaintCounter *> views;
    for (int index = 0; index < 2; ++index) {
        auto window = std::make_unique<QWidget>();
        window->resize(120, 80);
        // A palette of its own (as a style sheet gives one): the application's new palette changes nothing in it.
        window->setPalette(QPalette(QColor(40, 40, 40)));
        auto *view = new PaintCounter(window.get());
        view->setGeometry(10, 10, 60, 40);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        views.push_back(view);
        windows.push_back(std::move(window));
    }
    // Lets the paints that come from showing the windows finish before the counts go to zero.
    // Otherwise a late first paint could pass for the repaint under test.
    QCoreApplication::processEvents();
    for (PaintCounter *view : views)
        view->paints = 0;

    Appearance::instance().setColorScheme(ColorScheme::light);
    QCoreApplication::processEvents();
    // At least one and not exactly one, since the number of paints the platform delivers is not
    // fixed.
    for (PaintCounter *view : views)
        EXPECT_GE(view->paints, 1);
}

// The callback runs once inside followColorScheme with the present scheme, then once for each real
// change. Setting light twice adds a single entry, so the three calls give dark, light, dark.
// Destroying the context ends the following, and the last change leaves the count at 3.
TEST(Appearance, FollowColorSchemeAppliesNowAndAfterEachChangeWhileItsContextLives)
{
    AppearanceReset reset;
    // Declared before the context, so it outlives the callback that holds a reference to it.
    std::vector<ColorScheme> applied;
    auto context = std::make_unique<QObject>();
    followColorScheme(context.get(), [&applied](ColorScheme scheme) { applied.push_back(scheme); });
    EXPECT_EQ(applied, std::vector<ColorScheme>{ColorScheme::dark});
    Appearance::instance().setColorScheme(ColorScheme::light);
    Appearance::instance().setColorScheme(ColorScheme::light);
    Appearance::instance().setColorScheme(ColorScheme::dark);
    EXPECT_EQ(applied, (std::vector<ColorScheme>{ColorScheme::dark, ColorScheme::light, ColorScheme::dark}));
    context.reset();
    Appearance::instance().setColorScheme(ColorScheme::light);
    EXPECT_EQ(applied.size(), 3u);
}

TEST(Appearance, ToneTintedSymbolsTakeTheAppearanceInEffectWhenDrawn)
{
    AppearanceReset reset;
    // Made once, while dark is in effect, and never rebuilt: the black found after the change must
    // come from drawing the same icon again.
    const QIcon icon = symbolIcon(QStringLiteral("plus"), SymbolTone::secondary);
    // Draws the icon afresh and returns its most opaque pixel. Edge pixels are only partly covered
    // and have a lower alpha, so the strongest one shows the tone's real opacity, about 0.55 in
    // dark.
    const auto solid = [&icon] {
        const QImage image = icon.pixmap(QSize(24, 24)).toImage();
        QColor best(Qt::transparent);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).alpha() > best.alpha())
                    best = image.pixelColor(x, y);
            }
        }
        return best;
    };
    EXPECT_EQ(solid().rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(solid().alphaF(), secondaryColor(ColorScheme::dark).alphaF(), 0.02);
    Appearance::instance().setColorScheme(ColorScheme::light);
    EXPECT_EQ(solid().rgb(), QColor(Qt::black).rgb());
}

TEST(Appearance, FollowsTheSettingsPortalOnTheSessionBus)
{
    AppearanceReset reset;
    test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection desktop = bus.connect(QStringLiteral("appearance-desktop"));
    FakeSettingsPortal portal;
    // The name and the object must be on the bus before followPortal is called, so that its reads
    // find something to answer them.
    ASSERT_TRUE(desktop.registerService(QString::fromLatin1(Appearance::kPortalService)));
    ASSERT_TRUE(desktop.registerVirtualObject(QString::fromLatin1(Appearance::kPortalPath), &portal));

    Appearance &appearance = Appearance::instance();
    appearance.followPortal(bus.connect(QStringLiteral("appearance-program")));
    // The replies come later over the bus. Both conditions are waited for together because colour
    // scheme and motion are separate settings.
    EXPECT_TRUE(test::waitUntil([&] { return appearance.colorScheme() == ColorScheme::light && appearance.reduceMotion(); }));

    QDBusMessage changed = QDBusMessage::createSignal(QString::fromLatin1(Appearance::kPortalPath),
        QString::fromLatin1(Appearance::kSettingsInterface), QStringLiteral("SettingChanged"));
    // The arguments are the namespace, the key and the new value, here wrapped once and not twice
    // as in the Read reply. The portal object itself still answers 2, so dark can only come from
    // the 1 carried by the signal.
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(1))));
    ASSERT_TRUE(desktop.send(changed));
    EXPECT_TRUE(test::waitUntil([&] { return appearance.colorScheme() == ColorScheme::dark; }));
    // The portal is destroyed before the connection, being declared after it, so it is taken off
    // its path while both still exist.
    desktop.unregisterObject(QString::fromLatin1(Appearance::kPortalPath));
}
