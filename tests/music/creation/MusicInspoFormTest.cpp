// The music form's inspirations offscreen, over a model whose music tool takes pictures, a video and sounds: files
// from disk judged by their contents and checked (lengths from a scripted measure) before they upload (uploads held
// by the test), their chips through uploading, done and failed, a chip removed while it uploads, the My work picker,
// the Inspo menu, and inspirations, a voice and lyrics the engine has no place for.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/music/creation/MusicInspoRules.h"
#include "Tessary/music/creation/MusicInspoViews.h"
#include "Tessary/music/creation/MusicStudioForm.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/ui/SheetDialog.h"
#include "tests/music/tracks/MusicTestSupport.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include <algorithm>
#include <map>

using namespace tessary;
using namespace tessary::test;

namespace {

// The two raw strings are joined into one by the compiler. There is no "lyrics", "style" or
// "persona_id" here, so these tests see inspirations without the Advanced fields or a voice.
const char kInspoSchema[] = R"({"type":"object","properties":{"prompt":{},"image_urls":{},"video_urls":{},)"
                            R"("audio_urls":{}}})";

struct InspoFixture : MusicFixture {
    // One requested upload, held open until a test calls complete or fail on its "done".
    struct Upload {
        QString file;
        StoryboardMediaType kind;
        Completion<QUrl> done;
    };

    explicit InspoFixture(const char *schema = kInspoSchema)
    {
        // The tool is connected and the draft turned to music before the form is built, so the
        // form starts from the schema the test asked for.
        connectTools(own.id, {musicTool("generate_music", schema)});
        editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::music; });
        music->uploadInspiration = [this](QString file, StoryboardMediaType kind) -> QCoro::Task<QUrl> {
            // Shared between the list and the waiting coroutine: the Completion stays at one
            // address while the vector grows, and it lives as long as either side still needs it.
            auto upload = std::make_shared<Upload>(Upload{std::move(file), kind, {}});
            uploads.push_back(upload);
            co_return co_await upload->done;
        };
        form = std::make_unique<MusicStudioForm>(*model);
        // This hook belongs to the form, so it can be set only once the form exists, and it must
        // be set before the first import.
        form->measureDuration = [this](QString path, MusicInspo::Kind) -> QCoro::Task<std::optional<double>> {
            // Noted before the lookup, so a file without a scripted length is still listed as
            // measured.
            measured.push_back(path);
            const auto found = lengths.find(path);
            // A path that was never scripted and one scripted as nullopt give the same answer: the
            // length could not be read.
            co_return found == lengths.end() ? std::nullopt : found->second;
        };
        form->show();
        settle();
    }

    // Runs a few passes of the event loop, since handling one event can post another that only the
    // next pass delivers. It does not wait for time to go by; where a result may take longer the
    // tests use waitUntil.
    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    // Read from the draft and not from the widgets, in the draft's order, and whatever the state
    // of each upload.
    [[nodiscard]] std::vector<QString> titles() const
    {
        std::vector<QString> result;
        for (const MusicInspo &inspo : model->draft().musicInspo)
            result.push_back(inspo.title);
        return result;
    }

    // The chips shown, in order, by title.
    [[nodiscard]] std::map<QString, MusicInspoChip *> chips() const
    {
        // Keyed by title, so two chips with the same title leave one entry; visibleChips() counts
        // them all. The pointers are good only until the form next changes its chips, so fetch the
        // map again after an update.
        std::map<QString, MusicInspoChip *> found;
        for (MusicInspoChip *chip : form->findChildren<MusicInspoChip *>()) {
            // Asks whether the chip would show if the form did, so the result does not hang on the
            // state of the window itself.
            if (chip->isVisibleTo(form.get()))
                found[chip->inspo().title] = chip;
        }
        return found;
    }

    [[nodiscard]] int visibleChips() const
    {
        const QList<MusicInspoChip *> all = form->findChildren<MusicInspoChip *>();
        return int(std::count_if(all.begin(), all.end(), [&](MusicInspoChip *chip) { return chip->isVisibleTo(form.get()); }));
    }

    // The text as the user sees it, where the form's own inspoNotice() gives the stored value. A
    // label that is missing or hidden reads as empty, so an empty result means that nothing is
    // shown.
    [[nodiscard]] QString notice() const
    {
        auto *label = form->findChild<QLabel *>(QStringLiteral("MusicStudioForm.inspoNotice"));
        return label && label->isVisibleTo(form.get()) ? label->text() : QString();
    }

    // A real file of that name in the fixture's folder, made the first time: a clip for ".mp4", a sound for ".wav",
    // a picture for ".png", text otherwise; the form judges files by their contents.
    QString at(const char *name)
    {
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(name));
        // A second call with the same name returns the same path and leaves the file alone, so a
        // test can use at() as the key in "lengths" and again for the import.
        if (QFile::exists(path))
            return path;
        const QString suffix = QFileInfo(path).suffix();
        if (suffix == u"mp4") {
            QFile::copy(testmedia::codedFrames(10, 1.0), path);
        } else if (suffix == u"wav") {
            QFile::copy(testmedia::tone(440, 0.2, 8000, 1, 1.0), path);
        } else if (suffix == u"png") {
            QImage(8, 6, QImage::Format_RGB32).save(path);
        } else {
            // Text under whatever name was asked for, which is how "notes.txt" becomes a file that
            // is neither picture, video nor sound.
            QFile text(path);
            if (text.open(QIODevice::WriteOnly))
                text.write("some notes");
        }
        return path;
    }

    QTemporaryDir folder;
    // In the order the uploads were asked for; the tests pick them by index.
    std::vector<std::shared_ptr<Upload>> uploads;
    std::map<QString, std::optional<double>> lengths;
    std::vector<QString> measured;
    // Declared last so that it is destroyed first: its measuring hook writes to "measured" and
    // reads "lengths", and its files lie in "folder".
    std::unique_ptr<MusicStudioForm> form;
};

} // namespace

TEST(MusicInspoForm, FilesFromDiskAreCheckedBeforeTheyUpload)
{
    InspoFixture fixture;
    // The lengths sit on the limits: a clip of 241 seconds and a sound of 6.0 still pass, a sound
    // of 5.9 does not. "broken.wav" holds a proper sound; only its scripted length makes it
    // unreadable.
    fixture.lengths = {{fixture.at("clip.mp4"), 241.0}, {fixture.at("short.wav"), 5.9},
        {fixture.at("song.wav"), 6.0}, {fixture.at("broken.wav"), std::nullopt}};
    struct Step {
        const char *file;
        // What the import asks for: true for a sound, false for a picture or a video.
        bool audio;
        QString notice; // empty: added
    };
    // The steps share one form, so their order counts: "clip.mp4" has to take the only video place
    // before "other.mp4" is tried, and "song.wav" shows that an addition clears the notice left by
    // a refusal.
    const Step steps[] = {
        {"clip.mp4", false, {}},
        {"short.wav", true, QString::fromUtf8(kInspoAudioLengthNotice)},
        {"broken.wav", true, QString::fromUtf8(kInspoUnreadableNotice)},
        // Judged by what it holds, and named with why.
        {"notes.txt", false, QStringLiteral("notes.txt is not a picture or a video")},
        // The second video is refused by the count before its length is read.
        {"other.mp4", false, QString::fromUtf8(kInspoVideoFullNotice)},
        {"song.wav", true, {}},
        {"sky.png", false, {}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.file);
        run(fixture.form->importFile(fixture.at(step.file), step.audio));
        InspoFixture::settle();
        // Checked twice, as the form's value and as the label on screen, so neither can change
        // without the other.
        EXPECT_EQ(fixture.form->inspoNotice().value_or(QString()), step.notice);
        EXPECT_EQ(fixture.notice(), step.notice);
    }
    // Only what passed went up, each once, as its kind; pictures and files of no kind were never measured.
    EXPECT_EQ(fixture.titles(), (std::vector<QString>{QStringLiteral("clip.mp4"), QStringLiteral("song.wav"),
                                    QStringLiteral("sky.png")}));
    // The uploads start on their own after the import, so wait for them; the assertion also guards
    // the indexing below.
    ASSERT_TRUE(waitUntil([&] { return fixture.uploads.size() == 3; }));
    EXPECT_EQ(fixture.uploads[0]->kind, StoryboardMediaType::video);
    EXPECT_EQ(fixture.uploads[1]->kind, StoryboardMediaType::audio);
    EXPECT_EQ(fixture.uploads[2]->kind, StoryboardMediaType::image);
    // "other.mp4" is missing because the count refused it first, and "notes.txt" and "sky.png"
    // because they have no length to check.
    EXPECT_EQ(fixture.measured, (std::vector<QString>{fixture.at("clip.mp4"), fixture.at("short.wav"),
                                    fixture.at("broken.wav"), fixture.at("song.wav")}));
    for (const auto &upload : fixture.uploads)
        upload->done.complete(QUrl(QStringLiteral("https://media.example/uploads/") + QFileInfo(upload->file).fileName()));
    // The address reaches the draft only when the waiting coroutine has resumed. An empty list
    // would pass this test too, but the titles checked above show that three entries are there.
    EXPECT_TRUE(waitUntil([&] {
        const auto &list = fixture.model->draft().musicInspo;
        return std::all_of(list.begin(), list.end(), [](const MusicInspo &inspo) { return inspo.url.has_value(); });
    }));
}

TEST(MusicInspoForm, ChipsFollowTheUploadsAndARemovedUploadStaysRemoved)
{
    InspoFixture fixture;
    // Only the sound needs a length, as pictures are not measured.
    fixture.lengths = {{fixture.at("hum.wav"), 30.0}};
    // The order of the imports fixes the indexes used below: 0 is "sky.png", 1 is "sea.png" and 2
    // is "hum.wav".
    run(fixture.form->importFile(fixture.at("sky.png"), false));
    run(fixture.form->importFile(fixture.at("sea.png"), false));
    run(fixture.form->importFile(fixture.at("hum.wav"), true));
    ASSERT_TRUE(waitUntil([&] { return fixture.uploads.size() == 3; }));
    InspoFixture::settle();

    // All three uploading.
    auto chips = fixture.chips();
    ASSERT_EQ(chips.size(), 3u);
    for (const auto &[title, chip] : chips) {
        EXPECT_TRUE(chip->findChild<QWidget *>(QStringLiteral("MusicInspoChip.state.uploading"))) << title.toStdString();
        EXPECT_EQ(chip->toolTip(), title);
    }

    // One upload succeeds, one fails and number 1 is left open, so all three states stand side by
    // side.
    fixture.uploads[0]->done.complete(QUrl(QStringLiteral("https://media.example/uploads/sky.png")));
    fixture.uploads[2]->done.fail(std::make_exception_ptr(MCPClientError::transport(0, QStringLiteral("The upload was refused."))));
    ASSERT_TRUE(waitUntil([&] {
        const auto &list = fixture.model->draft().musicInspo;
        // The size is tested first so that the indexes are valid at every poll.
        return list.size() == 3 && list[0].url && list[2].failure;
    }));
    InspoFixture::settle();
    // Fetched again, so the checks read the chips now on the form and not the pointers taken while
    // everything was uploading.
    chips = fixture.chips();
    MusicInspoChip *done = chips.at(QStringLiteral("sky.png"));
    EXPECT_FALSE(done->findChild<QWidget *>(QStringLiteral("MusicInspoChip.state.uploading")));
    EXPECT_FALSE(done->findChild<QWidget *>(QStringLiteral("MusicInspoChip.state.failed")));
    MusicInspoChip *failed = chips.at(QStringLiteral("hum.wav"));
    EXPECT_TRUE(failed->findChild<QWidget *>(QStringLiteral("MusicInspoChip.state.failed")));
    // The tooltip was the title while the upload ran; after a failure it carries the reason.
    EXPECT_EQ(failed->toolTip(), QStringLiteral("The upload was refused."));

    // The picture still uploading is removed by its chip; its upload finishing later brings nothing back.
    chips.at(QStringLiteral("sea.png"))->findChild<QToolButton *>(QStringLiteral("MusicInspoChip.remove"))->click();
    InspoFixture::settle();
    EXPECT_EQ(fixture.titles(), (std::vector<QString>{QStringLiteral("sky.png"), QStringLiteral("hum.wav")}));
    // The entry is gone but its coroutine still waits, and the list of uploads keeps the
    // Completion alive, so this late answer does reach the upload code.
    fixture.uploads[1]->done.complete(QUrl(QStringLiteral("https://media.example/uploads/sea.png")));
    // Nothing is expected to change, so there is no condition to wait for; the two rounds give a
    // wrong change time to show itself.
    InspoFixture::settle();
    InspoFixture::settle();
    EXPECT_EQ(fixture.titles(), (std::vector<QString>{QStringLiteral("sky.png"), QStringLiteral("hum.wav")}));
    EXPECT_EQ(fixture.chips().size(), 2u);
    // The late address must not have landed on an entry that is still listed.
    EXPECT_EQ(fixture.model->draft().musicInspo[0].url, QUrl(QStringLiteral("https://media.example/uploads/sky.png")));
}

TEST(MusicInspoForm, MyWorkAddsAPieceOnceAndThePickerClosesOnItsChoice)
{
    InspoFixture fixture;
    GeneratedAsset picture;
    picture.id = QUuid::createUuid();
    picture.kind = MediaKind::image;
    picture.title = QStringLiteral("Harbour");
    picture.sourceURL = QUrl(QStringLiteral("https://media.example/p/harbour.png"));
    GeneratedAsset longClip;
    longClip.id = QUuid::createUuid();
    longClip.kind = MediaKind::video;
    longClip.title = QStringLiteral("Long walk");
    longClip.sourceURL = QUrl(QStringLiteral("https://media.example/v/walk.mp4"));
    // Above the 241 seconds allowed, so its tile must be shown but disabled.
    longClip.duration = 300;
    // A sound, there to show that the picker leaves it out: three assets are set and two
    // candidates are expected.
    GeneratedAsset sound;
    sound.id = QUuid::createUuid();
    sound.kind = MediaKind::audio;
    sound.sourceURL = QUrl(QStringLiteral("https://media.example/a/hum.mp3"));
    fixture.model->library().setAssets({picture, longClip, sound});

    fixture.form->setPickingFromLibrary(true);
    InspoFixture::settle();
    auto *sheet = fixture.form->findChild<SheetDialog *>();
    ASSERT_NE(sheet, nullptr);
    auto *picker = qobject_cast<MusicInspoLibraryPicker *>(sheet->view());
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->candidates().size(), 2u);
    // Tiles are numbered in the order of the candidates, so 0 is the picture and 1 the long clip.
    auto *tooLong = picker->findChild<QAbstractButton *>(QStringLiteral("MusicInspoLibraryPicker.tile.1"));
    ASSERT_NE(tooLong, nullptr);
    EXPECT_FALSE(tooLong->isEnabled());
    EXPECT_EQ(tooLong->toolTip(), QStringLiteral("Longer than 241 seconds"));
    picker->findChild<QAbstractButton *>(QStringLiteral("MusicInspoLibraryPicker.tile.0"))->click();
    InspoFixture::settle();
    EXPECT_FALSE(fixture.form->pickingFromLibrary());
    // The flag drops at once but the dialog may be deleted later. It has to be gone before the
    // picker is opened again below, or findChild could return the old one.
    EXPECT_TRUE(waitUntil([&] { return fixture.form->findChild<SheetDialog *>() == nullptr; }));
    ASSERT_EQ(fixture.model->draft().musicInspo.size(), 1u);
    // A copy, so it stays valid when the draft's list grows further down.
    const MusicInspo added = fixture.model->draft().musicInspo.front();
    EXPECT_EQ(added.url, QUrl(QStringLiteral("https://media.example/p/harbour.png")));
    EXPECT_EQ(added.title, QStringLiteral("Harbour"));
    EXPECT_EQ(added.preview, added.url);

    // The same piece again: the notice clears, nothing is added. The long clip cannot come in through the picker,
    // and a refusal stays until an addition.
    fixture.form->addFromLibrary(longClip);
    // The call before this one listed the clip, because adding it directly does not go through the
    // disabled tile. The one video place is now taken, so the second call meets the count and sets
    // the notice.
    fixture.form->addFromLibrary(longClip);
    EXPECT_EQ(fixture.form->inspoNotice(), QString::fromUtf8(kInspoVideoFullNotice));
    fixture.form->addFromLibrary(picture);
    EXPECT_EQ(fixture.form->inspoNotice(), std::nullopt);
    // The picture and one clip: neither the repeated clip nor the repeated picture was added.
    EXPECT_EQ(fixture.model->draft().musicInspo.size(), 2u);

    // Cancel closes the picker without a word.
    fixture.form->setPickingFromLibrary(true);
    InspoFixture::settle();
    auto *again = qobject_cast<MusicInspoLibraryPicker *>(fixture.form->findChild<SheetDialog *>()->view());
    again->findChild<QAbstractButton *>(QStringLiteral("MusicInspoLibraryPicker.cancel"))->click();
    InspoFixture::settle();
    EXPECT_FALSE(fixture.form->pickingFromLibrary());
    EXPECT_EQ(fixture.model->draft().musicInspo.size(), 2u);
}

TEST(MusicInspoForm, TheMenuOffersTheKindsTheToolTakesUntilTenAreListed)
{
    struct Case {
        const char *schema;
        std::vector<const char *> entries;
    };
    // Expected in menu order. My work and the picture entry come with pictures or videos; a tool
    // that takes sounds alone leaves just the sound entry.
    const Case cases[] = {
        {kInspoSchema, {"inspo.fromLibrary", "inspo.pictureFromDisk", "inspo.audioFromDisk"}},
        {R"({"type":"object","properties":{"prompt":{},"audio_urls":{}}})", {"inspo.audioFromDisk"}},
        {R"({"type":"object","properties":{"prompt":{},"video_urls":{}}})", {"inspo.fromLibrary", "inspo.pictureFromDisk"}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.schema);
        InspoFixture fixture;
        // The fixture began with kInspoSchema, so connecting again also shows that a form already
        // open follows a change of the tool.
        fixture.connectTools(fixture.own.id, {musicTool("generate_music", each.schema)});
        InspoFixture::settle();
        auto *menu = fixture.form->findChild<QToolButton *>(QStringLiteral("MusicStudioForm.inspoMenu"));
        ASSERT_NE(menu, nullptr);
        std::vector<QString> names;
        for (QAction *action : menu->menu()->actions())
            names.push_back(action->objectName());
        std::vector<QString> expected;
        for (const char *entry : each.entries)
            expected.push_back(QStringLiteral("MusicStudioForm.") + QString::fromLatin1(entry));
        EXPECT_EQ(names, expected);
    }

    // Ten listed: the menu rests; Sounds mode hides the row, the inspirations stay.
    InspoFixture fixture;
    // Five pictures and five sounds make the ten. The addresses all differ while the titles
    // repeat, which is why the chips are counted with visibleChips() and not through the map.
    for (int index = 0; index < 5; ++index)
        fixture.music->addMusicInspo(MusicInspo::Kind::image, QUrl(QStringLiteral("https://media.example/%1.png").arg(index)),
            QStringLiteral("p"), std::nullopt);
    for (int index = 0; index < 5; ++index)
        fixture.music->addMusicInspo(MusicInspo::Kind::audio, QUrl(QStringLiteral("https://media.example/%1.mp3").arg(index)),
            QStringLiteral("a"), std::nullopt);
    InspoFixture::settle();
    auto *menu = fixture.form->findChild<QToolButton *>(QStringLiteral("MusicStudioForm.inspoMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isEnabled());
    EXPECT_EQ(fixture.visibleChips(), 10);
    fixture.form->selectMode(MusicMode::sounds);
    InspoFixture::settle();
    // In Sounds mode the button is gone altogether, where at ten entries it was only disabled; the
    // draft keeps its list in both cases.
    EXPECT_EQ(fixture.form->findChild<QToolButton *>(QStringLiteral("MusicStudioForm.inspoMenu")), nullptr);
    EXPECT_EQ(fixture.model->draft().musicInspo.size(), 10u);
}

TEST(MusicInspoForm, TheLongFilmNoteStaysWhilePicturesAreLeft)
{
    InspoFixture fixture;
    // Lists the two frames as inspirations, so with the sound added next the draft holds three.
    fixture.music->makeSoundtrack({QUrl(QStringLiteral("https://media.example/f1.jpg")),
                                      QUrl(QStringLiteral("https://media.example/f2.jpg"))},
        QStringLiteral("Harbour"), std::nullopt);
    fixture.music->addMusicInspo(MusicInspo::Kind::audio, QUrl(QStringLiteral("https://media.example/hum.mp3")),
        QStringLiteral("hum"), std::nullopt);
    InspoFixture::settle();
    const auto note = [&] {
        // Looked up afresh on every call, so no pointer is kept across the changes between the
        // checks.
        auto *label = fixture.form->findChild<QLabel *>(QStringLiteral("MusicStudioForm.inspoLongFilm"));
        return label && label->isVisibleTo(fixture.form.get());
    };
    EXPECT_TRUE(note());
    // A copy taken before anything is removed: listed[1] is still the second frame after the first
    // has left the draft.
    std::vector<MusicInspo> listed = fixture.model->draft().musicInspo;
    ASSERT_EQ(listed.size(), 3u);
    fixture.form->removeInspo(listed[0]);
    InspoFixture::settle();
    EXPECT_TRUE(note());
    fixture.form->removeInspo(listed[1]);
    InspoFixture::settle();
    // The sound is left, the note goes with the last frame.
    EXPECT_EQ(fixture.model->draft().musicInspo.size(), 1u);
    EXPECT_FALSE(note());
}

// The seed's music engine takes pictures and sounds but no video: a clip from disk or from My work is refused before
// anything of it is uploaded, and the menu names what it takes. What the draft already holds that the engine has no
// place for (inspirations, a voice, lyrics from another engine) stays in sight with its remove button while the
// Create button names it.
TEST(MusicInspoForm, WhatTheEngineHasNoPlaceForIsRefusedBeforeItUploadsOrStaysRemovable)
{
    InspoFixture fixture(R"({"type":"object","properties":{"prompt":{},"image_urls":{},"audio_urls":{},"style":{}}})");
    // A length that would pass, so the refusal can only come from the engine taking no video.
    fixture.lengths = {{fixture.at("clip.mp4"), 3.0}};
    run(fixture.form->importFile(fixture.at("clip.mp4"), false));
    InspoFixture::settle();
    EXPECT_EQ(fixture.notice(), QStringLiteral("This engine takes no video inspirations."));
    GeneratedAsset clip;
    clip.id = QUuid::createUuid();
    clip.kind = MediaKind::video;
    clip.title = QStringLiteral("Ferry");
    clip.sourceURL = QUrl(QStringLiteral("https://media.example/v/ferry.mp4"));
    // The same refusal by the other way in, from My work, with the same words as for the file.
    fixture.form->addFromLibrary(clip);
    EXPECT_EQ(fixture.form->inspoNotice(), QStringLiteral("This engine takes no video inspirations."));
    EXPECT_TRUE(fixture.model->draft().musicInspo.empty());
    EXPECT_TRUE(fixture.uploads.empty()) << "nothing of the clip was uploaded";
    EXPECT_TRUE(fixture.measured.empty()) << "nor read for its length";
    auto *fromDisk = fixture.form->findChild<QAction *>(QStringLiteral("MusicStudioForm.inspo.pictureFromDisk"));
    ASSERT_NE(fromDisk, nullptr);
    // With video the entry would offer both kinds; here its text is narrowed to images.
    EXPECT_EQ(fromDisk->text(), QStringLiteral("Image from disk…"));
    // The same call that refused the clip accepts a picture, so it is the kind that is judged and
    // not the import from disk as such.
    run(fixture.form->importFile(fixture.at("sky.png"), false));
    EXPECT_EQ(fixture.titles(), std::vector<QString>{QStringLiteral("sky.png")});
    ASSERT_EQ(fixture.uploads.size(), 1u);
    fixture.uploads[0]->done.complete(QUrl(QStringLiteral("https://media.example/uploads/sky.png")));
    ASSERT_TRUE(waitUntil([&] { return fixture.model->draft().musicInspo.front().url.has_value(); }));

    // Another engine's video inspiration, voice and lyrics, on an engine with no place for any of them: each shows,
    // each can be removed, and the draft's check names them until they are.
    fixture.connectTools(fixture.own.id, {musicTool("generate_music", R"({"type":"object","properties":{"prompt":{},"style":{}}})")});
    // Added through the music model and not through the form, which would refuse it; this is how
    // the draft comes to hold something the engine cannot take.
    fixture.music->addMusicInspo(MusicInspo::Kind::video, QUrl(QStringLiteral("https://media.example/v/ferry.mp4")),
        QStringLiteral("Ferry"), std::nullopt);
    fixture.editDraft([](GenerationDraft &draft) {
        // The first entry is "sky.png" from the step above; without it the ferry video is the only
        // inspiration left.
        draft.musicInspo.erase(draft.musicInspo.begin());
        draft.prompt = QStringLiteral("A slow waltz for the harbour");
        draft.musicVoiceID = QStringLiteral("voice-1");
        draft.musicVoiceName = QStringLiteral("Harbour voice");
    });
    InspoFixture::settle();
    EXPECT_EQ(fixture.form->findChild<QToolButton *>(QStringLiteral("MusicStudioForm.inspoMenu")), nullptr) << "nothing more to add";
    ASSERT_EQ(fixture.visibleChips(), 1);
    // The message covers everything still in the way, so it gets shorter with each removal: voice
    // and inspirations, then the voice alone, then nothing.
    EXPECT_EQ(fixture.runs->validateDraft(), QStringLiteral("This engine takes no voice or inspirations: remove them or choose another engine."));
    fixture.chips().at(QStringLiteral("Ferry"))->findChild<QToolButton *>(QStringLiteral("MusicInspoChip.remove"))->click();
    InspoFixture::settle();
    EXPECT_EQ(fixture.runs->validateDraft(), QStringLiteral("This engine takes no voice: remove it or choose another engine."));
    auto *removeVoice = fixture.form->findChild<QToolButton *>(QStringLiteral("MusicVoiceMenu.remove"));
    ASSERT_NE(removeVoice, nullptr);
    // The button must be shown and not merely exist, since it is the user's only way here to clear
    // the voice.
    ASSERT_TRUE(removeVoice->isVisibleTo(fixture.form.get()));
    removeVoice->click();
    InspoFixture::settle();
    EXPECT_EQ(fixture.runs->validateDraft(), std::nullopt);
    EXPECT_EQ(fixture.form->findChild<QWidget *>(QStringLiteral("MusicStudioForm.inspo")), nullptr) << "the row goes with them";

    // The engine has "style" but no "lyrics", so the Advanced mode is offered while the lyrics in
    // the draft have no place.
    fixture.editDraft([](GenerationDraft &draft) {
        draft.musicMode = MusicMode::advanced;
        draft.musicStyle = QStringLiteral("waltz");
        draft.lyrics = QStringLiteral("[Verse]\nLights on the water");
    });
    InspoFixture::settle();
    EXPECT_EQ(fixture.runs->validateDraft(), QStringLiteral("This engine takes no lyrics: remove them or choose another engine."));
    auto *lyrics = fixture.form->findChild<QPlainTextEdit *>(QStringLiteral("MusicStudioForm.lyrics"));
    ASSERT_NE(lyrics, nullptr) << "the lyrics show so that they can go";
    // Emptied through the widget, so the edit has to travel to the draft. Once the draft holds no
    // lyrics the field goes away, so do not use this pointer after settling.
    lyrics->clear();
    InspoFixture::settle();
    EXPECT_TRUE(fixture.model->draft().lyrics.isEmpty());
    EXPECT_EQ(fixture.runs->validateDraft(), std::nullopt);
    EXPECT_EQ(fixture.form->findChild<QPlainTextEdit *>(QStringLiteral("MusicStudioForm.lyrics")), nullptr);
}

// A voice chosen for a song without words: the form says it will not sing, with Instrumental ticked or, in the
// Advanced mode, without lyrics; and no longer once the song has words.
TEST(MusicInspoForm, AVoiceChosenForAnInstrumentalIsSaidNotToSing)
{
    // This engine takes a voice, lyrics and the instrumental switch, so the note can only come
    // from what the draft says and not from something the tool lacks.
    InspoFixture fixture(R"({"type":"object","properties":{"prompt":{},"image_urls":{},"instrumental":{},"lyrics":{},)"
                         R"("style":{},"persona_id":{}}})");
    const auto said = [&] {
        auto *label = fixture.form->findChild<QLabel *>(QStringLiteral("MusicStudioForm.silentVoice"));
        return label && label->isVisibleTo(fixture.form.get());
    };
    // The edits add up: each one changes the draft the step before it left behind, so a step sets
    // only what differs and cannot be moved freely.
    const struct {
        const char *draft;
        std::function<void(GenerationDraft &)> edit;
        bool silent;
    } steps[] = {
        {"a voice, Instrumental unticked", [](GenerationDraft &d) {
             d.musicMode = MusicMode::simple;
             d.instrumental = false;
             d.musicVoiceID = QStringLiteral("voice-7");
         }, false},
        {"Instrumental ticked", [](GenerationDraft &d) { d.instrumental = true; }, true},
        {"no voice", [](GenerationDraft &d) { d.musicVoiceID.clear(); }, false},
        {"Advanced without lyrics", [](GenerationDraft &d) {
             d.musicVoiceID = QStringLiteral("voice-7");
             // Unticked again, so that the missing lyrics alone make the voice silent in this
             // step.
             d.instrumental = false;
             d.musicMode = MusicMode::advanced;
         }, true},
        {"Advanced with lyrics", [](GenerationDraft &d) { d.lyrics = QStringLiteral("[Verse]\nSalt on the rope"); }, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.draft);
        fixture.editDraft(step.edit);
        // The label follows the draft through the event loop, so it is read only after settling.
        InspoFixture::settle();
        EXPECT_EQ(said(), step.silent);
    }
}
