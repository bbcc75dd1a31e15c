// The program's project list over scans that overlap: whichever finishes last, the list shown is the one asked for
// last, and every scan still gives its own result to its caller.

#include "Tessary/editstudio/projects/StudioProjects.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Completion.h"

#include "tests/model/ModelTestSupport.h"

#include <QCoroTask>
#include <QSignalSpy>

#include <gtest/gtest.h>


namespace tessary::editstudio {
namespace {

EditStudioProject project(const char *name)
{
    EditStudioProject made;
    made.name = QString::fromLatin1(name);
    made.path = QStringLiteral("/projects/") + made.name + QString::fromLatin1(kProjectFileSuffix);
    return made;
}

TEST(StudioProjectsList, AnOlderScanFinishingLastNeitherReplacesNorAnnouncesTheNewerList)
{
    test::ModelFixture fixture;
    const auto model = fixture.makeModel();
    StudioProjects *list = StudioProjects::attach(*model);

    const QList<EditStudioProject> older{project("Sea")};
    const QList<EditStudioProject> newer{project("Copy of Sea"), project("Sea")};
    // The first scan waits until the test lets it go; the second returns at once.
    Completion<> releaseFirst;
    int calls = 0;
    list->setScannerForTesting([&](ProjectScanPlaces) -> QCoro::Task<QList<EditStudioProject>> {
        if (calls++ == 0) {
            const Completion<> released = releaseFirst;
            co_await released.wait();
            co_return older;
        }
        co_return newer;
    });
    QSignalSpy changed(list, &StudioProjects::projectsChanged);

    QCoro::Task<QList<EditStudioProject>> first = list->scan();
    QCoro::Task<QList<EditStudioProject>> second = list->scan();
    EXPECT_EQ(QCoro::waitFor(std::move(second)), newer);
    EXPECT_EQ(list->projects(), newer);
    EXPECT_EQ(changed.count(), 1);

    releaseFirst.complete();
    EXPECT_EQ(QCoro::waitFor(std::move(first)), older);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(list->projects(), newer);
    EXPECT_EQ(changed.count(), 1);

    // A later scan is applied again.
    const QList<EditStudioProject> latest{project("Town")};
    list->setScannerForTesting([&](ProjectScanPlaces) -> QCoro::Task<QList<EditStudioProject>> { co_return latest; });
    EXPECT_EQ(QCoro::waitFor(list->scan()), latest);
    EXPECT_EQ(list->projects(), latest);
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
} // namespace tessary::editstudio
