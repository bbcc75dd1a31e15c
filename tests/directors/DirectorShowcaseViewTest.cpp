// The director showcase: media sizes and chip labels, the showcase order and its divider, and browsing offscreen by
// chevrons, drags, arrow keys and the strip, with the example video following the window's activation.
#include "Tessary/directors/DirectorAvatarView.h"
#include "Tessary/directors/DirectorShowcaseView.h"
#include "Tessary/ui/ApplicationUi.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// Records what the example player was told.
class ShowcaseEngine final : public PlayerEngine {
public:
    explicit ShowcaseEngine(QStringList *log) : m_log(log) {}
    [[nodiscard]] QUrl source() const override { return m_source; }
    void setSource(const QUrl &source) override
    {
        // Keeps the file name alone in the log, so an entry reads "source a.mp4".
        m_source = source;
        *m_log << QStringLiteral("source ") + source.fileName();
    }
    void play() override
    {
        m_requested = true;
        *m_log << QStringLiteral("play");
    }
    void pause() override
    {
        m_requested = false;
        *m_log << QStringLiteral("pause");
    }
    [[nodiscard]] bool isPlayRequested() const override { return m_requested; }
    // No media is loaded here, so a request counts as playing at once. Tests can then read from
    // isPlaying() what the view last asked for.
    [[nodiscard]] bool isPlaying() const override { return m_requested; }
    [[nodiscard]] double position() const override { return 0; }
    // Time stands still at 0 and the setters from here on do nothing; the tests look at sources
    // and play requests.
    void setPosition(double) override {}
    [[nodiscard]] double duration() const override { return 0; }
    [[nodiscard]] bool isMuted() const override { return true; }
    void setMuted(bool) override {}
    void setLooping(bool) override {}

private:
    QStringList *m_log;
    QUrl m_source;
    bool m_requested = false;
};

// Without a file name the URL stays empty, which is enough for the tests on labels, as these need
// just the kind and the aspect.
AgentShowcase::Example showcaseExample(const char *kind, double aspect, const char *video = nullptr)
{
    AgentShowcase::Example example;
    example.kind = QString::fromLatin1(kind);
    example.aspect = aspect;
    if (video)
        example.videoURL = QUrl(QStringLiteral("https://cdn.example.com/") + QString::fromLatin1(video));
    return example;
}

// Both examples differ in shape and in file, so switching between them shows in the media size and
// in the player's URL. The locked, available and task values are there for the order of the
// showcase.
AccountDirector showcaseDirector(const char *id, bool locked = false, bool available = false, std::optional<QString> task = {})
{
    AccountDirector director;
    director.id = QString::fromLatin1(id);
    director.name = QStringLiteral("Director ") + director.id;
    director.locked = locked;
    director.isAvailable = available;
    director.task = std::move(task);
    AgentShowcase showcase;
    showcase.tagline = QStringLiteral("Tagline of ") + director.id;
    showcase.examples = {showcaseExample("result", 16.0 / 9, "a.mp4"), showcaseExample("style", 9.0 / 16, "b.mp4")};
    director.showcase = showcase;
    return director;
}

struct ShowcaseFixture {
    explicit ShowcaseFixture(std::vector<AccountDirector> agents)
    {
        // A start is noted as "id|idea", so one string shows which director was taken and with
        // what text. Players come from the factory at the end and write to the one log of the
        // fixture.
        view = std::make_unique<DirectorShowcaseView>(
            nullptr, std::move(agents), [this](const AccountDirector &director, const QString &idea) { starts << director.id + u'|' + idea; },
            [this] { ++creations; }, nullptr, [this] { return std::make_unique<ShowcaseEngine>(&engineLog); });
        // At this width the card has its media beside the text; the test on stacking resizes the
        // view itself.
        view->resize(1200, 620);
        view->show();
        view->activateWindow();
        // activateWindow() is just a request to the window system, so the active window is also
        // set by hand. Keyboard focus depends on it.
        QApplication::setActiveWindow(view.get());
        // The keyboard on the showcase itself (its first Tab stop, the idea field, takes it as the window activates).
        view->setFocus();
    }

    // Plays a whole drag with the left button: a negative dx pulls the card to the left, towards
    // the next director. The card is asked for anew each time, since browsing may have replaced
    // it.
    void drag(int dx)
    {
        QWidget *card = view->card();
        // The pointer's screen positions, fixed before the card follows it.
        const QPoint from = card->rect().center();
        const QPoint to = from + QPoint(dx, 0);
        const QPoint globalFrom = card->mapToGlobal(from);
        const QPoint globalTo = card->mapToGlobal(to);
        QMouseEvent press(QEvent::MouseButtonPress, from, globalFrom, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(card, &press);
        QMouseEvent move(QEvent::MouseMove, to, globalTo, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(card, &move);
        // Checked between move and release, while the drag is still on. Below 24 px the card stays
        // put; from there it follows at a third of the pointer's way, so 60 px move it by 20.
        EXPECT_DOUBLE_EQ(view->dragOffset(), std::abs(dx) >= 24 ? dx / 3.0 : 0.0);
        QMouseEvent release(QEvent::MouseButtonRelease, to, globalTo, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(card, &release);
        // Runs what the release has queued, so that callers can read the index and the new card
        // straight away.
        QCoreApplication::processEvents();
    }
    // QWidget's own handler ignores a key, so an accepted event means that the target or one of
    // its parents made use of it.
    bool key(QWidget *target, Qt::Key which)
    {
        QKeyEvent press(QEvent::KeyPress, which, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        return press.isAccepted();
    }
    static qreal opacityOf(QWidget *button)
    {
        // A button without an effect counts as fully opaque, so the view need not put one on an
        // enabled button.
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(button->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    }

    std::unique_ptr<DirectorShowcaseView> view;
    QStringList starts;
    QStringList engineLog;
    int creations = 0;
};

} // namespace

TEST(DirectorShowcase, MediaSizesAndChipLabels)
{
    // The media fits into 480 by 400 and keeps its aspect: 16:9 is bound by the width and gets 480
    // / (16/9) = 270 in height, 9:16 is bound by the height and gets 400 * 9/16 = 225 in width,
    // and 1.2 meets both limits. Zero and negative aspects have no shape to keep and get 320 by
    // 400.
    struct Size {
        double aspect;
        QSize size;
    } sizes[] = {{16.0 / 9, {480, 270}}, {1.2, {480, 400}}, {1, {400, 400}}, {9.0 / 16, {225, 400}}, {0, {320, 400}}, {-1, {320, 400}}};
    for (const Size &s : sizes)
        EXPECT_EQ(exampleMediaSize(s.aspect), s.size) << s.aspect;
    // Both ends of the range from 0.95 to 1.05 still count as square.
    EXPECT_EQ(exampleShape(0.95), ExampleShape::square);
    EXPECT_EQ(exampleShape(1.05), ExampleShape::square);
    EXPECT_EQ(exampleShape(0.9499), ExampleShape::portrait);
    EXPECT_EQ(exampleShape(1.0501), ExampleShape::landscape);

    // The shape makes the label if it tells the examples apart. Otherwise the kind is used,
    // trimmed and with one capital at the start, and if that is empty or repeated the chips are
    // numbered. "Take" and " take " are the same kind once trimmed and compared without case, so
    // they become 1 and 2.
    struct Labels {
        std::vector<AgentShowcase::Example> examples;
        QStringList labels;
    } cases[] = {
        {{showcaseExample("a", 0.5), showcaseExample("b", 2)}, {QStringLiteral("Vertical"), QStringLiteral("Horizontal")}},
        {{showcaseExample(" RESULT\t", 1), showcaseExample("Style ", 1)}, {QStringLiteral("Result"), QStringLiteral("Style")}},
        {{showcaseExample("Take", 0.5), showcaseExample(" take ", 0.5)}, {QStringLiteral("1"), QStringLiteral("2")}},
        {{showcaseExample("", 0.5), showcaseExample("take", 0.5)}, {QStringLiteral("1"), QStringLiteral("2")}},
        {{showcaseExample("behind the SCENES", 1), showcaseExample("LOOP", 1)}, {QStringLiteral("Behind the scenes"), QStringLiteral("Loop")}},
        {{}, {}},
    };
    for (const Labels &c : cases)
        EXPECT_EQ(exampleLabels(c.examples), c.labels);
}

TEST(DirectorShowcase, OrderAndTheMineDivider)
{
    const AccountDirector a = showcaseDirector("A", false, true, QStringLiteral("ad"));
    const AccountDirector p = showcaseDirector("P", true);
    const AccountDirector o1 = showcaseDirector("O1");
    const AccountDirector b = showcaseDirector("B", false, true, QStringLiteral("cartoon"));
    const AccountDirector o2 = showcaseDirector("O2");
    // Locked comes first, then available, then the rest, and within a group the given order stays:
    // A before B, O1 before O2.
    const std::vector<AccountDirector> ordered = orderedDirectors({a, p, o1, b, o2});
    QStringList ids;
    for (const AccountDirector &director : ordered)
        ids << director.id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("P"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("O1"), QStringLiteral("O2")}));
    // The divider needs a director of the user's own with others in front of it. In the next two
    // lists the own one comes first, or there is none, so there is no place for it.
    EXPECT_EQ(firstOwnIndex(ordered), 3);
    EXPECT_EQ(firstOwnIndex({o1, a}), std::nullopt);
    EXPECT_EQ(firstOwnIndex({p, a}), std::nullopt);
    // The card has to travel more than 60 px: 61 to the left goes one on, 61 to the right goes one
    // back, and exactly 60 stays.
    EXPECT_EQ(dragOutcome(-60), 0);
    EXPECT_EQ(dragOutcome(60), 0);
    EXPECT_EQ(dragOutcome(-61), 1);
    EXPECT_EQ(dragOutcome(61), -1);

    ShowcaseFixture fixture(ordered);
    ASSERT_TRUE(fixture.view->mineDivider());
    // The persona director wears its own picture.
    EXPECT_TRUE(fixture.view->card()->findChild<DirectorAvatarView *>()->showsPersona());
    // The divider stands in the strip too but is not one of the chips.
    EXPECT_EQ(fixture.view->stripChips().size(), 5u);
    EXPECT_EQ(fixture.view->ringedChip(), 0);
}

TEST(DirectorShowcase, ASingleDirectorCannotBeLeft)
{
    {
        // Has a block of its own, so this window is gone before the next fixture asks to be the
        // active one.
        ShowcaseFixture empty({});
        EXPECT_EQ(empty.view->card(), nullptr);
        EXPECT_FALSE(empty.view->previousButton()->isVisible());
        EXPECT_FALSE(empty.view->createButton()->isVisible());
        // The arrow key is taken even with nothing to browse, so it does not travel on to a parent
        // widget.
        EXPECT_TRUE(empty.key(empty.view.get(), Qt::Key_Right));
        EXPECT_EQ(empty.view->currentDirector(), std::nullopt);
    }

    ShowcaseFixture fixture({showcaseDirector("only")});
    EXPECT_FALSE(fixture.view->previousButton()->isEnabled());
    EXPECT_FALSE(fixture.view->nextButton()->isEnabled());
    // A disabled chevron stays visible and fades to 0.35.
    EXPECT_EQ(ShowcaseFixture::opacityOf(fixture.view->previousButton()), 0.35);
    EXPECT_EQ(ShowcaseFixture::opacityOf(fixture.view->nextButton()), 0.35);
    // Far beyond the 60 px threshold, so it is the lack of a neighbour that keeps the index at 0.
    // The card still follows the pointer on the way, as drag() checks.
    fixture.drag(-200);
    fixture.drag(200);
    EXPECT_TRUE(fixture.key(fixture.view.get(), Qt::Key_Left)); // handled even at the end
    EXPECT_TRUE(fixture.key(fixture.view.get(), Qt::Key_Right));
    EXPECT_EQ(fixture.view->index(), 0);
    EXPECT_EQ(fixture.view->stripChips().size(), 1u);
    // The single director is the user's own, but with nobody in front there is nothing to divide.
    EXPECT_EQ(fixture.view->mineDivider(), nullptr);
}

TEST(DirectorShowcase, BrowsingByDragsKeysAndTheStrip)
{
    ShowcaseFixture fixture({showcaseDirector("one"), showcaseDirector("two"), showcaseDirector("three")});
    EXPECT_EQ(ShowcaseFixture::opacityOf(fixture.view->nextButton()), 1.0);
    // The second example is chosen before a move here and further down, because a reset to the
    // first could not be seen otherwise.
    fixture.view->selectExample(1);
    fixture.drag(-60); // exactly the threshold: nothing
    EXPECT_EQ(fixture.view->index(), 0);
    EXPECT_EQ(fixture.view->exampleIndex(), 1);
    fixture.drag(-61);
    EXPECT_EQ(fixture.view->index(), 1);
    EXPECT_EQ(fixture.view->exampleIndex(), 0); // every change shows the first example
    EXPECT_EQ(fixture.view->nameLabel()->text(), QStringLiteral("Director two"));
    fixture.drag(61);
    EXPECT_EQ(fixture.view->index(), 0);

    fixture.view->selectExample(1);
    EXPECT_TRUE(fixture.key(fixture.view.get(), Qt::Key_Right));
    EXPECT_EQ(fixture.view->index(), 1);
    EXPECT_EQ(fixture.view->exampleIndex(), 0);
    fixture.view->selectExample(1);
    fixture.view->previousButton()->click();
    EXPECT_EQ(fixture.view->index(), 0);
    EXPECT_EQ(fixture.view->exampleIndex(), 0);
    fixture.view->nextButton()->click();
    fixture.view->ideaField()->setFocus();
    // Focus may arrive with a later event, and what the next keys do depends on it.
    ASSERT_TRUE(waitUntil([&] { return fixture.view->ideaField()->hasFocus(); }));
    fixture.view->ideaField()->setText(QStringLiteral("a dog"));
    // The first key belongs to the field and moves its cursor from 5, the end of "a dog", to 4.
    // The second goes to the showcase itself and must not browse either, or typing could change
    // the director.
    fixture.key(fixture.view->ideaField(), Qt::Key_Left);
    fixture.key(fixture.view.get(), Qt::Key_Left); // passed on while the field has focus
    EXPECT_EQ(fixture.view->index(), 1);
    EXPECT_EQ(fixture.view->ideaField()->cursorPosition(), 4);
    fixture.view->setFocus();
    ASSERT_TRUE(waitUntil([&] { return !fixture.view->ideaField()->hasFocus(); }));

    fixture.view->selectExample(1);
    // A chip leads straight to its director and, like the other ways of browsing, goes back to the
    // first example.
    fixture.view->stripChips()[2]->click();
    EXPECT_EQ(fixture.view->index(), 2);
    EXPECT_EQ(fixture.view->exampleIndex(), 0);
    EXPECT_EQ(fixture.view->ringedChip(), 2);
    fixture.drag(-200); // the last one: nothing
    EXPECT_EQ(fixture.view->index(), 2);
    EXPECT_FALSE(fixture.view->nextButton()->isEnabled());

    // The idea went along unchanged, and Return starts with it as typed.
    EXPECT_EQ(fixture.view->ideaField()->text(), QStringLiteral("a dog"));
    fixture.view->startButton()->click();
    EXPECT_EQ(fixture.starts, QStringList{QStringLiteral("three|a dog")});
    fixture.view->createButton()->click();
    EXPECT_EQ(fixture.creations, 1);

    // A shorter list with a stale index shows the first director and marks no chip.
    fixture.view->setAgents({showcaseDirector("one"), showcaseDirector("two")});
    EXPECT_EQ(fixture.view->nameLabel()->text(), QStringLiteral("Director one"));
    EXPECT_EQ(fixture.view->ringedChip(), -1);
    // The chevrons go by the index of 2 left from the longer list: there is something before it
    // and nothing after it, although the card shows the first director.
    EXPECT_TRUE(fixture.view->previousButton()->isEnabled());
    EXPECT_FALSE(fixture.view->nextButton()->isEnabled());
}

TEST(DirectorShowcase, TheExampleVideoFollowsTheWindowAndReturnStartsWithAnEmptyIdea)
{
    ShowcaseFixture fixture({showcaseDirector("one")});
    ASSERT_TRUE(fixture.view->examplePlayer());
    ASSERT_EQ(fixture.view->exampleChips().size(), 2u);
    // The two examples differ in shape, so the chip names the shape, with a sign in front, and not
    // the kind "result".
    EXPECT_EQ(fixture.view->exampleChips()[0]->text(), QStringLiteral("▭ Horizontal"));
    EXPECT_EQ(fixture.view->mediaTile()->size(), QSize(480, 270));
    // Sent by hand, so the test does not depend on a real window losing its activation.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(fixture.view.get(), &deactivate);
    EXPECT_FALSE(fixture.view->examplePlayer()->isPlaying());
    // Shows that the pause reached the engine itself and was the last thing it was told.
    EXPECT_EQ(fixture.engineLog.last(), QStringLiteral("pause"));
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(fixture.view.get(), &activate);
    // Playback comes back with the window, without a click from the user.
    EXPECT_TRUE(fixture.view->examplePlayer()->isPlaying());

    fixture.view->exampleChips()[1]->click();
    EXPECT_EQ(fixture.view->exampleIndex(), 1);
    EXPECT_EQ(fixture.view->examplePlayer()->url().fileName(), QStringLiteral("b.mp4"));
    // The tile takes the size that exampleMediaSize gives for 9:16, so the text beside it has to
    // move along with a change of example.
    EXPECT_EQ(fixture.view->mediaTile()->size(), QSize(225, 400));

    // Return in the field takes the same callback as the start button. An empty idea is no
    // obstacle: nothing stands after the bar.
    fixture.key(fixture.view->ideaField(), Qt::Key_Return);
    EXPECT_EQ(fixture.starts, QStringList{QStringLiteral("one|")});
}

// A name wider than its strip chip ends in an ellipsis inside the chip, read from its start; a short one stands
// whole. The chip's tooltip keeps the whole name.
TEST(DirectorShowcase, StripNamesEndInAnEllipsisInsideTheirChip)
{
    // The id stays short; the strip shows the name, and this one has to be too wide for a chip.
    AccountDirector longName = showcaseDirector("long");
    longName.name = QStringLiteral("Maximiliana Featherstonehaugh-Whittingham");
    ShowcaseFixture fixture({showcaseDirector("A"), longName});
    ASSERT_EQ(fixture.view->stripChips().size(), 2u);
    for (QPushButton *chip : fixture.view->stripChips()) {
        const QString whole = chip->toolTip();
        // Takes direct children alone, so a label nested deeper in the chip would not be mistaken
        // for the name.
        const QList<QLabel *> labels = chip->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(labels.size(), 1);
        const QLabel &name = *labels.front();
        // Two measures: the shown text has to fit the chip, and so does the label's size hint, as
        // a layout goes by the hint and not by the text.
        EXPECT_LE(name.fontMetrics().horizontalAdvance(name.text()), chip->width()) << whole.toStdString();
        EXPECT_LE(name.sizeHint().width(), chip->width()) << whole.toStdString();
        if (whole == QStringLiteral("Director A")) {
            EXPECT_EQ(name.text(), whole);
        } else {
            EXPECT_TRUE(name.text().endsWith(QChar(0x2026))) << name.text().toStdString();
            // chopped(1) takes off the ellipsis, a single character. What is left has to be the
            // start of the whole name, which shows that the cut is at the end and not in the
            // middle.
            EXPECT_TRUE(whole.startsWith(name.text().chopped(1))) << name.text().toStdString();
        }
    }
}

// Where the card is short of width (the Films page in a 1,024 px window) the media stands above the text, which has
// the card's width and its whole height: the player lies under neither the idea field nor the start button, and every
// promise is there at full height. Wide enough, the two stand side by side. Across a change of width the card is laid
// out again with the idea kept.
TEST(DirectorShowcase, TheCardStacksWhereItsTextWouldBeCutBesideTheMedia)
{
    // The limit moves with the media: 868 for a width of 480 and 613 for 225, in both cases 388 px
    // for what stands beside it. Just below the limit the card stacks, at the limit it does not,
    // and a card width of 0 does not stack either.
    EXPECT_FALSE(cardStacks(0, 480));
    EXPECT_TRUE(cardStacks(867, 480));
    EXPECT_FALSE(cardStacks(868, 480));
    EXPECT_TRUE(cardStacks(612, 225));
    EXPECT_FALSE(cardStacks(613, 225));

    AccountDirector director = showcaseDirector("one");
    // The showcase was filled in by showcaseDirector, so it can be dereferenced here.
    director.showcase->promises = {QStringLiteral("A shot plan you can read before anything is made"),
        QStringLiteral("Three takes of every scene, the best one kept"), QStringLiteral("Music cut to the pictures")};
    ShowcaseFixture fixture({director});
    // Typed once, before the first change of width, so the check at the end of each round shows
    // that the text came through the new layouts.
    fixture.view->ideaField()->setText(QStringLiteral("a dog"));
    // A widget's own geometry is relative to its parent, so the three parts are brought into the
    // view's coordinates before they are compared.
    const auto rectIn = [&](QWidget *widget) { return QRect(widget->mapTo(fixture.view.get(), QPoint(0, 0)), widget->size()); };
    // Wide, narrow and wide again, because the way back lays the card out anew as well.
    const struct {
        int width;
        bool stacked;
    } widths[] = {{1200, false}, {700, true}, {1200, false}};
    for (const auto &each : widths) {
        SCOPED_TRACE(each.width);
        fixture.view->resize(each.width, 620);
        // The switch may come some events after the resize, so events run until the card agrees.
        // The round after it lets the new positions settle before they are measured.
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            return fixture.view->cardStacked() == each.stacked;
        }));
        QCoreApplication::processEvents();
        // Asked for anew in each round, since a new layout may come with new widgets.
        const QRect media = rectIn(fixture.view->mediaTile());
        const QRect field = rectIn(fixture.view->ideaField());
        const QRect start = rectIn(fixture.view->startButton());
        EXPECT_FALSE(media.intersects(field));
        EXPECT_FALSE(media.intersects(start));
        // bottom() and right() of a QRect name the last pixel inside it, so these comparisons
        // alone would let the two share one row or column; the intersects checks above rule that
        // out.
        if (each.stacked)
            EXPECT_GE(field.top(), media.bottom());
        else
            EXPECT_GE(field.left(), media.right());
        // Every line of the text at its full height, inside the card.
        for (QLabel *label : fixture.view->card()->findChildren<QLabel *>()) {
            // Wrapped labels are the ones whose needed height depends on their width. Hidden and
            // empty ones have no lines that could be cut.
            if (!label->isVisible() || label->text().isEmpty() || !label->wordWrap())
                continue;
            SCOPED_TRACE(label->text().toStdString());
            // heightForWidth() is what the wrapped text needs at its present width; a lower label
            // would lose lines.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            EXPECT_TRUE(fixture.view->card()->rect().contains(QRect(label->mapTo(fixture.view->card(), QPoint(0, 0)), label->size())));
            // In the stacked card the part that is really on screen counts too, because a label
            // can have its full height and still be clipped by a parent or covered by another
            // widget.
            if (each.stacked)
                EXPECT_GE(label->visibleRegion().boundingRect().height(), label->heightForWidth(label->width()));
        }
        EXPECT_EQ(fixture.view->ideaField()->text(), QStringLiteral("a dog"));
        if (each.stacked)
            saveUiScreenshot(*fixture.view, QStringLiteral("DirectorShowcase-stacked"));
    }
}

// The idea field is a text field to a screen reader and no part of the card is a window, after the card is made
// again too; Tab goes down the card as drawn: the field, the start button, then "Create your own director".
TEST(DirectorShowcase, TheIdeaFieldIsAFieldInItsCardAndTabFollowsTheCard)
{
    // Called before the fixture, so that what it installs is in place when the showcase and its
    // field are made.
    installApplicationUi(false);
    ShowcaseFixture fixture({showcaseDirector("one"), showcaseDirector("two")});
    // Follows the focus chain as Tab would, passing over widgets that are hidden or take no Tab
    // focus. It ends on coming back to the start, so it cannot run on when nothing else qualifies.
    const auto nextStop = [](QWidget *from) {
        QWidget *next = from->nextInFocusChain();
        while (next != from && (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible()))
            next = next->nextInFocusChain();
        return next;
    };
    // The first turn looks at the card as first built, the second at the one for the next
    // director. Qt puts new widgets at the end of the focus chain, so the order could be right the
    // first time and wrong after browsing.
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        // Fetched in each turn, because a pointer from the turn before could belong to the card
        // that was replaced.
        QLineEdit *field = fixture.view->ideaField();
        ASSERT_TRUE(fixture.view->card()->isAncestorOf(field));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->role(), QAccessible::EditableText);
        for (QWidget *part : fixture.view->findChildren<QWidget *>()) {
            if (part->isVisible())
                EXPECT_NE(QAccessible::queryAccessibleInterface(part)->role(), QAccessible::Window)
                    << part->metaObject()->className();
        }
        EXPECT_EQ(nextStop(field), fixture.view->startButton());
        EXPECT_EQ(nextStop(fixture.view->startButton()), fixture.view->createButton());
        // Makes the card for the second turn. At the end of that turn the last director is shown
        // and the button is disabled, so the click does nothing.
        fixture.view->nextButton()->click();
    }
}
