// The provider bar's state over scripted services: the settings metadata read through the film's thread and kept
// by project, silent failures that keep the last dictionary, and the write road (write, reload, reprice) with the
// bar's controls disabled all along it.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace tessary;
using namespace tessary::test;

namespace {

// The service as the state sees it: every call noted in `log` ("ensure <film>", "read <thread>", "write <key>",
// "reprice"); "project_settings" of each thread from `documents` (a read of a thread without one fails); calls of
// the tools in `held` wait until released.
struct ScriptedBar {
    ScriptedBar()
    {
        ProviderBarServices services;
        services.accountScope = [this] { return scope; };
        services.callTool = [this](QString name, JSONValue::Object arguments, QString) -> QCoro::Task<JSONValue::Object> {
            if (held.contains(name)) {
                Completion<> release;
                releases.push_back(release);
                co_await release.wait();
            }
            if (name == u"storychat_ensure_thread") {
                const QString film = arguments.at(QStringLiteral("storyboard_id")).plainText().value_or(QString());
                log << QStringLiteral("ensure ") + film;
                if (threadAnswer)
                    co_return *JSONValue::parse(threadAnswer->toUtf8()).asObject();
                co_return JSONValue::Object{{QStringLiteral("thread_id"), JSONValue(QStringLiteral("th-") + film)}};
            }
            const QString thread = arguments.at(QStringLiteral("thread_id")).plainText().value_or(QString());
            log << QStringLiteral("read ") + thread;
            const auto document = documents.find(thread);
            if (document == documents.end())
                throw MCPClientError::transport(0, QStringLiteral("The read failed."));
            co_return JSONValue::Object{
                {QStringLiteral("content"), JSONValue(document->second)}, {QStringLiteral("version"), JSONValue("1")}};
        };
        services.clock = std::make_shared<SystemClock>();
        services.write = [this](QString key, JSONValue, QString film) -> QCoro::Task<> {
            // A writer busy with another setting: it ignores the call and sends nothing.
            log << QStringLiteral("write ") + key + u' ' + film;
            writingDuringWrite = state->writing();
            co_return;
        };
        services.reprice = [this]() -> QCoro::Task<> {
            log << QStringLiteral("reprice");
            writingDuringReprice = state->writing();
            co_return;
        };
        services.publishMetadata = [this](QString film, JSONValue::Object metadata) {
            published.emplace_back(film, JSONValue(std::move(metadata)));
        };
        state = std::make_unique<ProviderBarState>(QStringLiteral("film-a"), std::move(services));
    }

    [[nodiscard]] JSONValue metadata() const { return JSONValue(state->metadata()); }

    std::optional<QString> scope = QStringLiteral("scope-1");
    std::optional<QString> threadAnswer;
    std::map<QString, QString> documents{
        {QStringLiteral("th-film-a"), QStringLiteral(R"({"storyboard_id": "film-a", "metadata": {"background_music": true}})")},
        {QStringLiteral("th-film-b"), QStringLiteral(R"({"metadata": {"default_lighting": "neon"}})")}};
    QStringList held;
    std::vector<Completion<>> releases;
    QStringList log;
    std::vector<std::pair<QString, JSONValue>> published;
    bool writingDuringWrite = false;
    bool writingDuringReprice = false;
    std::unique_ptr<ProviderBarState> state;
};

} // namespace

TEST(ProviderBarState, MetadataIsReadThroughTheFilmsThreadAndPublished)
{
    ScriptedBar bar;
    QSignalSpy changed(bar.state.get(), &ProviderBarState::metadataChanged);
    run(bar.state->loadMetadata());
    EXPECT_EQ(bar.log, (QStringList{"ensure film-a", "read th-film-a"}));
    EXPECT_EQ(bar.metadata(), JSONValue::parse(R"({"background_music": true})"));
    ASSERT_EQ(bar.published.size(), 1u);
    EXPECT_EQ(bar.published[0].first, QStringLiteral("film-a"));
    EXPECT_EQ(bar.published[0].second, bar.metadata());
    EXPECT_EQ(changed.size(), 1);

    // A thread id given as a number is used in its plain form.
    bar.threadAnswer = QStringLiteral(R"({"thread_id": 12})");
    bar.documents[QStringLiteral("12")] = QStringLiteral(R"("not an object")");
    run(bar.state->loadMetadata());
    EXPECT_EQ(bar.log.last(), QStringLiteral("read 12"));
    EXPECT_TRUE(bar.state->metadata().empty());
}

TEST(ProviderBarState, FailuresKeepTheLastDictionarySilently)
{
    ScriptedBar bar;
    run(bar.state->loadMetadata());
    const JSONValue kept = bar.metadata();
    ASSERT_FALSE(bar.state->metadata().empty());
    QSignalSpy changed(bar.state.get(), &ProviderBarState::metadataChanged);
    QSignalSpy writing(bar.state.get(), &ProviderBarState::writingChanged);

    // A failing read, an unusable thread id, no account: nothing changes and nothing is said.
    bar.documents.clear();
    run(bar.state->loadMetadata());
    EXPECT_EQ(bar.log.last(), QStringLiteral("read th-film-a"));
    bar.threadAnswer = QStringLiteral(R"({"thread_id": {"id": 1}})");
    run(bar.state->loadMetadata());
    EXPECT_EQ(bar.log.last(), QStringLiteral("ensure film-a"));
    bar.scope.reset();
    const qsizetype calls = bar.log.size();
    run(bar.state->loadMetadata());
    EXPECT_EQ(bar.log.size(), calls);

    EXPECT_EQ(bar.metadata(), kept);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(writing.size(), 0);
    EXPECT_EQ(bar.published.size(), 1u);
    EXPECT_EQ(bar.state->writeError(), std::nullopt);
}

TEST(ProviderBarState, AnAnswerForAProjectNoLongerShownIsDropped)
{
    ScriptedBar bar;
    bar.held = {QStringLiteral("storychat_read_production")};
    bar.state->setOpen(true);
    auto reading = bar.state->loadMetadata();
    ASSERT_TRUE(waitUntil([&] { return bar.releases.size() == 1; }));

    // The bar moves to another film while the first film's document is on its way.
    bar.state->setProjectID(QStringLiteral("film-b"));
    EXPECT_FALSE(bar.state->isOpen());
    bar.releases[0].complete();
    run(std::move(reading));
    EXPECT_TRUE(bar.state->metadata().empty());
    EXPECT_TRUE(bar.published.empty());

    bar.held.clear();
    run(bar.state->loadMetadata());
    EXPECT_EQ(bar.metadata(), JSONValue::parse(R"({"default_lighting": "neon"})"));
    ASSERT_EQ(bar.published.size(), 1u);
    EXPECT_EQ(bar.published[0].first, QStringLiteral("film-b"));

    // Back to the first film: its dictionary is not shown for the second one meanwhile.
    bar.state->setProjectID(QStringLiteral("film-a"));
    EXPECT_TRUE(bar.state->metadata().empty());
}

TEST(ProviderBarState, WriteThenReloadThenRepriceWhateverTheWriter)
{
    ScriptedBar bar;
    bar.held = {QStringLiteral("storychat_read_production")};
    QSignalSpy writing(bar.state.get(), &ProviderBarState::writingChanged);
    auto road = bar.state->writeSetting(QStringLiteral("background_music"), JSONValue(false));
    ASSERT_TRUE(waitUntil([&] { return bar.releases.size() == 1; }));
    // Still writing while the metadata is read again.
    EXPECT_TRUE(bar.state->writing());
    EXPECT_EQ(bar.state->busyKey(), QStringLiteral("background_music"));
    bar.releases[0].complete();
    run(std::move(road));

    EXPECT_EQ(bar.log, (QStringList{"write background_music film-a", "ensure film-a", "read th-film-a", "reprice"}));
    EXPECT_TRUE(bar.writingDuringWrite);
    EXPECT_TRUE(bar.writingDuringReprice);
    EXPECT_FALSE(bar.state->writing());
    EXPECT_EQ(writing.size(), 2);
    EXPECT_EQ(bar.metadata(), JSONValue::parse(R"({"background_music": true})"));

    // A failed reload still reprices; the dictionary stays.
    bar.held.clear();
    bar.documents.clear();
    bar.log.clear();
    run(bar.state->writeSetting(QStringLiteral("default_lighting"), JSONValue("neon")));
    EXPECT_EQ(bar.log, (QStringList{"write default_lighting film-a", "ensure film-a", "read th-film-a", "reprice"}));
    EXPECT_EQ(bar.metadata(), JSONValue::parse(R"({"background_music": true})"));
    EXPECT_FALSE(bar.state->writing());
}

TEST(ProviderBarState, RefreshClosesTakesTheStyleReadsThenPrices)
{
    ScriptedBar bar;
    bar.state->setOpen(true);
    run(bar.state->refreshSettings(QStringLiteral("noir")));
    EXPECT_FALSE(bar.state->isOpen());
    EXPECT_EQ(bar.state->style(), QStringLiteral("noir"));
    EXPECT_EQ(bar.log, (QStringList{"ensure film-a", "read th-film-a", "reprice"}));

    // The film's style follows into the field only while the person is not typing there.
    bar.state->syncStyle(QStringLiteral("pastel"), true);
    EXPECT_EQ(bar.state->style(), QStringLiteral("noir"));
    bar.state->syncStyle(QStringLiteral("pastel"), false);
    EXPECT_EQ(bar.state->style(), QStringLiteral("pastel"));
}
