// The films grid of the Create screen's films page: its rules (the card's line, where a film stands, the order, the
// face the grid shows), then the grid offscreen over a signed-in model whose films list is answered in process:
// empty, failed and tried again, one film in production, paging as the person scrolls, and the keyboard.
#include "tests/films/FilmsTestSupport.h"

#include "Tessary/films/FilmRows.h"
#include "Tessary/films/FilmsLoadFailure.h"
#include "Tessary/films/MyFilmsGrid.h"
#include "Tessary/films/MyFilmsGridRules.h"
#include "Tessary/ui/ItemGrid.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::test;

namespace {

QString english(const QString &key)
{
    return key;
}

StoryChatConversation film(const QString &id, const QString &title)
{
    StoryChatConversation conversation;
    conversation.id = id;
    conversation.project.id = QStringLiteral("sb-") + id;
    conversation.project.title = title;
    return conversation;
}

QStringList titles(const std::vector<MyFilmCard *> &cards)
{
    QStringList list;
    for (const MyFilmCard *card : cards)
        list.append(card->film().project.title);
    return list;
}

// The grid in a scroll area of a page's width and `height`, under a filler as tall as the directors home.
struct ShownGrid {
    ShownGrid(FilmsFixture &f, int height = 700)
        : area(new QScrollArea)
    {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        auto *filler = new QWidget(page);
        filler->setFixedHeight(300);
        column->addWidget(filler);
        grid = new MyFilmsGrid(*f.model, [this](const StoryChatConversation &each) { opened.push_back(each.id); }, page);
        column->addWidget(grid);
        column->addStretch(1);
        area->setWidget(page);
        area->setWidgetResizable(true);
        area->resize(760, height);
        area->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    std::unique_ptr<QScrollArea> area;
    MyFilmsGrid *grid = nullptr;
    std::vector<QString> opened;
};

} // namespace

TEST(MyFilmsGridRules, TheCardSaysTheLengthAndFormatElseTheScenes)
{
    struct Case {
        std::optional<qint64> length;
        QString ratio;
        qint64 scenes;
        QString line;
    };
    const std::vector<Case> cases{
        {30, QStringLiteral("9:16"), 3, QStringLiteral("0:30 · 9:16")},
        {605, QStringLiteral("16:9"), 3, QStringLiteral("10:05 · 16:9")},
        {std::nullopt, QStringLiteral("1:1"), 2, QStringLiteral("1:1")},
        {45, QString(), 2, QStringLiteral("0:45")},
        // A format the list cannot mean and no length: the scenes.
        {std::nullopt, QStringLiteral("wide"), 3, QStringLiteral("3 scenes")},
        {std::nullopt, QStringLiteral("0:9"), 1, QStringLiteral("1 scene")},
        {std::nullopt, QString(), 0, QStringLiteral("0 scenes")},
    };
    for (const Case &each : cases) {
        StoryChatConversation conversation = film(QStringLiteral("t"), QStringLiteral("T"));
        conversation.totalDuration = each.length;
        conversation.project.aspectRatio = each.ratio;
        conversation.project.sceneCount = each.scenes;
        EXPECT_EQ(myfilmsgrid::detailsLine(conversation, english), each.line) << each.line.toStdString();
    }
}

TEST(MyFilmsGridRules, AFilmIsReadyOnceEverySceneIsShotAndTheNewestComesFirst)
{
    StoryboardProject project;
    project.sceneCount = 3;
    project.videoCount = 1;
    EXPECT_EQ(myfilmsgrid::filmState(project, english),
        (myfilmsgrid::FilmState{false, 1.0 / 3.0, QStringLiteral("In production · 1 of 3 scenes shot")}));
    project.videoCount = 3;
    EXPECT_EQ(myfilmsgrid::filmState(project, english), (myfilmsgrid::FilmState{true, 1, QStringLiteral("Ready")}));
    // A count past the scenes is no more than all of them; a film without scenes is still being made.
    project.videoCount = 9;
    EXPECT_TRUE(myfilmsgrid::filmState(project, english).ready);
    project.sceneCount = 0;
    project.videoCount = 0;
    EXPECT_EQ(myfilmsgrid::filmState(project, english), (myfilmsgrid::FilmState{false, 0, QStringLiteral("In production")}));

    std::vector<StoryChatConversation> films{film(QStringLiteral("a"), QStringLiteral("Undated")), film(QStringLiteral("b"), QStringLiteral("Older")), film(QStringLiteral("c"), QStringLiteral("Newest")),
        film(QStringLiteral("d"), QStringLiteral("Damaged date")), film(QStringLiteral("e"), QStringLiteral("Same as older"))};
    films[1].project.updatedAt = QStringLiteral("2026-01-02T10:00:00Z");
    films[2].project.updatedAt = QStringLiteral("2026-03-01T10:00:00.250Z");
    films[3].project.updatedAt = QStringLiteral("yesterday");
    films[4].project.updatedAt = QStringLiteral("2026-01-02T10:00:00Z");
    QStringList order;
    for (const StoryChatConversation &each : myfilmsgrid::newestFirst(films))
        order << each.project.title;
    EXPECT_EQ(order, (QStringList{"Newest", "Older", "Same as older", "Undated", "Damaged date"}));

    // The poster: the cover, else the project's thumbnail, else none.
    StoryChatConversation poster = film(QStringLiteral("p"), QStringLiteral("P"));
    EXPECT_EQ(myfilmsgrid::posterURL(poster), std::nullopt);
    poster.project.thumbnailURL = QUrl(QStringLiteral("https://media.example/thumb.png"));
    EXPECT_EQ(myfilmsgrid::posterURL(poster), poster.project.thumbnailURL);
    poster.coverURL = QUrl(QStringLiteral("https://media.example/cover.png"));
    EXPECT_EQ(myfilmsgrid::posterURL(poster), poster.coverURL);
}

TEST(MyFilmsGrid, EmptyFailedAndTriedAgainThenOneFilmInProduction)
{
    // No film at all after a good read: the empty line, no cards.
    FilmsFixture empty;
    empty.load();
    ShownGrid none(empty);
    EXPECT_TRUE(none.grid->emptyLabel()->isVisible());
    EXPECT_EQ(none.grid->emptyLabel()->text(), QStringLiteral("No films yet: pick a director above to make your first"));
    EXPECT_FALSE(none.grid->grid()->isVisible());
    EXPECT_FALSE(none.grid->loadFailure()->isVisible());
    saveUiScreenshot(*none.area, QStringLiteral("my-films-none"));

    // The first read failed: the failure line and Try again, which reads the list again and shows the film.
    FilmsFixture f;
    f.films = {ListedFilm{QStringLiteral("t1"), QStringLiteral("Harbour at Night"), 3, 1, QStringLiteral("2026-02-01T10:00:00Z"),
        QStringLiteral("9:16"), 30}};
    f.failLists = 1;
    EXPECT_THROW(f.load(), std::exception);
    ShownGrid shown(f);
    ASSERT_TRUE(shown.grid->loadFailure()->isVisible());
    EXPECT_FALSE(shown.grid->emptyLabel()->isVisible());
    EXPECT_EQ(shown.grid->loadFailure()->messageLabel()->text(), QStringLiteral("Films could not be loaded."));
    shown.grid->loadFailure()->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return shown.grid->cards().size() == 1; }));
    EXPECT_FALSE(shown.grid->loadFailure()->isVisible());
    EXPECT_TRUE(shown.grid->grid()->isVisible());

    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const MyFilmCard *card = shown.grid->cards().front();
    EXPECT_EQ(card->details(), QStringLiteral("0:30 · 9:16"));
    EXPECT_EQ(card->stateLabel(), QStringLiteral("In production · 1 of 3 scenes shot"));
    EXPECT_FALSE(card->isReady());
    // No poster: the card is drawn with its title on the page colour and stays usable.
    EXPECT_EQ(card->poster(), nullptr);
    EXPECT_GT(card->width(), 0);
    // A screen reader hears the title and where the film stands.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(shown.grid->grid());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 1);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("Harbour at Night"));
    EXPECT_EQ(list->child(0)->text(QAccessible::Description),
        QStringLiteral("In production · 1 of 3 scenes shot · 0:30 · 9:16"));
    saveUiScreenshot(*shown.area, QStringLiteral("my-films-one-in-production"));

    // A mouse press opens it.
    QTest::mouseClick(shown.grid->cards().front(), Qt::LeftButton);
    EXPECT_EQ(shown.opened, (std::vector<QString>{QStringLiteral("t1")}));
}

TEST(MyFilmsGrid, MoreCardsComeAsThePersonScrollsAndTheKeyboardOpensOne)
{
    FilmsFixture f;
    f.numberedFilms(30);
    f.pageSize = 9;
    for (std::size_t index = 0; index < f.films.size(); ++index)
        f.films[index].updatedAt = QStringLiteral("2026-02-01T10:00:%1Z").arg(59 - int(index), 2, 10, QLatin1Char('0'));
    f.load();
    ShownGrid shown(f, 560);
    // The first page fills more than the view: nothing more is read before the person scrolls.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.grid->cards().size(), 9u);
    EXPECT_EQ(f.listReads, 1);

    // Scrolled to the end, the next page is read, once.
    QScrollBar *bar = shown.area->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return shown.grid->cards().size() == 18; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(f.listReads, 2);
    EXPECT_EQ(titles(shown.grid->cards()).mid(0, 3), (QStringList{"Film 1", "Film 2", "Film 3"}));

    // One Tab stop: the grid; End goes to the last card, Home to the first, Right to the next; Return opens.
    TileGrid *grid = shown.grid->grid();
    grid->setFocus();
    ASSERT_TRUE(waitUntil([&] { return grid->hasFocus(); }));
    for (const MyFilmCard *card : shown.grid->cards())
        EXPECT_EQ(card->focusPolicy(), Qt::NoFocus);
    QTest::keyClick(grid, Qt::Key_End);
    EXPECT_EQ(grid->currentItem(), 17);
    QTest::keyClick(grid, Qt::Key_Home);
    EXPECT_EQ(grid->currentItem(), 0);
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->currentItem(), 1);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(shown.opened, (std::vector<QString>{QStringLiteral("f2")}));

    // A list read again (another film made) keeps the keyboard on its film.
    f.films.insert(f.films.begin(), ListedFilm{QStringLiteral("new"), QStringLiteral("Brand new"), 1, 0,
                                       QStringLiteral("2026-02-02T10:00:00Z")});
    f.load();
    ASSERT_TRUE(waitUntil([&] { return !shown.grid->cards().empty() && shown.grid->cards().front()->film().id == "new"; }));
    EXPECT_EQ(grid->currentItem(), 2);
}

// A later page refused with the end of the cards in view: it is asked for once, the line under the cards says so,
// and nothing reads it again by itself (the list's change, the grid made again, the view scrolled); Try again reads
// it, and the pages after it come as the end stays in view.
TEST(MyFilmsGrid, ALaterPageThatFailsIsAskedForOnceSaidUnderTheCardsAndReadAgainOnTryAgain)
{
    FilmsFixture f;
    f.numberedFilms(12);
    f.pageSize = 3;
    f.load();
    ASSERT_EQ(f.listReads, 1);
    f.failLists = 1;
    ShownGrid shown(f, 900);
    FilmsLoadFailure *more = shown.grid->moreFailure();
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(waitUntil([&] { return more->isVisible(); }));
    for (int turn = 0; turn < 50; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QScrollBar *bar = shown.area->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.listReads, 2) << "the refused page is asked for once";
    EXPECT_EQ(shown.grid->cards().size(), 3u);
    EXPECT_EQ(more->messageLabel()->text(), QStringLiteral("More films could not be loaded."));
    EXPECT_EQ(more->retryButton()->text(), QStringLiteral("Try again"));
    EXPECT_FALSE(shown.grid->loadFailure()->isVisible()) << "the first page's line is not this one";
    EXPECT_TRUE(shown.grid->grid()->isVisible());
    EXPECT_GT(more->mapTo(shown.grid, QPoint(0, 0)).y(), shown.grid->grid()->mapTo(shown.grid, QPoint(0, 0)).y())
        << "under the cards";
    saveUiScreenshot(*shown.area, QStringLiteral("my-films-later-page-failed"));

    more->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return shown.grid->cards().size() == 12; }));
    EXPECT_EQ(titles(shown.grid->cards()).mid(3, 3), (QStringList{"Film 4", "Film 5", "Film 6"}));
    EXPECT_FALSE(more->isVisible());
    EXPECT_EQ(f.listReads, 5) << "the first page, the refusal, then pages two to four once each";
}
