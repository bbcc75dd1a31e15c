// The final video panel over the model of the program put together as main() puts it together, signed in to the
// stand-in with a film open while the service assembles it: the export card follows the scripted steps, turns into
// the finished film's card, and its download saves the film.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/mcp/MCPClient.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/workspace/ExportPoller.h"
#include "Tessary/storyboard/ui/workspace/ExportProgressCard.h"
#include "Tessary/storyboard/ui/workspace/FinalVideoPanel.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestCATrustingNetwork.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>

using namespace tessary;
using namespace tessary::test;

namespace {

QJsonObject step(const char *name, std::optional<int> current = std::nullopt, std::optional<int> total = std::nullopt)
{
    QJsonObject made{{QStringLiteral("export_step"), QString::fromLatin1(name)}};
    if (current)
        made.insert(QStringLiteral("export_current"), *current);
    if (total)
        made.insert(QStringLiteral("export_total"), *total);
    return made;
}

} // namespace

TEST(FinalVideoProgramService, AScriptedExportEndsWithTheFilmCardAndAWorkingDownload)
{
    ProgramOnStandIn stand;
    const QUrl film = stand.service.httpsBase().resolved(QUrl(QStringLiteral("/media/clip.mp4")));
    stand.steer("/__storyboard",
        {{QStringLiteral("films"),
            QJsonArray{QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("f1")},
                {QStringLiteral("title"), QStringLiteral("Harbour")},
                {QStringLiteral("scenes"),
                    QJsonArray{QJsonObject{{QStringLiteral("uid"), QStringLiteral("a")}},
                        QJsonObject{{QStringLiteral("uid"), QStringLiteral("b")}},
                        QJsonObject{{QStringLiteral("uid"), QStringLiteral("c")}}}},
                {QStringLiteral("export_steps"),
                    QJsonArray{step("animating_images", 1, 3), step("animating_images", 3, 3), step("stitching")}},
                {QStringLiteral("export_final_video_url"), film.toString()}}}}});
    AppModel &model = *stand.program->model();
    // The client shares an identical read for 3 s, on its own clock. The poller's 5 s waits pass on the test
    // environment's clock, at once: with the client on the real clock, the poll would spin on shared answers and
    // reach the service whenever 3 s of real time had gone by, as often as the machine's speed allows. On the
    // environment's clock each wait ends the sharing, as the real 5 s do in the program.
    for (const auto &entry : model.clients())
        entry.second->setClock(model.environment().clock.get());
    StoryboardProjects &projects = *StoryboardProjects::of(model);
    run(projects.loadStoryboardProjects());
    for (const StoryboardProject &project : projects.storyboardProjects()) {
        if (project.id == u"f1")
            run(projects.selectStoryboard(project));
    }
    ASSERT_TRUE(projects.storyboardSnapshot());
    ASSERT_EQ(projects.storyboardSnapshot()->status, QStringLiteral("exporting"));

    // The program's own services, but a save panel that answers and a network that trusts the stand-in's CA.
    QTemporaryDir downloads;
    auto chooser = std::make_shared<ScriptedFileChooser>();
    chooser->standing = downloads.filePath(QStringLiteral("Harbour.mp4"));
    TestCATrustingNetwork network(stand.service.sslConfigurationTrustingTestCa(), nullptr);
    FinalVideoPanel::Services services = FinalVideoPanel::Services::program(model);
    services.download.chooser = chooser;
    services.download.network = &network;
    FinalVideoPanel panel(model, services);
    QStringList titles;
    QObject::connect(&panel.poller(), &ExportPoller::changed, &panel, [&] {
        const QString title = panel.exportCard()->face().title;
        if (titles.isEmpty() || titles.back() != title)
            titles.append(title);
    });
    panel.resize(720, 640);
    panel.followOpenStoryboard();
    panel.show();
    EXPECT_EQ(panel.state(), FinalVideoPanelState::exporting);
    EXPECT_TRUE(panel.exportCard()->isVisible());

    ASSERT_TRUE(waitUntil([&] { return panel.state() == FinalVideoPanelState::film; }, std::chrono::seconds(30)));
    EXPECT_EQ(titles,
        (QStringList{QStringLiteral("Animating images… 1/3"), QStringLiteral("Animating images… 3/3"),
            QStringLiteral("Stitching final video…"), QStringLiteral("Exporting Final Video…")}));
    EXPECT_EQ(panel.inputs().url, film);
    EXPECT_FALSE(panel.exportCard()->isVisible());
    ASSERT_NE(panel.filmCard(), nullptr);
    EXPECT_TRUE(panel.filmCard()->isVisible());
    // One reading a step, then the one that found the film finished; nothing read since.
    int settingsReads = 0;
    for (const QJsonValue &request : stand.shown("/__production")[QStringLiteral("requests")].toArray()) {
        if (request[QStringLiteral("resource")] == QLatin1String("project_settings"))
            ++settingsReads;
    }
    EXPECT_EQ(settingsReads, 4) << QJsonDocument(stand.shown("/__production")).toJson().toStdString();
    EXPECT_FALSE(panel.poller().isRunning());

    // The download saves the film under the name asked for.
    ASSERT_NE(panel.downloadButton(), nullptr);
    panel.downloadButton()->button()->click();
    ASSERT_TRUE(waitUntil([&] { return panel.downloadButton()->download().saved().has_value(); }, std::chrono::seconds(30)))
        << panel.downloadButton()->download().error().value_or(QString()).toStdString();
    ASSERT_EQ(chooser->requests.size(), 1);
    EXPECT_EQ(chooser->requests.front().suggestedName, QStringLiteral("Harbour.mp4"));
    QFile saved(*panel.downloadButton()->download().saved());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray head = saved.read(12);
    EXPECT_EQ(head.mid(4, 4), QByteArray("ftyp"));
    EXPECT_GT(saved.size(), 10000);
}
