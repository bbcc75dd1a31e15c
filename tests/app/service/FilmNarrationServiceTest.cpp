// The film narrations over the model of the program put together as main() puts it together, signed in to the
// stand-in with a film whose takes are in every state: narration is switched on and read back, a take's offset goes
// out under a new op_id when an older request of other parameters is still on record, and every completed call's
// receipt is gone.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "tests/storyboard/actions/FreeActionReceipts.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace tessary;
using namespace tessary::test;

namespace {

QJsonObject take(const char *uid, int pos, const char *status)
{
    return {{QStringLiteral("uid"), QString::fromLatin1(uid)}, {QStringLiteral("pos"), pos},
        {QStringLiteral("narration_status"), QString::fromLatin1(status)},
        {QStringLiteral("narration_url"), QStringLiteral("https://media.vemaris.com/audio.mp3")}};
}

} // namespace

TEST(FilmNarrationService, NarrationIsSwitchedOnReadBackAndATakeMovedUnderANewRequest)
{
    ProgramOnStandIn stand;
    stand.steer("/__storyboard",
        {{QStringLiteral("films"),
            QJsonArray{QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("f1")},
                {QStringLiteral("narration"),
                    QJsonObject{{QStringLiteral("narration_mode"), QStringLiteral("off")},
                        {QStringLiteral("narrator_voice_provider"), QStringLiteral("grok")},
                        {QStringLiteral("narration_volume"), 1.5}}},
                {QStringLiteral("scenes"),
                    QJsonArray{take("a", 0, "ready"), take("b", 1, "processing"), take("c", 2, "failed"),
                        take("d", 3, "stale_text")}}}}}});
    AppModel &model = *stand.program->model();
    FilmNarrations *narrations = FilmNarrations::of(model);
    ASSERT_NE(narrations, nullptr);
    const Defaults &defaults = *model.environment().defaults;

    const FilmNarration before = run(narrations->read(QStringLiteral("f1")));
    EXPECT_TRUE(before.known);
    EXPECT_FALSE(before.enabled);
    EXPECT_EQ(before.provider, QStringLiteral("grok"));
    EXPECT_EQ(before.volume, 1.5);

    NarrationState &state = narrations->state(QStringLiteral("f1"));
    state.setPendingEnabled(true);
    run(state.saveSettings(JSONValue::Object{{QStringLiteral("enabled"), JSONValue(true)}}, QStringLiteral("enabled")));
    EXPECT_EQ(state.error(), std::nullopt);
    EXPECT_TRUE(state.film().enabled);
    EXPECT_EQ(state.pendingEnabled(), std::nullopt);
    EXPECT_TRUE(state.busyKeys().empty());
    EXPECT_TRUE(run(narrations->read(QStringLiteral("f1"))).enabled);
    EXPECT_TRUE(freeActionReceiptKeys(defaults).isEmpty());

    // A request for an older position of take "c" is still on record, never sent: the new position goes out as a
    // request of its own.
    const QString thread = stand.service.toolArguments(QLatin1String("storychat_production_action"))
                               .front()[QStringLiteral("thread_id")]
                               .toString();
    ASSERT_FALSE(thread.isEmpty());
    const QString busyKey = QStringLiteral("offset.c");
    const ActionReceipt older = ActionReceipt::fresh(
        *JSONValue::parse(R"({"action": "offset", "scene_index": 2, "offset": 0.5})").asObject());
    model.environment().defaults->setValue(SceneFreeAction::receiptKey(QStringLiteral("narration"), thread,
                                               stand.hub->accountScope().value_or(QString()),
                                               NarrationState::receiptPart(busyKey)),
        older.encoded());
    const JSONValue::Object moved
        = *JSONValue::parse(R"({"action": "offset", "scene_index": 2, "offset": 1.75})").asObject();
    EXPECT_EQ(run(narrations->send(QStringLiteral("f1"), moved, busyKey)), std::nullopt);
    EXPECT_TRUE(freeActionReceiptKeys(defaults).isEmpty());

    const std::vector<QJsonObject> sent = stand.service.toolArguments(QLatin1String("storychat_production_action"));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][QStringLiteral("action")], QJsonValue(QStringLiteral("narration")));
    EXPECT_EQ(sent[0][QStringLiteral("parameters")],
        QJsonValue(QJsonObject{{QStringLiteral("action"), QStringLiteral("settings")}, {QStringLiteral("enabled"), true}}));
    EXPECT_EQ(sent[1][QStringLiteral("thread_id")], QJsonValue(thread));
    EXPECT_NE(sent[1][QStringLiteral("op_id")], QJsonValue(older.id));
    const QJsonArray films = stand.shown("/__storyboard")[QStringLiteral("films")].toArray();
    ASSERT_EQ(films.size(), 1);
    const QJsonArray scenes = films[0][QStringLiteral("scenes")].toArray();
    EXPECT_EQ(scenes[2][QStringLiteral("narration_offset")], QJsonValue(1.75));
    EXPECT_EQ(scenes[1][QStringLiteral("narration_offset")], QJsonValue(QJsonValue::Undefined));
}
