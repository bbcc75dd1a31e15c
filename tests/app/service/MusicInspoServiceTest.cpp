// The music form's inspirations over the model of the program as main() puts it together, signed in to the stand-in
// by the QA variables, its music tool listed in the form's full schema: files chosen in the file panel (scripted)
// through the form's Inspo menu are checked, uploaded to the stand-in's media storage, and go with the next quote
// of the song as the tool's audio_urls and image_urls.
#include "Tessary/app/Program.h"
#include "Tessary/config/RemoteConfigurationStore.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/music/creation/MusicInspoRules.h"
#include "Tessary/music/creation/MusicStudioForm.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/DamagedMediaFiles.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestCATrustingNetwork.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToneWave.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <set>

using namespace tessary;
using namespace tessary::test;

namespace {

// The song's own calls of generate_music: the home screen's price checks of its music tiles left out.
std::vector<QJsonObject> inspoSongCalls(const QAService &qa)
{
    std::vector<QJsonObject> calls = qa.toolArguments(QLatin1String("generate_music"));
    std::erase_if(calls, [](const QJsonObject &call) { return call.value(QStringLiteral("prompt")) == QJsonValue(QStringLiteral("price check")); });
    return calls;
}

} // namespace


namespace {

// A 16-bit mono PCM WAV of `seconds` of a tone at 8 kHz.
QString writeWav(const QString &path, int seconds)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toneWave(seconds)) < 0)
        return {};
    return path;
}

QStringList urls(const QJsonValue &array)
{
    QStringList result;
    for (const QJsonValue &entry : array.toArray())
        result.append(entry.toString());
    return result;
}

} // namespace

TEST(MusicInspoService, FilesChosenThroughTheFormGoWithTheSongsQuote)
{
    QAService qa;
    qa.reset();
    qa.setScenario({{QStringLiteral("rawGenerationTools"), true}, {QStringLiteral("musicToolSchema"), QStringLiteral("full")},
        {QStringLiteral("generationPrice"), 30}, {QStringLiteral("generationReply"), QStringLiteral("media")}});
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    const QString shortSound = writeWav(folder.filePath(QStringLiteral("hum-3s.wav")), 3);
    const QString sound = writeWav(folder.filePath(QStringLiteral("hum-7s.wav")), 7);
    const QString picturePath = folder.filePath(QStringLiteral("mood.png"));
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(picturePath));
    ASSERT_FALSE(shortSound.isEmpty());
    ASSERT_FALSE(sound.isEmpty());
    const QString silence = quietWave(folder.path(), QStringLiteral("silent.wav"), 10);
    ASSERT_FALSE(silence.isEmpty());

    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource =
        std::make_shared<FakeConfigurationSource>(RemoteConfigurationStore::bundledConfiguration());
    auto chooser = std::make_shared<ScriptedFileChooser>();
    chooser->answers = {silence, shortSound, sound, picturePath};
    environment.fileChooser = chooser;
    // The upload slots are on the stand-in's https listener, signed by the test CA.
    const QSslConfiguration tls = qa.sslConfigurationTrustingTestCa();
    environment.makeNetworkAccess = [tls](QObject *parent) { return new TestCATrustingNetwork(tls, parent); };
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    QAOverride::of(model)->environmentVariable = standInQAVariables(qa);
    program.start();
    GenerationRuns *runs = GenerationRuns::of(model);
    MusicOperations *music = MusicOperations::of(model);
    ASSERT_TRUE(runs && music);
    ASSERT_TRUE(waitUntil([&] { return !model.selectedProviderID().isNull() && runs->soundRoute().has_value(); },
        std::chrono::seconds(20)));
    runs->selectCreationKind(CreationKind::music);

    MusicStudioForm form(model);
    form.show();
    const auto choose = [&](const char *entry) {
        auto *action = form.findChild<QAction *>(QStringLiteral("MusicStudioForm.") + QString::fromLatin1(entry));
        ASSERT_NE(action, nullptr) << entry;
        action->trigger();
    };

    // Ten seconds of silence hold nothing to learn from: refused when chosen. The three-second sound is read and
    // refused, the seven-second one and the picture go up.
    ASSERT_NO_FATAL_FAILURE(choose("inspo.audioFromDisk"));
    ASSERT_TRUE(waitUntil([&] { return form.inspoNotice().has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(*form.inspoNotice(), QStringLiteral("silent.wav holds no sound"));
    EXPECT_TRUE(model.draft().musicInspo.empty());
    ASSERT_NO_FATAL_FAILURE(choose("inspo.audioFromDisk"));
    ASSERT_TRUE(waitUntil([&] { return form.inspoNotice() != QStringLiteral("silent.wav holds no sound"); },
        std::chrono::seconds(20)));
    ASSERT_TRUE(form.inspoNotice().has_value());
    EXPECT_EQ(*form.inspoNotice(), QString::fromUtf8(kInspoAudioLengthNotice));
    EXPECT_TRUE(model.draft().musicInspo.empty());
    ASSERT_NO_FATAL_FAILURE(choose("inspo.audioFromDisk"));
    ASSERT_TRUE(waitUntil([&] { return model.draft().musicInspo.size() == 1; }, std::chrono::seconds(20)));
    EXPECT_FALSE(form.inspoNotice());
    ASSERT_NO_FATAL_FAILURE(choose("inspo.pictureFromDisk"));
    ASSERT_TRUE(waitUntil([&] {
        const auto &list = model.draft().musicInspo;
        return list.size() == 2 && std::all_of(list.begin(), list.end(), [](const MusicInspo &inspo) {
            return inspo.url.has_value() || inspo.failure.has_value();
        });
    }, std::chrono::seconds(30)));
    const std::vector<MusicInspo> listed = model.draft().musicInspo;
    ASSERT_EQ(chooser->count(ScriptedFileChooser::Panel::openFile), 4);
    EXPECT_EQ(chooser->requests[0].fileTypes, inspoFileTypes(true));
    EXPECT_EQ(chooser->requests[3].fileTypes, inspoFileTypes(false));
    ASSERT_FALSE(listed[0].failure) << listed[0].failure->toStdString();
    ASSERT_FALSE(listed[1].failure) << listed[1].failure->toStdString();
    EXPECT_EQ(listed[0].kind, MusicInspo::Kind::audio);
    EXPECT_EQ(listed[1].kind, MusicInspo::Kind::image);
    // Two files reached the storage, whole; the refused ones never left the computer.
    const QJsonArray received =
        QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__uploads"))).object()["received"].toArray();
    std::multiset<qint64> sizes;
    for (const QJsonValue &upload : received)
        sizes.insert(upload.toObject()["bytes"].toInteger());
    EXPECT_EQ(sizes, (std::multiset<qint64>{QFile(sound).size(), QFile(picturePath).size()}));

    auto *description = form.findChild<QPlainTextEdit *>(QStringLiteral("MusicStudioForm.songDescription"));
    ASSERT_NE(description, nullptr);
    description->setPlainText(QStringLiteral("A slow waltz for a harbour at dusk"));
    EXPECT_EQ(runs->validateDraft(), std::nullopt);
    runs->startGeneration(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return model.showingQuote(); }, std::chrono::seconds(20)));
    const std::vector<QJsonObject> sent = inspoSongCalls(qa);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(urls(sent[0][QStringLiteral("audio_urls")]), QStringList{listed[0].url->toString(QUrl::FullyEncoded)});
    EXPECT_EQ(urls(sent[0][QStringLiteral("image_urls")]), QStringList{listed[1].url->toString(QUrl::FullyEncoded)});
    EXPECT_FALSE(sent[0].contains(QStringLiteral("video_urls")));
}
