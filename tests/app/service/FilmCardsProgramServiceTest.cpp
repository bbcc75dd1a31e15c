// The cards of one film through the program put together as main() puts it together, signed in to the stand-in: the
// world board of a film links one of the account's worlds, which then leads the board, and the share row of a
// finished film saves a copy where a scripted save panel says.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/AppController.h"
#include "Tessary/app/ViewCatalog.h"
#include "Tessary/films/FilmBoard.h"
#include "Tessary/films/FilmBoardView.h"
#include "Tessary/films/FinalFilmShare.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/storyboard/actions/FreeActionReceipts.h"
#include "tests/support/ScriptedFileChooser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>

using namespace tessary;
using namespace tessary::test;

namespace {

// Gives a world with nothing but an id and a name; a test that needs more, such as entries,
// inserts it into the returned object.
QJsonObject world(const char *id, const char *name)
{
    return QJsonObject{{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("name"), QString::fromLatin1(name)}};
}

// A film of the stand-in as the films lists give it.
StoryChatConversation standInFilm(const char *storyboard, const char *title, const char *aspect)
{
    // The conversation and its storyboard get different ids: for "f1" the film's id is "th-f1"
    // while the project's stays "f1". A mix-up of the two therefore shows, for example in the key
    // under which a link is stored.
    StoryChatConversation film;
    film.id = QStringLiteral("th-") + QString::fromLatin1(storyboard);
    film.project.id = QString::fromLatin1(storyboard);
    film.project.title = QString::fromLatin1(title);
    film.project.aspectRatio = QString::fromLatin1(aspect);
    return film;
}

} // namespace

TEST(FilmCardsProgramService, LinkingAWorldOfTheAccountPutsItFirstOnTheBoard)
{
    ProgramOnStandIn stand;
    stand.steer("/__storyboard",
        {{QStringLiteral("films"), QJsonArray{QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("f1")},
                                       {QStringLiteral("title"), QStringLiteral("Harbour")}}}}});
    // Pier is listed last and is the only world with an entry, so its move to the front and the
    // appearance of an entity card can both be traced to the link.
    QJsonObject pier = world("w3", "Pier");
    pier.insert(QStringLiteral("entries"),
        QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("e1")}, {QStringLiteral("name"), QStringLiteral("Gull")},
            {QStringLiteral("kind"), QStringLiteral("character")}}});
    stand.steer("/__film-worlds",
        {{QStringLiteral("worlds"), QJsonArray{world("w1", "Harbour"), world("w2", "Orchard"), pier}},
            {QStringLiteral("shape"), QStringLiteral("rows")}});
    const StoryChatConversation film = standInFilm("f1", "Harbour", "16:9");
    // The context holds the address of this card. Card, metrics and context are declared before
    // the widget, so they are destroyed after it.
    FilmCardContext card{film, std::nullopt};
    WindowMetrics metrics;
    ViewContext context{stand.program->model(), stand.program->controller().actions(), metrics, film.id, nullptr, &card};
    // The view is made without a parent, so the unique_ptr is its owner; the cast below only
    // borrows it.
    std::unique_ptr<QWidget> made(makeView(ViewKind::filmCard, QStringLiteral("worldBoard"), context, nullptr));
    auto *view = qobject_cast<FilmBoardView *>(made.get());
    ASSERT_NE(view, nullptr);
    view->resize(1000, 800);
    view->show();
    // The worlds arrive asynchronously, so the cards can be counted only after the board reports
    // itself loaded.
    ASSERT_TRUE(waitUntil([&] { return view->board().loaded(); }, std::chrono::seconds(30)));
    ASSERT_EQ(view->worldCards().size(), 3);
    EXPECT_EQ(view->worldCards()[0]->world().id, QStringLiteral("w1"));
    EXPECT_TRUE(view->newWorldRow()->isVisible());

    view->worldCards()[2]->linkButton()->click();
    // The linked id alone is not enough: the wait also requires that the board is neither busy nor
    // loading, so the checks below see the settled state. On a timeout the board's own failure
    // text is printed.
    ASSERT_TRUE(waitUntil([&] { return view->board().linkedWorldID() == QStringLiteral("w3") && !view->board().busy()
                                     && !view->board().loading(); },
        std::chrono::seconds(30)))
        << view->board().shownFailure().value_or(QString()).toStdString();
    // The cards are waited for separately from the board's state. The count stays at three, so
    // linking reorders the worlds and drops none.
    ASSERT_TRUE(waitUntil([&] { return view->worldCards().size() == 3 && view->worldCards()[0]->world().id == u"w3"; }));
    EXPECT_TRUE(view->worldCards()[0]->isLinked());
    EXPECT_FALSE(view->worldCards()[1]->linkButton()->isVisible());
    EXPECT_FALSE(view->newWorldRow()->isVisible());
    ASSERT_EQ(view->entityCards().size(), 1);
    EXPECT_EQ(view->entityCards()[0]->entity().name, QStringLiteral("Gull"));
    // The link is the service's now, and its receipt is gone.
    const QJsonObject shown = stand.shown("/__film-worlds");
    // The link is stored under the storyboard id f1, not under the conversation id th-f1.
    EXPECT_EQ(shown[QStringLiteral("links")][QStringLiteral("f1")].toString(), QStringLiteral("w3"));
    EXPECT_TRUE(freeActionReceiptKeys(*stand.program->environment().standardDefaults).isEmpty());
}

TEST(FilmCardsProgramService, SaveACopyOfAFinishedFilmWritesItWhereThePanelSays)
{
    // Shared ownership lets the test keep its handle after the environment has taken the chooser,
    // both to set the answer and to read the recorded requests.
    auto chooser = std::make_shared<ScriptedFileChooser>();
    ProgramOnStandIn stand(ProgramOnStandIn::Setup{{}, [chooser](AppEnvironment &environment) {
        environment.fileChooser = chooser;
    }});
    QTemporaryDir saved;
    // The answer must be set before the click below, which is what opens the panel.
    chooser->standing = saved.filePath(QStringLiteral("Harbour copy.mp4"));
    const StoryChatConversation film = standInFilm("f1", "Harbour: Dawn", "9:16");
    // Unlike the world board's card, this one carries the address of a finished film, which is the
    // source of the copy.
    FilmCardContext card{film, stand.service.httpBase().resolved(QUrl(QStringLiteral("/media/clip.mp4")))};
    WindowMetrics metrics;
    ViewContext context{stand.program->model(), stand.program->controller().actions(), metrics, film.id, nullptr, &card};
    std::unique_ptr<QWidget> made(makeView(ViewKind::filmCard, QStringLiteral("finalFilmShare"), context, nullptr));
    auto *share = qobject_cast<FinalFilmShare *>(made.get());
    ASSERT_NE(share, nullptr);
    share->show();
    EXPECT_TRUE(share->reelsButton()->isVisible());

    share->saveCopyButton()->click();
    // The wait ends on a failure as well as on a saved copy, so an error is reported at once with
    // its text instead of after thirty seconds.
    ASSERT_TRUE(waitUntil([&] { return share->sharing().savedCopy().has_value() || share->sharing().failure(); },
        std::chrono::seconds(30)));
    ASSERT_FALSE(share->sharing().failure().has_value()) << share->sharing().failure()->toStdString();
    ASSERT_EQ(chooser->requests.size(), 1);
    // The colon of "Harbour: Dawn" becomes a space and the space after it stays, which gives the
    // two spaces in the suggested name.
    EXPECT_EQ(chooser->requests.front().suggestedName, QStringLiteral("Harbour  Dawn.mp4"));
    QFile copy(*chooser->standing);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // An MP4 file starts with a four-byte box size followed by the box type, so bytes 4 to 7 must
    // read ftyp. The size check after it rules out a copy that holds little more than this header.
    EXPECT_EQ(copy.read(12).mid(4, 4), QByteArray("ftyp"));
    EXPECT_GT(copy.size(), 10000);
}
