// The pending message's bubble offscreen: the recovery actions by failure kind (from the errors a send really meets:
// offline, refused, a changed price, an unknown failure, and each kind that has its own action), each running its
// own action; a message without failure as a plain bubble at full opacity; its pictures as rounded thumbnails above
// the text. Pictures of each state in both appearances go to TESSARY_UI_SCREENSHOTS when it names a folder.
#include "Tessary/chat/ui/PendingChatBubble.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::test;

namespace {

using Kind = GenerationFailure::Kind;

// A bubble on the window background of the appearance in use, as a conversation shows it.
struct BubbleStage {
    QWidget stage;
    // Owned by the stage through its layout; valid as long as the stage is.
    PendingChatBubble *bubble;

    BubbleStage(PendingChatMessage message, PendingChatBubbleActions actions, ImagePipeline *pipeline = nullptr)
    {
        installApplicationUi(false);
        stage.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&stage);
        layout->setContentsMargins(16, 16, 16, 16);
        bubble = new PendingChatBubble(std::move(message), std::move(actions));
        // Given before the bubble is first shown. The pipeline is not owned, so a test declares it
        // before the stage and keeps it longer.
        if (pipeline)
            bubble->setImagePipeline(pipeline);
        layout->addWidget(bubble);
        // The height comes from the contents, so this follows adding the bubble. The margins leave
        // 680 - 2 × 16 = 648 px for the row.
        stage.resize(680, stage.sizeHint().height());
        stage.show();
        // Lays the bubble out, so that positions and the visibility of buttons can be read right
        // away.
        QCoreApplication::processEvents();
    }

    // Gives entries such as "buyCredits=Buy credits" in the order of the child widgets, so one
    // comparison covers which buttons are there, their order and their titles. A missing row and a
    // row without visible buttons both give an empty list. Retry and Discard are not part of this
    // row.
    [[nodiscard]] QStringList firstRow() const
    {
        QStringList names;
        const auto *row = bubble->findChild<QWidget *>(QStringLiteral("recoveryActions"));
        if (!row)
            return names;
        for (const TessaryButton *button : row->findChildren<TessaryButton *>()) {
            // A button counts as visible only while its window is shown, which the constructor has
            // seen to.
            if (button->isVisible())
                names << button->objectName() + u'=' + button->text();
        }
        return names;
    }
    // Null means that the bubble has no such button; the tests use this to tell which actions are
    // offered, and check it before reading a title.
    [[nodiscard]] QPushButton *button(const char *name) const
    {
        return bubble->findChild<QPushButton *>(QString::fromLatin1(name));
    }
};

PendingChatMessage failedWith(const GenerationFailure &failure)
{
    PendingChatMessage message = PendingChatMessage::make(QStringLiteral("Make the storm scene darker"));
    message.markFailed(failure);
    return message;
}

// A required amount goes with the credits kind alone, here 120; for the other kinds it stays
// empty.
GenerationFailure failureOfKind(Kind kind, const char *text)
{
    return GenerationFailure{kind, kind == Kind::credits ? std::optional<double>(120) : std::nullopt,
        QString::fromUtf8(text), std::nullopt};
}

// Every optional action given, each counting its presses under its name.
PendingChatBubbleActions allActions(std::map<QString, int> &pressed, bool subscribe = true, bool discard = true)
{
    // The returned function refers to the caller's map, so the map must outlive the bubble. The
    // name is kept as a pointer, which is fine for the string literals passed here.
    const auto count = [&pressed](const char *name) { return [&pressed, name] { ++pressed[QString::fromLatin1(name)]; }; };
    PendingChatBubbleActions actions;
    actions.retry = count("retry");
    // Left empty when not wanted, which is how a caller says that it does not offer the action.
    if (discard)
        actions.discard = count("discard");
    actions.buyCredits = count("buyCredits");
    actions.openSpendingLimit = count("openSpendingLimit");
    if (subscribe)
        actions.subscribe = count("subscribe");
    actions.sendWithoutBrowser = count("sendWithoutBrowser");
    // Carries the name of the free model too, which the button shows as "Switch to Open (free)".
    actions.switchToFree = PendingChatBubbleActions::SwitchToFree{QStringLiteral("Open"), count("switchToFree")};
    return actions;
}

void picture(BubbleStage &stage, const QString &name)
{
    // Takes the appearance in use at the time of the call, so the caller sets it before building
    // the bubble.
    const char *scheme = Appearance::instance().colorScheme() == ColorScheme::dark ? "dark" : "light";
    // "-dark", not ".dark": the gallery of screens replaces its own <place>.dark.png pictures, not these.
    saveUiScreenshot(stage.stage, QStringLiteral("PendingChatBubble-") + name + u'-' + QString::fromLatin1(scheme));
}

// Puts the shared appearance back when the test ends, even if a failed assertion leaves it early
// in the light pass.
struct SchemeScope {
    ~SchemeScope() { Appearance::instance().setColorScheme(ColorScheme::dark); }
};

} // namespace

TEST(PendingChatBubble, ShowsOnlyTheGivenActionsThatFitTheFailure)
{
    struct Case {
        const char *name;
        GenerationFailure failure;
        // Whether the caller offers this action, as with the next field. The failure kind then
        // decides whether an offered action is shown.
        bool subscribe;
        bool discard;
        QStringList firstRow;
        // Expected when the failure asks for a subscription and the caller gives no way to
        // subscribe: the note stands in for the button.
        bool note;
    };
    // Nearly all cases are given every action, so an empty first row shows that the kind held them
    // back. The first three run through the real classification, from a plain message or an error
    // body with a code; the others set their kind directly.
    const Case cases[] = {
        {"offline", classifyFailureMessage(QStringLiteral("The workspace is offline.")), true, true, {}, false},
        {"refused", classifyFailure(MCPClientError::transport(0,
                        QStringLiteral(R"({"error":"GENERATION_REFUSED","detail":"Blocked by the content rules."})"))),
            true, true, {}, false},
        {"priceChanged", classifyFailure(MCPClientError::transport(0,
                             QStringLiteral(R"({"error":"PRICE_CHANGED","detail":"The price is now 14 credits, not 9."})"))),
            true, true, {}, false},
        {"unknown", GenerationFailure{Kind::other, std::nullopt, QStringLiteral("Something went wrong."), std::nullopt},
            true, false, {}, false},
        {"credits", failureOfKind(Kind::credits, "Not enough credits · 120 required"), true, true,
            {QStringLiteral("buyCredits=Buy credits")}, false},
        {"budget", failureOfKind(Kind::budget, "Your spending limit for chat is reached."), true, true,
            {QStringLiteral("openSpendingLimit=Open Spending limit")}, false},
        {"toolsBusy", failureOfKind(Kind::toolsBusy, "The browser is busy with another chat."), true, true,
            {QStringLiteral("sendWithoutBrowser=Send without the browser")}, false},
        {"subscription", failureOfKind(Kind::subscription, "This model comes with a subscription."), true, true,
            {QStringLiteral("switchToFree=Switch to Open (free)"), QStringLiteral("subscribe=Subscribe")}, false},
        {"subscriptionNote", failureOfKind(Kind::subscription, "This model comes with a subscription."), false, true,
            {QStringLiteral("switchToFree=Switch to Open (free)")}, true},
        {"freeLimit", failureOfKind(Kind::freeLimit, "The free chat is used up until Monday."), true, true,
            {QStringLiteral("subscribe=Subscribe")}, false},
    };
    // What the errors a send meets are classified as: none of them has an action of its own.
    EXPECT_EQ(cases[0].failure.kind, Kind::disconnected);
    // The indexes follow the order of the table, so a case added at its top would shift them.
    EXPECT_EQ(cases[1].failure.kind, Kind::moderation);
    EXPECT_EQ(cases[2].failure.kind, Kind::other);

    SchemeScope scope;
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            // Declared before the stage, whose buttons write into it, and new for each case so
            // that every count starts at zero.
            std::map<QString, int> pressed;
            PendingChatMessage message = failedWith(c.failure);
            // A failure of no known kind.
            if (QLatin1String(c.name) == QLatin1String("unknown"))
                message.failureKind.reset();
            BubbleStage stage(std::move(message), allActions(pressed, c.subscribe, c.discard));
            picture(stage, QString::fromLatin1(c.name));
            // What the bubble offers does not depend on the appearance, so the light pass only
            // takes its pictures.
            if (scheme == ColorScheme::light)
                continue;
            const auto *failure = stage.bubble->findChild<QLabel *>(QStringLiteral("failure"));
            ASSERT_NE(failure, nullptr);
            EXPECT_EQ(failure->text(), c.failure.message);
            EXPECT_EQ(stage.firstRow(), c.firstRow);
            EXPECT_EQ(stage.bubble->findChild<QLabel *>(QStringLiteral("subscriptionNote")) != nullptr, c.note);
            // The cast gives null both without an effect and with one of another class, so the
            // assertion below covers the two before the opacity is read.
            const auto *dimmed = qobject_cast<QGraphicsOpacityEffect *>(
                stage.bubble->findChild<QWidget *>(QStringLiteral("bubble"))->graphicsEffect());
            ASSERT_NE(dimmed, nullptr);
            EXPECT_DOUBLE_EQ(dimmed->opacity(), 0.7);

            // Each button runs its own action, once.
            ASSERT_NE(stage.button("retry"), nullptr);
            EXPECT_EQ(stage.button("retry")->text(), QStringLiteral("Retry"));
            EXPECT_EQ(stage.button("discard") != nullptr, c.discard);
            // Built from the buttons that are really there; whether they are the right ones was
            // settled by the row above. A button without effect leaves its name out of the pressed
            // map, and an action run twice counts 2, so either breaks the comparison.
            std::map<QString, int> expected;
            for (const char *name : {"retry", "discard", "buyCredits", "openSpendingLimit", "sendWithoutBrowser",
                     "switchToFree", "subscribe"}) {
                if (QPushButton *button = stage.button(name)) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    expected[QString::fromLatin1(name)] = 1;
                }
            }
            EXPECT_EQ(pressed, expected);
        }
    }

    // A paid delivery whose answer was lost: the same button reads Check again and runs the same action.
    std::map<QString, int> pressed;
    PendingChatMessage lost = failedWith(cases[0].failure);
    lost.checkAgain = true;
    BubbleStage held(std::move(lost), allActions(pressed));
    ASSERT_NE(held.button("retry"), nullptr);
    EXPECT_EQ(held.button("retry")->text(), QStringLiteral("Check again"));
    QTest::mouseClick(held.button("retry"), Qt::LeftButton);
    // Reading a missing name from the map gives 0, so an action that did not run fails the
    // comparison and nothing worse.
    EXPECT_EQ(pressed[QStringLiteral("retry")], 1);
}

TEST(PendingChatBubble, WithoutFailureAPlainBubbleAtFullOpacityWithItsPicturesAboveTheText)
{
    // Declared first and so removed last, after the pipeline and the bubbles that read from it.
    QTemporaryDir folder;
    std::vector<QUrl> pictures;
    // Three plain colors that differ clearly, so one pixel tells which picture a thumbnail shows.
    const QColor colors[] = {QColor(220, 40, 40), QColor(40, 160, 80), QColor(40, 90, 220)};
    for (int index = 0; index < 3; ++index) {
        // Wider than tall, so that filling a square is put to the test: kept whole, 300 by 200
        // would shrink to 72 by 48.
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(colors[index]);
        const QString path = folder.filePath(QStringLiteral("picture-%1.png").arg(index));
        // PNG keeps the colors exactly, which the pixel comparison below needs.
        ASSERT_TRUE(image.save(path));
        pictures.push_back(QUrl::fromLocalFile(path));
    }
    ImagePipeline::Settings settings;
    // Inside the temporary folder, so the cache starts empty and disappears with the test.
    settings.cache.folder = folder.filePath(QStringLiteral("images"));
    settings.cache.storage = ContentStorage::service();
    settings.cache.interfaceLanguage = [] { return QStringLiteral("en"); };
    // Shared by both passes and declared outside the loop, so it outlives each bubble that loads
    // from it.
    ImagePipeline pipeline(settings);

    SchemeScope scope;
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        std::map<QString, int> pressed;
        const PendingChatMessage plain = PendingChatMessage::make(
            QStringLiteral("A quiet harbour at dawn: fog on the water, gulls, one red boat. Keep it wide and slow."));
        // All actions are given here too, so the missing Retry and Discard follow from there being
        // no failure.
        BubbleStage sent(plain, allActions(pressed));
        picture(sent, QStringLiteral("sent"));
        EXPECT_EQ(sent.bubble->findChild<QLabel *>(QStringLiteral("failure")), nullptr);
        EXPECT_EQ(sent.button("retry"), nullptr);
        EXPECT_EQ(sent.button("discard"), nullptr);
        // No effect at all, rather than one set to full opacity.
        EXPECT_EQ(sent.bubble->findChild<QWidget *>(QStringLiteral("bubble"))->graphicsEffect(), nullptr);
        const auto *text = sent.bubble->findChild<QLabel *>(QStringLiteral("text"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), plain.content);
        // What was typed is shown as it stands; text that looks like markup must not be read as
        // such.
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
        // On the right: the bubble ends where the row ends, the leading space stays empty.
        const QWidget *bubble = sent.bubble->findChild<QWidget *>(QStringLiteral("bubble"));
        EXPECT_EQ(bubble->mapTo(sent.bubble, QPoint(bubble->width(), 0)).x(), sent.bubble->width());
        // Both edges are mapped into the row, because the bubble's own position is relative to its
        // parent.
        EXPECT_GE(bubble->mapTo(sent.bubble, QPoint(0, 0)).x(), PendingChatBubble::kLeadingSpace);
        EXPECT_LE(bubble->width(), PendingChatBubble::kMaximumWidth);

        // A long message wraps at the column's greatest width.
        BubbleStage long_(PendingChatMessage::make(QString(plain.content + u' ').repeated(4).trimmed()), allActions(pressed));
        picture(long_, QStringLiteral("long"));
        const QWidget *longBubble = long_.bubble->findChild<QWidget *>(QStringLiteral("bubble"));
        EXPECT_EQ(longBubble->width(), PendingChatBubble::kMaximumWidth);
        // The message is the short one four times over, so its text must be more than three times
        // as high at the widest column.
        EXPECT_GT(long_.bubble->findChild<QLabel *>(QStringLiteral("text"))->height(), 3 * text->height());
        // In a narrow pane it keeps its leading space and wraps sooner, its text all shown.
        long_.stage.resize(360, 400);
        // The new width reaches the bubble through its layout, so the positions are read after the
        // events. 360 less the two margins of 16 leaves 328 px for the row.
        QCoreApplication::processEvents();
        EXPECT_EQ(longBubble->mapTo(long_.bubble, QPoint(longBubble->width(), 0)).x(), long_.bubble->width());
        EXPECT_LE(longBubble->width(), long_.bubble->width() - PendingChatBubble::kLeadingSpace);
        const QLabel *wrapped = long_.bubble->findChild<QLabel *>(QStringLiteral("text"));
        // The label must be at least as high as its text needs at the width it now has; a height
        // kept from the wide layout would cut off the last lines.
        EXPECT_GE(wrapped->height(), wrapped->heightForWidth(wrapped->width()));

        BubbleStage withPictures(PendingChatMessage::make(QStringLiteral("Like these three?"), pictures),
            allActions(pressed), &pipeline);
        // The test counts on the children coming in the order of the pictures, since the index
        // also picks the expected color.
        const QList<QWidget *> thumbnails = withPictures.bubble->findChildren<QWidget *>(QStringLiteral("thumbnail"));
        ASSERT_EQ(thumbnails.size(), 3);
        const QWidget *caption = withPictures.bubble->findChild<QLabel *>(QStringLiteral("text"));
        for (int index = 0; index < 3; ++index) {
            const QWidget *thumbnail = thumbnails[index];
            EXPECT_EQ(thumbnail->size(), QSize(72, 72));
            EXPECT_LT(thumbnail->geometry().bottom(), caption->geometry().top());
            // The picture fills the square; its corners are rounded off.
            const QPoint centre = thumbnail->mapTo(&withPictures.stage, QPoint(36, 36));
            const QPoint corner = thumbnail->mapTo(&withPictures.stage, QPoint(0, 0));
            // Pictures load in the background, so the stage is drawn again and again until the
            // middle of the thumbnail has its color.
            ASSERT_TRUE(waitUntil([&] {
                return withPictures.stage.grab().toImage().pixelColor(centre) == colors[index];
            })) << index;
            // Checked after the middle has its color: before the picture is there, the corner
            // would differ from it anyway and prove nothing.
            EXPECT_NE(withPictures.stage.grab().toImage().pixelColor(corner), colors[index]);
        }
        EXPECT_LT(thumbnails[0]->x(), thumbnails[1]->x());
        picture(withPictures, QStringLiteral("pictures"));
    }
    // Lets the last loads finish before the pipeline and then the folder with its files are
    // destroyed.
    EXPECT_TRUE(waitUntil([&] { return pipeline.inFlightCount() == 0; }));
}
