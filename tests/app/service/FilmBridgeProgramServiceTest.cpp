// The film bridge of the program put together as main() puts it together, signed in to the stand-in: a film opened
// in the model gets its narration settings through the workspace tool hub and its scene clips and narration
// downloaded into its folder under the Studio folder.
#include "Tessary/editlab/film/EditStudioFilmBridge.h"
#include "Tessary/editlab/film/FilmMediaNames.h"
#include "Tessary/editlab/film/FilmRecipe.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

// A file that can't be opened is recorded as a failure with its path, but the helper still
// returns, giving an empty array. The caller's byte comparison then fails too instead of the test
// stopping here.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

} // namespace

TEST(FilmBridgeProgramService, AFilmsNarrationSettingsAreReadAndItsScenesDownloadedIntoItsFolder)
{
    ProgramOnStandIn stand;
    // The scenes and the expected file names both build their addresses here, so the fingerprints
    // computed at the end are taken over the same URLs that were downloaded.
    const auto media = [&](const char *key) {
        return stand.service.httpBase().resolved(QUrl(QStringLiteral("/media/") + QString::fromLatin1(key)));
    };
    const auto put = [&](const char *key, const QByteArray &body) {
        stand.service.controlRequest("PUT", QStringLiteral("/__media/objects/") + QString::fromLatin1(key), body);
    };
    // Each body has its own length and fill byte, so a clip saved under another's name would show
    // up in the byte comparisons. The key film/two has no extension, which makes the .mp4 expected
    // for it a separate check.
    put("film/one.mp4", QByteArray(30'000, '1'));
    put("film/two", QByteArray(20'000, '2'));
    put("film/line.mp3", QByteArray(5'000, 'n'));
    // The three scenes cover the cases apart: a clip with narration and a cut, a clip alone, and a
    // scene without video.
    const QJsonArray scenes{
        QJsonObject{{QStringLiteral("uid"), QStringLiteral("harbour-one")}, {QStringLiteral("pos"), 0},
            {QStringLiteral("has_video"), true}, {QStringLiteral("video_url"), media("film/one.mp4").toString()},
            {QStringLiteral("narration_url"), media("film/line.mp3").toString()},
            // One cut: a QJsonArray braced around a single QJsonArray would be a copy of it with Clang.
            {QStringLiteral("narration_offset"), 1.5},
            {QStringLiteral("cuts"), QJsonArray{QJsonValue(QJsonArray{0.5, 2})}}},
        QJsonObject{{QStringLiteral("uid"), QStringLiteral("harbour-two")}, {QStringLiteral("pos"), 1},
            {QStringLiteral("has_video"), true}, {QStringLiteral("video_url"), media("film/two").toString()}},
        // Not shot yet: no part of the bridge.
        QJsonObject{{QStringLiteral("uid"), QStringLiteral("harbour-three")}, {QStringLiteral("pos"), 2}},
    };
    // The film carries no narration object, which is what makes the default settings the expected
    // answer further down.
    stand.steer("/__storyboard", {{QStringLiteral("films"), QJsonArray{QJsonObject{
        {QStringLiteral("storyboard_id"), QStringLiteral("f1")}, {QStringLiteral("title"), QStringLiteral("Harbour")},
        {QStringLiteral("aspect_ratio"), QStringLiteral("9:16")}, {QStringLiteral("scenes"), scenes}}}}});
    AppModel &model = *stand.program->model();
    StoryboardProjects &projects = *StoryboardProjects::of(model);
    run(projects.loadStoryboardProjects());
    // If no project has this id, nothing is selected and nothing fails in the loop; the scene
    // count asserted after it catches that.
    for (const StoryboardProject &project : projects.storyboardProjects()) {
        if (project.id == u"f1")
            run(projects.selectStoryboard(project));
    }
    // All three scenes reach the model, including the one without video, so the drop to two later
    // is the work of filmbridge::scenes.
    ASSERT_EQ(projects.storyboardScenes().size(), 3u);

    editlab::EditStudioFilmBridge &bridge = *editlab::EditStudioFilmBridge::of(model);
    const std::optional<editlab::FilmNarration> narration =
        run(bridge.loadNarration(QStringLiteral("f1"), projects.storyboardScenes()));
    // Read from the film's project settings, which say nothing of narration: the defaults.
    EXPECT_EQ(narration, editlab::FilmNarration());
    // This list is also the baseline: its size is compared again after the second loadNarration to
    // show that no request was added.
    const QJsonArray reads = stand.shown("/__production")[QStringLiteral("requests")].toArray();
    ASSERT_FALSE(reads.isEmpty());
    EXPECT_EQ(reads.last()[QStringLiteral("resource")].toString(), QStringLiteral("project_settings"));

    // A film without narration recordings has no settings to read: no request is made.
    std::vector<StoryboardScene> unnarrated = projects.storyboardScenes();
    // Only the copy loses its recordings. The model's own scenes keep theirs and are used again
    // for the film below.
    for (StoryboardScene &scene : unnarrated)
        scene.narration.url.reset();
    // An empty optional means there was nothing to read, which is distinct from the default
    // FilmNarration returned above for a film that was asked about and had no settings.
    EXPECT_EQ(run(bridge.loadNarration(QStringLiteral("f1"), unnarrated)), std::nullopt);
    EXPECT_EQ(stand.shown("/__production")[QStringLiteral("requests")].toArray().size(), reads.size());

    const QList<editlab::filmbridge::Scene> film = editlab::filmbridge::scenes(projects.storyboardScenes(), narration);
    // Asserted rather than expected, because the at() calls that follow need both scenes.
    ASSERT_EQ(film.size(), 2);
    // The mix comes from the narration passed in, here the defaults, since neither the film nor
    // its scenes name one.
    EXPECT_EQ(film.at(0).narrationMix, QStringLiteral("over"));
    EXPECT_EQ(film.at(0).cuts, (QList<std::pair<double, double>>{{0.5, 2}}));

    const QString folder = bridge.filmFolder(QStringLiteral("f1"));
    EXPECT_EQ(folder, QDir(model.environment().dataRoot).filePath(QStringLiteral("Vemaris/Edit Studio/f1")));
    // Names are collected in download order, clip before narration within a scene, so the indexes
    // used below are 0 for the first clip, 1 for its line and 2 for the second clip.
    QStringList names;
    for (const editlab::filmbridge::Scene &scene : film) {
        using editlab::filmbridge::SceneMedia;
        const QString clip = run(bridge.download(scene.videoURL, folder,
            *editlab::filmbridge::mediaStem(SceneMedia::clip, scene.position, scene.uid)));
        names << QFileInfo(clip).fileName();
        // The second scene has no narration address, so the loop makes three downloads for two
        // scenes.
        if (scene.narrationURL) {
            const QString line = run(bridge.download(*scene.narrationURL, folder,
                *editlab::filmbridge::mediaStem(SceneMedia::narration, scene.position, scene.uid)));
            names << QFileInfo(line).fileName();
        }
    }
    const auto hex = [&](const char *key) { return QString::number(editlab::filmbridge::fingerprint(media(key)), 16); };
    // Position 0 is written as 1, and harbour-one appears as its first eight characters, harbour-,
    // followed by the separating dash, hence the double dash. Both uids shorten to the same text,
    // so the number and the hexadecimal fingerprint of the URL are what keep the two clips apart.
    EXPECT_EQ(names, (QStringList{QStringLiteral("scene-1-harbour--") + hex("film/one.mp4") + QStringLiteral(".mp4"),
                         QStringLiteral("voice-1-harbour--") + hex("film/line.mp3") + QStringLiteral(".mp3"),
                         QStringLiteral("scene-2-harbour--") + hex("film/two") + QStringLiteral(".mp4")}));
    // The names are bare file names, so reading them back through the folder also proves that the
    // downloads landed there.
    EXPECT_EQ(bytesOf(QDir(folder).filePath(names.at(0))), QByteArray(30'000, '1'));
    EXPECT_EQ(bytesOf(QDir(folder).filePath(names.at(1))), QByteArray(5'000, 'n'));
    EXPECT_EQ(bytesOf(QDir(folder).filePath(names.at(2))), QByteArray(20'000, '2'));
    // The three bodies add up to 30,000 + 5,000 + 20,000 = 55,000 bytes. A lower bound is enough,
    // as it tolerates anything else counted in the cache.
    EXPECT_GE(bridge.cacheSize(), 55'000);
}

// The counterpart of the defaults case above: the film states its own settings, and they must
// arrive in the narration and then in the scene built from it.
TEST(FilmBridgeProgramService, AFilmsNarrationSettingsComeThroughTheFilmNarrations)
{
    ProgramOnStandIn stand;
    // The narration address is needed even though nothing is downloaded here: without a recording
    // loadNarration returns an empty optional and makes no request.
    const QJsonArray scenes{
        QJsonObject{{QStringLiteral("uid"), QStringLiteral("dune-one")}, {QStringLiteral("pos"), 0},
            {QStringLiteral("has_video"), true}, {QStringLiteral("video_url"), QStringLiteral("https://media.vemaris.com/one.mp4")},
            {QStringLiteral("narration_url"), QStringLiteral("https://media.vemaris.com/line.mp3")}},
    };
    // The mix "only" differs from the "over" that a film without settings gets, so falling back to
    // the defaults could not pass.
    stand.steer("/__storyboard", {{QStringLiteral("films"), QJsonArray{QJsonObject{
        {QStringLiteral("storyboard_id"), QStringLiteral("f2")}, {QStringLiteral("title"), QStringLiteral("Dune")},
        {QStringLiteral("narration"), QJsonObject{{QStringLiteral("narration_mode"), QStringLiteral("tts")},
            {QStringLiteral("narration_mix"), QStringLiteral("only")}, {QStringLiteral("narration_volume"), 0.5},
            {QStringLiteral("narration_duck"), 0.2}}},
        {QStringLiteral("scenes"), scenes}}}}});
    AppModel &model = *stand.program->model();
    StoryboardProjects &projects = *StoryboardProjects::of(model);
    run(projects.loadStoryboardProjects());
    for (const StoryboardProject &project : projects.storyboardProjects()) {
        if (project.id == u"f2")
            run(projects.selectStoryboard(project));
    }
    ASSERT_EQ(projects.storyboardScenes().size(), 1u);

    editlab::EditStudioFilmBridge &bridge = *editlab::EditStudioFilmBridge::of(model);
    ASSERT_NE(bridge.narrationAccess(), nullptr);
    const std::optional<editlab::FilmNarration> narration =
        run(bridge.loadNarration(QStringLiteral("f2"), projects.storyboardScenes()));
    // Starting from a default value and changing three fields means the comparison also requires
    // whatever else it covers to have stayed at its default.
    editlab::FilmNarration expected;
    expected.mix = QStringLiteral("only");
    expected.volume = 0.5;
    expected.duck = 0.2;
    EXPECT_EQ(narration, expected);
    // The film's scenes take the film's mix and levels.
    const QList<editlab::filmbridge::Scene> film = editlab::filmbridge::scenes(projects.storyboardScenes(), narration);
    // The scene itself states no mix or levels, so the values checked next can only have come from
    // the film's narration.
    ASSERT_EQ(film.size(), 1);
    EXPECT_EQ(film.at(0).narrationMix, QStringLiteral("only"));
    EXPECT_EQ(film.at(0).narrationVolume, 0.5);
    EXPECT_EQ(film.at(0).narrationDuck, 0.2);
}
