// The film screen's composer: what may be sent, the context size and the note of a compaction, pictures picked and
// dropped (only pictures to use by their header, refused ones named, at most eight, nothing uploaded before Send,
// each upload applied by its id, a failed one sending nothing), the free compaction through the
// story-chat action tools with its note timed on the test sleeper, and the composer offscreen (Return, Shift+Return,
// Ctrl+J, the gauge, dictation with a scripted microphone and transcriber). Pictured to TESSARY_UI_SCREENSHOTS.
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/workspace/StoryChatComposer.h"
#include "Tessary/storychat/workspace/StoryChatComposerActions.h"
#include "Tessary/storychat/workspace/StoryChatComposerRules.h"
#include "Tessary/storychat/workspace/StoryChatContextCompaction.h"
#include "Tessary/storychat/workspace/StoryChatDictation.h"
#include "Tessary/platform/Transcriber.h"
#include "Tessary/storychat/workspace/StoryChatThreadOpening.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/ToolbarGlyphButton.h"
#include "tests/storyboard/actions/FreeActionReceipts.h"
#include "tests/storychat/workspace/WorkspaceStepsFixture.h"
#include "tests/support/RefusedPictureFiles.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

StoryChatAttachment picture(std::optional<QString> uploaded, std::optional<QString> failure = std::nullopt)
{
    StoryChatAttachment made;
    made.file = QUrl::fromLocalFile(QStringLiteral("/tmp/p.png"));
    made.uploadedID = std::move(uploaded);
    made.failure = std::move(failure);
    return made;
}

// A signed-in film screen with the thread "th-a" open, the send step recording its texts, and the story-chat
// action tools answering a compaction with `compactResult`.
struct ComposerFixture : WorkspaceStepsFixture {
    explicit ComposerFixture(bool manualTime = false)
        : WorkspaceStepsFixture(true, manualTime)
    {
        installApplicationUi(false);
        setFilms({{QStringLiteral("th-a"), QStringLiteral("sb-a")}});
        reply("storychat_read_thread", QStringLiteral(R"({"messages": [], "context_tokens": 48200, "context_heavy": true})"));
        reply("storychat_action_schema", QStringLiteral(R"({"available": true, "input_schema": {"type": "object", "properties": {}}})"));
        server.handlers[QStringLiteral("storychat_production_action")] = [this](const StoryboardToolCall &) {
            receiptsWhenSent = freeActionReceiptKeys(*environment.defaults);
            return textResult(QStringLiteral(R"({"turn_id": "%1"})").arg(++turns));
        };
        reply("storychat_turn_status", QStringLiteral(R"({"status": "completed"})"));
        server.handlers[QStringLiteral("storychat_action_result")] = [this](const StoryboardToolCall &) {
            QJsonObject page{{"available", true}, {"content", compactResult}};
            return textResult(QString::fromUtf8(QJsonDocument(page).toJson(QJsonDocument::Compact)));
        };
        makeState({}, [this](StoryChatWorkspaceState &made) {
            opening = StoryChatThreadOpening::install(made);
            made.steps().sendMessage = [this](StoryChatConversation, QString, QString text,
                                           std::optional<QStringList> images) -> QCoro::Task<> {
                sentTexts << text;
                sentImages.push_back(images.value_or(QStringList{}));
                co_return;
            };
        });
        actions = StoryChatComposerActions::install(*state);
        compaction = StoryChatContextCompaction::install(*state);
    }

    void open()
    {
        auto opened = opening->openThread(film(QStringLiteral("th-a"), QStringLiteral("sb-a")));
        ASSERT_TRUE(waitUntil([&] {
            if (sleeper && !opened.isReady())
                sleeper->advance(1s);
            return opened.isReady();
        }));
    }

    // Uploads wait for the test: each file's gate completes with an id, or with a failure for a name in `failing`.
    // Every upload begun is noted in `uploadCalls`, in order.
    void holdUploads()
    {
        actions->upload = [this](QString path) -> QCoro::Task<QString> {
            const QString name = QFileInfo(path).fileName();
            auto gate = std::make_shared<Completion<>>();
            uploads[name] = gate;
            uploadCalls << name;
            co_await gate->wait();
            if (failing.contains(name))
                throw std::runtime_error("The picture is larger than 20 MB.");
            co_return QStringLiteral("img-") + QFileInfo(path).baseName();
        };
    }

    // Waits until the upload of `name` has begun, lets it end and lets what follows it run.
    void letUploadGo(const QString &name)
    {
        ASSERT_TRUE(waitUntil([&] { return uploads.contains(name); })) << name.toStdString();
        const std::shared_ptr<Completion<>> gate = uploads[name];
        uploads.erase(name);
        gate->complete();
        settle();
    }

    // A small PNG in the temporary folder.
    QString png(const QString &name, QSize size = {8, 8})
    {
        const QString path = folder.filePath(name);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    static void settle()
    {
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    }

    StoryChatThreadOpening *opening = nullptr;
    StoryChatComposerActions *actions = nullptr;
    StoryChatContextCompaction *compaction = nullptr;
    QStringList sentTexts;
    std::vector<QStringList> sentImages;
    std::map<QString, std::shared_ptr<Completion<>>> uploads;
    QStringList uploadCalls;
    QStringList failing;
    QString compactResult = QStringLiteral(R"({"success": true, "folded": 40, "kept": "8"})");
    QStringList receiptsWhenSent;
    int turns = 0;
    QTemporaryDir folder;
};

} // namespace

TEST(StoryChatComposerRules, SomeTextOrAPictureMaySendWithinTheLengthWhateverTheUploads)
{
    struct Case {
        const char *name;
        QString text;
        std::vector<StoryChatAttachment> pictures;
        bool sendable;
    };
    const Case cases[] = {
        {"blank", QStringLiteral("  \n "), {}, false},
        {"32,000 characters", QString(32000, u'a'), {}, true},
        {"32,001 characters", QString(32001, u'a'), {}, false},
        // A picture not uploaded yet goes up with Send; one whose upload failed is tried again by it.
        {"one waiting, one uploaded", QStringLiteral("Look"), {picture(std::nullopt), picture(QStringLiteral("i1"))}, true},
        {"a failed picture", QStringLiteral("Look"), {picture(std::nullopt, QStringLiteral("Too big"))}, true},
        {"a picture alone, uploaded", QString(), {picture(QStringLiteral("i1"))}, true},
        {"a picture alone, waiting", QStringLiteral(" "), {picture(std::nullopt)}, true},
        {"32,001 characters and a picture", QString(32001, u'a'), {picture(QStringLiteral("i1"))}, false},
    };
    for (const Case &each : cases)
        EXPECT_EQ(StoryChatComposerRules::contentSendable(each.text, each.pictures), each.sendable) << each.name;

    EXPECT_EQ(StoryChatComposerRules::pictureRoom(6), 2);
    EXPECT_EQ(StoryChatComposerRules::pictureRoom(9), 0);
    const std::pair<qint64, const char *> sizes[] = {
        {999, "999"}, {1000, "1k"}, {1499, "1k"}, {1500, "2k"}, {12345, "12k"}, {12499, "12k"}, {12500, "13k"}};
    for (const auto &[tokens, shown] : sizes)
        EXPECT_EQ(StoryChatComposerRules::contextTokensText(tokens), QString::fromLatin1(shown)) << tokens;
    const std::pair<const char *, const char *> notes[] = {
        {R"({"folded": 40, "kept": 8})", "Context compacted: 40 messages folded into a summary, 8 kept word for word."},
        {R"({"folded": "40", "kept": 8.9})", "Context compacted: 40 messages folded into a summary, 8 kept word for word."},
        {R"({"folded": 40})", "Context compacted."},
        {R"({"folded": 1e300, "kept": 8})", "Context compacted."},
        {R"({"folded": [40], "kept": 8})", "Context compacted."},
    };
    for (const auto &[result, note] : notes) {
        const JSONValue parsed = JSONValue::parse(QByteArray(result));
        ASSERT_TRUE(parsed.asObject()) << result;
        EXPECT_EQ(StoryChatComposerRules::compactNote(*parsed.asObject()), QString::fromUtf8(note)) << result;
    }
}

TEST(StoryChatComposerRules, TheWorkspaceMustBeFreeForAText)
{
    ComposerFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    state.setMessageText(QStringLiteral("Add rain"));
    EXPECT_FALSE(StoryChatComposerRules::canSend(state)) << "no film open";
    ASSERT_NO_FATAL_FAILURE(fixture.open());
    EXPECT_TRUE(StoryChatComposerRules::canSend(state));
    state.setQuotingMessage(PendingChatMessage::make(QStringLiteral("Earlier")));
    EXPECT_FALSE(StoryChatComposerRules::canSend(state)) << "a text waits for its price";
    state.setQuotingMessage(std::nullopt);
    StoryChatIdeaSettings changed = state.idea()->settings();
    changed.aspect = changed.aspect == u"16:9" ? QStringLiteral("9:16") : QStringLiteral("16:9");
    state.idea()->setSettings(changed);
    EXPECT_FALSE(StoryChatComposerRules::canSend(state)) << "film settings not saved";
}

// Files chosen or dropped that are no picture to use are refused by their header with their sentence and never
// attached; a drop of them all is still taken (so that the sentences show) and names each; nothing of them is ever
// uploaded, also not on the Send that follows.
TEST(StoryChatComposerActions, FilesThatAreNoPictureToUseAreRefusedByNameAndNeverUploaded)
{
    ComposerFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    ASSERT_NO_FATAL_FAILURE(fixture.open());
    // An upload is noted and fails at once (a file let in by mistake makes the Send below fail, not wait).
    fixture.actions->upload = [&fixture](QString path) -> QCoro::Task<QString> {
        fixture.uploadCalls << QFileInfo(path).fileName();
        throw std::runtime_error("uploaded");
        co_return QString();
    };
    std::vector<RefusedPictureFile> refused = writeRefusedPictureFiles(fixture.folder.path());
    // A pipe is refused unopened (opened, its read would wait for a writer for good).
    const QString pipe = fixture.folder.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    refused.push_back({QStringLiteral("pipe.png"), pipe, QStringLiteral("pipe.png is not a regular file")});
    refused.push_back({QStringLiteral("gone.png"), fixture.folder.filePath(QStringLiteral("gone.png")),
        QStringLiteral("gone.png could not be read: the file does not exist")});

    QStringList sentences;
    QList<QUrl> dropped;
    for (const RefusedPictureFile &file : refused) {
        SCOPED_TRACE(file.name.toStdString());
        EXPECT_EQ(run(fixture.actions->addPictures({file.path})), 0);
        EXPECT_EQ(fixture.actions->pictureNote(), std::optional(file.sentence));
        EXPECT_TRUE(state.attachments().empty());
        sentences << file.sentence;
        dropped << QUrl::fromLocalFile(file.path);
    }
    // A drop of nothing but other addresses is not taken; a drop of files is, and each refusal is named.
    EXPECT_FALSE(fixture.actions->acceptDroppedFiles({QUrl(QStringLiteral("https://example.org/still.png"))}));
    ASSERT_TRUE(fixture.actions->acceptDroppedFiles(dropped));
    EXPECT_TRUE(waitUntil([&] { return fixture.actions->pictureNote() == sentences.join(QStringLiteral(". ")); }))
        << fixture.actions->pictureNote().value_or(QString()).toStdString();
    EXPECT_TRUE(state.attachments().empty());

    // Shown on the composer's status line; the text goes alone, and nothing was ever uploaded.
    StoryChatComposer composer(state);
    composer.resize(880, 160);
    composer.show();
    ComposerFixture::settle();
    EXPECT_TRUE(composer.statusLine()->isVisible());
    EXPECT_EQ(composer.statusLine()->text(), sentences.join(QStringLiteral(". ")));
    state.setMessageText(QStringLiteral("Only words then"));
    EXPECT_TRUE(run(fixture.actions->sendComposed()));
    EXPECT_EQ(fixture.sentTexts, QStringList{QStringLiteral("Only words then")});
    ASSERT_EQ(fixture.sentImages.size(), 1U);
    EXPECT_TRUE(fixture.sentImages.front().isEmpty());
    EXPECT_TRUE(fixture.uploadCalls.isEmpty());
    EXPECT_FALSE(fixture.actions->pictureNote()) << "the note goes with the message";
}

// At most eight pictures are attached and none is uploaded before Send; Send uploads those still attached one after
// another, each id going to its own picture (one removed while it waits or while its own upload runs is not sent),
// and sends the text with their ids once.
TEST(StoryChatComposerActions, AtMostEightPicturesAreKeptAndSendUploadsOnlyThoseStillAttachedEachToItsOwnPicture)
{
    ComposerFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    ASSERT_NO_FATAL_FAILURE(fixture.open());
    fixture.holdUploads();
    QStringList paths;
    for (int number = 1; number <= 9; ++number)
        paths << fixture.png(QStringLiteral("p%1.png").arg(number));
    const QString text = fixture.folder.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just words\n");
    file.close();

    EXPECT_EQ(run(fixture.actions->addPictures(QStringList{text} + paths)), 8);
    ASSERT_EQ(state.attachments().size(), 8U);
    EXPECT_EQ(fixture.actions->pictureNote(), u"notes.png is not a picture. Only 8 pictures fit in one message.");
    // Full: a drop of a picture is still taken, and adds nothing.
    EXPECT_TRUE(fixture.actions->acceptDroppedFiles({QUrl::fromLocalFile(paths.last())}));
    ASSERT_TRUE(waitUntil([&] { return fixture.actions->pictureNote() == u"Only 8 pictures fit in one message."; }));
    EXPECT_EQ(state.attachments().size(), 8U);
    ComposerFixture::settle();
    EXPECT_TRUE(fixture.uploadCalls.isEmpty()) << "nothing leaves before Send";

    // The second is removed before Send: it is never uploaded.
    fixture.actions->removeAttachment(state.attachments()[1].id);
    EXPECT_FALSE(fixture.actions->pictureNote());
    ASSERT_EQ(state.attachments().size(), 7U);
    state.setMessageText(QStringLiteral("Like these"));
    ASSERT_TRUE(fixture.actions->canSend());
    StoryChatComposer composer(state);
    composer.resize(880, 160);
    composer.show();
    ComposerFixture::settle();
    EXPECT_TRUE(composer.sendButton()->isEnabled());
    const auto uploadingCells = [&composer] {
        const std::vector<StoryChatAttachmentCell *> cells = composer.cells();
        return std::count_if(cells.begin(), cells.end(), [](const StoryChatAttachmentCell *cell) { return cell->uploading(); });
    };
    EXPECT_EQ(uploadingCells(), 0);

    auto sending = fixture.actions->sendComposed();
    ComposerFixture::settle();
    EXPECT_TRUE(fixture.actions->uploadingPictures());
    EXPECT_FALSE(fixture.actions->canSend());
    EXPECT_FALSE(composer.sendButton()->isEnabled());
    EXPECT_EQ(composer.cells().size(), 7U);
    EXPECT_EQ(uploadingCells(), 7) << "every picture waiting to go up shows its spinner";
    EXPECT_FALSE(run(fixture.actions->sendComposed())) << "a second Send while the first uploads does nothing";
    EXPECT_EQ(fixture.uploadCalls, QStringList{QStringLiteral("p1.png")}) << "one after another";
    // p5 is removed while it waits, p3 while its own upload runs.
    const auto idOf = [&](const QString &name) {
        for (const StoryChatAttachment &each : state.attachments()) {
            if (each.file.fileName() == name)
                return each.id;
        }
        return QUuid();
    };
    fixture.actions->removeAttachment(idOf(QStringLiteral("p5.png")));
    ASSERT_NO_FATAL_FAILURE(fixture.letUploadGo(QStringLiteral("p1.png")));
    EXPECT_EQ(state.attachments().front().uploadedID, u"img-p1");
    EXPECT_FALSE(composer.cells().front()->uploading());
    ASSERT_TRUE(waitUntil([&] { return fixture.uploads.contains(QStringLiteral("p3.png")); }));
    fixture.actions->removeAttachment(idOf(QStringLiteral("p3.png")));
    for (const char *name : {"p3.png", "p4.png", "p6.png", "p7.png", "p8.png"})
        ASSERT_NO_FATAL_FAILURE(fixture.letUploadGo(QString::fromLatin1(name)));
    EXPECT_TRUE(run(std::move(sending)));

    EXPECT_EQ(fixture.uploadCalls, (QStringList{QStringLiteral("p1.png"), QStringLiteral("p3.png"),
        QStringLiteral("p4.png"), QStringLiteral("p6.png"), QStringLiteral("p7.png"), QStringLiteral("p8.png")}))
        << "each picture still attached uploaded once";
    EXPECT_EQ(fixture.sentTexts, QStringList{QStringLiteral("Like these")});
    ASSERT_EQ(fixture.sentImages.size(), 1U);
    EXPECT_EQ(fixture.sentImages.front(), (QStringList{QStringLiteral("img-p1"), QStringLiteral("img-p4"),
        QStringLiteral("img-p6"), QStringLiteral("img-p7"), QStringLiteral("img-p8")}));
    EXPECT_TRUE(state.attachments().empty());
    EXPECT_FALSE(fixture.actions->uploadingPictures());
}

// An upload that fails on Send sends nothing: the text and every picture stay, the failed one is marked and named on
// the status line, and Send may be pressed again, which uploads only what is not up yet. A state that goes while its
// send uploads takes the send with it.
TEST(StoryChatComposerActions, AnUploadFailingOnSendSendsNothingAndTheNextSendTriesItAgain)
{
    ComposerFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    ASSERT_NO_FATAL_FAILURE(fixture.open());
    fixture.holdUploads();
    fixture.failing << QStringLiteral("lamp.png");
    ASSERT_EQ(run(fixture.actions->addPictures({fixture.png(QStringLiteral("harbour.png")),
                  fixture.png(QStringLiteral("lamp.png")), fixture.png(QStringLiteral("rope.png"))})),
        3);
    {
        StoryChatComposer composer(state);
        composer.resize(880, 160);
        composer.show();
        composer.field()->setFocus();
        QTest::keyClicks(composer.field(), QStringLiteral("Dusk at the harbour"));
        ComposerFixture::settle();
        ASSERT_TRUE(composer.sendButton()->isEnabled());

        QTest::keyClick(composer.field(), Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(fixture.letUploadGo(QStringLiteral("harbour.png")));
        ASSERT_NO_FATAL_FAILURE(fixture.letUploadGo(QStringLiteral("lamp.png")));
        ASSERT_TRUE(waitUntil([&] { return !fixture.actions->uploadingPictures(); }));
        ComposerFixture::settle();
        EXPECT_TRUE(fixture.sentTexts.isEmpty());
        EXPECT_EQ(state.messageText(), u"Dusk at the harbour");
        EXPECT_EQ(composer.field()->toPlainText(), u"Dusk at the harbour");
        ASSERT_EQ(state.attachments().size(), 3U);
        EXPECT_EQ(state.attachments()[0].uploadedID, u"img-harbour");
        EXPECT_EQ(state.attachments()[1].failure, u"The picture is larger than 20 MB.");
        EXPECT_FALSE(state.attachments()[1].uploadedID);
        EXPECT_FALSE(state.attachments()[2].uploadedID);
        EXPECT_EQ(fixture.uploadCalls, (QStringList{QStringLiteral("harbour.png"), QStringLiteral("lamp.png")}))
            << "the uploads stop at the failure";
        EXPECT_EQ(composer.statusLine()->text(), u"The picture is larger than 20 MB.");
        EXPECT_TRUE(composer.statusLine()->isVisible());
        EXPECT_TRUE(composer.sendButton()->isEnabled()) << "Send tries the failed picture again";

        // Send again: the failed picture and the one after it go up, the first is not uploaded twice.
        fixture.failing.clear();
        QTest::mouseClick(composer.sendButton(), Qt::LeftButton);
        ComposerFixture::settle();
        EXPECT_FALSE(state.attachments()[1].failure) << "tried again";
        EXPECT_FALSE(composer.statusLine()->isVisible());
        ASSERT_NO_FATAL_FAILURE(fixture.letUploadGo(QStringLiteral("lamp.png")));
        ASSERT_NO_FATAL_FAILURE(fixture.letUploadGo(QStringLiteral("rope.png")));
        ASSERT_TRUE(waitUntil([&] { return !fixture.sentTexts.isEmpty(); }));
        EXPECT_EQ(fixture.uploadCalls, (QStringList{QStringLiteral("harbour.png"), QStringLiteral("lamp.png"),
            QStringLiteral("lamp.png"), QStringLiteral("rope.png")}));
        EXPECT_EQ(fixture.sentTexts, QStringList{QStringLiteral("Dusk at the harbour")});
        ASSERT_EQ(fixture.sentImages.size(), 1U);
        EXPECT_EQ(fixture.sentImages.front(),
            (QStringList{QStringLiteral("img-harbour"), QStringLiteral("img-lamp"), QStringLiteral("img-rope")}));
    }

    // The state goes while a send uploads: nothing is sent and nothing is touched after.
    state.setQuotingMessage(std::nullopt);
    ASSERT_EQ(run(fixture.actions->addPictures({fixture.png(QStringLiteral("sail.png"))})), 1);
    state.setMessageText(QStringLiteral("One more"));
    ASSERT_TRUE(fixture.actions->canSend());
    auto orphaned = fixture.actions->sendComposed();
    ASSERT_TRUE(waitUntil([&] { return fixture.uploads.contains(QStringLiteral("sail.png")); }));
    const std::shared_ptr<Completion<>> gate = fixture.uploads[QStringLiteral("sail.png")];
    fixture.owner.reset();
    fixture.state = nullptr;
    gate->complete();
    EXPECT_FALSE(run(std::move(orphaned)));
    EXPECT_EQ(fixture.sentTexts.size(), 1);
}

TEST(StoryChatContextCompaction, TheNoteOfEachCompactionStaysItsSixSecondsAndTheReceiptGoes)
{
    ComposerFixture fixture(true);
    StoryChatWorkspaceState &state = *fixture.state;
    ASSERT_NO_FATAL_FAILURE(fixture.open());
    ASSERT_EQ(state.contextTokens(), 48200);
    const auto compact = [&] {
        auto task = fixture.compaction->compactContext();
        EXPECT_TRUE(waitUntil([&] {
            if (!task.isReady() && fixture.sleeper->pendingCount() > 0 && !fixture.compaction->note())
                fixture.sleeper->advance(100ms);
            return task.isReady();
        }));
    };
    compact();
    EXPECT_EQ(fixture.compaction->note(),
        u"Context compacted: 40 messages folded into a summary, 8 kept word for word.");
    // The receipt stood while the action was sent, and is gone now; the size is forgotten until the next read.
    const QString receipt = SceneFreeAction::receiptKey(QStringLiteral("compact_context"), QStringLiteral("th-a"),
        *fixture.scope(), QStringLiteral("thread"));
    EXPECT_TRUE(fixture.receiptsWhenSent.contains(receipt));
    EXPECT_FALSE(freeActionReceiptKeys(*fixture.environment.defaults).contains(receipt));
    EXPECT_FALSE(state.contextTokens());
    EXPECT_FALSE(state.contextHeavy());

    // Four seconds on, a second compaction whose result names no counts.
    fixture.sleeper->advance(4s);
    ComposerFixture::settle();
    ASSERT_TRUE(fixture.compaction->note());
    fixture.compactResult = QStringLiteral(R"({"success": true})");
    compact();
    EXPECT_EQ(fixture.compaction->note(), u"Context compacted.");
    // The first note's six seconds end: the second note stays until its own end.
    fixture.sleeper->advance(2s);
    ComposerFixture::settle();
    EXPECT_EQ(fixture.compaction->note(), u"Context compacted.");
    fixture.sleeper->advance(4s);
    ComposerFixture::settle();
    EXPECT_FALSE(fixture.compaction->note());
    EXPECT_EQ(fixture.sent("storychat_production_action"), 2);
}

TEST(StoryChatComposer, ReturnSendsOnceShiftReturnStartsALineAndCtrlJTogglesTheHistory)
{
    ComposerFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    ASSERT_NO_FATAL_FAILURE(fixture.open());
    QWidget window;
    auto *composer = new StoryChatComposer(state, &window);
    window.resize(900, 160);
    composer->resize(880, 140);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ComposerFixture::settle();
    ASSERT_TRUE(composer->isVisible());

    // The heavy context in coral, with its size.
    ASSERT_TRUE(composer->gauge()->isVisible());
    EXPECT_EQ(composer->gauge()->tokensText(), u"48k");
    EXPECT_TRUE(composer->gauge()->isHeavy());
    EXPECT_TRUE(composer->gauge()->toolTip().startsWith(u"The director's context is long"));
    EXPECT_FALSE(composer->dictateButton()->isEnabled());
    EXPECT_FALSE(composer->dictateButton()->toolTip().isEmpty());

    composer->field()->setFocus();
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    QTest::keyClick(composer->field(), Qt::Key_Return);
    EXPECT_TRUE(fixture.sentTexts.isEmpty()) << "nothing to send";
    QTest::keyClicks(composer->field(), QStringLiteral("More rain"));
    ComposerFixture::settle();
    const int oneLine = composer->field()->height();
    QTest::keyClick(composer->field(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(composer->field(), QStringLiteral("and wind"));
    EXPECT_EQ(state.messageText(), u"More rain\nand wind");
    EXPECT_TRUE(composer->sendButton()->isEnabled());
    ComposerFixture::settle();
    EXPECT_GT(composer->field()->height(), oneLine) << "the field grows with its lines";
    saveUiScreenshot(window, QStringLiteral("StoryChatComposer"));
    QTest::keyClick(composer->field(), Qt::Key_Return);
    QTest::keyClick(composer->field(), Qt::Key_Return);
    ComposerFixture::settle();
    EXPECT_EQ(fixture.sentTexts, QStringList{QStringLiteral("More rain\nand wind")});
    EXPECT_TRUE(composer->field()->toPlainText().isEmpty());
    EXPECT_FALSE(composer->sendButton()->isEnabled()) << "the text waits for its price";

    EXPECT_FALSE(state.dockPanel());
    QTest::keyClick(composer->field(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(state.dockPanel(), StoryChatDockPanel::history);
    EXPECT_TRUE(composer->historyButton()->isOn());
    QTest::keyClick(composer->field(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_FALSE(state.dockPanel());
}

TEST(StoryChatComposer, APictureWhosePixelsCannotBeDecodedIsShownWithoutItsThumbnailAndStillGoesOnSend)
{
    ComposerFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    ASSERT_NO_FATAL_FAILURE(fixture.open());
    fixture.holdUploads();
    // Its header tells a picture of 200 × 100, its pixels are not there: chosen, it is one to use, but no thumbnail
    // can be drawn of it.
    const QString hollow = fixture.folder.filePath(QStringLiteral("hollow.png"));
    {
        QFile file(hollow);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngHeaderClaiming(200, 100));
    }
    const QString small = fixture.png(QStringLiteral("small.png"), {200, 100});
    const QString other = fixture.png(QStringLiteral("other.png"), {60, 40});
    StoryChatComposer composer(state);
    composer.resize(880, 160);
    composer.show();
    ASSERT_EQ(run(fixture.actions->addPictures({hollow, small, other})), 3);
    ComposerFixture::settle();
    const std::vector<StoryChatAttachmentCell *> cells = composer.cells();
    ASSERT_EQ(cells.size(), 3U);
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(cells.begin(), cells.end(), [](const StoryChatAttachmentCell *cell) {
            return cell->thumbnailSettled();
        });
    }));
    EXPECT_FALSE(cells[0]->hasThumbnail());
    EXPECT_TRUE(cells[1]->hasThumbnail());
    EXPECT_TRUE(fixture.uploadCalls.isEmpty());
    saveUiScreenshot(composer, QStringLiteral("StoryChatComposerPictures"));
    QTest::mouseClick(cells[2]->removeButton(), Qt::LeftButton);
    ComposerFixture::settle();
    EXPECT_EQ(state.attachments().size(), 2U);
    EXPECT_EQ(composer.cells().size(), 2U);
    state.setMessageText(QStringLiteral("Both"));
    auto sending = fixture.actions->sendComposed();
    ASSERT_NO_FATAL_FAILURE(fixture.letUploadGo(QStringLiteral("hollow.png")));
    ASSERT_NO_FATAL_FAILURE(fixture.letUploadGo(QStringLiteral("small.png")));
    EXPECT_TRUE(run(std::move(sending)));
    EXPECT_EQ(fixture.uploadCalls, (QStringList{QStringLiteral("hollow.png"), QStringLiteral("small.png")}));
    ASSERT_EQ(fixture.sentImages.size(), 1U);
    EXPECT_EQ(fixture.sentImages.front(), (QStringList{QStringLiteral("img-hollow"), QStringLiteral("img-small")}));
}

namespace {

// Gives the words it was told for any speech, or throws the error it was told; keeps the samples it heard.
class ScriptedTranscriber final : public Transcriber {
public:
    std::vector<TranscriptWord> words;
    std::optional<TranscriberError> error;
    std::vector<qint16> heard;

    QCoro::Task<std::vector<TranscriptWord>> transcribeFile(QString, Progress, CancellationToken) override
    {
        co_return std::vector<TranscriptWord>{};
    }
    QCoro::Task<std::vector<TranscriptWord>> transcribeSamples(std::vector<qint16> samples, Progress,
        CancellationToken) override
    {
        heard = std::move(samples);
        if (error)
            throw *error;
        std::vector<TranscriptWord> said = words;
        co_return said;
    }
};

// A microphone that delivers one block of samples as soon as it starts.
class ScriptedSpeech final : public SpeechInput {
public:
    explicit ScriptedSpeech(std::size_t count = 1600)
        : m_count(count)
    {
    }
    bool start(Receiver receive) override
    {
        const std::vector<qint16> block(m_count, 100);
        receive(block.data(), block.size());
        return true;
    }
    void stop() override {}

private:
    std::size_t m_count;
};

} // namespace

TEST(StoryChatComposer, DictateRecordsAndWritesWhatWasSaidAndWithoutAMicrophoneSaysWhy)
{
    ComposerFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    ASSERT_NO_FATAL_FAILURE(fixture.open());
    StoryChatDictation *dictation = StoryChatDictation::install(state);
    auto transcriber = std::make_shared<ScriptedTranscriber>();
    transcriber->words = {{QStringLiteral("add"), 0, 0.2}, {QStringLiteral("a"), 0.2, 0.3}, {QStringLiteral("storm"), 0.3, 0.7}};
    dictation->transcriber = transcriber;
    bool microphone = false;
    dictation->inputAvailable = [&microphone] { return microphone; };
    dictation->makeInput = [] { return std::make_unique<ScriptedSpeech>(); };
    StoryChatComposer composer(state);
    composer.resize(880, 140);
    composer.show();
    ComposerFixture::settle();
    EXPECT_FALSE(composer.dictateButton()->isEnabled());
    EXPECT_EQ(composer.dictateButton()->toolTip(), u"Dictation needs a microphone.");

    microphone = true;
    emit dictation->changed();
    ASSERT_TRUE(composer.dictateButton()->isEnabled());
    state.setMessageText(QStringLiteral("Then"));
    QTest::mouseClick(composer.dictateButton(), Qt::LeftButton);
    EXPECT_TRUE(dictation->recording());
    EXPECT_TRUE(composer.dictateButton()->isOn());
    QTest::mouseClick(composer.dictateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dictation->transcribing(); }));
    ComposerFixture::settle();
    EXPECT_EQ(transcriber->heard.size(), 1600U);
    EXPECT_EQ(state.messageText(), u"Then add a storm");
    EXPECT_EQ(composer.field()->toPlainText(), u"Then add a storm");

    // A transcriber without its model says which package brings it, on the screen's error line.
    transcriber->error = TranscriberError::modelMissing(QStringLiteral("pocketsphinx-en-us"));
    QTest::mouseClick(composer.dictateButton(), Qt::LeftButton);
    QTest::mouseClick(composer.dictateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dictation->transcribing(); }));
    ASSERT_TRUE(state.error());
    EXPECT_TRUE(state.error()->contains(u"pocketsphinx-en-us"));
    EXPECT_EQ(state.messageText(), u"Then add a storm");

    // A recording left running stops at its limit by itself and is written out; nothing past the limit is kept.
    transcriber->error.reset();
    transcriber->words = {{QStringLiteral("again"), 0, 0.4}};
    dictation->makeInput = [] { return std::make_unique<ScriptedSpeech>(StoryChatDictation::kMaximumSamples + 4000); };
    QTest::mouseClick(composer.dictateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dictation->recording() && !dictation->transcribing(); }));
    EXPECT_EQ(transcriber->heard.size(), StoryChatDictation::kMaximumSamples);
    EXPECT_EQ(state.messageText(), u"Then add a storm again");
}
