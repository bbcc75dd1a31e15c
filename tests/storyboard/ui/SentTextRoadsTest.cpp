// Every text a storyboard call carries is held to the program's limit of a text it sends: one table over the rule of
// each road (a reference slot's draw, a shot's instruction, the new film's idea, a scene's prompts on the script step
// and in the scene's sheet), each priced, saved or sent at the limit and never a character past it.
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardSubmitRules.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotState.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailRules.h"
#include "Tessary/storyboard/ui/scenedetail/SceneShootSheet.h"
#include "Tessary/storyboard/ui/script/ScriptSceneEditorModel.h"
#include "tests/storyboard/ui/NewStoryboardFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessary;
using namespace tessary::test;

TEST(SentTextRoads, EveryStoryboardTextIsTakenAtTheLimitAndHeldBackPastIt)
{
    // Whether the road goes on with this text.
    struct Road {
        const char *name;
        std::function<bool(const QString &)> goesOn;
    };
    const auto scene = [] {
        StoryboardScene made;
        made.uid = QStringLiteral("s1");
        made.id = made.uid;
        return made;
    };
    const Road roads[] = {
        {"a reference slot's draw",
            [](const QString &text) {
                ReferenceSlotServices services;
                services.canFillSlots = [] { return true; };
                ReferenceSlotState state(StoryboardReferenceSlot{QStringLiteral("Tram"), QStringLiteral("A tram"),
                                             QStringLiteral("prop"), {1}},
                    QStringLiteral("film-a"), services);
                state.setPrompt(text);
                return state.canDraw();
            }},
        {"a shot's instruction",
            [&](const QString &text) {
                SceneShootModel::Services services;
                services.quote = [](StoryboardScene, JSONValue::Object) -> QCoro::Task<std::pair<double, QString>> {
                    co_return std::pair(1.0, QStringLiteral("op"));
                };
                SceneShootModel model(scene(), SceneShootModel::Mode::edit, services);
                model.setInstruction(text);
                return model.canCheckPrice();
            }},
        {"the new film's idea",
            [](const QString &text) {
                const StoryboardCreationConfiguration form
                    = creationForm("[" + formField("idea", "longText", R"(, "defaultValue": null)") + "]");
                JSONValue::Object answers{{QStringLiteral("idea"), JSONValue(text)}};
                return canSubmitCreation(form, form.steps.front().fields, answers);
            }},
        {"a scene's prompt on the script step",
            [&](const QString &text) {
                ScriptSceneEditorServices services;
                services.scope = [] { return std::optional<QString>(QStringLiteral("scope")); };
                services.readScene = [](StoryboardScene) -> QCoro::Task<std::optional<JSONValue::Object>> {
                    co_return JSONValue::Object{{QStringLiteral("image_prompt"), JSONValue(QStringLiteral("Rain."))}};
                };
                ScriptSceneEditorModel model(services, scene(), QStringLiteral("film-a"));
                run(model.loadScene());
                model.setPrompt(text);
                return model.hasChanges() && model.withinLimits();
            }},
        {"a scene's frame prompt in its sheet: regenerate",
            [](const QString &text) {
                return sceneRegenerateBlock(true, text, false, false, false) == SceneRegenerateBlock::none;
            }},
        {"a scene's clip prompt in its sheet: save",
            [](const QString &text) {
                SceneEdits edits;
                edits.imagePrompt = QStringLiteral("Rain.");
                edits.videoPrompt = text;
                return canSaveScene(edits, false);
            }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        EXPECT_TRUE(road.goesOn(QString(kMaxPromptLength, u'w')));
        EXPECT_FALSE(road.goesOn(QString(kMaxPromptLength + 1, u'w')));
        EXPECT_FALSE(road.goesOn(QString(2 * kMaxPromptLength, u'w'))) << "a pasted megabyte, as its field holds it";
        // Characters, not UTF-16 units: the limit's worth of faces is within it.
        EXPECT_TRUE(road.goesOn(QString::fromUtf8("\xF0\x9F\x98\x80").repeated(kMaxPromptLength)));
    }
}
