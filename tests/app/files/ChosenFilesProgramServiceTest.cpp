// Every road a file a person gives enters, through the program as assembled on the stand-in, with the files people
// give: a 42-byte text named photo.png, an empty empty.png, a PNG whose header states 100000 × 100000, a WAV whose
// header was zeroed (no channels, no rate), the first 4,096 bytes of a clip written with its index first, a PNG, a
// JPEG, a GIF and a BMP cut after their first 2 KB (the last two written by ffmpeg, cut by head -c), two JPEGs written
// whole by ffmpeg whose data does not decode (a Huffman table with more codes than it has room for, the middle half
// zeroed), a TIFF whose directory is whole and whose pixels are cut, a big TIFF of 32 bytes whose directory states
// 2^62 entries, an XBM, a TGA (both by ffmpeg) and an SVG of kinds the choosers do not offer, cut short, ten seconds
// of silence written by sox, and a real PNG, HEIC (made by libheif's heif-enc), WAV (sox) and MP4 (ffmpeg). Each bad one, and each good one of a kind the
// road does not take, is refused on its road in the program's words where the file was chosen, with nothing in the
// stand-in's upload log, nothing priced and no charge; each good one is taken, and where the road uploads it,
// arrives whole. A new road a file enters is added to a table here: the roads of an open film have a table of their
// own below.
//
// The places a chosen, dropped or recorded file enters, grepped for (openFile, openFiles, drops, recorders), and where
// each is judged:
//   Home's composer, the general chat, a trend's photo, Create's attachments and the video inputs panel, a tool
//   sheet's file fields, the reference slot, the Add reference sheet, the voice from a recording, Music's
//   inspirations: the tables here. A film's scene card "Upload frame", a scene's detail "Upload video" and "Upload
//   image", a board card's "Upload a replacement", the cast panel's Upload: the film's table. The character's picture (draw panel
//   and sheet), the new storyboard's video, the director chat window and the film composer, the director brief's
//   product photos: the gate in their own tests. Drops onto the composers and Create go to the same judging
//   attach; the drops on the Image and Video pages, a file pasted on a trend's photo and a drop on a tool sheet's
//   picture field are rows here; the film composer's drops are judged by the same gate as its chooser.
//   The Studio's imports, clips and sounds (chooser and drops), its subtitle and LUT files and the project file are
//   read by the Studio's own readers, which say why a file cannot be read, and nothing of them is uploaded (its
//   Import of the pictures here follows the table); the
//   Studio's voice-over recorder and the dictation recorder write files of their own that are not uploaded. The
//   browser's file inputs hand the page what was chosen, as a browser does.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/create/home/HomeComposer.h"
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editstudio/library/MediaImport.h"
#include "Tessary/create/home/HomeView.h"
#include "Tessary/create/home/TrendSheet.h"
#include "Tessary/create/home/TrendSheetModel.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/create/studio/VideoInputsPanel.h"
#include "Tessary/music/creation/MusicStudioForm.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicVoiceCreation.h"
#include "Tessary/music/tracks/MusicVoiceWork.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/CompactSceneCard.h"
#include "Tessary/storyboard/ui/production/ReferenceInspectors.h"
#include "Tessary/storyboard/ui/production/SceneListWidget.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawPanel.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardActionRow.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailModel.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanel.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotState.h"
#include "Tessary/storyboard/ui/sheets/AddReferenceSheet.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/tools/catalogue/AllToolsView.h"
#include "Tessary/tools/runs/ToolRunSheet.h"
#include "Tessary/ui/GrowingTextField.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/HomeOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/support/DamagedMediaFiles.h"
#include "tests/support/DroppedFiles.h"
#include "tests/support/ListedPackages.h"
#include "tests/support/PictureKindFiles.h"
#include "tests/support/RefusedPictureFiles.h"
#include "tests/support/ScriptedFileChooser.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace tessary;
using namespace tessary::test;

namespace {

// A file a person gives and what the program must say of it on a road that takes pictures, sounds, videos, or
// pictures and videos (empty: it is taken).
struct GivenFile {
    QString name;
    QString path;
    QString asPicture;
    QString asSound;
    QString asVideo;
    QString asPictureOrVideo;
};

// What a road takes.
enum class RoadKind { picture, sound, video, pictureOrVideo };

QString refusalOn(const GivenFile &file, RoadKind kind)
{
    switch (kind) {
    case RoadKind::picture: return file.asPicture;
    case RoadKind::sound: return file.asSound;
    case RoadKind::video: return file.asVideo;
    case RoadKind::pictureOrVideo: return file.asPictureOrVideo;
    }
    return {};
}

// A real HEIC picture of 64 × 48, encoded by heif-enc from a PNG; empty when heif-enc fails.
QString heicPicture(const QTemporaryDir &folder)
{
    const QString png = folder.filePath(QStringLiteral("source-for-heic.png"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    if (!picture.save(png))
        return {};
    const QString encoder = QStandardPaths::findExecutable(QStringLiteral("heif-enc"));
    const QString heic = folder.filePath(QStringLiteral("harbour.heic"));
    QProcess process;
    process.start(encoder, {QStringLiteral("-q"), QStringLiteral("90"), png, QStringLiteral("-o"), heic});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "heif-enc failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    QFile::remove(png);
    return heic;
}

// A real recording of 12 seconds (a voice is learnt from 10–30 s of singing), written by sox.
QString realRecording(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("singing.wav"));
    if (!ranTool(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"),
                                            QStringLiteral("-c"), QStringLiteral("1"), path, QStringLiteral("synth"),
                                            QStringLiteral("12"), QStringLiteral("sine"), QStringLiteral("220")}))
        return {};
    return path;
}

// A real clip of 12 seconds with a sound (a voice is learnt from 10–30 s of a filmed song too), written by ffmpeg.
QString realClip(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("street.mp4"));
    if (!ranTool(QStringLiteral("ffmpeg"),
            {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=duration=12:size=160x90:rate=25"),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=330:duration=12"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                QStringLiteral("-shortest"), path}))
        return {};
    return path;
}

std::vector<GivenFile> givenFiles(const QTemporaryDir &folder)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString png = folder.filePath(QStringLiteral("harbour.png"));
    EXPECT_TRUE(picture.save(png));
    const QByteArray text = textNamedAsPicture();
    EXPECT_EQ(text.size(), 42);
    const QString huge = QStringLiteral("huge.png is too large to use (100000 × 100000)");
    const QString empty = QStringLiteral("empty.png could not be read: the file is empty");
    const QString cut = QStringLiteral("clip.mp4 is cut short");
    // Pictures written whole by ffmpeg, then cut as a download that stopped.
    const auto cutByHead = [&folder](const QString &name) {
        const QString whole = toolPicture(folder.path(), QStringLiteral("whole-") + name);
        return whole.isEmpty() ? QString() : headOf(whole, folder.path(), name, 2048);
    };
    const QByteArray tiff = directoryFirstTiff(64, 48, false);
    const QByteArray cutTiff = tiff.left(tiff.size() / 2);
    // Pictures of kinds the choosers do not offer, cut as a download that stopped: an XBM and an uncompressed TGA of
    // 400 × 300 written by ffmpeg, an SVG; their readers give a picture for what is left.
    const auto cutOfKindNotTaken = [&folder](const QString &name, const QStringList &arguments) {
        const QString whole = toolPicture(folder.path(), QStringLiteral("whole-") + name, arguments, QStringLiteral("400x300"));
        return whole.isEmpty() ? QString() : headOf(whole, folder.path(), name, 2048);
    };
    const QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\">"
                         "<rect width=\"400\" height=\"300\" fill=\"teal\"/><circle cx=\"200\" cy=\"150\" r=\"90\"/></svg>\n");
    const auto notTaken = [](const QString &name) {
        return GivenFile{QStringLiteral("a cut ") + name, {}, name + QStringLiteral(": pictures of this kind are not taken here"),
            name + QStringLiteral(" is not a sound"), name + QStringLiteral(" is not a video"),
            name + QStringLiteral(": pictures of this kind are not taken here")};
    };
    GivenFile cutXbm = notTaken(QStringLiteral("cut.xbm"));
    cutXbm.path = cutOfKindNotTaken(QStringLiteral("cut.xbm"), {QStringLiteral("-pix_fmt"), QStringLiteral("monow")});
    GivenFile cutTga = notTaken(QStringLiteral("cut.tga"));
    cutTga.path = cutOfKindNotTaken(QStringLiteral("cut.tga"), {QStringLiteral("-rle"), QStringLiteral("0")});
    GivenFile cutSvg = notTaken(QStringLiteral("cut.svg"));
    cutSvg.path = writtenTestFile(folder.path(), QStringLiteral("cut.svg"), svg.left(svg.size() / 2));
    // JPEGs written whole by ffmpeg, end marker and all, whose data does not decode: a Huffman table of more codes of
    // length 1 than can exist, the middle half of the file zeroed.
    const auto damaged = [&folder](const QString &name, JpegDamage damage) {
        const QString damagedText = name + QStringLiteral(" is damaged and cannot be read");
        return GivenFile{QStringLiteral("a damaged ") + name, damagedJpeg(folder.path(), name, damage), damagedText,
            name + QStringLiteral(" is not a sound"), name + QStringLiteral(" is not a video"), damagedText};
    };
    // A big TIFF of 32 bytes whose directory states 2^62 entries: its walk once never ended.
    const QString tinyCut = QStringLiteral("tiny.tif is cut short");
    return {
        {QStringLiteral("a big TIFF of 32 bytes stating 2^62 entries"),
            writtenTestFile(folder.path(), QStringLiteral("tiny.tif"),
                QByteArray("II+\0\x08\0\0\0\x10\0\0\0\0\0\0\0\0\0\0\0\0\0\0@\0\0\0\0\0\0\0\0", 32)),
            tinyCut, QStringLiteral("tiny.tif is not a sound"), QStringLiteral("tiny.tif is not a video"), tinyCut},
        cutXbm,
        cutTga,
        cutSvg,
        {QStringLiteral("a text named photo.png"), writtenTestFile(folder.path(), QStringLiteral("photo.png"), text),
            QStringLiteral("photo.png is not a picture"), QStringLiteral("photo.png is not a sound"),
            QStringLiteral("photo.png is not a video"), QStringLiteral("photo.png is not a picture or a video")},
        {QStringLiteral("an empty file"), writtenTestFile(folder.path(), QStringLiteral("empty.png"), {}), empty, empty,
            empty, empty},
        {QStringLiteral("a header stating 100000 × 100000"),
            writtenTestFile(folder.path(), QStringLiteral("huge.png"), pngHeaderClaiming(100000, 100000)), huge,
            QStringLiteral("huge.png is not a sound"), QStringLiteral("huge.png is not a video"), huge},
        {QStringLiteral("a WAV whose header names no channels and no rate"),
            zeroedWave(folder.path(), QStringLiteral("zeros.wav")), QStringLiteral("zeros.wav is not a picture"),
            QStringLiteral("zeros.wav is not a sound"), QStringLiteral("zeros.wav is not a video"),
            QStringLiteral("zeros.wav is not a picture or a video")},
        {QStringLiteral("a clip cut short after its index"), cutClip(folder.path(), QStringLiteral("clip.mp4")),
            QStringLiteral("clip.mp4 is not a picture"), cut, cut, cut},
        {QStringLiteral("a PNG cut after 2 KB"), writtenTestFile(folder.path(), QStringLiteral("cut.png"), cutPicture("PNG")),
            QStringLiteral("cut.png is cut short"), QStringLiteral("cut.png is not a sound"),
            QStringLiteral("cut.png is not a video"), QStringLiteral("cut.png is cut short")},
        {QStringLiteral("a JPEG cut after 2 KB"), writtenTestFile(folder.path(), QStringLiteral("cut.jpg"), cutPicture("JPEG")),
            QStringLiteral("cut.jpg is cut short"), QStringLiteral("cut.jpg is not a sound"),
            QStringLiteral("cut.jpg is not a video"), QStringLiteral("cut.jpg is cut short")},
        damaged(QStringLiteral("badhuff.jpg"), JpegDamage::huffman),
        damaged(QStringLiteral("zeroed.jpg"), JpegDamage::zeroed),
        {QStringLiteral("a GIF cut after 2 KB"), cutByHead(QStringLiteral("cut.gif")),
            QStringLiteral("cut.gif is cut short"), QStringLiteral("cut.gif is not a sound"),
            QStringLiteral("cut.gif is not a video"), QStringLiteral("cut.gif is cut short")},
        {QStringLiteral("a BMP cut after 2 KB"), cutByHead(QStringLiteral("cut.bmp")),
            QStringLiteral("cut.bmp is cut short"), QStringLiteral("cut.bmp is not a sound"),
            QStringLiteral("cut.bmp is not a video"), QStringLiteral("cut.bmp is cut short")},
        {QStringLiteral("a TIFF cut inside its pixels"), writtenTestFile(folder.path(), QStringLiteral("cut.tiff"), cutTiff),
            QStringLiteral("cut.tiff is cut short"), QStringLiteral("cut.tiff is not a sound"),
            QStringLiteral("cut.tiff is not a video"), QStringLiteral("cut.tiff is cut short")},
        {QStringLiteral("a WAV of ten seconds of silence"), quietWave(folder.path(), QStringLiteral("silent.wav"), 10),
            QStringLiteral("silent.wav is not a picture"), QStringLiteral("silent.wav holds no sound"),
            QStringLiteral("silent.wav is not a video"), QStringLiteral("silent.wav is not a picture or a video")},
        {QStringLiteral("a real PNG"), png, {}, QStringLiteral("harbour.png is not a sound"),
            QStringLiteral("harbour.png is not a video"), {}},
        {QStringLiteral("a real HEIC"), heicPicture(folder), {}, QStringLiteral("harbour.heic is not a sound"),
            QStringLiteral("harbour.heic is not a video"), {}},
        {QStringLiteral("a real WAV"), realRecording(folder), QStringLiteral("singing.wav is not a picture"), {},
            QStringLiteral("singing.wav is not a video"), QStringLiteral("singing.wav is not a picture or a video")},
        // A clip with a sound is taken as a sound too: a voice can be learnt from a filmed song.
        {QStringLiteral("a real MP4"), realClip(folder), QStringLiteral("street.mp4 is not a picture"), {}, {}, {}},
    };
}

// What the stand-in holds of uploads, prices and charges: the slots asked for, the bodies put, the pictures taken
// inline, the trend prices asked and the charges made.
struct Traffic {
    QJsonArray uploadSlots;
    QJsonArray received;
    QJsonArray inlined;
    int trendCalls = 0;
    int voicePrices = 0;
    int charges = 0;
};

Traffic trafficOf(const ProgramOnStandIn &standIn)
{
    const QJsonObject uploads = standIn.shown("/__uploads");
    return Traffic{uploads[QStringLiteral("slots")].toArray(), uploads[QStringLiteral("received")].toArray(),
        uploads[QStringLiteral("inline")].toArray(), standIn.service.toolCalls(QLatin1String("run_trend")),
        standIn.service.toolCalls(QLatin1String("music_voice_create")),
        int(standIn.shown("/__catalogue")[QStringLiteral("charges")].toObject().size())};
}

QString sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

template <typename View> View *shownSheetView(const RootView &root)
{
    for (SheetBinding *binding : root.sheets()) {
        if (auto *shown = binding->sheet() ? qobject_cast<View *>(binding->sheet()->view()) : nullptr)
            return shown;
    }
    return nullptr;
}

// How a road took a file: the refusal it shows (empty when it took the file), and whether it sent the file then.
struct Taken {
    QString shown;
    enum class Upload { none, put, inlined } upload = Upload::none;
};

// A road a file enters, what it takes, and how a person gives it one file there.
struct Road {
    const char *name;
    std::function<Taken(ProgramOnStandIn &, const GivenFile &)> give;
    RoadKind kind = RoadKind::picture;
    // What the road's engine says of a file the gate took but the engine has no place for (empty: it is taken).
    std::function<QString(const GivenFile &)> engineRefusal = {};
};

} // namespace

TEST(ChosenFilesProgramService, EveryRoadAFileEntersJudgesItByItsContentsBeforeAnyUploadOrCharge)
{
    ASSERT_LISTED_INSTALLED("heif-enc", "sox", "ffmpeg");
    QTemporaryDir folder;
    const std::vector<GivenFile> files = givenFiles(folder);
    for (const GivenFile &file : files)
        ASSERT_FALSE(file.path.isEmpty()) << file.name.toStdString();
    auto chooser = std::make_shared<ScriptedFileChooser>();
    ProgramOnStandIn standIn(ProgramOnStandIn::inRealTimeChoosingFrom(chooser));
    Program &program = *standIn.program;
    AppModel &model = *program.model();
    HomeView *home = startOnHome(program);
    ASSERT_NE(home, nullptr);
    RootView &root = program.window().root();
    const auto open = [&root](AppTool tool) {
        root.navigator().open(tool);
        return waitUntil([&] { return root.detailID() == rawValue(tool); });
    };

    // All tools → the tool titled `title` → its file field `field`: the file is judged when chosen and, taken,
    // uploaded for the field.
    const auto toolSheetField = [&](QStringView title, QString field, bool dropped = false) {
        return [&, title, field, dropped](ProgramOnStandIn &, const GivenFile &file) -> Taken {
            if (!open(AppTool::tools))
                return {QStringLiteral("All tools did not open")};
            auto *view = qobject_cast<AllToolsView *>(root.detail());
            if (!view || !waitUntil([&] { return !view->catalogueTiles().empty(); }, std::chrono::seconds(20)))
                return {QStringLiteral("no tools")};
            for (AllToolsTile *tile : view->catalogueTiles()) {
                if (tile->title() == title)
                    tile->click();
            }
            ToolRunSheet *sheet = nullptr;
            if (!waitUntil([&] { return (sheet = shownSheetView<ToolRunSheet>(root)) != nullptr; }))
                return {QStringLiteral("no tool sheet")};
            // The field may still hold the file one before it put there: taken is a new address.
            const auto address = [&]() -> QString {
                const auto stored = sheet->runModel().values().find(field);
                return stored != sheet->runModel().values().end() ? stored->second.asString().value_or(QString()) : QString();
            };
            const QString before = address();
            if (dropped) {
                run(sheet->dropMedia(field, {QUrl::fromLocalFile(file.path)}));
            } else {
                chooser->answers = {file.path};
                run(sheet->chooseMedia(field));
            }
            const bool taken = !address().isEmpty() && address() != before;
            const QString shown = taken ? QString() : sheet->uploadFailure(field).value_or(QString());
            sheet->window()->close();
            (void)waitUntil([&] { return shownSheetView<ToolRunSheet>(root) == nullptr; });
            return {shown, taken ? Taken::Upload::put : Taken::Upload::none};
         };
    };

    // A file dropped on the Image page's prompt, as a file manager drops it, on a draft with no files: the refusal
    // shown under the prompt, or nothing once the draft holds the file.
    const auto dropOnPrompt = [&](const GivenFile &file, AppTool tool) -> Taken {
        if (!open(tool))
            return {QStringLiteral("Create did not open")};
        auto *controls = root.detail()->findChild<CreateControls *>();
        if (!controls || !waitUntil([&] { return controls->isVisible(); }))
            return {QStringLiteral("no controls")};
        GenerationDraft draft = model.draft();
        draft.references.clear();
        model.setDraft(draft);
        const QString written = controls->promptField()->toPlainText();
        dropFiles(controls->promptField()->viewport(), {QUrl::fromLocalFile(file.path)});
        if (!waitUntil([&] { return !controls->judgingAttachments(); }))
            return {QStringLiteral("still judging")};
        if (controls->promptField()->toPlainText() != written)
            return {QStringLiteral("the drop went into the prompt as text")};
        if (model.draft().references.empty()) {
            if (controls->attachProblemLabel()->isVisibleTo(controls))
                return {controls->attachProblemLabel()->text()};
            // The Video page says it under its inputs, where the dropped picture would have gone.
            auto *panel = root.detail()->findChild<VideoInputsPanel *>();
            return {panel && panel->problemLabel()->isVisibleTo(panel) ? panel->problemLabel()->text() : QString()};
        }
        return {};
    };

    const std::vector<Road> roads{
        // Home's composer, + → "Attach a picture…": judged when chosen; the chat uploads it when the message goes.
        {"Home's composer", [&](ProgramOnStandIn &, const GivenFile &file) -> Taken {
             if (!open(AppTool::home))
                 return {QStringLiteral("Home did not open")};
             auto *view = qobject_cast<HomeView *>(root.detail());
             HomeChatComposer *composer = view ? view->chatComposer() : nullptr;
             if (!composer)
                 return {QStringLiteral("no composer")};
             composer->attach({file.path});
             if (!waitUntil([&] { return !composer->state().judging(); }))
                 return {QStringLiteral("still judging")};
             if (composer->state().attachments.empty())
                 return {composer->failureLabel()->isVisibleTo(composer) ? composer->failureLabel()->text() : QString()};
             composer->field()->setPlainText(QStringLiteral("A poster like this"));
             composer->send();
             return {{}, Taken::Upload::inlined};
         }},
        // The general chat's composer: the picture waits in the draft, and goes up with the message.
        {"the general chat's composer", [&](ProgramOnStandIn &, const GivenFile &file) -> Taken {
             GeneralChat::GeneralChatController *chat = GeneralChat::GeneralChatController::of(model);
             chat->drafts().setAttachments(chat->draftKey(), {});
             chat->attachPictures({file.path});
             if (!waitUntil([&] { return !chat->judgingPictures(); }))
                 return {QStringLiteral("still judging")};
             if (chat->draftAttachments().empty())
                 return {chat->attachProblem().value_or(QString())};
             if (!run(chat->uploadDraftPictures()))
                 return {chat->error().value_or(QStringLiteral("not uploaded"))};
             return {{}, Taken::Upload::inlined};
         }},
        // Home → a trend → "Choose a file…": the face photo, before any upload or price.
        {"a trend's photo", [&](ProgramOnStandIn &, const GivenFile &file) -> Taken {
             CatalogueService *catalogue = CatalogueService::of(model);
             catalogue->setShowingTrend(QStringLiteral("hug"));
             TrendSheet *sheet = nullptr;
             if (!waitUntil([&] { return (sheet = shownSheetView<TrendSheet>(root)) != nullptr; }))
                 return {QStringLiteral("no trend sheet")};
             QPointer<TrendSheetModel> trend = sheet->sheetModel();
             trend->setPhoto(0, std::nullopt);
             run(trend->upload(file.path, 0));
             const QString shown = trend->photos()[0] ? QString() : trend->failure() ? trend->failure()->message : QString();
             catalogue->setShowingTrend(std::nullopt);
             (void)waitUntil([&] { return shownSheetView<TrendSheet>(root) == nullptr; });
             return {shown, shown.isEmpty() ? Taken::Upload::put : Taken::Upload::none};
         }},
        // Home → a trend → its photo slot, the file's address pasted (Ctrl+V) as a file manager copies it.
        {"a file pasted on a trend's photo", [&](ProgramOnStandIn &, const GivenFile &file) -> Taken {
             CatalogueService *catalogue = CatalogueService::of(model);
             catalogue->setShowingTrend(QStringLiteral("hug"));
             TrendSheet *sheet = nullptr;
             if (!waitUntil([&] { return (sheet = shownSheetView<TrendSheet>(root)) != nullptr && !sheet->photoSlots().empty(); }))
                 return {QStringLiteral("no trend sheet")};
             QPointer<TrendSheetModel> trend = sheet->sheetModel();
             trend->setPhoto(0, std::nullopt);
             const qsizetype before = trafficOf(standIn).received.size();
             // The clipboard owns what it is given.
             auto *copied = new QMimeData;
             copied->setUrls({QUrl::fromLocalFile(file.path)});
             QGuiApplication::clipboard()->setMimeData(copied);
             QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
             QApplication::sendEvent(sheet->photoSlots().front(), &paste);
             QString shown;
             if (!waitUntil([&] {
                     shown = trend->failure() ? trend->failure()->message : QString();
                     return trend->photos()[0] || !shown.isEmpty()
                         || trafficOf(standIn).received.size() > before;
                 }, std::chrono::seconds(20)))
                 shown = QStringLiteral("nothing came of the paste");
             (void)waitUntil([&] { return trend->uploading().empty(); }, std::chrono::seconds(20));
             if (trend->photos()[0])
                 shown.clear();
             catalogue->setShowingTrend(std::nullopt);
             (void)waitUntil([&] { return shownSheetView<TrendSheet>(root) == nullptr; });
             return {shown, shown.isEmpty() ? Taken::Upload::put : Taken::Upload::none};
         }},
        // Create's image page, "Attach a file": judged when chosen; it goes with the paid request only.
        {"Create's attachments", [&](ProgramOnStandIn &, const GivenFile &file) -> Taken {
             if (!open(AppTool::image))
                 return {QStringLiteral("Create did not open")};
             auto *controls = root.detail()->findChild<CreateControls *>();
             if (!controls)
                 return {QStringLiteral("no controls")};
             GenerationDraft draft = model.draft();
             draft.references.clear();
             model.setDraft(draft);
             controls->attachFiles({QUrl::fromLocalFile(file.path)});
             if (!waitUntil([&] { return !controls->judgingAttachments(); }))
                 return {QStringLiteral("still judging")};
             if (model.draft().references.empty())
                 return {controls->attachProblemLabel()->text()};
             return {};
         }},
        // A file dropped on the Image page's prompt, as from a file manager: judged as the attachments' chooser.
        {"a drop on Create's Image page", [&](ProgramOnStandIn &, const GivenFile &file) -> Taken {
             return dropOnPrompt(file, AppTool::image);
         }},
        // A file dropped on the Video page's prompt, as from a file manager: a picture for the first frame or a clip,
        // judged as their choosers judge them.
        {"a drop on Create's Video page", [&](ProgramOnStandIn &, const GivenFile &file) -> Taken {
             return dropOnPrompt(file, AppTool::video);
         }, RoadKind::pictureOrVideo},
        // Create's Video page, its first frame: judged when chosen; it goes with the paid request only.
        {"Create's Video first frame", [&](ProgramOnStandIn &, const GivenFile &file) -> Taken {
             if (!open(AppTool::video))
                 return {QStringLiteral("Create did not open")};
             auto *panel = root.detail()->findChild<VideoInputsPanel *>();
             if (!panel)
                 return {QStringLiteral("no video inputs")};
             GenerationDraft draft = model.draft();
             draft.references.clear();
             model.setDraft(draft);
             panel->importFiles({QUrl::fromLocalFile(file.path)}, ImportTarget::forRole(ReferenceRole::firstFrame));
             if (!waitUntil([&] { return !panel->judgingFiles(); }))
                 return {QStringLiteral("still judging")};
             if (model.draft().references.empty())
                 return {panel->problemLabel()->text()};
             return {};
         }},
        // All tools → Upscale → its picture field.
        {"a tool sheet's picture field", toolSheetField(u"Upscale", QStringLiteral("image_url"))},
        // All tools → Upscale → a file dropped on its picture field.
        {"a drop on a tool sheet's picture field", toolSheetField(u"Upscale", QStringLiteral("image_url"), true)},
        // All tools → Change the voice → its recording field.
        {"a tool sheet's sound field", toolSheetField(u"Change the voice", QStringLiteral("audio_url")), RoadKind::sound},
        // A film's reference slot, "Upload a picture": judged when chosen, before its upload.
        {"a reference slot's upload", [&](ProgramOnStandIn &, const GivenFile &file) -> Taken {
             ReferenceSlotServices services = ReferenceSlotServices::of(model);
             services.canFillSlots = [] { return true; };
             std::optional<QString> filled;
             services.fill = [&filled](StoryboardReferenceSlot, QString path, QString) -> QCoro::Task<> {
                 filled = path;
                 co_return;
             };
             ReferenceSlotState slot(StoryboardReferenceSlot{QStringLiteral("Tram"), QStringLiteral("a tram"),
                                         QStringLiteral("prop"), {1}},
                 QStringLiteral("film-a"), services);
             chooser->answers = {file.path};
             const bool taken = run(slot.upload());
             return {taken && filled == file.path ? QString() : slot.error().value_or(QStringLiteral("not taken"))};
         }},
        // A film's Add reference sheet, "Choose image": judged when chosen; it goes up with "Add to board".
        {"the Add reference sheet", [&](ProgramOnStandIn &, const GivenFile &file) -> Taken {
             AddReferenceSheet sheet({}, QString(), AddReferenceSheet::Services::of(model), nullptr);
             chooser->answers = {file.path};
             run(sheet.chooseImage());
             return {sheet.refusal().value_or(QString())};
         }},
        // Music → Voice → "Create a voice…" → From a recording → "Choose a recording…": judged when chosen, the
        // refusal under the recording's row; "Check the price" uploads a recording taken and asks its price.
        {"the voice from a recording", [&](ProgramOnStandIn &, const GivenFile &file) -> Taken {
             MusicOperations *music = MusicOperations::of(model);
             music->setShowingVoiceCreation(MusicOperations::VoiceCreationRequest{});
             QPointer<MusicVoiceCreateView> view;
             if (!waitUntil([&] {
                     view = program.window().findChild<MusicVoiceCreateView *>();
                     return view && view->isVisible();
                 }))
                 return {QStringLiteral("no voice sheet")};
             // Closed after each file: the next one is chosen on a fresh sheet.
             const auto closed = qScopeGuard([&] {
                 music->setShowingVoiceCreation(std::nullopt);
                 (void)waitUntil([&] { return view.isNull(); });
             });
             view->findChild<QAbstractButton *>(QStringLiteral("MusicVoiceCreate.fromRecording"))->click();
             chooser->answers = {file.path};
             view->findChild<QAbstractButton *>(QStringLiteral("MusicVoiceCreate.chooseRecording"))->click();
             MusicVoiceCreation *creation = view->creation();
             if (!waitUntil([&] { return creation->recordingRefusal() || creation->form().recording == file.path; }))
                 return {QStringLiteral("nothing came of the choice")};
             if (creation->recordingRefusal()) {
                 auto *shown = view->findChild<QLabel *>(QStringLiteral("MusicVoiceCreate.recordingRefusal"));
                 return {shown && shown->isVisibleTo(view) ? shown->text() : QString()};
             }
             view->findChild<QLineEdit *>(QStringLiteral("MusicVoiceCreate.name"))->setText(QStringLiteral("My tenor"));
             view->findChild<QLineEdit *>(QStringLiteral("MusicVoiceCreate.description"))->setText(QStringLiteral("warm"));
             view->mainButton()->click();
             using Case = MusicVoiceCreation::Stage::Case;
             if (!waitUntil([&] { return creation->stage().which == Case::quoted || creation->stage().which == Case::failed; },
                     std::chrono::seconds(20)))
                 return {QStringLiteral("no price")};
             if (creation->stage().which == Case::failed)
                 return {creation->stage().text};
             return {{}, Taken::Upload::put};
         }, RoadKind::sound},
        // Music → Inspo → "Picture or video…": judged when chosen, the refusal the form's notice; a taken one goes
        // with the song's paid request only.
        // The seed's engine takes no inspirations: a file the gate takes is refused by the engine's check, still
        // before anything is measured or uploaded (the uploads of a taking engine: MusicInspoService).
        {"Music's picture or video inspiration", [&](ProgramOnStandIn &, const GivenFile &file) -> Taken {
             if (!open(AppTool::music))
                 return {QStringLiteral("Music did not open")};
             auto *form = root.detail()->findChild<MusicStudioForm *>();
             if (!form)
                 return {QStringLiteral("no music form")};
             for (const MusicInspo &inspo : model.draft().musicInspo)
                 form->removeInspo(inspo);
             const qsizetype before = trafficOf(standIn).received.size();
             run(form->importFile(file.path, false));
             if (model.draft().musicInspo.empty())
                 return {form->inspoNotice().value_or(QStringLiteral("not taken"))};
             // Added to the draft, it uploads.
             if (!waitUntil([&] { return trafficOf(standIn).received.size() > before; }, std::chrono::seconds(20)))
                 return {QStringLiteral("not uploaded")};
             return {{}, Taken::Upload::put};
         }, RoadKind::pictureOrVideo, [](const GivenFile &file) {
             return file.path.endsWith(QLatin1String(".mp4")) ? QStringLiteral("This engine takes no video inspirations.")
                                                              : QStringLiteral("This engine takes no picture inspirations.");
         }},
        // The film workspace's upload under the reference slot, the Add reference sheet, the cast card's picture and
        // a scene's media (each of which also judges the file when it is chosen).
        {"the film workspace's upload", [&](ProgramOnStandIn &, const GivenFile &file) -> Taken {
             StoryboardEditing *editing = StoryboardEditing::of(model);
             try {
                 (void)run(editing->uploadToStoryboardWorkspace(file.path, StoryboardMediaType::image));
             } catch (const MCPClientError &error) {
                 return {error.text()};
             }
             return {{}, Taken::Upload::put};
         }},
    };

    for (const Road &road : roads) {
        for (const GivenFile &file : files) {
            SCOPED_TRACE(std::string(road.name) + ", " + file.name.toStdString());
            const QString refusal = road.engineRefusal && refusalOn(file, road.kind).isEmpty()
                ? road.engineRefusal(file)
                : refusalOn(file, road.kind);
            const Traffic before = trafficOf(standIn);
            const Taken taken = road.give(standIn, file);
            if (!refusal.isEmpty()) {
                EXPECT_TRUE(taken.shown.contains(refusal)) << "shown: " << taken.shown.toStdString();
                const Traffic after = trafficOf(standIn);
                EXPECT_EQ(after.uploadSlots.size(), before.uploadSlots.size()) << "no upload slot asked for";
                EXPECT_EQ(after.received.size(), before.received.size()) << "nothing put";
                EXPECT_EQ(after.inlined.size(), before.inlined.size()) << "nothing sent inline";
                EXPECT_EQ(after.trendCalls, before.trendCalls) << "nothing priced";
                EXPECT_EQ(after.voicePrices, before.voicePrices) << "nothing priced";
                EXPECT_EQ(after.charges, before.charges) << "nothing charged";
                continue;
            }
            EXPECT_TRUE(taken.shown.isEmpty()) << taken.shown.toStdString();
            if (taken.upload == Taken::Upload::put) {
                const Traffic after = trafficOf(standIn);
                ASSERT_EQ(after.received.size(), before.received.size() + 1);
                const QJsonObject body = after.received.last().toObject();
                EXPECT_EQ(body[QStringLiteral("bytes")].toInteger(), QFileInfo(file.path).size()) << "whole";
                EXPECT_EQ(body[QStringLiteral("sha256")].toString(), sha256Of(file.path)) << "as it is on disk";
            } else if (taken.upload == Taken::Upload::inlined) {
                ASSERT_TRUE(waitUntil([&] { return trafficOf(standIn).inlined.size() == before.inlined.size() + 1; },
                    std::chrono::seconds(20)));
                const QJsonObject body = trafficOf(standIn).inlined.last().toObject();
                // A PNG goes as it is; any other picture as the JPEG of its pixels.
                if (file.path.endsWith(u".png"))
                    EXPECT_EQ(body[QStringLiteral("sha256")].toString(), sha256Of(file.path)) << "whole";
                else
                    EXPECT_EQ(body[QStringLiteral("mime_type")].toString(), QStringLiteral("image/jpeg"));
            }
        }
    }

    // A picture larger than the most Create sends a reference as (the configuration's upload limit) is refused on
    // Create's roads when it is given, never taken as a chip to fail at Create. Sparse: its size is judged before a
    // byte of it is read.
    {
        const QString poster = folder.filePath(QStringLiteral("poster.png"));
        {
            QFile file(poster);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(pngHeaderClaiming(64, 48));
            ASSERT_TRUE(file.resize(73LL * 1000 * 1000));
        }
        // The shipped configuration's limit (the stand-in's configuration names none).
        const TessaryRemoteConfiguration served = model.configuration();
        TessaryRemoteConfiguration limited = served;
        limited.routing.upload.maxBytes = 50LL * 1024 * 1024;
        model.setConfiguration(limited);
        const auto restored = qScopeGuard([&] { model.setConfiguration(served); });
        const qint64 limit = model.configuration().routing.upload.maxBytes;
        ASSERT_LT(limit, QFileInfo(poster).size());
        const GivenFile large{QStringLiteral("a picture over the upload limit"), poster};
        for (const Road &road : roads) {
            if (!std::string_view(road.name).starts_with("Create's") && !std::string_view(road.name).starts_with("a drop on Create's"))
                continue;
            SCOPED_TRACE(std::string(road.name) + ", " + large.name.toStdString());
            const Traffic before = trafficOf(standIn);
            const Taken taken = road.give(standIn, large);
            EXPECT_EQ(taken.shown.toStdString(),
                QStringLiteral("poster.png is larger than %1 MB.").arg(limit / (1024 * 1024)).toStdString());
            EXPECT_EQ(model.draft().references.size(), 0u) << "no chip";
            const Traffic after = trafficOf(standIn);
            EXPECT_EQ(after.inlined.size(), before.inlined.size());
            EXPECT_EQ(after.charges, before.charges);
        }
    }

    // The Studio's Import of the pictures: read by the Studio's own reader of stills, which says on the tile why one
    // cannot be shown, for the gate's reason ("cut.gif could not be read: it is cut short"), and sends nothing
    // anywhere.
    QTemporaryDir studio;
    const QString projectFile = QDir(studio.path()).filePath(QStringLiteral("film.editlab.json"));
    {
        QFile project(projectFile);
        ASSERT_TRUE(project.open(QIODevice::WriteOnly));
        project.write(R"({"segments": []})");
    }
    editlab::EditLabEnvironment environment = editlab::EditLabEnvironment::forModel(model);
    environment.chooser = chooser;
    const std::unique_ptr<editlab::EditLabDocument> document = editlab::EditLabDocument::open(projectFile, environment);
    ASSERT_NE(document, nullptr);
    for (const GivenFile &file : files) {
        // A picture of a kind the gate does not take is left out of the project, the line under Import saying why.
        const bool kindNotTaken = file.asPicture.endsWith(QLatin1String(": pictures of this kind are not taken here"));
        if (!editlab::isStillImagePath(file.path) && !kindNotTaken)
            continue;
        SCOPED_TRACE("the Studio's Import, " + file.name.toStdString());
        const Traffic before = trafficOf(standIn);
        chooser->fileListAnswers = {QStringList{file.path}};
        run(editstudio::importChosenMedia(document.get(), chooser, FileChooserRequest{}));
        const QString path = document->recipePathFor(file.path);
        if (kindNotTaken) {
            EXPECT_EQ(document->importRefusals(), QStringList{file.asPicture});
            EXPECT_FALSE(document->mediaFiles().contains(path));
            EXPECT_EQ(trafficOf(standIn).received.size(), before.received.size()) << "nothing sent";
            continue;
        }
        ASSERT_TRUE(waitUntil([&] {
            return document->unreadableMedia().contains(path) || !document->thumbnails().value(path).isEmpty();
        }, std::chrono::seconds(20)));
        // The tile's words: "<name> could not be read: " and what the gate says of it.
        const QString name = QFileInfo(file.path).fileName();
        QString said = file.asPicture;
        if (said.startsWith(name + QStringLiteral(" is ")))
            said = name + QStringLiteral(" could not be read: it") + said.mid(name.size());
        EXPECT_EQ(document->unreadableMedia().value(path), said);
        EXPECT_EQ(trafficOf(standIn).received.size(), before.received.size()) << "nothing sent";
        EXPECT_EQ(trafficOf(standIn).uploadSlots.size(), before.uploadSlots.size()) << "nothing sent";
    }
}

// The roads a file enters in an open film ("Rainy Street" on the stand-in), where the refusal was never said on the
// screen the file was chosen from: a scene card's "Upload frame" on the Frames step, a scene's detail "Upload
// video" and "Upload image", a board card's "Upload a replacement" in the References step's inspector, and the cast panel's Upload of a
// character. Each bad file, and each of a kind the road does not take, is refused where it was chosen, in the gate's
// words, with nothing uploaded or charged; a real one goes up whole.
TEST(ChosenFilesProgramService, EveryRoadOfAFilmSaysWhyAFileWasRefusedWhereItWasChosen)
{
    ASSERT_LISTED_INSTALLED("heif-enc", "sox", "ffmpeg");
    QTemporaryDir folder;
    std::vector<GivenFile> files = givenFiles(folder);
    for (const GivenFile &file : files)
        ASSERT_FALSE(file.path.isEmpty()) << file.name.toStdString();
    // The HEIC and the two WAVs say nothing here the other files do not.
    std::erase_if(files, [](const GivenFile &file) {
        return file.path.endsWith(u".heic") || file.path.endsWith(u"singing.wav") || file.path.endsWith(u"silent.wav");
    });
    auto chooser = std::make_shared<ScriptedFileChooser>();
    StartedProgramOnStandIn started;
    started.chooseFilesFrom(chooser);
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    QAService &qa = started.qa;
    StoryboardProductionView *standAlone = openStreet(started);
    ASSERT_NE(standAlone, nullptr);
    const StoryboardProject street = standAlone->project();
    // The Frames and References steps as the film screen's stage pane embeds them: no activity line there.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    StoryboardProductionView::Options options;
    options.embeddedStage = QStringLiteral("frames");
    auto *embedded = new StoryboardProductionView(&model, street, options, &window);
    layout->addWidget(embedded);
    window.resize(1400, 900);
    window.show();
    const auto showStage = [&](const QString &stage) {
        embedded->state().editStage([&stage](ProductionState::Stage &shown) { shown.activeStage = stage; });
    };
    const auto received = [&qa] { return qa.shown("/__uploads")[QStringLiteral("received")].toArray(); };
    const auto charges = [&qa] {
        return QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__paid-actions"))).object()
            .value(QStringLiteral("ledger")).toObject().size();
    };
    // What a road shows once it judged the file: a new refusal where the file was chosen (the one before it,
    // `stale`, goes with the choice), or nothing once the file arrived.
    const auto outcome = [&](qsizetype before, const QString &stale, const std::function<QString()> &shown) -> Taken {
        QString refusal;
        if (!waitUntil([&] {
                refusal = shown();
                return (!refusal.isEmpty() && refusal != stale) || received().size() > before;
            }, std::chrono::seconds(30)))
            return {QStringLiteral("nothing came of the choice")};
        return {refusal, refusal.isEmpty() ? Taken::Upload::put : Taken::Upload::none};
    };

    // A road of the film, what it takes, and how a person gives it one file there.
    struct FilmRoad {
        const char *name;
        std::function<Taken(const GivenFile &)> give;
        RoadKind kind = RoadKind::picture;
    };
    // A scene's detail (its sheet or inspector tab) → "Upload video" or "Upload image" of the third scene.
    const auto sceneUpload = [&](const GivenFile &file, StoryboardMediaType type) -> Taken {
        const std::vector<StoryboardScene> scenes = StoryboardProjects::of(model)->storyboardScenes();
        const auto scene = std::find_if(scenes.begin(), scenes.end(),
            [](const StoryboardScene &each) { return each.id == u"scene-street-3"; });
        if (scene == scenes.end())
            return {QStringLiteral("no scene")};
        SceneDetailModel::Setup setup;
        setup.scene = *scene;
        setup.project = street;
        SceneDetailModel detail(setup, SceneDetailModel::Services::of(model));
        const qsizetype before = received().size();
        chooser->answers = {file.path};
        run(detail.upload(type));
        if (detail.uploadRefusal())
            return {*detail.uploadRefusal()};
        return outcome(before, QString(), [] { return QString(); });
    };
    const std::vector<FilmRoad> roads{
        // Frames → the second scene's card → ⋯ → "Upload frame…".
        {"a scene card's Upload frame", [&](const GivenFile &file) -> Taken {
             showStage(QStringLiteral("frames"));
             CompactSceneCard *card = nullptr;
             if (!waitUntil([&] {
                     card = embedded->sceneList() ? embedded->sceneList()->card(QStringLiteral("scene-street-2")) : nullptr;
                     return card && card->actionRow();
                 }, std::chrono::seconds(30)))
                 return {QStringLiteral("no scene card")};
             const auto shown = [&] {
                 CompactSceneCard *now = embedded->sceneList()->card(QStringLiteral("scene-street-2"));
                 QLabel *label = now ? now->uploadRefusalLabel() : nullptr;
                 return label && label->isVisibleTo(now) ? label->text() : QString();
             };
             const QString stale = shown();
             const qsizetype before = received().size();
             chooser->answers = {file.path};
             PopoverMenu *menu = card->actionRow()->menu();
             menu->setOpen(true);
             if (menu->rows().empty() || menu->rows().front()->text() != u"Upload frame…")
                 return {QStringLiteral("no Upload frame")};
             menu->rows().front()->click();
             return outcome(before, stale, shown);
         }},
        // A scene's detail (its sheet or inspector tab) → "Upload video", and "Upload image".
        {"a scene's Upload video", [&](const GivenFile &file) { return sceneUpload(file, StoryboardMediaType::video); },
            RoadKind::video},
        {"a scene's Upload image", [&](const GivenFile &file) { return sceneUpload(file, StoryboardMediaType::image); }},
        // References → the bakery's card → its inspector → "Upload a replacement".
        {"a board card's Upload a replacement", [&](const GivenFile &file) -> Taken {
             showStage(QStringLiteral("references"));
             ProductionState::Inspector inspector = embedded->state().inspector();
             inspector.inspectedReferenceID = QStringLiteral("ref-street-bakery");
             embedded->state().setInspector(inspector);
             ReferenceCardInspector *shown = nullptr;
             if (!waitUntil([&] {
                     shown = embedded->referenceInspector();
                     return shown && shown->isVisible() && shown->drawPanel() && shown->drawPanel()->uploadButton();
                 }, std::chrono::seconds(30)))
                 return {QStringLiteral("no reference inspector")};
             const auto said = [&] {
                 QLabel *label = embedded->referenceInspector() ? embedded->referenceInspector()->uploadRefusalLabel() : nullptr;
                 return label && label->isVisibleTo(embedded->referenceInspector()) ? label->text() : QString();
             };
             const QString stale = said();
             const qsizetype before = received().size();
             chooser->answers = {file.path};
             shown->drawPanel()->uploadButton()->click();
             return outcome(before, stale, said);
         }},
        // The film's editor → the cast → Mara's card → Upload.
        {"the cast panel's Upload", [&](const GivenFile &file) -> Taken {
             StoryboardCastPanel *cast = standAlone->webLayout() ? standAlone->webLayout()->castPanel() : nullptr;
             if (!cast || !waitUntil([&] { return cast->characterCard(QStringLiteral("char-street-mara")) != nullptr; },
                     std::chrono::seconds(30)))
                 return {QStringLiteral("no cast card")};
             const auto mara = std::find_if(cast->model().characters.begin(), cast->model().characters.end(),
                 [](const StoryboardCharacter &each) { return each.id == u"char-street-mara"; });
             if (mara == cast->model().characters.end() || !cast->model().uploadOne)
                 return {QStringLiteral("no Upload")};
             // A copy: the panel's model is made afresh whenever the film is read again, which the reads of the
             // stand-in below let happen.
             const StoryboardCharacter character = *mara;
             const auto shown = [&] {
                 return cast->uploadRefusalLabel()->isVisibleTo(cast) ? cast->uploadRefusalLabel()->text() : QString();
             };
             const QString stale = shown();
             const qsizetype before = received().size();
             chooser->answers = {file.path};
             cast->model().uploadOne(character);
             return outcome(before, stale, shown);
         }},
    };

    for (const FilmRoad &road : roads) {
        for (const GivenFile &file : files) {
            SCOPED_TRACE(std::string(road.name) + ", " + file.name.toStdString());
            const QString refusal = refusalOn(file, road.kind);
            const qsizetype slotsBefore = qa.shown("/__uploads")[QStringLiteral("slots")].toArray().size();
            const qsizetype receivedBefore = received().size();
            const qsizetype chargesBefore = charges();
            const Taken taken = road.give(file);
            if (!refusal.isEmpty()) {
                EXPECT_EQ(taken.shown, refusal);
                EXPECT_EQ(qa.shown("/__uploads")[QStringLiteral("slots")].toArray().size(), slotsBefore)
                    << "no upload slot asked for";
                EXPECT_EQ(received().size(), receivedBefore) << "nothing put";
                EXPECT_EQ(charges(), chargesBefore) << "nothing charged";
                continue;
            }
            EXPECT_TRUE(taken.shown.isEmpty()) << taken.shown.toStdString();
            ASSERT_EQ(received().size(), receivedBefore + 1);
            const QJsonObject body = received().last().toObject();
            EXPECT_EQ(body[QStringLiteral("bytes")].toInteger(), QFileInfo(file.path).size()) << "whole";
            EXPECT_EQ(body[QStringLiteral("sha256")].toString(), sha256Of(file.path)) << "as it is on disk";
        }
    }
    delete embedded;
    waitForQuietStandIn(qa);
    started.closeStoryboardAndSettle();
}
