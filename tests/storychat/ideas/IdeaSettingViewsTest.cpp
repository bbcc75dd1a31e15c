// The film-settings views offscreen: the setting capsule and its list, the style card's sizes, frame and refused
// addresses, and the style chooser with its custom-style sheet. Pictures of the capsules and a strip of style cards
// in both appearances go to TESSARY_UI_SCREENSHOTS.
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/storychat/ideas/IdeaSettingChoices.h"
#include "Tessary/storychat/ideas/SettingCapsule.h"
#include "Tessary/storychat/ideas/StyleCard.h"
#include "Tessary/storychat/ideas/StyleChooser.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/storychat/ideas/IdeaTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::test;

namespace {

// Appearance is one shared object for the whole program, so a scheme set by a test would leak into
// the next. The destructor puts dark back even when a fatal assertion leaves the test early.
struct AppearanceScope {
    ~AppearanceScope() { Appearance::instance().setColorScheme(ColorScheme::dark); }
};

// Sums the differences of red, green and blue and ignores alpha, so the result runs from 0 to 765.
// For example, (40, 40, 48) and (150, 150, 160) are 110 + 110 + 112 = 332 apart.
int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// How close a pixel is to the accent colour (0: the accent itself).
int accentDistance(const QColor &pixel)
{
    return distance(pixel, namedColor(NamedColor::appCoral));
}

std::vector<SettingChoice> ratios()
{
    return aspectRatioChoices();
}

// A capsule bound to a plain string, counting its writes.
struct BoundCapsule {
    // The capsule's two callbacks refer to this object through its address, so a BoundCapsule must
    // stay where it was built. The string is declared before the capsule and is therefore still
    // alive while the capsule is destroyed.
    QString value;
    int writes = 0;
    std::unique_ptr<SettingCapsule> capsule;

    BoundCapsule(const char *title, QString initial, std::vector<SettingChoice> choices, bool showsShape)
        : value(std::move(initial))
    {
        // The getter reads the string at the moment it is called, so a later change to the value
        // is seen without telling the capsule.
        capsule = std::make_unique<SettingCapsule>(QString::fromLatin1(title), [this] { return value; },
            [this](const QString &chosen) {
                value = chosen;
                // Counts calls and not changes, so writing the same value twice counts twice. The
                // tests use this to tell a repeated choice from a dismissed list.
                ++writes;
            },
            std::move(choices), showsShape);
    }
};

// An image pipeline whose disk copies already hold the pictures of the given addresses, so cards show them
// without a network.
class PicturePipeline {
public:
    // Sets up a pipeline whose disk cache lives in a temporary folder, so tests neither read nor
    // leave behind pictures from elsewhere.
    PicturePipeline()
    {
        ImagePipeline::Settings settings;
        settings.cache.folder = m_folder.filePath(QStringLiteral("images"));
        settings.cache.storage = ContentStorage::service();
        // Fixed, so that the language of the machine running the tests plays no part.
        settings.cache.interfaceLanguage = [] { return QStringLiteral("en"); };
        m_pipeline = std::make_unique<ImagePipeline>(settings);
        // The folder must exist before add() is called, because QFile does not create missing
        // directories.
        QDir().mkpath(settings.cache.folder);
    }
    // Waits for running requests to end before the members go. The pipeline is then destroyed
    // first and the folder it writes to is deleted after it, in reverse order of declaration.
    ~PicturePipeline()
    {
        waitUntil([this] { return m_pipeline->inFlightCount() == 0; });
    }

    // Draws a picture and stores it, in the pipeline's own disk format, at the path the pipeline
    // uses for this address. Call it before a card asks for the address, or the card finds no
    // copy.
    void add(const QUrl &url, const QColor &top, const QColor &bottom, QSize size = QSize(320, 480))
    {
        // A new QImage holds undefined pixels; the gradient fill below covers the whole area
        // before anything else is drawn.
        QImage picture(size, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 0, size.height());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        painter.fillRect(picture.rect(), gradient);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 236, 200));
        // A light disc makes the picture recognisable in the screenshots. At the default 320 × 480
        // its centre is (213, 160) and its radius 45, in integer division.
        painter.drawEllipse(QPoint(size.width() * 2 / 3, size.height() / 3), size.width() / 7, size.width() / 7);
        // Painting has to be finished before the image is encoded below.
        painter.end();
        // The key is made from the address and the pixel limit, so the limit must be the one
        // StyleCard asks with; with another, the copy would lie under a different name.
        QFile file(m_pipeline->diskCopyPath(ImagePipeline::keyFor(url, StyleCard::kPictureMaxPixel)));
        // A fatal assertion leaves add() only. The calling test is marked as failed but carries
        // on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ImagePipeline::encodeForDisk(picture));
    }

    // The pointer stays owned by this object, so tests declare the PicturePipeline before the
    // widgets that use it; those are then destroyed first.
    [[nodiscard]] ImagePipeline *get() const { return m_pipeline.get(); }

private:
    // Declared before the pipeline so that the folder outlives it.
    QTemporaryDir m_folder;
    std::unique_ptr<ImagePipeline> m_pipeline;
};

// The id is used as the value too, so the style stored after choosing an option equals its id,
// such as "noir". Without a video address, videoURL stays unset.
StoryboardCreationOptionConfiguration styleOption(const char *id, const char *label, const char *picture,
    const char *orientation, const char *video = nullptr)
{
    StoryboardCreationOptionConfiguration option;
    option.id = QString::fromLatin1(id);
    option.label = QString::fromUtf8(label);
    option.value = JSONValue(QString::fromLatin1(id));
    option.thumbnailURL = ConfigurationURL::parse(QString::fromLatin1(picture));
    if (video)
        option.videoURL = ConfigurationURL::parse(QString::fromLatin1(video));
    option.orientation = QString::fromLatin1(orientation);
    return option;
}

// These three addresses have to match the ones in threeStyles() exactly, since the disk copies are
// found by address.
const QUrl kNoirPicture(QStringLiteral("https://cdn.vemaris.com/styles/noir.jpg"));
const QUrl kWatercolourPicture(QStringLiteral("https://cdn.vemaris.com/styles/watercolour.jpg"));
const QUrl kClayPicture(QStringLiteral("https://cdn.vemaris.com/styles/clay.jpg"));

// One style per orientation, which gives cards of all three widths. Only the first has a clip, and
// the last has a label long enough to test the room for text.
std::vector<StoryboardCreationOptionConfiguration> threeStyles()
{
    return {styleOption("noir", "Film noir", "https://cdn.vemaris.com/styles/noir.jpg", "portrait",
                "https://cdn.vemaris.com/styles/noir.mp4"),
        styleOption("watercolour", "Watercolour", "https://cdn.vemaris.com/styles/watercolour.jpg", "square"),
        styleOption("clay", "Clay animation with soft studio light", "https://cdn.vemaris.com/styles/clay.jpg", "landscape")};
}

// The picture sizes follow the orientations: the default upright one, a square and a wide one.
void addStylePictures(PicturePipeline &pictures)
{
    pictures.add(kNoirPicture, QColor(40, 40, 48), QColor(150, 150, 160));
    pictures.add(kWatercolourPicture, QColor(120, 180, 220), QColor(240, 200, 170), QSize(400, 400));
    pictures.add(kClayPicture, QColor(200, 120, 80), QColor(90, 60, 40), QSize(640, 360));
}

} // namespace

// Follows one capsule through choosing another row, choosing the current row and dismissing the
// list, and checks the bound string and the number of writes after each.
TEST(SettingCapsule, ChoosingARowWritesTheValueAndClosesTheList)
{
    installApplicationUi(false);
    BoundCapsule bound("Format", QStringLiteral("16:9"), ratios(), true);
    SettingCapsule &capsule = *bound.capsule;
    capsule.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(capsule.currentLabel(), u"16:9");
    EXPECT_EQ(capsule.height(), SettingCapsule::kHeight);

    QTest::mouseClick(&capsule, Qt::LeftButton, {}, capsule.rect().center());
    // Fatal, as the rows below are reached through the open list.
    ASSERT_TRUE(capsule.isExpanded());
    // Rows come in table order (9:16, 16:9, 1:1), so the current value 16:9 is at index 1 and 1:1
    // at index 2.
    QList<SettingCapsuleRow *> rows = capsule.rows();
    ASSERT_EQ(rows.size(), 3);
    // The current row is the only one checked.
    EXPECT_FALSE(rows[0]->isChosen());
    EXPECT_TRUE(rows[1]->isChosen());
    EXPECT_FALSE(rows[2]->isChosen());
    EXPECT_EQ(rows[1]->choice().value, u"16:9");

    QTest::mouseClick(rows[2], Qt::LeftButton, {}, rows[2]->rect().center());
    QCoreApplication::processEvents();
    EXPECT_EQ(bound.value, u"1:1");
    EXPECT_EQ(bound.writes, 1);
    EXPECT_FALSE(capsule.isExpanded());
    EXPECT_EQ(capsule.currentLabel(), u"1:1");

    // Choosing the row already chosen writes it again; dismissing writes nothing.
    capsule.setExpanded(true);
    ASSERT_EQ(capsule.rows().size(), 3);
    // The rows are asked for again after reopening; the pointers taken before the list was closed
    // are not reused.
    QTest::mouseClick(capsule.rows()[2], Qt::LeftButton, {}, capsule.rows()[2]->rect().center());
    EXPECT_EQ(bound.writes, 2);
    EXPECT_EQ(bound.value, u"1:1");
    capsule.setExpanded(true);
    // Closes the list from the popover's side, so this also checks that the capsule learns of it
    // and no longer reports itself as expanded.
    capsule.popover()->dismiss();
    QCoreApplication::processEvents();
    EXPECT_FALSE(capsule.isExpanded());
    EXPECT_EQ(bound.writes, 2);
}

// Checks in the widget what listedChoices() promises: there is a checked row for the current
// value, whatever that value is.
TEST(SettingCapsule, AValueFromElsewhereShowsAsItselfAndIsListedFirstAndChecked)
{
    installApplicationUi(false);
    struct Case {
        const char *name;
        std::vector<SettingChoice> choices;
        QString selection;
        QString label;
        QStringList rowValues;
        int checkedRow;
    };
    // An unknown value adds a row at index 0, so three ratios become four rows. A known one adds
    // none: "max" stays at index 3 of four. With no choices and an empty value there is still one
    // row, and it is checked.
    const Case cases[] = {
        {"a ratio not offered", ratios(), QStringLiteral("4:3"), QStringLiteral("4:3"),
            {QStringLiteral("4:3"), QStringLiteral("9:16"), QStringLiteral("16:9"), QStringLiteral("1:1")}, 0},
        {"an effort the table does not hold", effortChoices(), QStringLiteral("ultra"), QStringLiteral("ultra"),
            {QStringLiteral("ultra"), QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"), QStringLiteral("max")}, 0},
        {"the effort max", effortChoices(), QStringLiteral("max"), QStringLiteral("Maximum"),
            {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"), QStringLiteral("max")}, 3},
        {"no choices at all", {}, QString(), QString(), {QString()}, 0},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        BoundCapsule bound("Setting", each.selection, each.choices, false);
        bound.capsule->show();
        EXPECT_EQ(bound.capsule->currentLabel(), each.label);
        bound.capsule->setExpanded(true);
        const QList<SettingCapsuleRow *> rows = bound.capsule->rows();
        QStringList values;
        for (int index = 0; index < rows.size(); ++index) {
            values << rows[index]->choice().value;
            // Compares every row with the expected index, so a second checked row fails as well as
            // a missing one; the printed index tells which.
            EXPECT_EQ(rows[index]->isChosen(), index == each.checkedRow) << index;
        }
        EXPECT_EQ(values, each.rowValues);
        bound.capsule->setExpanded(false);
        // Opening and closing the list must not touch the bound value, even when that value is not
        // in the table.
        EXPECT_EQ(bound.writes, 0);
    }
}

// Compares two capsules that differ only in the showsShape flag, then looks for the outline in the
// drawn pixels, since a rectangle that is reported could still be left unpainted.
TEST(SettingCapsule, TheRatiosShapeIsDrawnAndOnlyWhenAsked)
{
    installApplicationUi(false);
    AppearanceScope scope;
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        // Set before the capsules are built, so they start out in the scheme under test.
        Appearance::instance().setColorScheme(scheme);
        BoundCapsule shaped("Format", QStringLiteral("16:9"), ratios(), true);
        BoundCapsule plain("Format", QStringLiteral("16:9"), ratios(), false);
        shaped.capsule->show();
        plain.capsule->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(plain.capsule->shapeRect().isEmpty());
        EXPECT_GT(shaped.capsule->width(), plain.capsule->width());
        // Used below as pixel positions in the grabbed image, which holds at a device pixel ratio
        // of 1.
        const QRectF shape = shaped.capsule->shapeRect();
        // A landscape outline: wider than high.
        ASSERT_FALSE(shape.isEmpty());
        EXPECT_GT(shape.width(), shape.height());
        const QImage drawn = shaped.capsule->grab().toImage();
        // The middle of the outline shows the bare fill and serves as the reference for the
        // stroke.
        const QColor inside = drawn.pixelColor(shape.center().toPoint());
        // The stroke along the top edge stands out from the capsule's fill inside the outline.
        int strongest = 0;
        // The edge may lie between two pixel rows, so three rows are searched and the strongest
        // contrast counts. A top of 12.5 would search rows 11, 12 and 13.
        for (int y = int(shape.top()) - 1; y <= int(shape.top()) + 1; ++y)
            strongest = std::max(strongest, distance(drawn.pixelColor(int(shape.center().x()), y), inside));
        // The contrast has to exceed 120 of a possible 765, in both schemes.
        EXPECT_GT(strongest, 120) << (scheme == ColorScheme::dark ? "dark" : "light");
    }
}

// The landscape and portrait widths are the square's 176 times 16/9 and 9/16: 312.9, rounded to
// 313, and 99.
TEST(StyleCard, WidthFollowsTheOrientationExactly)
{
    struct Case {
        std::optional<QString> orientation;
        int width;
    };
    // Names are compared with their letter case, so "Square" is not recognised. Anything
    // unrecognised, a missing orientation included, gets the portrait width.
    const Case cases[] = {{QStringLiteral("landscape"), 313}, {QStringLiteral("square"), 176},
        {QStringLiteral("portrait"), 99}, {QStringLiteral("Landscape"), 99}, {QStringLiteral("Square"), 99},
        {std::nullopt, 99}};
    for (const Case &each : cases) {
        SCOPED_TRACE(each.orientation.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(StyleCard::cardWidth(each.orientation), each.width);
        StyleCard card(QStringLiteral("Style"), std::nullopt, std::nullopt, each.orientation, false);
        // The card has its full size as soon as it is built, without being shown or laid out.
        EXPECT_EQ(card.size(), QSize(each.width, StyleCard::kHeight));
    }
}

// Grabs a selected and an unselected card that are otherwise alike and compares the same two
// pixels in both, once over a picture and once over the placeholder.
TEST(StyleCard, TheSelectedMarkAndFrameShowInTheAccentColour)
{
    installApplicationUi(false);
    PicturePipeline pictures;
    pictures.add(kNoirPicture, QColor(40, 40, 48), QColor(150, 150, 160));
    for (const bool withPicture : {true, false}) {
        SCOPED_TRACE(withPicture ? "with a picture" : "without a picture");
        const std::optional<QUrl> url = withPicture ? std::optional<QUrl>(kNoirPicture) : std::nullopt;
        StyleCard selected(QStringLiteral("Film noir"), url, std::nullopt, QStringLiteral("square"), true);
        StyleCard other(QStringLiteral("Film noir"), url, std::nullopt, QStringLiteral("square"), false);
        for (StyleCard *card : {&selected, &other}) {
            card->setImagePipeline(pictures.get());
            card->show();
        }
        if (withPicture) {
            // Pictures arrive asynchronously; without the wait the grab could catch a card that
            // still has none.
            ASSERT_TRUE(waitUntil([&] { return selected.picture()->hasImage() && other.picture()->hasImage(); }));
        }
        QCoreApplication::processEvents();
        // Taken from the selected card and used for both, which works because the two have the
        // same size.
        const QPoint check = selected.checkMarkRect().center().toPoint();
        // One pixel in from the left edge at half the height, so it falls on the frame and well
        // away from the corners.
        const QPoint frame(1, StyleCard::kHeight / 2);
        const QImage on = selected.grab().toImage();
        const QImage off = other.grab().toImage();
        // The gap between the limits is deliberate slack for blending: below 60 counts as accent,
        // above 150 as clearly something else, and a colour in between passes neither check.
        EXPECT_LT(accentDistance(on.pixelColor(check)), 60);
        EXPECT_GT(accentDistance(off.pixelColor(check)), 150);
        EXPECT_LT(accentDistance(on.pixelColor(frame)), 60);
        EXPECT_GT(accentDistance(off.pixelColor(frame)), 150);
        // Choosing is the caller's: a press only reports it.
        int pressed = 0;
        QObject::connect(&other, &QAbstractButton::clicked, [&] { ++pressed; });
        QTest::mouseClick(&other, Qt::LeftButton, {}, other.rect().center());
        EXPECT_EQ(pressed, 1);
        // The card was clicked but must not have selected itself; its owner decides what the press
        // means.
        EXPECT_FALSE(other.isSelected());
    }
}

// Covers two rules: which addresses a card accepts, and how long a player lives. Plain http is
// accepted for the loopback address used here and refused for another host. A clip plays only on a
// card whose picture was accepted.
TEST(StyleCard, AddressesOtherThanHttpsShowThePlaceholderAndNeverPlay)
{
    installApplicationUi(false);
    int engines = 0;
    // Counts the engines handed out, which shows when a card creates a player and not merely
    // whether it has one.
    const auto makeEngine = [&engines] {
        ++engines;
        return std::make_unique<FakePlayerEngine>();
    };
    struct Case {
        const char *name;
        std::optional<QUrl> picture;
        std::optional<QUrl> video;
        bool hasPicture;
        bool plays;
    };
    const QUrl clip(QStringLiteral("https://cdn.vemaris.com/styles/noir.mp4"));
    // Rows three to five pair a refused picture with an acceptable clip, and the last has no
    // picture at all; none of them may play. The sixth is the reverse: a refused clip leaves the
    // picture in place.
    const Case cases[] = {
        {"https picture and clip", kNoirPicture, clip, true, true},
        {"plain http to this computer", QUrl(QStringLiteral("http://127.0.0.1:9/a.png")),
            QUrl(QStringLiteral("http://127.0.0.1:9/a.mp4")), true, true},
        {"plain http elsewhere", QUrl(QStringLiteral("http://cdn.vemaris.com/a.png")), clip, false, false},
        {"a local file", QUrl(QStringLiteral("file:///tmp/a.png")), clip, false, false},
        {"a data address", QUrl(QStringLiteral("data:image/png;base64,AAAA")), clip, false, false},
        {"an https picture and a clip from a file", kNoirPicture, QUrl(QStringLiteral("file:///tmp/a.mp4")), true, false},
        {"a clip without a picture", std::nullopt, clip, false, false},
    };
    PicturePipeline pictures;
    pictures.add(kNoirPicture, QColor(40, 40, 48), QColor(150, 150, 160));
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // The counter is shared by all the cases, so it starts again from zero here.
        engines = 0;
        StyleCard card(QStringLiteral("Style"), each.picture, each.video, std::nullopt, false);
        card.setImagePipeline(pictures.get());
        card.makeLoopEngine = makeEngine;
        EXPECT_EQ(card.hasPicture(), each.hasPicture);
        // For a refused address there is no picture view at all, not an empty one.
        EXPECT_EQ(card.picture() != nullptr, each.hasPicture);
        card.show();
        // No player before the pointer rests on the card.
        EXPECT_EQ(card.preview(), nullptr);
        card.setHovering(true);
        EXPECT_EQ(card.preview() != nullptr, each.plays);
        EXPECT_EQ(engines, each.plays ? 1 : 0);
        // Leaving lets go of the player; the next hover builds a new one.
        card.setHovering(false);
        EXPECT_EQ(card.preview(), nullptr);
        if (each.plays) {
            card.setHovering(true);
            // One engine for the first hover and one for this second hover, so the first was not
            // kept for reuse.
            EXPECT_EQ(engines, 2);
            // Hiding releases the player too, though the card has not been told that the pointer
            // left.
            card.hide();
            EXPECT_EQ(card.preview(), nullptr);
        }
    }
}

// Takes one chooser through a preset, the custom sheet and a cancelled edit. The steps build on
// each other: the preset chosen first fills the sheet, and the text accepted there is what the
// cancelled edit must leave alone.
TEST(StyleChooser, CardsFollowTheStyleAndTheCustomSheetTrimsAndLimitsTheText)
{
    installApplicationUi(false);
    IdeaStateFixture fixture;
    StoryChatIdeaState &state = *fixture.state;
    PicturePipeline pictures;
    addStylePictures(pictures);
    // Declared after the fixture and the pictures, so the window and the chooser inside it are
    // destroyed before the state and pipeline they refer to.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The translation returns its key, so captions can be compared with the plain labels.
    auto *chooser = new StyleChooser(state, threeStyles(), [](const QString &key) { return key; });
    chooser->setImagePipeline(pictures.get());
    chooser->makeLoopEngine = [] { return std::make_unique<FakePlayerEngine>(); };
    layout->addWidget(chooser);
    window.resize(700, 320);
    window.show();

    // Collects the names of all selected cards, the custom one first. Comparing the whole list
    // also catches two cards being selected at once.
    const auto selectedCards = [&] {
        QStringList names;
        if (chooser->customCard()->isSelected())
            names << QStringLiteral("custom");
        for (const StyleCard *card : chooser->styleCards()) {
            if (card->isSelected())
                names << card->title();
        }
        return names;
    };
    ASSERT_EQ(chooser->styleCards().size(), 3);
    EXPECT_EQ(chooser->styleCards()[2]->width(), 313);
    EXPECT_TRUE(selectedCards().isEmpty());
    EXPECT_FALSE(chooser->caption()->isVisibleTo(chooser));

    QTest::mouseClick(chooser->styleCards()[1], Qt::LeftButton, {}, chooser->styleCards()[1]->rect().center());
    EXPECT_EQ(state.settings().style, u"watercolour");
    EXPECT_EQ(selectedCards(), QStringList{QStringLiteral("Watercolour")});
    EXPECT_EQ(chooser->caption()->text(), u"Watercolour");

    // The custom card opens the sheet with the current style, a preset's value included.
    QTest::mouseClick(chooser->customCard(), Qt::LeftButton, {}, chooser->customCard()->rect().center());
    ASSERT_TRUE(chooser->isCustomStyleShown());
    CustomStyleEditor *editor = chooser->customStyleEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), u"watercolour");

    struct Case {
        const char *name;
        QString text;
        bool enabled;
    };
    // The order matters: the last row leaves " Noir " in the editor with the button enabled, and
    // the click after the loop stores that text.
    const Case cases[] = {
        {"blank", QStringLiteral("   "), false},
        {"32,001 characters", QString(32001, u'n'), false},
        {"32,000 characters", QString(32000, u'n'), true},
        {"a word with blanks around", QStringLiteral(" Noir "), true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        editor->editor()->setPlainText(each.text);
        EXPECT_EQ(editor->chooseButton()->isEnabled(), each.enabled);
    }
    QTest::mouseClick(editor->chooseButton(), Qt::LeftButton);
    // The surrounding blanks are gone. "Noir" also differs from the preset value "noir" in letter
    // case, so it counts as a custom style and the custom card is the selected one below.
    EXPECT_EQ(state.settings().style, u"Noir");
    // The sheet may take a moment to close, so its end is waited for and not checked at once.
    EXPECT_TRUE(waitUntil([&] { return !chooser->isCustomStyleShown(); }));
    EXPECT_EQ(selectedCards(), QStringList{QStringLiteral("custom")});
    EXPECT_EQ(chooser->caption()->text(), u"Noir");

    // Cancel leaves the style as it was.
    chooser->editCustomStyle();
    ASSERT_TRUE(chooser->isCustomStyleShown());
    // The text is acceptable, so nothing but the cancel button keeps it from being stored.
    chooser->customStyleEditor()->editor()->setPlainText(QStringLiteral("Something else"));
    QTest::mouseClick(chooser->customStyleEditor()->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !chooser->isCustomStyleShown(); }));
    EXPECT_EQ(state.settings().style, u"Noir");
}

// The strip scrolls to the style last read from the service (saved()) and ignores the one being
// edited (settings()), so it does not jump under a person who is choosing.
TEST(StyleChooser, TheStripFollowsTheStyleReadFromTheServiceNotTheEditedOne)
{
    installApplicationUi(false);
    IdeaStateFixture fixture;
    StoryChatIdeaState &state = *fixture.state;
    PicturePipeline pictures;
    addStylePictures(pictures);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *chooser = new StyleChooser(state, threeStyles(), [](const QString &key) { return key; });
    chooser->setImagePipeline(pictures.get());
    layout->addWidget(chooser);
    // The three style cards alone are 99 + 176 + 313 wide, so a window of 300 is sure to need
    // scrolling. The next assertion on the scroll range makes certain of it.
    window.resize(300, 320);
    window.show();
    QCoreApplication::processEvents();
    QScrollBar *scroll = chooser->strip()->horizontalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    EXPECT_EQ(scroll->value(), 0);

    // Puts the style into the service's metadata and loads it again, so it arrives as a saved
    // value would. Events are processed afterwards so that the strip has moved before it is
    // measured.
    const auto loadStyle = [&](const char *style) {
        fixture.service.settings[QStringLiteral("metadata")] = JSONValue(objectOf(
            QStringLiteral(R"({"style": "%1", "scenario_model": "", "ai_effort": "low"})").arg(QLatin1String(style)).toUtf8()));
        fixture.load();
        QCoreApplication::processEvents();
    };
    // Subtracting the scroll position turns the card's centre into a viewport position: a centre
    // of 500 at scroll 350 lies at 150, the middle of a viewport 300 wide. One pixel of slack
    // covers integer halving.
    const auto centredOn = [&](int card) {
        const int centre = chooser->styleCards()[card]->geometry().center().x() - scroll->value();
        return std::abs(centre - chooser->strip()->viewport()->width() / 2) <= 1;
    };
    loadStyle("clay");
    EXPECT_EQ(state.saved().style, u"clay");
    // The last card can reach the middle because it is 313 wide: half of it is more than half the
    // window, so the scroll range does not end first.
    EXPECT_TRUE(centredOn(2));
    const int atClay = scroll->value();
    EXPECT_GT(atClay, 0);
    // Editing the style does not move the strip.
    chooser->chooseStyle(threeStyles()[0]);
    EXPECT_EQ(state.settings().style, u"noir");
    EXPECT_EQ(scroll->value(), atClay);
    // A new saved style does.
    loadStyle("watercolour");
    EXPECT_TRUE(centredOn(1));
    // The square card lies to the left of the wide one, so centring it needs a smaller scroll
    // value.
    EXPECT_LT(scroll->value(), atClay);
}

// Mainly produces screenshots; its few checks make sure that the pictures have loaded, the right
// card is selected and the list is open before anything is saved.
TEST(IdeaSettingViews, CapsulesAndStyleCardsArePicturedInBothAppearances)
{
    installApplicationUi(false);
    AppearanceScope scope;
    PicturePipeline pictures;
    addStylePictures(pictures);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        // State and widgets are built anew for each scheme, so nothing carries over from the dark
        // pass to the light one.
        IdeaStateFixture fixture;
        StoryChatIdeaState &state = *fixture.state;
        // The settings are replaced as a whole, so the edit starts from a copy of the current ones
        // and keeps the fields not named here.
        StoryChatIdeaSettings settings = state.settings();
        settings.style = QStringLiteral("watercolour");
        settings.aspect = QStringLiteral("16:9");
        settings.effort = QStringLiteral("medium");
        state.setSettings(settings);

        QWidget stage;
        stage.setAutoFillBackground(true);
        QPalette palette = stage.palette();
        palette.setColor(QPalette::Window, namedColor(NamedColor::appPanel));
        stage.setPalette(palette);
        auto *column = new QVBoxLayout(&stage);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(16);
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        const std::vector<StoryChatOptionsConfiguration::Model> models{{QStringLiteral("fast"), QStringLiteral("Fast")}};
        // Builds a capsule for one text field of the settings, given as a pointer to member. The
        // callbacks copy that pointer, since they outlive this call, and refer to the state, which
        // must outlive the capsule.
        const auto capsule = [&](const char *title, QString StoryChatIdeaSettings::*member,
                                 std::vector<SettingChoice> choices, bool showsShape) {
            return new SettingCapsule(QString::fromLatin1(title), [&state, member] { return state.settings().*member; },
                [&state, member](const QString &value) {
                    // Reads the settings afresh at each write, so a change made through another
                    // capsule in the meantime is not overwritten.
                    StoryChatIdeaSettings edited = state.settings();
                    edited.*member = value;
                    state.setSettings(edited);
                },
                std::move(choices), showsShape);
        };
        row->addWidget(capsule("Model", &StoryChatIdeaSettings::model, ideaModelChoices(std::nullopt, models), false));
        row->addWidget(capsule("Depth", &StoryChatIdeaSettings::effort, effortChoices(), false));
        SettingCapsule *format = capsule("Format", &StoryChatIdeaSettings::aspect, aspectRatioChoices(), true);
        row->addWidget(format);
        row->addWidget(capsule("Language", &StoryChatIdeaSettings::language,
            {{QStringLiteral("ru"), ideaLanguageLabel(QStringLiteral("ru"))}, {QStringLiteral("de"), ideaLanguageLabel(QStringLiteral("de"))}},
            false));
        // Creativity has its own getter and setter on the state and is not a member of the
        // settings, so the helper above cannot serve it.
        row->addWidget(new SettingCapsule(QStringLiteral("Creativity"), [&state] { return state.creativity(); },
            [&state](const QString &value) { state.setCreativity(value); }, creativityChoices(), false));
        row->addStretch(1);
        // Adding the row to the stage's layout gives its capsules their parent, and the stage then
        // deletes them.
        column->addLayout(row);
        auto *chooser = new StyleChooser(state, threeStyles(), [](const QString &key) { return key; });
        chooser->setImagePipeline(pictures.get());
        column->addWidget(chooser);
        stage.resize(760, 420);
        stage.show();
        // Waits for all three pictures; a card still on its placeholder would end up in the
        // screenshot.
        ASSERT_TRUE(waitUntil([&] {
            for (const StyleCard *card : chooser->styleCards()) {
                if (!card->picture()->hasImage())
                    return false;
            }
            return true;
        }));
        QCoreApplication::processEvents();
        EXPECT_EQ(chooser->styleCards()[1]->isSelected(), true);
        const char *name = scheme == ColorScheme::dark ? "dark" : "light";
        saveUiScreenshot(stage, QStringLiteral("IdeaSettingCapsulesAndStyles-%1").arg(QString::fromLatin1(name)));
        format->setExpanded(true);
        QCoreApplication::processEvents();
        // Checked first because the popover is dereferenced for a screenshot of its own.
        ASSERT_NE(format->popover(), nullptr);
        saveUiScreenshot(*format->popover(), QStringLiteral("IdeaSettingFormatList-%1").arg(QString::fromLatin1(name)));
        // Closes the list before the stage goes out of scope at the end of this pass.
        format->setExpanded(false);
    }
}
