// The music operations against the local stand-in, signed in as the storyboard workspace's provider: the prices
// of its action tool, a quote and its start charged once however often the start is sent, a number operation id
// under a German locale, a start at a risen price, the results of a job, the voices, and a file inspiration
// uploaded through the workspace's storage.
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestCATrustingNetwork.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

using namespace tessary;
using namespace tessary::test;

namespace {

// A start's arguments as the paid road confirms them at `confirmation`.
JSONValue::Object confirmedStart(JSONValue::Object arguments, const MusicConfirmation &confirmation)
{
    // Built through the paid call's own receipt and not by hand, so the tests send the arguments
    // that a confirmed purchase would produce.
    PaidCallRequest request;
    request.arguments = std::move(arguments);
    // The id in the resulting call is the one from the quote: with this flag off the starts below
    // still carry the quote's op_id.
    request.takesOperationID = false;
    // The work is dereferenced without a check, so the account and the name given here must form a
    // valid one.
    return confirmedCallReceipt(std::move(request), {confirmation.cost, confirmation.opID},
        *PaidWork::of(QStringLiteral("acct-1"), QStringLiteral("music")), QDateTime::currentDateTimeUtc())
        .arguments;
}


// Construction ends with a signed-in model, so a test can call the service at once. Scenarios are
// set after that and before the first music call they should affect.
struct MusicServiceFixture : WorkspaceServiceFixture {
    MusicServiceFixture()
    {
        const QSslConfiguration tls = service.sslConfigurationTrustingTestCa();
        environment.makeNetworkAccess = [tls](QObject *parent) { return new TestCATrustingNetwork(tls, parent); };
        start();
        // The parts are attached once start() has provided the model and before the sign-in, so
        // they are present when the provider connects.
        StoryboardProjects::attach(*model);
        WorkspaceToolHub::attach(*model);
        StoryboardEditing::attach(*model);
        GenerationRuns::attach(*model);
        music = MusicOperations::attach(*model);
        connectAndSignIn();
    }

    [[nodiscard]] QJsonObject musicState() const
    {
        // Asked anew at each call, so the result is a snapshot: a test that wants the count after
        // a start has to call this again. A body that is no JSON object gives an empty one, whose
        // counters read as 0.
        return QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__music"))).object();
    }

    MusicOperations *music = nullptr;
};

QJsonObject json(const char *text)
{
    // Comparing parsed objects ignores the order of keys, so the expected texts below need not be
    // sorted.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QString text(const JSONValue::Object &reply, const char *key)
{
    const auto found = reply.find(QString::fromLatin1(key));
    // A missing key and a value without a plain text both give an empty string. Booleans come out
    // as words, which is how confirm_required can be compared with "true" below.
    return found == reply.end() ? QString() : found->second.plainText().value_or(QString());
}

} // namespace

TEST(MusicOperationsService, AQuotedStartIsChargedOnceAndFollowedToItsResult)
{
    MusicServiceFixture fixture;
    // Two polls answer pending and the third is ready, which is where the count of three polls at
    // the end comes from.
    fixture.service.setScenario({{QStringLiteral("musicPendingPolls"), 2}});
    MusicOperations &music = *fixture.music;
    EXPECT_EQ(music.serviceProviderID(), fixture.standInID);
    // The stand-in's schema: numbers, "12" as a text, album_art unpriced, remaster priced but not listed.
    EXPECT_EQ(music.musicActionPrices(),
        (std::map<QString, double>{{QStringLiteral("cover"), 10}, {QStringLiteral("extend"), 12},
            {QStringLiteral("mashup"), 15}, {QStringLiteral("replace_section"), 8}, {QStringLiteral("add_vocals"), 10},
            {QStringLiteral("add_instrumental"), 10}, {QStringLiteral("stems"), 6}, {QStringLiteral("stems_split"), 20},
            {QStringLiteral("wav"), 2}, {QStringLiteral("midi"), 4}, {QStringLiteral("music_video"), 25}}));

    JSONValue::Object arguments;
    arguments[QStringLiteral("track_id")] = JSONValue("t-1");
    arguments[QStringLiteral("prompt")] = JSONValue("slower, with strings");
    // Without a confirmation this is a price request. The action is not among the arguments; the
    // call adds it from its first parameter.
    const JSONValue::Object quote = run(music.runMusicAction(QStringLiteral("cover"), arguments, std::nullopt));
    const std::optional<MusicConfirmation> confirmation = musicConfirmation(quote);
    // Both are needed, because the operation id is dereferenced further down to look up the
    // charge.
    ASSERT_TRUE(confirmation && confirmation->opID);
    EXPECT_EQ(confirmation->cost, 10);
    EXPECT_EQ(fixture.musicState()[QStringLiteral("totalCharges")].toInt(), 0);

    // Confirmed as the paid road builds the call.
    const JSONValue::Object confirmed = confirmedStart(arguments, *confirmation);
    // The confirmed arguments are kept in a variable so that the second start is identical,
    // operation id included. That id is what lets the service recognise the repeat.
    const JSONValue::Object started = run(music.runMusicAction(QStringLiteral("cover"), confirmed, confirmation));
    // The answer of the start is lost to the person; the same start goes again and is the same job.
    const JSONValue::Object again = run(music.runMusicAction(QStringLiteral("cover"), confirmed, confirmation));
    const QString job = text(started, "job_id");
    ASSERT_FALSE(job.isEmpty());
    EXPECT_EQ(text(again, "job_id"), job);
    const QJsonObject state = fixture.musicState();
    // This counts charges and not credits: one charge for a price of 10, although the entry under
    // the same operation id has seen two calls.
    EXPECT_EQ(state[QStringLiteral("totalCharges")].toInt(), 1);
    EXPECT_EQ(state[QStringLiteral("charges")][*confirmation->opID][QStringLiteral("calls")].toInt(), 2);

    const std::vector<QJsonObject> sent = fixture.service.toolArguments(QLatin1String("music_action"));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], json(R"({"action":"cover","track_id":"t-1","prompt":"slower, with strings"})"));
    // The expected start is derived from the quote as it was really sent, so any difference other
    // than these three keys shows up as a failure.
    QJsonObject start = sent[0];
    start[QStringLiteral("confirm")] = true;
    start[QStringLiteral("expected_cost")] = 10;
    start[QStringLiteral("op_id")] = *confirmation->opID;
    EXPECT_EQ(sent[1], start);
    EXPECT_EQ(sent[2], start);

    // Followed until it is ready: twice pending, then the new track's files.
    JSONValue::Object result;
    // The empty result has no status, so the first poll always goes out. With two pending answers
    // the loop ends after three rounds; the bound of 5 keeps a job that never finishes from
    // hanging the test.
    for (int poll = 0; poll < 5 && text(result, "status") != QLatin1String("ready"); ++poll)
        result = run(music.musicResult(job, std::nullopt));
    EXPECT_EQ(text(result, "status"), QStringLiteral("ready"));
    const std::vector<QJsonObject> polls = fixture.service.toolArguments(QLatin1String("music_result"));
    ASSERT_EQ(polls.size(), 3u);
    EXPECT_EQ(polls[0], json((R"({"job_id":")" + job.toStdString() + R"("})").c_str()));
    const JSONValue::Array *urls = result.at(QStringLiteral("urls")).asArray();
    ASSERT_TRUE(urls);
    ASSERT_EQ(urls->size(), 2u);
    EXPECT_TRUE(urls->front().asString()->startsWith(QLatin1String("https://")));
}

TEST(MusicOperationsService, ANumberOperationIDGoesBackAsItsDigitsUnderAGermanLocale)
{
    const QLocale saved;
    // German number formatting groups digits with a point, so an id formatted through the default
    // locale would become 12.345 and match no quote.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MusicServiceFixture fixture;
    fixture.service.setScenario({{QStringLiteral("musicOpIDForm"), QStringLiteral("number")},
        {QStringLiteral("musicPendingPolls"), 0}});
    JSONValue::Object arguments;
    arguments[QStringLiteral("track_id")] = JSONValue("t-7");
    const JSONValue::Object quote = run(fixture.music->runMusicAction(QStringLiteral("stems"), arguments, std::nullopt));
    // The id must really arrive as a number, or the conversion to digits checked next would not be
    // exercised.
    EXPECT_TRUE(quote.at(QStringLiteral("op_id")).isNumber());
    const auto confirmation = musicConfirmation(quote);
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->opID, QStringLiteral("12345"));
    const JSONValue::Object started = run(
        fixture.music->runMusicAction(QStringLiteral("stems"), confirmedStart(arguments, *confirmation), confirmation));
    // Restored before the remaining checks, which do not depend on the locale.
    QLocale::setDefault(saved);

    EXPECT_EQ(fixture.service.toolArguments(QLatin1String("music_action")).back()[QStringLiteral("op_id")],
        QJsonValue(QStringLiteral("12345")));
    // The ledger has the charge under the plain digits, with the 6 credits that the stems action
    // is listed at.
    EXPECT_EQ(fixture.musicState()[QStringLiteral("charges")][QStringLiteral("12345")][QStringLiteral("credits")].toInt(), 6);
    // A file action is followed with its operation and ends in its files.
    EXPECT_EQ(text(started, "operation"), QStringLiteral("stems"));
    // The operation comes from the answer to the start and goes back with the poll. The cover job
    // above was polled without one.
    const JSONValue::Object result
        = run(fixture.music->musicResult(text(started, "job_id"), text(started, "operation")));
    EXPECT_EQ(text(result, "status"), QStringLiteral("ready"));
    EXPECT_TRUE(result.at(QStringLiteral("urls")).at(0).asString()->endsWith(QLatin1String("/vocals.wav")));
    EXPECT_EQ(fixture.service.toolArguments(QLatin1String("music_result")).back()[QStringLiteral("operation")],
        QJsonValue(QStringLiteral("stems")));
}

TEST(MusicOperationsService, AStartAtARisenPriceIsAskedAgainAndChargedOnceAtTheNewPrice)
{
    MusicServiceFixture fixture;
    // The rise applies after the first quote: wav is listed at 2, so the next price is 2 + 5 = 7.
    fixture.service.setScenario({{QStringLiteral("musicPriceRise"), 5}});
    JSONValue::Object arguments;
    arguments[QStringLiteral("track_id")] = JSONValue("t-1");
    const auto first = musicConfirmation(run(fixture.music->runMusicAction(QStringLiteral("wav"), arguments, std::nullopt)));
    ASSERT_TRUE(first);
    // The start still names the old price. The service answers with a new quote in place of a job,
    // and the same reply parser reads it.
    const JSONValue::Object moved =
        run(fixture.music->runMusicAction(QStringLiteral("wav"), confirmedStart(arguments, *first), first));
    EXPECT_EQ(text(moved, "confirm_required"), QStringLiteral("true"));
    const auto second = musicConfirmation(moved);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->cost, 7);
    // A new price comes with a new operation id, so the second start cannot be mistaken for a
    // repeat of the first.
    EXPECT_NE(second->opID, first->opID);
    const JSONValue::Object started =
        run(fixture.music->runMusicAction(QStringLiteral("wav"), confirmedStart(arguments, *second), second));
    EXPECT_FALSE(text(started, "job_id").isEmpty());
    const QJsonObject state = fixture.musicState();
    // The start at the old price left no charge behind; the single one stands under the second id
    // at 7 credits.
    EXPECT_EQ(state[QStringLiteral("totalCharges")].toInt(), 1);
    EXPECT_EQ(state[QStringLiteral("charges")][*second->opID][QStringLiteral("credits")].toInt(), 7);
}

TEST(MusicOperationsService, VoicesLoadAndAVoiceStillTrainingIsNotKeptAsTheChoice)
{
    MusicServiceFixture fixture;
    // The draft is edited as a copy and set back whole, so the other fields keep their values.
    GenerationDraft draft = fixture.model->draft();
    draft.musicVoiceID = QStringLiteral("persona-2");
    draft.musicVoiceName = QStringLiteral("New voice");
    fixture.model->setDraft(draft);
    EXPECT_TRUE(fixture.music->serviceHasTool(QStringLiteral("music_voice_create")));
    run(fixture.music->loadMusicVoices());
    EXPECT_TRUE(fixture.music->musicVoicesLoaded());
    ASSERT_EQ(fixture.music->musicVoices().size(), 2u);
    EXPECT_EQ(fixture.music->musicVoices()[0].voiceID, QStringLiteral("persona-1"));
    EXPECT_TRUE(fixture.music->musicVoices()[0].ready);
    EXPECT_FALSE(fixture.music->musicVoices()[1].ready);
    // The second voice is listed but not ready, so loading clears the choice, and the name goes
    // together with the id.
    EXPECT_EQ(fixture.model->draft().musicVoiceID, QString());
    EXPECT_EQ(fixture.model->draft().musicVoiceName, QString());
    // Exactly one read, sent with an empty argument object.
    EXPECT_EQ(fixture.service.toolArguments(QLatin1String("music_voices")), std::vector<QJsonObject>{QJsonObject()});
}

TEST(MusicOperationsService, AFileInspirationGoesUpThroughTheWorkspacesStorage)
{
    MusicServiceFixture fixture;
    const QString path = fixture.folder.filePath(QStringLiteral("mood.png"));
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // A real picture is written to disk, because the upload reads the file by its path.
    ASSERT_TRUE(picture.save(path));
    const auto id = fixture.music->applyMusicInspo(path, MusicInspo::Kind::image);
    ASSERT_TRUE(id);
    // Either outcome ends the wait, so a refused upload fails at once with its message and does
    // not use up the 20 seconds. The draft is read anew in each round because the upload changes
    // it later.
    ASSERT_TRUE(waitUntil([&] {
        const auto &listed = fixture.model->draft().musicInspo;
        return !listed.empty() && (listed.front().url || listed.front().failure);
    }, std::chrono::seconds(20)));
    const MusicInspo inspo = fixture.model->draft().musicInspo.front();
    EXPECT_FALSE(inspo.failure) << inspo.failure.value_or(QString()).toStdString();
    ASSERT_TRUE(inspo.url);
    EXPECT_EQ(inspo.url->scheme(), QStringLiteral("https"));
    EXPECT_EQ(inspo.title, QStringLiteral("mood.png"));
}
