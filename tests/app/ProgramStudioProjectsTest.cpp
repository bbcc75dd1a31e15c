// The Studio's project list in the assembled program: the projects folder set in the program's settings is scanned
// on a worker, and each project found gets its length and its poster from the media layer; a project opened again
// shows each of its files as the Import showed them.
#include "Tessary/app/AppController.h"
#include "Tessary/app/CommandRegistry.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/folders/EditLabFolders.h"
#include "Tessary/editlab/render/RenderScratch.h"
#include "Tessary/editstudio/kit/StudioOpenCard.h"
#include "Tessary/editstudio/kit/StudioSpinner.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/library/EditStudioLibrary.h"
#include "Tessary/editstudio/projects/EditLabStart.h"
#include "Tessary/editstudio/projects/EditStudioProjectGrid.h"
#include "Tessary/editstudio/projects/StudioProjects.h"
#include "Tessary/editstudio/studio/EditLabView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "tests/app/ProgramOnTestFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/ListedPackages.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

namespace {

// A black clip of `seconds` at 640 × 360 made by ffmpeg; false (with its words) when it fails.
bool makeStudioClip(const QString &path, int seconds)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                  {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("color=c=blue:s=640x360:r=10:d=%1").arg(seconds), QStringLiteral("-c:v"),
                   QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

bool writeStudioProject(const QString &path, const QByteArray &json, qint64 modified)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.flush())
        return false;
    return file.setFileTime(QDateTime::fromSecsSinceEpoch(modified, Qt::UTC), QFileDevice::FileModificationTime);
}

} // namespace

TEST(ProgramStudioProjects, TheProjectsFolderIsScannedNewestFirstWithLengthsAndPosters)
{
    ASSERT_LISTED_INSTALLED("ffmpeg");
    ProgramOnTestFolder stand;
    QTemporaryDir &folder = stand.folder;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();

    const QString projects = folder.filePath(QStringLiteral("Projects"));
    ASSERT_TRUE(QDir().mkpath(projects));
    ASSERT_TRUE(makeStudioClip(QDir(projects).filePath(QStringLiteral("sea.mp4")), 3));
    ASSERT_TRUE(makeStudioClip(QDir(projects).filePath(QStringLiteral("town.mp4")), 2));
    ASSERT_TRUE(writeStudioProject(QDir(projects).filePath(QStringLiteral("Sea.editlab.json")),
                                   R"({"segments": [{"file": "sea.mp4", "start": 0.5}]})", 1'700'000'000));
    ASSERT_TRUE(writeStudioProject(QDir(projects).filePath(QStringLiteral("Town.editlab.json")),
                                   R"({"title": "Town walk", "segments": [{"file": "town.mp4", "speed": 2},
                                       {"file": "sea.mp4", "end": 1}]})",
                                   1'700'000'600));
    editlab::EditLabFolders::of(model)->context().defaults->setValue(
        QString::fromLatin1(editlab::kProjectsFolderKey), projects);

    editstudio::StudioProjects *list = editstudio::StudioProjects::of(model);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->places().projectsFolder, projects);
    QSignalSpy changed(list, &editstudio::StudioProjects::projectsChanged);
    const QList<editstudio::EditStudioProject> found = QCoro::waitFor(list->scan());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(list->projects(), found);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].name, QStringLiteral("Town walk"));
    EXPECT_EQ(found[1].name, QStringLiteral("Sea"));

    // Town: 2 s at double speed and the first second of Sea; Sea: 3 s from 0.5 s.
    const std::optional<double> town = QCoro::waitFor(editstudio::StudioProjects::length(found[0]));
    const std::optional<double> sea = QCoro::waitFor(editstudio::StudioProjects::length(found[1]));
    ASSERT_TRUE(town && sea);
    EXPECT_NEAR(*town, 2.0, 0.05);
    EXPECT_NEAR(*sea, 2.5, 0.05);
    for (const editstudio::EditStudioProject &project : found) {
        SCOPED_TRACE(project.name.toStdString());
        const std::optional<QImage> poster = QCoro::waitFor(editstudio::StudioProjects::poster(project));
        ASSERT_TRUE(poster);
        EXPECT_EQ(poster->size(), QSize(480, 270));
        EXPECT_EQ(QColor(poster->pixel(240, 135)).blue() > 150, true);
    }
    // A date from the model's clock, in the interface language.
    EXPECT_EQ(list->relativeDate(model.now().addSecs(-180)), QStringLiteral("3 minutes ago"));
}

// A launch removes what an export killed with the program left: its scratch folder and the partial film its note
// names beside the project. A file of the same shape that no killed export's note names (another render's, from
// another home, or another program's) stays, and so does everything else.
TEST(ProgramStudioProjects, TheLaunchRemovesThePartialFilmAKilledExportsNoteNamesAndNothingElse)
{
    ProgramOnTestFolder stand;
    ASSERT_NE(stand.program.model(), nullptr);
    AppModel &model = *stand.program.model();
    const QString projects = stand.folder.filePath(QStringLiteral("Projects"));
    const QString elsewhere = stand.folder.filePath(QStringLiteral("Elsewhere"));
    ASSERT_TRUE(QDir().mkpath(projects) && QDir().mkpath(elsewhere));
    ASSERT_TRUE(writeStudioProject(QDir(projects).filePath(QStringLiteral("Sea.editlab.json")),
                                   R"({"segments": [{"file": "sea.mp4"}]})", 1'700'000'000));
    editlab::EditLabFolders::of(model)->context().defaults->setValue(
        QString::fromLatin1(editlab::kProjectsFolderKey), projects);

    // The killed export's scratch folder, its note naming the partial film it was making beside the project.
    const QString killed = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    // Under the cache of this test's own application name, which the launch looks at.
    const QString root = editlab::renderScratchRoot();
    const QString scratch = QDir(root).filePath(killed);
    ASSERT_TRUE(QDir().mkpath(scratch));
    ASSERT_TRUE(QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString partial = QDir(projects).filePath(QStringLiteral(".Sea.%1.part.mp4").arg(killed));
    ASSERT_TRUE(writeStudioProject(QDir(scratch).filePath(QStringLiteral("partial-film")), partial.toUtf8(),
                                   1'700'000'000));
    const QString unnoted = QStringLiteral(".Sea.7c9e6679-7425-40de-944b-e07fc1f90ae7.part.mp4");
    struct Case {
        QString path;
        bool kept;
    } cases[] = {
        {partial, false},
        {QDir(projects).filePath(unnoted), true},
        {QDir(projects).filePath(QStringLiteral(".Sea.not-a-render.part.mp4")), true},
        {QDir(projects).filePath(QStringLiteral("Sea.mp4")), true},
        {QDir(elsewhere).filePath(unnoted), true},
    };
    for (const Case &item : cases)
        ASSERT_TRUE(writeStudioProject(item.path, "film", 1'700'000'000)) << item.path.toStdString();

    stand.program.start();
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(scratch); }, std::chrono::seconds(20)));
    for (const Case &item : cases)
        EXPECT_EQ(QFileInfo::exists(item.path), item.kept) << item.path.toStdString();
}

namespace {

// A still of one colour at 320 × 240 made by ffmpeg; false (with its words) when it fails.
bool makeStudioPicture(const QString &path, const QString &colour)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                  {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("color=c=%1:s=320x240").arg(colour), QStringLiteral("-frames:v"),
                   QStringLiteral("1"), path});
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// The Studio by the Go menu's command, on its start screen; none (a failure said) when it does not show.
editstudio::EditLabView *studioStartScreen(Program &program)
{
    program.controller().commands().action(QStringLiteral("go.studio"))->trigger();
    auto *entry = program.window().findChild<editstudio::EditLabView *>();
    if (program.window().root().face() != RootView::Face::studio || !entry
        || !waitUntil([&] { return entry->showsStartScreen(); })) {
        ADD_FAILURE() << "no Studio start screen";
        return nullptr;
    }
    return entry;
}

// Opens `project` from the start screen's grid of all projects, as a click on its card does.
bool openFromTheGrid(editstudio::EditLabView &entry, const QString &project)
{
    auto *start = qobject_cast<editstudio::EditLabStart *>(entry.startScreen());
    editstudio::EditStudioProjectGrid *grid = start ? start->projectGrid() : nullptr;
    qsizetype card = -1;
    if (!grid || !waitUntil([&] {
            for (qsizetype index = 0; index < grid->projects().size() && index < grid->cards().size(); ++index)
                if (grid->projects()[index].path == project)
                    card = index;
            return card >= 0;
        })) {
        ADD_FAILURE() << "the grid does not list " << project.toStdString();
        return false;
    }
    grid->cards()[card]->openOnce();
    return waitUntil([&] { return !entry.showsStartScreen() && entry.document(); })
        && entry.document()->recipePath() == project;
}

// Each file's tile of the open project's media panel shows its picture, with no spinner turning: the middle of its
// well is the file's colour (a red picture, a blue clip).
void expectEachTileShowsItsPicture(editstudio::EditLabView &entry, const QStringList &files)
{
    editlab::EditLabDocument &document = *entry.document();
    auto *panel = entry.findChild<editstudio::MediaPanel *>(QStringLiteral("studio.library.media"));
    ASSERT_NE(panel, nullptr);
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString path = document.recipePathFor(file);
        ASSERT_TRUE(waitUntil([&] { return !document.thumbnails().value(path).isEmpty(); }))
            << "still reading; unreadable: " << document.unreadableMedia().value(path).toStdString();
        editstudio::StudioTile *tile = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (tile = panel->tile(path)) != nullptr; }));
        const QList<editstudio::StudioSpinner *> spinners = tile->findChildren<editstudio::StudioSpinner *>();
        ASSERT_EQ(spinners.size(), 1);
        EXPECT_FALSE(spinners.front()->isVisible());
        const QImage shown = tile->grab().toImage();
        const QColor middle = shown.pixelColor(tile->wellRect().center() * shown.devicePixelRatio());
        if (file.endsWith(QLatin1String(".png")))
            EXPECT_GT(middle.red(), 200) << middle.name().toStdString();
        else
            EXPECT_GT(middle.blue(), 150) << middle.name().toStdString();
    }
}

} // namespace

// A project of imported pictures and a clip (nothing of them in the film yet) shows each as the Import did when it is
// opened again from All projects, and again after a relaunch of the program on the same home, where a picture
// removed meanwhile reads as missing.
TEST(ProgramStudioProjects, AProjectOpenedAgainFromAllProjectsOrAfterARelaunchShowsEachOfItsFiles)
{
    ASSERT_LISTED_INSTALLED("ffmpeg");
    const RuntimeFolder runtime;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir media(home.filePath(QStringLiteral("Media")));
    const QString projects = home.filePath(QStringLiteral("Projects"));
    ASSERT_TRUE(QDir().mkpath(media.path()) && QDir().mkpath(projects));
    const QStringList files{media.filePath(QStringLiteral("good.png")), media.filePath(QStringLiteral("good.mp4"))};
    const QString gone = media.filePath(QStringLiteral("gone.png"));
    ASSERT_TRUE(makeStudioPicture(files[0], QStringLiteral("red")) && makeStudioPicture(gone, QStringLiteral("red")));
    ASSERT_TRUE(makeStudioClip(files[1], 2));
    const auto chooser = std::make_shared<ScriptedFileChooser>();
    const auto environment = [&] {
        AppEnvironment made = AppEnvironment::forTests(home.path());
        made.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
        made.fileChooser = chooser;
        return made;
    };

    QString project;
    {
        Program program(environment());
        program.window().show();
        AppModel &model = *program.model();
        // The Studio keeps its projects in a folder chosen before.
        editlab::EditLabFolders::of(model)->context().defaults->setValue(
            QString::fromLatin1(editlab::kProjectsFolderKey), projects);
        editstudio::EditLabView *entry = studioStartScreen(program);
        ASSERT_NE(entry, nullptr);
        auto *empty = entry->findChild<QAbstractButton *>(QStringLiteral("studio.start.empty"));
        ASSERT_NE(empty, nullptr);
        empty->click();
        ASSERT_TRUE(waitUntil([&] { return !entry->showsStartScreen() && entry->document(); }));
        // Import, both files chosen: the project gets its file, and both tiles are drawn.
        chooser->fileListAnswers.push_back(files + QStringList{gone});
        auto *import = entry->findChild<QAbstractButton *>(QStringLiteral("studio.library.media.import"));
        ASSERT_NE(import, nullptr);
        import->click();
        ASSERT_TRUE(waitUntil([&] { return entry->document()->mediaFiles().size() == 3; }));
        project = entry->document()->recipePath();
        ASSERT_EQ(QFileInfo(project).absolutePath(), projects);
        EXPECT_TRUE(entry->document()->recipe().segments.isEmpty());
        ASSERT_NO_FATAL_FAILURE(expectEachTileShowsItsPicture(*entry, files + QStringList{gone}));

        // Closed, and opened again from All projects.
        auto *back = program.window().findChild<QAbstractButton *>(QStringLiteral("studio.topbar.back"));
        ASSERT_NE(back, nullptr);
        back->click();
        ASSERT_TRUE(waitUntil([&] { return entry->showsStartScreen(); }));
        ASSERT_TRUE(openFromTheGrid(*entry, project));
        ASSERT_NO_FATAL_FAILURE(expectEachTileShowsItsPicture(*entry, files + QStringList{gone}));
        program.window().hide();
    }
    ASSERT_TRUE(QFile::remove(gone));

    // The program started again on the same home: the project opened from All projects shows both once more.
    Program again(environment());
    again.window().show();
    editstudio::EditLabView *entry = studioStartScreen(again);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(openFromTheGrid(*entry, project));
    ASSERT_NO_FATAL_FAILURE(expectEachTileShowsItsPicture(*entry, files));
    editlab::EditLabDocument &document = *entry->document();
    const QString missing = document.recipePathFor(gone);
    ASSERT_TRUE(waitUntil([&] { return document.missingMedia().contains(missing); }));
    auto *panel = entry->findChild<editstudio::MediaPanel *>(QStringLiteral("studio.library.media"));
    ASSERT_NE(panel, nullptr);
    editstudio::StudioTile *tile = panel->tile(missing);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->accessibleDescription(), QStringLiteral("gone.png could not be found."));
    EXPECT_FALSE(tile->findChild<editstudio::StudioSpinner *>()->isVisible());
    again.window().hide();
}
