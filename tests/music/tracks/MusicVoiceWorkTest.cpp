// The making of an own singing voice and the lyrics writer over fake services and a test clock: the stretch of
// singing and the missing fields, a track voice as one plain call, a recording judged by its contents when chosen
// (one that holds no sound never uploaded or priced) and uploaded once across a new price check, the confirmed start with the quote's price and operation id, the watch of the new voice (by id, by name, a
// voice chosen meanwhile kept, a ready voice without an id not chosen, its 60 passes), and the lyrics' price,
// confirmation, polls and variants.
#include "Tessary/music/tracks/MusicVoiceWork.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/DamagedMediaFiles.h"
#include "tests/support/ListedPackages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <deque>

using namespace tessary;
using namespace tessary::test;

namespace {

JSONValue::Object object(const char *json)
{
    return *JSONValue::parse(QByteArray(json)).asObject();
}

// A real recording (12 s of a tone, written by sox: a voice is learnt from 10–30 s of it) in the test's folder, or
// one of `seconds`: a recording is judged by its contents before it is uploaded.
QString recording(const char *name, double seconds = 12)
{
    static QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QString::fromLatin1(name));
    if (!QFile::exists(path)
        && !ranTool(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"),
                                               QStringLiteral("-c"), QStringLiteral("1"), path, QStringLiteral("synth"),
                                               QString::number(seconds), QStringLiteral("sine"), QStringLiteral("330")}))
        return {};
    return path;
}

MusicVoiceForm filledForm(MusicVoiceForm::Source source)
{
    MusicVoiceForm form;
    form.source = source;
    form.name = QStringLiteral("  Warm alto\t");
    form.description = QStringLiteral("breathy");
    form.trackID = QStringLiteral("track-7");
    if (source == MusicVoiceForm::Source::recording)
        form.recording = recording("take.wav");
    return form;
}

TEST(MusicVoiceForm, TheStretchOfSingingAndTheFirstMissingField)
{
    const QString span = QString::fromUtf8("10–30 seconds of singing");
    const struct {
        const char *start;
        const char *end;
        bool accepted;
    } spans[] = {{"0", "20", true}, {"10", "40", true}, {"5,5", "20", true}, {" 1.5\t", "31.5", true},
        {"10", "40.5", false}, {"0", "9.9", false}, {"-1", "15", false}, {"", "20", false}, {"1,000", "20", true},
        {"1e1", "30", false}, {"ten", "30", false}};
    for (const auto &row : spans) {
        MusicVoiceForm form = filledForm(MusicVoiceForm::Source::track);
        form.start = QString::fromUtf8(row.start);
        form.end = QString::fromUtf8(row.end);
        EXPECT_EQ(missingField(form), row.accepted ? std::nullopt : std::optional<QString>(span))
            << row.start << " " << row.end;
    }

    // The first check that fails is the one named.
    MusicVoiceForm recording = filledForm(MusicVoiceForm::Source::recording);
    recording.recording.reset();
    EXPECT_EQ(missingField(recording), QStringLiteral("Recording"));
    recording.name = QStringLiteral(" \t");
    EXPECT_EQ(missingField(recording), QStringLiteral("Name"));
    MusicVoiceForm track = filledForm(MusicVoiceForm::Source::track);
    track.trackID.clear();
    EXPECT_EQ(missingField(track), QStringLiteral("Track"));
    track.description = QStringLiteral("\t ");
    EXPECT_EQ(missingField(track), QStringLiteral("Description"));

    // The arguments: trimmed texts, the span as numbers, the track for a track voice, the upload when given.
    MusicVoiceForm sent = filledForm(MusicVoiceForm::Source::track);
    sent.start = QStringLiteral("5,5");
    EXPECT_EQ(JSONValue(arguments(sent, std::nullopt)),
        JSONValue::parse(R"({"name":"Warm alto","description":"breathy","vocal_start":5.5,"vocal_end":20,"track_id":"track-7"})"));
    const JSONValue::Object uploaded =
        arguments(filledForm(MusicVoiceForm::Source::recording), QUrl(QStringLiteral("https://media.example/take.wav")));
    EXPECT_EQ(uploaded.count(QStringLiteral("track_id")), 0u);
    EXPECT_EQ(uploaded.at(QStringLiteral("upload_url")), JSONValue(QStringLiteral("https://media.example/take.wav")));
}

// music_voice_create answered from a queue (an error once it runs out), every call kept; uploads counted.
struct FakeVoiceService {
    struct Call {
        JSONValue::Object arguments;
        std::optional<MusicConfirmation> confirmation;
    };

    MusicVoiceCreation::Services services()
    {
        MusicVoiceCreation::Services made;
        made.create = [this](JSONValue::Object arguments,
                          std::optional<MusicConfirmation> confirmation) -> QCoro::Task<JSONValue::Object> {
            calls.push_back({arguments, confirmation});
            if (replies.empty())
                throw MCPClientError::transport(0, QStringLiteral("The service is busy."));
            const QByteArray reply = replies.front();
            replies.pop_front();
            co_return *JSONValue::parse(reply).asObject();
        };
        made.upload = [this](QString file) -> QCoro::Task<QUrl> {
            uploads.append(file);
            if (failUploads)
                throw MCPClientError::transport(0, QStringLiteral("Upload refused."));
            co_return QUrl(QStringLiteral("https://media.example/upload-%1").arg(uploads.size()));
        };
        return made;
    }

    std::deque<QByteArray> replies;
    std::vector<Call> calls;
    QStringList uploads;
    bool failUploads = false;
};

using Case = MusicVoiceCreation::Stage::Case;

TEST(MusicVoiceCreation, ATrackVoiceIsOnePlainCallAndARecordingIsUploadedOnceAcrossPriceChecks)
{
    {
        FakeVoiceService service;
        service.replies = {R"({"id":"voice-9","status":"training"})"};
        MusicVoiceCreation creation(service.services(), filledForm(MusicVoiceForm::Source::track));
        run(creation.begin());
        ASSERT_EQ(service.calls.size(), 1u);
        EXPECT_FALSE(service.calls[0].confirmation);
        EXPECT_TRUE(service.uploads.isEmpty());
        EXPECT_EQ(creation.stage().which, Case::waiting);
    }

    FakeVoiceService service;
    MusicVoiceCreation creation(service.services(), filledForm(MusicVoiceForm::Source::recording));
    // The upload goes through, the price check fails: pressed again, the upload is reused.
    service.replies = {};
    run(creation.begin());
    EXPECT_EQ(creation.stage().which, Case::failed);
    service.replies = {R"({"confirm_required":true,"cost_credits":"12 cr","op_id":"op-1"})"};
    run(creation.begin());
    EXPECT_EQ(creation.stage(), (MusicVoiceCreation::Stage{Case::failed, 0, std::nullopt,
                                    QStringLiteral("The server did not name a price for this action")}));
    service.replies = {R"({"confirm_required":true,"cost_credits":"12","op_id":12345})"};
    run(creation.begin());
    EXPECT_EQ(service.uploads, QStringList{recording("take.wav")});
    EXPECT_EQ(creation.stage(), (MusicVoiceCreation::Stage{Case::quoted, 12, QStringLiteral("12345"), {}}));
    for (const auto &call : service.calls) {
        EXPECT_FALSE(call.confirmation);
        EXPECT_EQ(call.arguments.at(QStringLiteral("upload_url")), JSONValue(QStringLiteral("https://media.example/upload-1")));
    }

    // The start answers a new price: shown, with its new operation id; then confirmed with it.
    service.replies = {R"({"confirm_required":true,"cost_credits":14,"op_id":"op-2"})", R"({"id":"voice-3"})"};
    run(creation.confirm(MusicConfirmation{12, QStringLiteral("12345")}));
    EXPECT_EQ(creation.stage(), (MusicVoiceCreation::Stage{Case::quoted, 14, QStringLiteral("op-2"), {}}));
    run(creation.confirm(MusicConfirmation{14, QStringLiteral("op-2")}));
    EXPECT_EQ(creation.stage().which, Case::waiting);
    EXPECT_EQ(service.calls.back().confirmation, (MusicConfirmation{14, QStringLiteral("op-2")}));

    // Another file is uploaded anew; a failed upload is tried again the next time.
    MusicVoiceCreation again(service.services(), filledForm(MusicVoiceForm::Source::recording));
    service.failUploads = true;
    run(again.begin());
    EXPECT_EQ(again.stage().which, Case::failed);
    service.failUploads = false;
    run(again.chooseRecording(recording("other.wav")));
    service.replies = {R"({"confirm_required":true,"cost_credits":12})"};
    run(again.begin());
    EXPECT_EQ(service.uploads.last(), recording("other.wav"));
    EXPECT_EQ(service.uploads.size(), 3);
    EXPECT_EQ(again.stage(), (MusicVoiceCreation::Stage{Case::quoted, 12, std::nullopt, {}}));
}

// The stretch of singing follows the recording chosen: the sheet's 0 to 20 s never goes for a recording of 10 s, a
// stretch that lies within the recording stays as it was typed, and one too short to learn a voice from sends nothing.
TEST(MusicVoiceCreation, TheStretchOfSingingFollowsTheRecordingsLength)
{
    ASSERT_LISTED_INSTALLED("sox");
    const struct {
        const char *file;
        double seconds;
        const char *start; // as typed before the recording is chosen
        const char *end;
        const char *sentStart; // empty: nothing is sent
        const char *sentEnd;
    } rows[] = {
        {"ten.wav", 10, "0", "20", "0", "10"},
        {"long.wav", 40, "0", "20", "0", "20"},
        {"typed.wav", 40, "5", "25", "5", "25"},
        {"past.wav", 24, "5", "25", "0", "24"},
        {"longest.wav", 45, "20", "60", "0", "30"},
        {"short.wav", 6, "0", "20", "", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file);
        FakeVoiceService service;
        service.replies = {R"({"confirm_required":true,"cost_credits":12})"};
        MusicVoiceForm form = filledForm(MusicVoiceForm::Source::recording);
        form.recording.reset();
        form.start = QString::fromLatin1(row.start);
        form.end = QString::fromLatin1(row.end);
        MusicVoiceCreation creation(service.services(), form);
        run(creation.chooseRecording(recording(row.file, row.seconds)));
        ASSERT_EQ(creation.form().recording, recording(row.file, row.seconds));
        run(creation.begin());
        if (*row.sentStart == '\0') {
            EXPECT_EQ(missingField(creation.form()), QString::fromUtf8("10–30 seconds of singing"));
            EXPECT_TRUE(service.uploads.isEmpty());
            EXPECT_TRUE(service.calls.empty());
            continue;
        }
        ASSERT_EQ(service.calls.size(), 1u);
        EXPECT_EQ(service.calls[0].arguments.at(QStringLiteral("vocal_start")), JSONValue(QString::fromLatin1(row.sentStart).toDouble()));
        EXPECT_EQ(service.calls[0].arguments.at(QStringLiteral("vocal_end")), JSONValue(QString::fromLatin1(row.sentEnd).toDouble()));
        EXPECT_EQ(creation.stage().which, Case::quoted);
    }
}

TEST(MusicVoiceCreation, ARecordingThatHoldsNoSoundIsRefusedWhenChosenAndNeverUploadedOrPriced)
{
    ASSERT_LISTED_INSTALLED("sox", "ffmpeg");
    QTemporaryDir folder;
    const QString zeros = zeroedWave(folder.path(), QStringLiteral("zeros.wav"));
    const QString picture = QDir(folder.path()).filePath(QStringLiteral("singing.wav"));
    {
        QFile text(picture);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a recording at all, only words under a sound's name\n");
    }
    FakeVoiceService service;
    service.replies = {R"({"confirm_required":true,"cost_credits":12})"};
    MusicVoiceForm form = filledForm(MusicVoiceForm::Source::recording);
    form.recording.reset();
    MusicVoiceCreation creation(service.services(), form);
    const struct {
        QString file;
        const char *refusal;
    } refused[] = {{zeros, "zeros.wav is not a sound"}, {picture, "singing.wav is not a sound"},
        {QDir(folder.path()).filePath(QStringLiteral("gone.wav")), "gone.wav could not be read: the file does not exist"}};
    for (const auto &row : refused) {
        SCOPED_TRACE(row.refusal);
        run(creation.chooseRecording(row.file));
        EXPECT_EQ(creation.recordingRefusal(), QString::fromUtf8(row.refusal));
        EXPECT_EQ(creation.form().recording, std::nullopt) << "the form keeps what it had";
        EXPECT_EQ(missingField(creation.form()), QStringLiteral("Recording"));
        run(creation.begin());
        EXPECT_TRUE(service.uploads.isEmpty());
        EXPECT_TRUE(service.calls.empty());
    }
    // A real recording chosen next is taken, and the refusal goes.
    run(creation.chooseRecording(recording("take.wav")));
    EXPECT_EQ(creation.recordingRefusal(), std::nullopt);
    EXPECT_EQ(creation.form().recording, recording("take.wav"));
    // A bad one chosen after it is refused and the good one stays.
    run(creation.chooseRecording(zeros));
    EXPECT_EQ(creation.form().recording, recording("take.wav"));
    run(creation.begin());
    EXPECT_EQ(service.uploads, QStringList{recording("take.wav")});
    EXPECT_EQ(creation.stage().which, Case::quoted);

    // A form given with a recording that holds no sound (never chosen through the sheet) is judged before its upload.
    FakeVoiceService other;
    MusicVoiceForm given = filledForm(MusicVoiceForm::Source::recording);
    given.recording = zeros;
    MusicVoiceCreation withZeros(other.services(), given);
    run(withZeros.begin());
    EXPECT_EQ(withZeros.recordingRefusal(), QStringLiteral("zeros.wav is not a sound"));
    EXPECT_TRUE(other.uploads.isEmpty());
    EXPECT_TRUE(other.calls.empty());
    EXPECT_EQ(withZeros.stage().which, Case::editing);
}

// The voices the watch reads: each load moves on to the next list of `rounds` (the last one stays).
struct FakeVoices {
    MusicVoiceWatch::Services services()
    {
        MusicVoiceWatch::Services made;
        made.load = [this]() -> QCoro::Task<> {
            ++loads;
            if (loads == pickAt)
                chosen = QStringLiteral("persona-other");
            if (!rounds.empty() && rounds.size() > 1)
                rounds.pop_front();
            co_return;
        };
        made.voices = [this] { return rounds.empty() ? std::vector<MusicVoice>{} : rounds.front(); };
        made.chosenVoiceID = [this] { return chosen; };
        made.select = [this](const MusicVoice &voice) {
            chosen = voice.voiceID.value_or(QString());
            ++selections;
        };
        made.sleeper = sleeper;
        return made;
    }

    static MusicVoice voice(const char *id, const char *name, bool ready, const char *voiceID = nullptr,
        const char *error = nullptr)
    {
        MusicVoice made;
        made.id = QString::fromLatin1(id);
        made.name = QString::fromLatin1(name);
        made.ready = ready;
        if (voiceID)
            made.voiceID = QString::fromLatin1(voiceID);
        if (error)
            made.error = QString::fromLatin1(error);
        return made;
    }

    TestClock clock;
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(clock);
    std::deque<std::vector<MusicVoice>> rounds;
    QString chosen;
    int loads = 0;
    int pickAt = -1;
    int selections = 0;
};

TEST(MusicVoiceWatch, FindsTheVoiceByIdThenByNameKeepsAVoicePickedMeanwhileAndNeverChoosesOneWithoutAnId)
{
    using State = MusicVoiceWatch::State;
    {
        // By its id, though an older voice bears the same name; ready on the second read.
        FakeVoices voices;
        voices.rounds = {{FakeVoices::voice("v-old", "Alto", true, "p-old"), FakeVoices::voice("v-new", "Alto", false)},
            {FakeVoices::voice("v-old", "Alto", true, "p-old"), FakeVoices::voice("v-new", "Alto", false)},
            {FakeVoices::voice("v-old", "Alto", true, "p-old"), FakeVoices::voice("v-new", "Alto", true, "p-new")}};
        MusicVoiceWatch watch(voices.services());
        run(watch.watch(QStringLiteral("v-new"), QStringLiteral("Alto")));
        EXPECT_EQ(watch.state(), State::ready);
        EXPECT_EQ(voices.chosen, QStringLiteral("p-new"));
        EXPECT_EQ(voices.loads, 2);
        EXPECT_EQ(voices.sleeper->sleepCount(), 2);
    }
    {
        // Without an id, by the name that was sent (the first of that name); a failure is reworded and ends it.
        FakeVoices voices;
        voices.rounds = {{FakeVoices::voice("v-1", "Alto", false, nullptr, "Failed"), FakeVoices::voice("v-2", "Alto", true, "p-2")}};
        MusicVoiceWatch watch(voices.services());
        run(watch.watch(std::nullopt, QStringLiteral(" Alto ")));
        EXPECT_EQ(watch.state(), State::failed);
        EXPECT_EQ(watch.failure(), QStringLiteral("Failed"));
        EXPECT_EQ(voices.selections, 0);
    }
    {
        // The person picks another voice while it is made: the new voice is ready, the pick stays.
        FakeVoices voices;
        voices.pickAt = 1;
        voices.rounds = {{FakeVoices::voice("v-1", "Alto", false)}, {FakeVoices::voice("v-1", "Alto", true, "p-1")}};
        MusicVoiceWatch watch(voices.services());
        run(watch.watch(QStringLiteral("v-1"), QStringLiteral("Alto")));
        EXPECT_EQ(watch.state(), State::ready);
        EXPECT_EQ(voices.chosen, QStringLiteral("persona-other"));
        EXPECT_EQ(voices.selections, 0);
    }
    {
        // Ready without an id: never chosen; after the 60th pass it says the voice cannot be used yet.
        FakeVoices voices;
        voices.rounds = {{FakeVoices::voice("v-1", "Alto", true)}};
        MusicVoiceWatch watch(voices.services());
        run(watch.watch(QStringLiteral("v-1"), QStringLiteral("Alto")));
        EXPECT_EQ(voices.loads, MusicVoiceWatch::kMaximumPasses);
        EXPECT_EQ(voices.selections, 0);
        EXPECT_EQ(watch.state(), State::failed);
        EXPECT_TRUE(watch.failure().contains(QStringLiteral("cannot be used yet")));
    }
    {
        // Never there: 60 passes, then it ends still waiting.
        FakeVoices voices;
        MusicVoiceWatch watch(voices.services());
        run(watch.watch(QStringLiteral("v-1"), QStringLiteral("Alto")));
        EXPECT_EQ(voices.loads, MusicVoiceWatch::kMaximumPasses);
        EXPECT_EQ(watch.state(), State::waiting);
    }
}

// music_lyrics and music_lyrics_result answered from queues; every call kept.
struct FakeLyricsService {
    struct Call {
        QString name;
        JSONValue::Object arguments;
        std::optional<MusicConfirmation> confirmation;
    };

    MusicLyricsRun::Services services()
    {
        MusicLyricsRun::Services made;
        made.call = [this](QString name, JSONValue::Object arguments,
                        std::optional<MusicConfirmation> confirmation) -> QCoro::Task<JSONValue::Object> {
            calls.push_back({name, arguments, confirmation});
            std::deque<QByteArray> &queue = name == QLatin1String("music_lyrics") ? replies : results;
            if (queue.empty()) {
                if (name == QLatin1String("music_lyrics_result"))
                    co_return object(R"({"status":"pending"})");
                throw MCPClientError::transport(0, QStringLiteral("lost"));
            }
            const QByteArray reply = queue.front();
            queue.pop_front();
            co_return *JSONValue::parse(reply).asObject();
        };
        made.sleeper = sleeper;
        made.useLyrics = [this](const QString &text, const QString &title) {
            lyrics = text;
            if (this->title.isEmpty())
                this->title = title;
        };
        return made;
    }

    TestClock clock;
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(clock);
    std::deque<QByteArray> replies;
    std::deque<QByteArray> results;
    std::vector<Call> calls;
    QString lyrics;
    QString title;
};

TEST(MusicLyricsRun, PriceConfirmationPollsAndVariants)
{
    using LyricsCase = MusicLyricsRun::Stage::Case;
    FakeLyricsService service;
    MusicLyricsRun run(service.services());
    run.setIdea(QStringLiteral(" \n "));
    EXPECT_FALSE(run.canAskPrice());
    run.setIdea(QString(250, u'a'));
    EXPECT_EQ(run.idea().size(), 200);

    // A price that does not read is no price; one written as "12" is.
    run.setIdea(QStringLiteral("  a song about the sea\n"));
    service.replies = {R"({"cost_credits":"12 cr","op_id":"op-1"})"};
    test::run(run.askPrice());
    EXPECT_EQ(run.stage().which, LyricsCase::failed);
    EXPECT_EQ(service.calls.back().arguments.at(QStringLiteral("prompt")), JSONValue(QStringLiteral("a song about the sea")));
    service.replies = {R"({"cost_credits":"12"})"};
    test::run(run.askPrice());
    EXPECT_EQ(run.stage(), (MusicLyricsRun::Stage{LyricsCase::quoted, 12, std::nullopt, {}}));

    // The start answers a new price; confirmed again, it starts and the poll finds two variants of four elements.
    service.replies = {R"({"confirm_required":true,"cost_credits":15,"op_id":77})",
        R"({"task_id":"t-1","status":"pending"})"};
    test::run(run.confirm());
    EXPECT_EQ(run.stage(), (MusicLyricsRun::Stage{LyricsCase::quoted, 15, QStringLiteral("77"), {}}));
    service.results = {R"({"status":"pending"})",
        R"({"status":"SUCCESS","variants":[{"title":"","text":"one"},{"title":"x","text":""},"plain",{"title":"Two","text":"two"}]})"};
    test::run(run.confirm());
    ASSERT_TRUE(waitUntil([&] { return run.stage().which == LyricsCase::ready; }));
    ASSERT_EQ(service.calls.size(), 6u);
    EXPECT_EQ(service.calls[3].confirmation, (MusicConfirmation{15, QStringLiteral("77")}));
    EXPECT_EQ(run.variants(), (std::vector<MusicLyricsRun::Variant>{{QString(), QStringLiteral("one")},
                                  {QStringLiteral("Two"), QStringLiteral("two")}}));
    EXPECT_EQ(service.calls.back().arguments.at(QStringLiteral("task_id")), JSONValue(QStringLiteral("t-1")));

    // A title already in the draft stays.
    service.title = QStringLiteral("My title");
    run.useVariant(run.variants()[1]);
    EXPECT_EQ(service.lyrics, QStringLiteral("two"));
    EXPECT_EQ(service.title, QStringLiteral("My title"));

    // "fail" in any case ends it; 60 pending answers end in "Still working".
    for (const auto &[result, text] : {std::pair{R"({"status":"failed"})", "The music service could not do it"},
             {R"({"status":"pending"})", "Still working. Try again in a minute."}}) {
        FakeLyricsService other;
        MusicLyricsRun polled(other.services());
        other.results = {result};
        const size_t before = other.calls.size();
        test::run(polled.poll(QStringLiteral("t-2")));
        EXPECT_EQ(polled.stage().text, QString::fromLatin1(text));
        if (polled.stage().text.startsWith(QLatin1String("Still")))
            EXPECT_EQ(other.calls.size() - before, size_t(MusicLyricsRun::kMaximumPolls));
    }
}

} // namespace

// A priced voice or lyrics request whose confirmed answer is lost: its price and operation id stay, and the next
// press sends the same request again.
TEST(MusicPaidLostAnswer, AVoiceAndLyricsAreCheckedAgainWithTheirOwnOperationId)
{
    {
        SCOPED_TRACE("a voice from a recording");
        FakeVoiceService service;
        MusicVoiceCreation::Services services = service.services();
        bool lose = true;
        const auto answer = services.create;
        services.create = [&, answer](JSONValue::Object arguments, std::optional<MusicConfirmation> confirmation)
            -> QCoro::Task<JSONValue::Object> {
            if (confirmation && lose) {
                service.calls.push_back({arguments, confirmation});
                throw MCPClientError::connectionLost(QStringLiteral("reset"));
            }
            co_return co_await answer(arguments, confirmation);
        };
        MusicVoiceCreation creation(services, filledForm(MusicVoiceForm::Source::recording));
        service.replies = {R"({"confirm_required":true,"cost_credits":12,"op_id":"op-1"})", R"({"id":"voice-3"})"};
        run(creation.begin());
        run(creation.confirm(MusicConfirmation{12, QStringLiteral("op-1")}));
        ASSERT_EQ(creation.stage().which, MusicVoiceCreation::Stage::Case::lost);
        EXPECT_EQ(creation.stage().text, paidCallLostText());
        lose = false;
        run(creation.checkAgain());
        EXPECT_EQ(creation.stage().which, MusicVoiceCreation::Stage::Case::waiting);
        ASSERT_EQ(service.calls.size(), 3u);
        EXPECT_EQ(service.calls[2].confirmation, (MusicConfirmation{12, QStringLiteral("op-1")}));
        EXPECT_EQ(service.calls[2].arguments, service.calls[1].arguments);
    }
    {
        SCOPED_TRACE("lyrics");
        FakeLyricsService service;
        MusicLyricsRun::Services services = service.services();
        bool lose = true;
        const auto answer = services.call;
        services.call = [&, answer](QString name, JSONValue::Object arguments, std::optional<MusicConfirmation> confirmation)
            -> QCoro::Task<JSONValue::Object> {
            if (confirmation && lose) {
                service.calls.push_back({name, arguments, confirmation});
                throw MCPClientError::invalidResponse();
            }
            co_return co_await answer(name, arguments, confirmation);
        };
        MusicLyricsRun lyrics(services);
        lyrics.setIdea(QStringLiteral("a song about the sea"));
        service.replies = {R"({"confirm_required":true,"cost_credits":3,"op_id":"op-7"})", R"({"task_id":"t-1"})"};
        run(lyrics.askPrice());
        run(lyrics.confirm());
        ASSERT_EQ(lyrics.stage().which, MusicLyricsRun::Stage::Case::lost);
        // A sheet opened again keeps the lost request.
        lyrics.reset();
        EXPECT_EQ(lyrics.stage().which, MusicLyricsRun::Stage::Case::lost);
        lose = false;
        run(lyrics.confirm());
        EXPECT_EQ(lyrics.stage().which, MusicLyricsRun::Stage::Case::writing);
        ASSERT_EQ(service.calls.size(), 3u);
        EXPECT_EQ(service.calls[2].confirmation, (MusicConfirmation{3, QStringLiteral("op-7")}));
        lyrics.cancel();
    }
}
