// The Studio's project list in the assembled program: the projects folder set in the program's settings is scanned
// on a worker, and each project found gets its length and its poster from the media layer.
#include "Tessary/app/Program.h"
#include "Tessary/editlab/folders/EditLabFolders.h"
#include "Tessary/editlab/render/RenderScratch.h"
#include "Tessary/editstudio/projects/StudioProjects.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "tests/app/ProgramOnTestFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/ListedPackages.h"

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
