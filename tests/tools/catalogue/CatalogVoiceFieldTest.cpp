// The voice field over scripted pages on manual time: the 0.3 s pause after typing, pages for an old request
// dropped, the next page at the last row, facets with the first page only, samples tried address after address,
// and deletion with its failure.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/tools/catalogue/CatalogVoiceField.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

struct VoiceRequest {
    QString provider;
    QString query;
    qint64 offset = 0;
    VoiceFilter filter;
    bool facets = false;
    Completion<StoryboardVoicePage> answer;
};

StoryboardVoice voiceNamed(const char *id, bool mine = false, std::optional<QUrl> preview = std::nullopt)
{
    StoryboardVoice voice;
    voice.id = QString::fromUtf8(id);
    voice.name = voice.id.toUpper();
    voice.isMine = mine;
    voice.previewURL = std::move(preview);
    return voice;
}

StoryboardVoicePage pageOf(std::vector<StoryboardVoice> voices, std::optional<qint64> next = std::nullopt,
    bool facets = false)
{
    StoryboardVoicePage page;
    page.voices = std::move(voices);
    page.nextOffset = next;
    if (facets)
        page.facets = VoiceFacets{{{QStringLiteral("en"), QStringLiteral("English"), 3}}, {}, {}};
    return page;
}

// Records the addresses played; each failure is the test's to report.
struct RecordingPlayer final : VoiceSamplePlayer {
    void play(const QUrl &url, std::function<void()> failed) override
    {
        played.push_back(url);
        fail = std::move(failed);
    }
    void pause() override { ++pauses; }
    std::vector<QUrl> played;
    std::function<void()> fail;
    int pauses = 0;
};

struct VoiceFieldFixture {
    VoiceFieldFixture() : sleeper(std::make_shared<TestSleeper>(clock, TestSleeper::Mode::Manual))
    {
        calls.sleeper = sleeper;
        calls.loadVoices = [this](QString provider, QString query, qint64 offset, VoiceFilter filter,
                               bool facets) -> QCoro::Task<StoryboardVoicePage> {
            requests.push_back({provider, query, offset, filter, facets, {}});
            Completion<StoryboardVoicePage> answer = requests.back().answer;
            co_return co_await answer;
        };
        calls.supportsDeleteVoice = true;
        calls.deleteVoice = [this](QString id) -> QCoro::Task<> {
            deleted.push_back(id);
            if (deleteFails)
                throw MCPClientError::transport(0, QStringLiteral("The voice is in use."));
            co_return;
        };
        calls.makePlayer = [this] {
            auto made = std::make_unique<RecordingPlayer>();
            player = made.get();
            return made;
        };
    }

    void answer(std::size_t index, StoryboardVoicePage page)
    {
        requests.at(index).answer.complete(std::move(page));
        settle();
    }

    void pass(std::chrono::milliseconds time)
    {
        sleeper->advance(time);
        settle();
    }

    static void settle()
    {
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
    }

    TestClock clock;
    std::shared_ptr<TestSleeper> sleeper;
    CatalogVoiceField::Calls calls;
    std::vector<VoiceRequest> requests;
    std::vector<QString> deleted;
    bool deleteFails = false;
    RecordingPlayer *player = nullptr;
};

QStringList voiceIDs(const CatalogVoiceField &field)
{
    QStringList ids;
    for (const StoryboardVoice &voice : field.voices())
        ids << voice.id;
    return ids;
}

} // namespace

TEST(CatalogVoiceField, TypingWaitsForAPauseAndAnOldPageIsDropped)
{
    VoiceFieldFixture f;
    CatalogVoiceField field(f.calls, QStringLiteral("elevenlabs"), std::nullopt);
    // The first page at once, with facets for the filtered provider.
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_TRUE(f.requests[0].facets);
    EXPECT_EQ(f.requests[0].offset, 0);

    // Three keystrokes less than 0.3 s apart: one request, with the whole query, 0.3 s after the last.
    for (const char *typed : {"a", "an", "ann"}) {
        field.searchField()->setText(QString::fromUtf8(typed));
        f.pass(100ms);
    }
    EXPECT_EQ(f.requests.size(), 1u);
    f.pass(200ms);
    ASSERT_EQ(f.requests.size(), 2u);
    EXPECT_EQ(f.requests[1].query, QStringLiteral("ann"));

    // The first request's page comes after the key changed: dropped. The current one shows.
    f.answer(0, pageOf({voiceNamed("old")}));
    EXPECT_TRUE(field.voices().empty());
    f.answer(1, pageOf({voiceNamed("anna")}, std::nullopt, true));
    EXPECT_EQ(voiceIDs(field), QStringList{"anna"});
    ASSERT_TRUE(field.facets());
    EXPECT_EQ(field.facets()->languages.size(), 1u);
    EXPECT_FALSE(field.isLoading());
}

TEST(CatalogVoiceField, TheLastRowLoadsTheNextPageWithoutFacetsAndNewIDsOnly)
{
    VoiceFieldFixture f;
    CatalogVoiceField field(f.calls, QStringLiteral("elevenlabs"), std::nullopt);
    f.answer(0, pageOf({voiceNamed("a"), voiceNamed("b")}, 30, true));
    field.rowShown(QStringLiteral("a")); // not the last row
    EXPECT_EQ(f.requests.size(), 1u);
    field.rowShown(QStringLiteral("b"));
    field.rowShown(QStringLiteral("b")); // one load at a time
    ASSERT_EQ(f.requests.size(), 2u);
    EXPECT_EQ(f.requests[1].offset, 30);
    EXPECT_FALSE(f.requests[1].facets);
    f.answer(1, pageOf({voiceNamed("b"), voiceNamed("c")}));
    EXPECT_EQ(voiceIDs(field), (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(field.nextOffset());
    EXPECT_TRUE(field.facets()); // a page without facets keeps the first page's
    field.rowShown(QStringLiteral("c"));
    EXPECT_EQ(f.requests.size(), 2u);

    // Another provider: the list empties at once, the filter resets, and nothing of the filter or facets is sent.
    field.setFilter(VoiceFilter{QStringLiteral("en"), QString(), QString(), true});
    ASSERT_EQ(f.requests.size(), 3u);
    EXPECT_TRUE(f.requests[2].filter.mineOnly);
    field.setProvider(QStringLiteral("other"));
    EXPECT_TRUE(field.voices().empty());
    EXPECT_EQ(field.filter(), VoiceFilter{});
    EXPECT_TRUE(field.filterBar()->isHidden());
    ASSERT_EQ(f.requests.size(), 4u);
    EXPECT_FALSE(f.requests[3].facets);
    EXPECT_EQ(f.requests[3].filter, VoiceFilter{});
    f.answer(3, pageOf({}));
    EXPECT_EQ(field.findChild<QLabel *>(QStringLiteral("voiceField.empty"))->text(), QStringLiteral("No voices found"));
    // Every pending page is answered, so that none waits past the test.
    f.answer(2, pageOf({}));
}

TEST(CatalogVoiceField, ADeadSampleFallsToTheNextAddressThenToNoSample)
{
    VoiceFieldFixture f;
    CatalogVoiceField field(f.calls, QStringLiteral("other"), std::nullopt);
    // A storage address has a second candidate on the service's own host.
    const StoryboardVoice voice = voiceNamed("v", false, QUrl(QStringLiteral("https://media.vemaris.com/voices/v.mp3")));
    f.answer(0, pageOf({voice, voiceNamed("w", false, QUrl(QStringLiteral("https://example.com/w.mp3")))}));
    field.toggleSample(voice);
    ASSERT_NE(f.player, nullptr);
    EXPECT_EQ(field.playingID(), QStringLiteral("v"));
    const std::size_t candidates = f.player->played.size();
    EXPECT_EQ(candidates, 1u);
    // Each failure tries the next address, and after the last the voice has no sample.
    int tries = 1;
    while (field.playingID() && tries < 10) {
        f.player->fail();
        ++tries;
    }
    EXPECT_FALSE(field.playingID());
    EXPECT_TRUE(field.hasNoSample(QStringLiteral("v")));
    EXPECT_EQ(int(f.player->played.size()), tries - 1);
    EXPECT_GE(f.player->played.size(), 1u);
    // A sample that plays is stopped by its own button.
    field.toggleSample(field.voices()[1]);
    EXPECT_EQ(field.playingID(), QStringLiteral("w"));
    field.toggleSample(field.voices()[1]);
    EXPECT_FALSE(field.playingID());
    EXPECT_EQ(f.player->pauses, 1);
}

TEST(CatalogVoiceField, DeletingAsksFirstAndAFailureKeepsTheVoice)
{
    VoiceFieldFixture f;
    CatalogVoiceField field(f.calls, QStringLiteral("other"), std::nullopt);
    f.answer(0, pageOf({voiceNamed("mine", true), voiceNamed("theirs")}));
    field.setSelection(QStringLiteral("mine"));

    const auto answerQuestion = [&](QMessageBox::ButtonRole role) {
        QMessageBox *question = field.deleteQuestion();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->text(), QStringLiteral("Delete the voice “MINE”?"));
        for (QAbstractButton *button : question->buttons()) {
            if (question->buttonRole(button) == role)
                button->click();
        }
        QCoreApplication::processEvents();
    };

    field.askToDelete(field.voices().front());
    answerQuestion(QMessageBox::RejectRole);
    EXPECT_TRUE(f.deleted.empty());

    f.deleteFails = true;
    field.askToDelete(field.voices().front());
    answerQuestion(QMessageBox::DestructiveRole);
    EXPECT_EQ(f.deleted, std::vector<QString>{QStringLiteral("mine")});
    EXPECT_EQ(voiceIDs(field), (QStringList{"mine", "theirs"}));
    EXPECT_EQ(field.failure(), QStringLiteral("The voice is in use."));
    EXPECT_FALSE(field.failureLabel()->isHidden());

    f.deleteFails = false;
    field.askToDelete(field.voices().front());
    answerQuestion(QMessageBox::DestructiveRole);
    EXPECT_EQ(voiceIDs(field), QStringList{"theirs"});
    EXPECT_TRUE(field.selection().isEmpty());
}

// The program's sample player plays the sample's local copy, never its address; a sample whose copy cannot be had
// fails as one that cannot be played (the field then tries the next address), and a copy that arrives after the
// sample was stopped plays nothing.
TEST(CatalogVoiceField, TheSamplePlayerPlaysOnlyALocalCopy)
{
    const QUrl remote(QStringLiteral("https://media.vemaris.com/voices/ada.mp3"));
    const QUrl copy = QUrl::fromLocalFile(QStringLiteral("/cache/clips/ada.mp3"));
    std::vector<std::pair<QUrl, Completion<std::optional<QUrl>>>> asked;
    std::unique_ptr<VoiceSamplePlayer> player = makeMediaSamplePlayer([&asked](QUrl url) -> QCoro::Task<std::optional<QUrl>> {
        Completion<std::optional<QUrl>> answer;
        asked.emplace_back(url, answer);
        co_return co_await answer;
    });
    const auto settle = [] {
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    };
    player->play(remote, [] {});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, remote);
    EXPECT_TRUE(player->source().isEmpty()) << "nothing streams while the copy comes";
    asked[0].second.complete(std::optional<QUrl>(copy));
    ASSERT_TRUE(waitUntil([&] { return player->source() == copy; }));

    // No copy: a failure, and the address is never played.
    bool failed = false;
    player->play(remote, [&failed] { failed = true; });
    ASSERT_EQ(asked.size(), 2u);
    asked[1].second.complete(std::optional<QUrl>());
    ASSERT_TRUE(waitUntil([&] { return failed; }));
    EXPECT_TRUE(player->source().isEmpty());

    // Paused before its copy came: the late copy plays nothing.
    bool lateFailed = false;
    player->play(remote, [&lateFailed] { lateFailed = true; });
    ASSERT_EQ(asked.size(), 3u);
    player->pause();
    asked[2].second.complete(std::optional<QUrl>(copy));
    settle();
    EXPECT_TRUE(player->source().isEmpty());
    EXPECT_FALSE(lateFailed);
}
