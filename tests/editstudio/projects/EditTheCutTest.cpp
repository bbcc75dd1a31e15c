// The "Edit the cut" card of a film and the run that opens the film's cut in the Studio: the shot clips it counts,
// the opening's states (cancelled, failed, handed over) against a bridge the test drives, a card that goes while its
// film opens, and the Studio cache's housekeeping on disk, which never removes a project or its marker.

#include "Tessary/editlab/film/EditStudioFilmBridge.h"
#include "Tessary/editlab/film/FilmFolders.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editstudio/projects/EditTheCutCard.h"
#include "Tessary/editstudio/projects/EditTheCutRun.h"
#include "Tessary/model/AppModel.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace tessary::editstudio {
namespace {

using editlab::EditLabDocument;

StoryboardScene scene(int position, bool hasVideo, const char *clip)
{
    StoryboardScene made;
    made.uid = QStringLiteral("scene-%1").arg(position);
    made.position = position;
    made.hasVideo = hasVideo;
    if (clip)
        made.videoURL = QUrl(QString::fromLatin1(clip));
    return made;
}

StoryboardProject harbour()
{
    StoryboardProject film;
    film.id = QStringLiteral("film-harbour");
    film.title = QStringLiteral("Harbour");
    film.aspectRatio = QStringLiteral("9:16");
    return film;
}

// A film of five scenes, three of them shot clips (one is marked shot without its clip, one has a clip address
// but is not marked shot).
std::vector<StoryboardScene> harbourScenes()
{
    return {scene(0, true, "https://media.example/a.mp4"), scene(1, true, nullptr),
        scene(2, false, "https://media.example/c.mp4"), scene(3, true, "https://media.example/d.mp4"),
        scene(4, true, "https://media.example/e.mp4")};
}

template<typename T>
T *part(const QWidget &card, const char *name)
{
    return card.findChild<T *>(QString::fromLatin1(name));
}

// The bridge as the test drives it: each opening reports a download, then waits for the test's word (true: the
// document comes, false: the download fails) or for its cancellation.
struct FakeBridge {
    editlab::test::DocumentRig documents;
    Completion<bool> outcome;
    int opens = 0;
    std::vector<StoryboardScene> openedScenes;
    std::vector<std::unique_ptr<EditLabDocument>> handedOver;
    QObject owner;

    static QCoro::Task<std::unique_ptr<EditLabDocument>> open(FakeBridge *bridge, EditTheCutRun::Progress progress,
                                                              CancellationToken cancel)
    {
        progress(QStringLiteral("Downloading 1 of 3"));
        const Completion<bool> outcome = bridge->outcome;
        const bool succeeds = co_await outcome.wait(cancel);
        if (!succeeds)
            throw EditLabError::media(
                QStringLiteral("Scene 2 could not be downloaded: Scene clip could not be fetched (HTTP 500)."));
        co_return bridge->documents.make(EditRecipe());
    }

    EditTheCutRun *run()
    {
        EditTheCutRun::Services services;
        services.open = [this](StoryboardProject, std::vector<StoryboardScene> scenes, EditTheCutRun::Progress progress,
                            CancellationToken cancel) {
            ++opens;
            openedScenes = std::move(scenes);
            return open(this, std::move(progress), std::move(cancel));
        };
        services.handOver = [this](std::unique_ptr<EditLabDocument> document) {
            handedOver.push_back(std::move(document));
        };
        return EditTheCutRun::forFilm(owner, harbour().id, std::move(services));
    }
};

TEST(EditTheCut, TheCardCountsOnlyShotScenesWithTheirClipAndIsDisabledWithoutOne)
{
    FakeBridge bridge;
    EditTheCutRun *run = bridge.run();
    struct Case {
        std::vector<StoryboardScene> scenes;
        qsizetype clips;
        QString subtitle;
    };
    const Case cases[] = {
        {harbourScenes(), 3, QStringLiteral("3 clips · trims go back to the scenes")},
        {{scene(0, true, nullptr), scene(1, false, "https://media.example/b.mp4")}, 0,
            QStringLiteral("Nothing is shot yet.")},
        {{}, 0, QStringLiteral("Nothing is shot yet.")},
    };
    for (const Case &each : cases) {
        EditTheCutCard card(*run, harbour(), each.scenes);
        EXPECT_EQ(card.shotClipCount(), each.clips);
        EXPECT_EQ(part<QLabel>(card, "editTheCut.subtitle")->text(), each.subtitle);
        EXPECT_EQ(part<QLabel>(card, "editTheCut.title")->text(), QStringLiteral("Edit on this computer"));
        auto *main = part<QPushButton>(card, "editTheCut.main");
        EXPECT_EQ(main->text(), QStringLiteral("Edit the cut"));
        EXPECT_EQ(main->isEnabled(), each.clips > 0);
        // A disabled card opens nothing.
        main->click();
        EXPECT_EQ(run->isOpening(), each.clips > 0);
        if (run->isOpening()) {
            run->cancel();
            ASSERT_TRUE(test::waitUntil([&] { return !run->isOpening(); }));
        }
    }
    EXPECT_EQ(bridge.opens, 1);
    // One clip reads in the singular.
    const EditTheCutCard single(*run, harbour(), {scene(0, true, "https://media.example/a.mp4")});
    EXPECT_EQ(part<QLabel>(single, "editTheCut.subtitle")->text(), QStringLiteral("1 clip · trims go back to the scenes"));
    // The opening is given the film's scenes; the bridge picks their shot clips itself.
    EXPECT_EQ(bridge.openedScenes.size(), harbourScenes().size());
    const std::vector<StoryboardScene> shot = shotClips(harbourScenes());
    ASSERT_EQ(shot.size(), 3u);
    EXPECT_EQ(shot.at(0).position, 0);
    EXPECT_EQ(shot.at(1).position, 3);
    EXPECT_EQ(shot.at(2).position, 4);
}

TEST(EditTheCut, ACancelShowsTheIdleTitleAndAFailureOffersRetryWithItsText)
{
    FakeBridge bridge;
    EditTheCutRun *run = bridge.run();
    EditTheCutCard card(*run, harbour(), harbourScenes());
    card.show();
    auto *main = part<QPushButton>(card, "editTheCut.main");
    auto *status = part<QLabel>(card, "editTheCut.status");
    auto *clear = part<QPushButton>(card, "editTheCut.clear");

    main->click();
    EXPECT_EQ(run->state(), EditTheCutRun::State::opening);
    // The progress row replaces the button and shows the bridge's texts; "Clear" waits.
    EXPECT_TRUE(main->isHidden());
    EXPECT_FALSE(part<QWidget>(card, "editTheCut.progress")->isHidden());
    EXPECT_EQ(part<QLabel>(card, "editTheCut.progressText")->text(), QStringLiteral("Downloading 1 of 3"));
    EXPECT_FALSE(clear->isEnabled());
    // A second press while it opens starts nothing.
    run->start(harbour(), harbourScenes());
    EXPECT_EQ(bridge.opens, 1);

    part<QPushButton>(card, "editTheCut.cancel")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !run->isOpening(); }));
    EXPECT_EQ(run->state(), EditTheCutRun::State::cancelled);
    EXPECT_FALSE(main->isHidden());
    EXPECT_EQ(main->text(), QStringLiteral("Edit the cut"));
    EXPECT_EQ(status->text(), QStringLiteral("Cancelled. Clips already downloaded are kept."));
    EXPECT_FALSE(status->isHidden());
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_TRUE(bridge.handedOver.empty());

    bridge.outcome = Completion<bool>();
    main->click();
    bridge.outcome.complete(false);
    ASSERT_TRUE(test::waitUntil([&] { return !run->isOpening(); }));
    EXPECT_EQ(run->state(), EditTheCutRun::State::failed);
    EXPECT_EQ(main->text(), QStringLiteral("Retry"));
    EXPECT_EQ(status->text(),
              QStringLiteral("Scene 2 could not be downloaded: Scene clip could not be fetched (HTTP 500)."));
    EXPECT_TRUE(bridge.handedOver.empty());

    // "Retry" clears the failure; a successful opening hands the document over once and leaves no text.
    bridge.outcome = Completion<bool>();
    main->click();
    EXPECT_EQ(run->state(), EditTheCutRun::State::opening);
    bridge.outcome.complete(true);
    ASSERT_TRUE(test::waitUntil([&] { return !run->isOpening(); }));
    EXPECT_EQ(run->state(), EditTheCutRun::State::idle);
    EXPECT_EQ(bridge.handedOver.size(), 1u);
    EXPECT_EQ(main->text(), QStringLiteral("Edit the cut"));
    EXPECT_TRUE(status->isHidden());
    EXPECT_EQ(bridge.opens, 3);
}

TEST(EditTheCut, ACardThatGoesWhileItsFilmOpensLeavesTheOpeningToHandOverAndANewCardShowsIt)
{
    FakeBridge bridge;
    EditTheCutRun *run = bridge.run();
    auto card = std::make_unique<EditTheCutCard>(*run, harbour(), harbourScenes());
    card->show();
    part<QPushButton>(*card, "editTheCut.main")->click();
    card.reset();

    // The film's run is found again: a card made meanwhile shows the opening under way.
    EXPECT_EQ(bridge.run(), run);
    EditTheCutCard again(*run, harbour(), harbourScenes());
    EXPECT_TRUE(part<QPushButton>(again, "editTheCut.main")->isHidden());
    EXPECT_EQ(part<QLabel>(again, "editTheCut.progressText")->text(), QStringLiteral("Downloading 1 of 3"));

    bridge.outcome.complete(true);
    ASSERT_TRUE(test::waitUntil([&] { return !run->isOpening(); }));
    EXPECT_EQ(bridge.handedOver.size(), 1u);
    EXPECT_EQ(bridge.opens, 1);
}

TEST(EditTheCut, TheCardsSizeTextIsTheFileSizeOfTheInterfaceLanguage)
{
    EXPECT_EQ(cacheSizeText(0, QStringLiteral("en")), QStringLiteral("0 bytes"));
    EXPECT_EQ(cacheSizeText(1'500'000, QStringLiteral("en")), QStringLiteral("1.5 MB"));
    EXPECT_EQ(cacheSizeText(1'500'000, QStringLiteral("de")), QStringLiteral("1,5 MB"));
    EXPECT_EQ(cacheSizeText(-1, QStringLiteral("en")), QStringLiteral("0 bytes"));
}

// Sets the modification date of a file or folder.
void setModified(const QString &path, const QDateTime &date)
{
    const qint64 milliseconds = date.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = time_t(milliseconds / 1000);
    times[0].tv_nsec = long(milliseconds % 1000) * 1000000;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

void writeFile(const QString &path, qsizetype bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(bytes, 'x')), bytes);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(EditTheCut, EachAppearancePrunesOnlyTheMediaOfStaleCopiesAndClearKeepsEveryProject)
{
    test::ModelFixture fixture;
    const auto model = fixture.makeModel();
    editlab::EditStudioFilmBridge::attach(*model);
    const QString studio = editlab::filmbridge::studioFolderPath(model->environment().dataRoot);
    const QDateTime now = model->now();
    // Two film copies with a project, a marker, a clip and a narration each: one last opened 15 days ago, one 13.
    for (const char *film : {"old", "recent"}) {
        const QString folder = QDir(studio).filePath(QString::fromLatin1(film));
        writeFile(folder + u'/' + QString::fromLatin1(film) + QStringLiteral(".editlab.json"), 100);
        writeFile(folder + QStringLiteral("/scene-1-a-1.mp4"), 400'000);
        writeFile(folder + QStringLiteral("/voice-1-a-1.mp3"), 100'000);
        writeFile(folder + QStringLiteral("/.opened"), 0);
    }
    setModified(studio + QStringLiteral("/old/.opened"), now.addDays(-15));
    setModified(studio + QStringLiteral("/recent/.opened"), now.addDays(-13));

    QObject owner;
    EditTheCutRun *run = EditTheCutRun::forFilm(owner, QStringLiteral("old"), EditTheCutRun::Services::program(*model));
    EditTheCutCard card(*run, harbour(), harbourScenes());
    auto *cacheText = part<QLabel>(card, "editTheCut.cache");
    EXPECT_EQ(cacheText->text(), QStringLiteral("Studio cache: "));
    card.show();
    ASSERT_TRUE(test::waitUntil([&] { return entries(studio + QStringLiteral("/old")).size() == 2; }));
    EXPECT_EQ(entries(studio + QStringLiteral("/old")),
              (QStringList{QStringLiteral(".opened"), QStringLiteral("old.editlab.json")}));
    EXPECT_EQ(entries(studio + QStringLiteral("/recent")),
              (QStringList{QStringLiteral(".opened"), QStringLiteral("recent.editlab.json"),
                  QStringLiteral("scene-1-a-1.mp4"), QStringLiteral("voice-1-a-1.mp3")}));

    // The size shown is the cache's as it is now, once measured after the prune.
    const auto shows = [&](qint64 bytes) {
        return cacheText->text() == QStringLiteral("Studio cache: ") + cacheSizeText(bytes, QStringLiteral("en"));
    };
    card.refreshCacheSize();
    const qint64 pruned = editlab::filmbridge::cacheSize(studio);
    ASSERT_TRUE(test::waitUntil([&] { return shows(pruned); })) << cacheText->text().toStdString();

    part<QPushButton>(card, "editTheCut.clear")->click();
    EXPECT_EQ(entries(studio + QStringLiteral("/recent")),
              (QStringList{QStringLiteral(".opened"), QStringLiteral("recent.editlab.json")}));
    EXPECT_EQ(entries(studio + QStringLiteral("/old")),
              (QStringList{QStringLiteral(".opened"), QStringLiteral("old.editlab.json")}));
    const qint64 cleared = editlab::filmbridge::cacheSize(studio);
    EXPECT_LT(cleared + 400'000, pruned);
    ASSERT_TRUE(test::waitUntil([&] { return shows(cleared); })) << cacheText->text().toStdString();
}

} // namespace
} // namespace tessary::editstudio
