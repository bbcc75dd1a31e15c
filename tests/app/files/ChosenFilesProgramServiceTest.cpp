// Every road a file a person gives enters, through the program as assembled on the stand-in, with the files people
// give: a 42-byte text named photo.png, an empty empty.png, a PNG whose header states 100000 × 100000, a real PNG and
// a real HEIC (made by libheif's heif-enc). Each bad one is refused on its road in the program's words, with nothing
// in the stand-in's upload log and no charge; each good one is taken, and where the road uploads it, arrives whole.
// A new road a file enters is added to the table here.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/create/home/HomeComposer.h"
#include "Tessary/create/home/HomeView.h"
#include "Tessary/create/home/TrendSheet.h"
#include "Tessary/create/home/TrendSheetModel.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotState.h"
#include "Tessary/storyboard/ui/sheets/AddReferenceSheet.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/tools/catalogue/AllToolsView.h"
#include "Tessary/tools/runs/ToolRunSheet.h"
#include "Tessary/ui/GrowingTextField.h"
#include "Tessary/ui/SheetDialog.h"
#include "tests/app/service/HomeOnStandIn.h"
#include "tests/support/ListedPackages.h"
#include "tests/support/RefusedPictureFiles.h"
#include "tests/support/ScriptedFileChooser.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace tessary;
using namespace tessary::test;

namespace {

// A file a person gives and what the program must say of it (empty: it is taken).
struct GivenFile {
    QString name;
    QString path;
    QString refusal;
};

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

std::vector<GivenFile> givenFiles(const QTemporaryDir &folder)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString png = folder.filePath(QStringLiteral("harbour.png"));
    EXPECT_TRUE(picture.save(png));
    const QByteArray text = textNamedAsPicture();
    EXPECT_EQ(text.size(), 42);
    return {
        {QStringLiteral("a text named photo.png"), writtenTestFile(folder.path(), QStringLiteral("photo.png"), text),
            QStringLiteral("photo.png is not a picture")},
        {QStringLiteral("an empty file"), writtenTestFile(folder.path(), QStringLiteral("empty.png"), {}),
            QStringLiteral("empty.png could not be read: the file is empty")},
        {QStringLiteral("a header stating 100000 × 100000"),
            writtenTestFile(folder.path(), QStringLiteral("huge.png"), pngHeaderClaiming(100000, 100000)),
            QStringLiteral("huge.png is too large to use (100000 × 100000)")},
        {QStringLiteral("a real PNG"), png, {}},
        {QStringLiteral("a real HEIC"), heicPicture(folder), {}},
    };
}

// What the stand-in holds of uploads, prices and charges: the slots asked for, the bodies put, the pictures taken
// inline, the trend prices asked and the charges made.
struct Traffic {
    QJsonArray uploadSlots;
    QJsonArray received;
    QJsonArray inlined;
    int trendCalls = 0;
    int charges = 0;
};

Traffic trafficOf(const ProgramOnStandIn &standIn)
{
    const QJsonObject uploads = standIn.shown("/__uploads");
    return Traffic{uploads[QStringLiteral("slots")].toArray(), uploads[QStringLiteral("received")].toArray(),
        uploads[QStringLiteral("inline")].toArray(), standIn.service.toolCalls(QLatin1String("run_trend")),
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

// A road a file enters, and how a person gives it one file there.
struct Road {
    const char *name;
    std::function<Taken(ProgramOnStandIn &, const GivenFile &)> give;
};

} // namespace

TEST(ChosenFilesProgramService, EveryRoadAFileEntersJudgesItByItsContentsBeforeAnyUploadOrCharge)
{
    ASSERT_LISTED_INSTALLED("heif-enc");
    QTemporaryDir folder;
    const std::vector<GivenFile> files = givenFiles(folder);
    ASSERT_FALSE(files.back().path.isEmpty());
    auto chooser = std::make_shared<ScriptedFileChooser>();
    ProgramOnStandIn::Setup setup = ProgramOnStandIn::inRealTime();
    setup.environment = [inRealTime = setup.environment, chooser](AppEnvironment &environment) {
        inRealTime(environment);
        environment.fileChooser = chooser;
    };
    ProgramOnStandIn standIn(setup);
    Program &program = *standIn.program;
    AppModel &model = *program.model();
    HomeView *home = startOnHome(program);
    ASSERT_NE(home, nullptr);
    RootView &root = program.window().root();
    const auto open = [&root](AppTool tool) {
        root.navigator().open(tool);
        return waitUntil([&] { return root.detailID() == rawValue(tool); });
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
        // All tools → Upscale → its picture field.
        {"a tool sheet's file field", [&](ProgramOnStandIn &, const GivenFile &file) -> Taken {
             if (!open(AppTool::tools))
                 return {QStringLiteral("All tools did not open")};
             auto *view = qobject_cast<AllToolsView *>(root.detail());
             if (!view || !waitUntil([&] { return !view->catalogueTiles().empty(); }, std::chrono::seconds(20)))
                 return {QStringLiteral("no tools")};
             for (AllToolsTile *tile : view->catalogueTiles()) {
                 if (tile->title() == u"Upscale")
                     tile->click();
             }
             ToolRunSheet *sheet = nullptr;
             if (!waitUntil([&] { return (sheet = shownSheetView<ToolRunSheet>(root)) != nullptr; }))
                 return {QStringLiteral("no tool sheet")};
             chooser->answers = {file.path};
             run(sheet->chooseMedia(QStringLiteral("image_url")));
             const auto stored = sheet->runModel().values().find(QStringLiteral("image_url"));
             const bool taken = stored != sheet->runModel().values().end() && stored->second.asString();
             const QString shown = taken ? QString() : sheet->uploadFailure(QStringLiteral("image_url")).value_or(QString());
             sheet->window()->close();
             (void)waitUntil([&] { return shownSheetView<ToolRunSheet>(root) == nullptr; });
             return {shown, taken ? Taken::Upload::put : Taken::Upload::none};
         }},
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
            const Traffic before = trafficOf(standIn);
            const Taken taken = road.give(standIn, file);
            if (!file.refusal.isEmpty()) {
                EXPECT_TRUE(taken.shown.contains(file.refusal)) << "shown: " << taken.shown.toStdString();
                const Traffic after = trafficOf(standIn);
                EXPECT_EQ(after.uploadSlots.size(), before.uploadSlots.size()) << "no upload slot asked for";
                EXPECT_EQ(after.received.size(), before.received.size()) << "nothing put";
                EXPECT_EQ(after.inlined.size(), before.inlined.size()) << "nothing sent inline";
                EXPECT_EQ(after.trendCalls, before.trendCalls) << "nothing priced";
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
}
