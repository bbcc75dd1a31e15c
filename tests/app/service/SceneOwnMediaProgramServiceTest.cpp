// A person's own frame or clip for a scene of an open film ("Rainy Street" on the stand-in seeded as `make run` seeds
// it), through the program as assembled, from the four places that take one: the Frames step's scene card "Upload
// frame…", a scene's detail "Upload image" and "Upload video", and the editor's scene card "Upload video". Where the
// service serves attach_scene_media, the file goes up whole and the scene then holds it; where it refuses the attach,
// the page where the person pressed says the file went up but is not in the scene; where it lists no such tool, the
// page says so and nothing is uploaded.
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/CompactSceneCard.h"
#include "Tessary/storyboard/ui/production/SceneListWidget.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardActionRow.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailModel.h"
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardFilmstrip.h"
#include "Tessary/ui/PopoverMenu.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/support/DamagedMediaFiles.h"
#include "tests/support/ListedPackages.h"
#include "tests/support/ScriptedFileChooser.h"

#include <QAbstractButton>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace tessary;
using namespace tessary::test;

namespace {

// A road a person's own file enters, the scene and kind it is for, the file it is given, and how the person gives it.
struct OwnMediaRoad {
    const char *name;
    QString sceneID;
    StoryboardMediaType kind;
    QString file;
    // Gives the file and returns once the page shows an outcome (`done`); what the page then says.
    std::function<QString(const QString &file, const std::function<bool()> &done)> give;
};

std::optional<StoryboardScene> ownMediaScene(const StoryboardProjects &projects, const QString &sceneID)
{
    for (const StoryboardScene &scene : projects.storyboardScenes()) {
        if (scene.id == sceneID)
            return scene;
    }
    return std::nullopt;
}

// The scene's frame or clip address, as the film holds it.
QString ownMediaAddress(const StoryboardProjects &projects, const QString &sceneID, StoryboardMediaType kind)
{
    const std::optional<StoryboardScene> scene = ownMediaScene(projects, sceneID);
    const std::optional<QUrl> &url = !scene ? std::nullopt
        : kind == StoryboardMediaType::video ? scene->videoURL
                                             : scene->imageURL;
    return url ? url->toString() : QString();
}

} // namespace

TEST(SceneOwnMediaProgramService, APersonsOwnFrameOrClipReachesItsSceneOrIsRefusedBeforeItsUpload)
{
    ASSERT_LISTED_INSTALLED("ffmpeg");
    QTemporaryDir folder;
    const auto picture = [&](const char *name) {
        QImage frame(64, 36, QImage::Format_RGB32);
        frame.fill(Qt::darkMagenta);
        const QString path = folder.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(frame.save(path, "PNG"));
        return path;
    };
    const auto clip = [&](const char *name) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(ranTool(QStringLiteral("ffmpeg"),
            {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=duration=1:size=160x90:rate=25"),
                QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                path}));
        return path;
    };
    const QString cardFrame = picture("card-frame.png");
    const QString detailFrame = picture("detail-frame.png");
    const QString detailClip = clip("detail-clip.mp4");
    const QString editorClip = clip("editor-clip.mp4");

    // How the service offers attach_scene_media: it lists and serves it, lists it and refuses every call, or lists
    // no such tool.
    enum class Attach { served, refused, leftOut };
    for (const Attach attach : {Attach::served, Attach::refused, Attach::leftOut}) {
        SCOPED_TRACE(attach == Attach::served ? "served" : attach == Attach::refused ? "refused" : "left out");
        const bool listed = attach == Attach::served;
        auto chooser = std::make_shared<ScriptedFileChooser>();
        StartedProgramOnStandIn started;
        started.chooseFilesFrom(chooser);
        ASSERT_NO_FATAL_FAILURE(started.start([attach](QAService &qa) {
            if (attach == Attach::leftOut)
                qa.controlRequest("POST", QStringLiteral("/__storyboard-editing"), R"({"omitted": ["attach_scene_media"]})");
            if (attach == Attach::refused)
                qa.controlRequest("POST", QStringLiteral("/__storyboard-editing"), R"({"refused": {"attach_scene_media": 100}})");
        }));
        AppModel &model = started.model();
        QAService &qa = started.qa;
        StoryboardProjects &projects = *StoryboardProjects::of(model);
        StoryboardProductionView *standAlone = openStreet(started);
        ASSERT_NE(standAlone, nullptr);
        // The Frames step as the film screen's stage pane embeds it.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        StoryboardProductionView::Options options;
        options.embeddedStage = QStringLiteral("frames");
        auto *embedded = new StoryboardProductionView(&model, standAlone->project(), options, &window);
        layout->addWidget(embedded);
        window.resize(1400, 900);
        window.show();
        const auto received = [&qa] { return qa.shown("/__uploads")[QStringLiteral("received")].toArray(); };
        const auto uploadSlots = [&qa] { return qa.shown("/__uploads")[QStringLiteral("slots")].toArray(); };

        const std::vector<OwnMediaRoad> roads{
            {"the Frames step's Upload frame", QStringLiteral("scene-street-2"), StoryboardMediaType::image, cardFrame,
                [&](const QString &file, const std::function<bool()> &done) -> QString {
                    const auto shown = [&] {
                        CompactSceneCard *card = embedded->sceneList()->card(QStringLiteral("scene-street-2"));
                        QLabel *label = card ? card->uploadRefusalLabel() : nullptr;
                        return label && label->isVisibleTo(card) ? label->text() : QString();
                    };
                    CompactSceneCard *card = nullptr;
                    if (!waitUntil([&] {
                            card = embedded->sceneList() ? embedded->sceneList()->card(QStringLiteral("scene-street-2")) : nullptr;
                            return card && card->actionRow();
                        }, std::chrono::seconds(30)))
                        return QStringLiteral("no scene card");
                    chooser->answers = {file};
                    PopoverMenu *menu = card->actionRow()->menu();
                    menu->setOpen(true);
                    if (menu->rows().empty() || menu->rows().front()->text() != u"Upload frame…")
                        return QStringLiteral("no Upload frame");
                    menu->rows().front()->click();
                    (void)waitUntil([&] { return done() || !shown().isEmpty(); }, std::chrono::seconds(30));
                    return shown();
                }},
            {"a scene's detail Upload image", QStringLiteral("scene-street-3"), StoryboardMediaType::image, detailFrame, {}},
            {"a scene's detail Upload video", QStringLiteral("scene-street-3"), StoryboardMediaType::video, detailClip, {}},
            {"the editor's scene card Upload video", QStringLiteral("scene-street-4"), StoryboardMediaType::video, editorClip,
                [&](const QString &file, const std::function<bool()> &done) -> QString {
                    StoryboardFilmstrip *strip = standAlone->webLayout() ? standAlone->webLayout()->filmstrip() : nullptr;
                    StoryboardWebSceneCard *card = nullptr;
                    if (!strip || !waitUntil([&] {
                            card = qobject_cast<StoryboardWebSceneCard *>(strip->card(QStringLiteral("scene-street-4")));
                            return card != nullptr;
                        }, std::chrono::seconds(30)))
                        return QStringLiteral("no editor card");
                    QPointer<StoryboardWebSceneCard> held(card);
                    chooser->answers = {file};
                    card->uploadVideoButton()->click();
                    const auto shown = [&] {
                        return held && held->state().failure() ? *held->state().failure() : QString();
                    };
                    (void)waitUntil([&] { return done() || !shown().isEmpty(); }, std::chrono::seconds(30));
                    return shown();
                }},
        };
        // The scene detail's two buttons, on the detail of the scene as the film holds it now.
        const auto detailUpload = [&](const OwnMediaRoad &road) {
            return [&](const QString &file, const std::function<bool()> &done) -> QString {
                const std::optional<StoryboardScene> scene = ownMediaScene(projects, road.sceneID);
                if (!scene)
                    return QStringLiteral("no scene");
                SceneDetailModel::Setup setup;
                setup.scene = *scene;
                setup.project = standAlone->project();
                SceneDetailModel detail(setup, SceneDetailModel::Services::of(model));
                chooser->answers = {file};
                run(detail.upload(road.kind));
                (void)waitUntil([&] { return done() || detail.uploadRefusal(); }, std::chrono::seconds(30));
                return detail.uploadRefusal().value_or(QString());
            };
        };

        for (const OwnMediaRoad &road : roads) {
            SCOPED_TRACE(road.name);
            const qsizetype receivedBefore = received().size();
            const qsizetype slotsBefore = uploadSlots().size();
            const int attachesBefore = qa.toolCalls(QLatin1String("attach_scene_media"));
            const QString fileName = QFileInfo(road.file).fileName();
            // Done: the scene holds the person's file (listed), or the page said why not (left out: nothing else to
            // wait for).
            const auto holdsIt = [&] {
                const QString media = ownMediaAddress(projects, road.sceneID, road.kind);
                return media.startsWith(u"https://media.vemaris.test/uploads/") && media.endsWith(u'/' + fileName);
            };
            const std::function<bool()> done = listed ? std::function<bool()>(holdsIt) : [] { return false; };
            const QString said = road.give ? road.give(road.file, done) : detailUpload(road)(road.file, done);
            if (listed) {
                EXPECT_TRUE(said.isEmpty()) << said.toStdString();
                EXPECT_TRUE(holdsIt()) << "the scene holds " << ownMediaAddress(projects, road.sceneID, road.kind).toStdString();
                ASSERT_EQ(received().size(), receivedBefore + 1);
                EXPECT_EQ(received().last().toObject()[QStringLiteral("bytes")].toInteger(), QFileInfo(road.file).size());
                EXPECT_EQ(qa.toolCalls(QLatin1String("attach_scene_media")), attachesBefore + 1);
                continue;
            }
            const std::optional<StoryboardScene> scene = ownMediaScene(projects, road.sceneID);
            ASSERT_TRUE(scene);
            const QString noun = road.kind == StoryboardMediaType::video ? QStringLiteral("clip") : QStringLiteral("picture");
            EXPECT_FALSE(holdsIt());
            if (attach == Attach::refused) {
                // Uploaded whole, then not attached: said so where the person pressed, never as a render or in the
                // protocol's words.
                EXPECT_EQ(said, QStringLiteral("The %1 was uploaded, but Vemaris could not attach it to scene %2.")
                                    .arg(noun)
                                    .arg(sceneNumber(scene->position)));
                EXPECT_EQ(received().size(), receivedBefore + 1);
                EXPECT_EQ(qa.toolCalls(QLatin1String("attach_scene_media")), attachesBefore + 1);
                continue;
            }
            EXPECT_EQ(said, QStringLiteral("Vemaris cannot attach a %1 of yours to scene %2, so nothing was uploaded.")
                                .arg(noun)
                                .arg(sceneNumber(scene->position)));
            EXPECT_EQ(uploadSlots().size(), slotsBefore) << "no upload slot asked for";
            EXPECT_EQ(received().size(), receivedBefore) << "nothing put";
            EXPECT_EQ(qa.toolCalls(QLatin1String("attach_scene_media")), 0);
        }
        delete embedded;
        waitForQuietStandIn(qa);
        started.closeStoryboardAndSettle();
    }
}
