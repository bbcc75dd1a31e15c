// The character sheet's form over scripted cast operations: the seven keys of a save as typed (the shortened prompt
// left out while untouched), the angle direction and picture stage it opens on, the chosen source repaired on
// opening and never written back otherwise, fields that take no typing until the full character is read, a save
// that closes on success and keeps every edit on failure, and the removal.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/ui/sheets/CharacterDetailController.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// A character as it arrives before the full read: the appearance is cut and flagged as such. Tests
// that need the whole text clear the flag themselves.
StoryboardCharacter mara()
{
    StoryboardCharacter character;
    character.id = QStringLiteral("char-mara");
    character.name = QStringLiteral("Mara");
    character.description = QStringLiteral("Thirty, quick to laugh");
    character.appearance = QStringLiteral("Yellow raincoat, short");
    character.appearanceTruncated = true;
    character.voiceProvider = QStringLiteral("grok");
    character.voiceID = QStringLiteral("v1");
    character.voiceName = QStringLiteral("Ash");
    character.voiceDescription = QStringLiteral("Warm");
    return character;
}

GenerationSourceOption source(const char *model)
{
    return GenerationSourceOption{QUuid(QStringLiteral("{6f0d5c38-6c7e-4f8e-9b44-1a2b3c4d5e6f}")), QStringLiteral("Stand-in"),
        QStringLiteral("generate_image"), QString::fromLatin1(model), QString::fromLatin1(model)};
}

// The cast operations: the full read answers `full` (none: the given character) once `readGate` is completed;
// edits and removals are noted and answered with `succeed`.
struct ScriptedCast {
    // The operations capture this object, so it must outlive every controller that holds them; the
    // tests declare it before the controller. Pricing and drawing are not set here, and tests that
    // need them add their own.
    CharacterDetailServices services()
    {
        CharacterDetailServices services;
        // The character is taken by value, so the coroutine keeps its own copy while it waits at
        // the gate.
        services.loadFull = [this](StoryboardCharacter character) -> QCoro::Task<StoryboardCharacter> {
            co_await readGate.wait();
            co_return full.value_or(character);
        };
        services.edit = [this](StoryboardCharacter character, JSONValue::Object patch) -> QCoro::Task<bool> {
            // Noted before the answer, so a refused save is in the list too.
            edits.push_back({character.id, std::move(patch)});
            co_return succeed;
        };
        services.remove = [this](StoryboardCharacter character) -> QCoro::Task<bool> {
            removals << character.id;
            co_return succeed;
        };
        return services;
    }

    // While this is not completed a read stays suspended, which lets a test look at the controller
    // in the middle of opening. Completed beforehand, it lets the read pass at once.
    Completion<> readGate;
    std::optional<StoryboardCharacter> full;
    // Read when an operation runs, so a test can switch from refusal to success between two calls.
    bool succeed = true;
    std::vector<std::pair<QString, JSONValue::Object>> edits;
    QStringList removals;
};

} // namespace

TEST(CharacterDetailRules, APatchSendsTheSevenFieldsAsTypedAndKeepsAShortenedPromptUntouched)
{
    StoryboardCharacter loaded = mara();
    CharacterForm form = CharacterForm::of(loaded);
    form.name = QStringLiteral(" Mara ");
    // Shortened and untouched: six keys, no prompt.
    JSONValue::Object patch = characterPatch(form, loaded);
    // The cut text must stay out: sent along, it would replace the stored prompt with its
    // shortened copy.
    EXPECT_EQ(patch.size(), 6u);
    EXPECT_FALSE(patch.contains(QStringLiteral("appearance_prompt")));
    EXPECT_EQ(patch.at(QStringLiteral("name")), JSONValue(QStringLiteral(" Mara ")));
    EXPECT_EQ(patch.at(QStringLiteral("voice_provider")), JSONValue(QStringLiteral("grok")));
    // Edited: the prompt goes as typed.
    form.appearance = QStringLiteral("Yellow raincoat, short hair ");
    // "Untouched" is judged by comparing the form with the loaded character, which is why both are
    // passed.
    patch = characterPatch(form, loaded);
    EXPECT_EQ(patch.size(), 7u);
    EXPECT_EQ(patch.at(QStringLiteral("appearance_prompt")), JSONValue(QStringLiteral("Yellow raincoat, short hair ")));
    // Read in full: the whole prompt goes, edited or not; empty fields are sent too.
    loaded.appearanceTruncated = false;
    // Building the form again drops the edits made above, so the prompt is untouched once more and
    // is sent only because the flag is now off.
    form = CharacterForm::of(loaded);
    form.voiceName.clear();
    patch = characterPatch(form, loaded);
    EXPECT_EQ(patch.size(), 7u);
    EXPECT_EQ(patch.at(QStringLiteral("appearance_prompt")), JSONValue(QStringLiteral("Yellow raincoat, short")));
    // An emptied field goes out as an empty string. Left out of the patch, it could not clear the
    // stored value.
    EXPECT_EQ(patch.at(QStringLiteral("voice_name")), JSONValue(QString()));
}

TEST(CharacterDetailRules, TheSheetOpensOnTheRightPictureAngleAndSource)
{
    StoryboardCharacter character = mara();
    // The opening text is the appearance with a fixed ending; the description takes its place when
    // the appearance is empty.
    EXPECT_EQ(initialAnglePrompt(character),
        QStringLiteral("Yellow raincoat, short, alternate camera angle, preserve the exact identity and wardrobe"));
    character.appearance.clear();
    EXPECT_EQ(initialAnglePrompt(character),
        QStringLiteral("Thirty, quick to laugh, alternate camera angle, preserve the exact identity and wardrobe"));

    const QUrl picture(QStringLiteral("https://media.example/p.png"));
    // Stage 0 is the main picture, 1 the portrait and 2 the turnaround. They are added from the
    // lowest rank up, so each step shows the new picture winning over those already there. Without
    // any picture the sheet opens on 0 too.
    EXPECT_EQ(initialPortraitStage(character), 0);
    character.turnaroundURL = picture;
    EXPECT_EQ(initialPortraitStage(character), 2);
    character.portraitURL = picture;
    EXPECT_EQ(initialPortraitStage(character), 1);
    character.imageURL = picture;
    EXPECT_EQ(initialPortraitStage(character), 0);

    const std::vector<GenerationSourceOption> sources{source("flux"), source("imagen")};
    // An id that is still offered is kept even when it isn't the first. One that is gone gives way
    // to the first source, and an empty list gives no id.
    EXPECT_EQ(offeredSourceID(sources, sources.at(1).identity()), sources.at(1).identity());
    EXPECT_EQ(offeredSourceID(sources, QStringLiteral("gone|tool|model")), sources.at(0).identity());
    EXPECT_EQ(offeredSourceID({}, QStringLiteral("gone|tool|model")), QString());
}

TEST(CharacterDetailController, TakesNoTypingUntilTheFullCharacterIsReadThenSavesIt)
{
    ScriptedCast cast;
    // The full character differs from the given one in prompt, flag and voice provider, so the
    // form shows which of the two it was filled from.
    StoryboardCharacter full = mara();
    full.appearance = QStringLiteral("Yellow raincoat, short dark hair, freckles");
    full.appearanceTruncated = false;
    full.voiceProvider = QStringLiteral("eleven");
    cast.full = full;
    const std::vector<GenerationSourceOption> sources{source("flux")};
    CharacterDetailController controller(mara(), sources, QStringLiteral("stale|id|x"), cast.services());
    // The task starts running when it is called and stops at the read gate. It is kept in a
    // variable so it can be finished further down.
    QCoro::Task<> opening = controller.reload();
    EXPECT_FALSE(controller.editable());
    EXPECT_FALSE(controller.canSave());
    // Typing before the read ends is not taken, so the read never overwrites it.
    CharacterForm typed = controller.form();
    typed.name = QStringLiteral("Typed too early");
    controller.setForm(typed);
    EXPECT_EQ(controller.form().name, QStringLiteral("Mara"));
    // The source shown until then is the given one: nothing is written back before the read ends.
    EXPECT_EQ(controller.selectedSourceID(), QStringLiteral("stale|id|x"));

    // The gate has to open before the task is run to its end; the other way round the run would
    // wait for a read that can't finish.
    cast.readGate.complete();
    run(std::move(opening));
    EXPECT_TRUE(controller.editable());
    EXPECT_EQ(controller.form(), CharacterForm::of(full));
    // The stale id is not among the offered sources, so the end of the read puts the first offered
    // one in its place.
    EXPECT_EQ(controller.selectedSourceID(), sources.front().identity());

    // A name of blanks takes Save away; the title falls back only for an empty name.
    CharacterForm form = controller.form();
    form.name = QStringLiteral("   ");
    controller.setForm(form);
    // Saving looks at the name without its blanks, while the title only asks whether it is empty.
    // Three blanks therefore block the save and still show as the title.
    EXPECT_FALSE(controller.canSave());
    EXPECT_EQ(controller.title({}), QStringLiteral("   "));
    form.name.clear();
    controller.setForm(form);
    EXPECT_EQ(controller.title({}), QStringLiteral("Character"));
    // The delete title has no fallback of its own: an empty name leaves just the space before the
    // question mark.
    EXPECT_EQ(controller.deleteTitle({}), QStringLiteral("Delete ?"));

    // A refused save keeps the sheet and the edits; an accepted one sends the full prompt and closes.
    form.name = QStringLiteral("Mara ");
    controller.setForm(form);
    int closes = 0;
    QObject::connect(&controller, &CharacterDetailController::closeRequested, [&] { ++closes; });
    cast.succeed = false;
    EXPECT_FALSE(run(controller.save()));
    EXPECT_EQ(closes, 0);
    // The saving flag must drop after a refusal as well, or the second attempt below could not go
    // through.
    EXPECT_FALSE(controller.saving());
    EXPECT_EQ(controller.form().name, QStringLiteral("Mara "));
    cast.succeed = true;
    EXPECT_TRUE(run(controller.save()));
    EXPECT_EQ(closes, 1);
    // Both attempts reached the service, so the last entry is the accepted one.
    ASSERT_EQ(cast.edits.size(), 2u);
    const JSONValue::Object &patch = cast.edits.back().second;
    EXPECT_EQ(cast.edits.back().first, QStringLiteral("char-mara"));
    // Seven keys this time: the full read cleared the shortened flag, so the prompt goes along
    // although nobody edited it.
    EXPECT_EQ(patch.size(), 7u);
    EXPECT_EQ(patch.at(QStringLiteral("name")), JSONValue(QStringLiteral("Mara ")));
    EXPECT_EQ(patch.at(QStringLiteral("appearance_prompt")), JSONValue(QStringLiteral("Yellow raincoat, short dark hair, freckles")));
    EXPECT_EQ(patch.at(QStringLiteral("voice_provider")), JSONValue(QStringLiteral("eleven")));
}

TEST(CharacterDetailController, AFailedReadLeavesTheGivenCharacterAndItsShortenedPrompt)
{
    // No full character is scripted, so the read hands back the given one. The controller sees an
    // unchanged character and not an error.
    ScriptedCast cast;
    cast.readGate.complete();
    CharacterDetailController controller(mara(), {}, QStringLiteral("gone"), cast.services());
    run(controller.reload());
    EXPECT_TRUE(controller.editable());
    EXPECT_EQ(controller.form(), CharacterForm::of(mara()));
    // With no sources to offer, the id passed in is cleared instead of kept.
    EXPECT_EQ(controller.selectedSourceID(), QString());
    EXPECT_TRUE(run(controller.save()));
    ASSERT_EQ(cast.edits.size(), 1u);
    EXPECT_FALSE(cast.edits.front().second.contains(QStringLiteral("appearance_prompt")));

    // The removal closes on success only.
    int closes = 0;
    // Connected only after the save above, whose own closing would otherwise be counted here.
    QObject::connect(&controller, &CharacterDetailController::closeRequested, [&] { ++closes; });
    cast.succeed = false;
    EXPECT_FALSE(run(controller.deleteCharacter()));
    EXPECT_EQ(closes, 0);
    cast.succeed = true;
    EXPECT_TRUE(run(controller.deleteCharacter()));
    EXPECT_EQ(closes, 1);
    // The id is there twice because the refused removal was asked of the service as well.
    EXPECT_EQ(cast.removals, QStringList({QStringLiteral("char-mara"), QStringLiteral("char-mara")}));
}

TEST(CharacterDetailController, OnlyTheNewestPriceQuestionCountsAndNoSourceSaysWhy)
{
    ScriptedCast cast;
    cast.readGate.complete();
    // Each question leaves its answer here unfinished, so the test decides in which order they
    // arrive.
    std::vector<Completion<double>> answers;
    QStringList asked;
    CharacterDetailServices services = cast.services();
    services.quotePortrait = [&](GenerationSourceOption source, QString prompt, QString aspect) -> QCoro::Task<double> {
        asked << source.model + u'|' + prompt + u'|' + aspect;
        Completion<double> answer;
        // The stored copy and the local one share their state: completing the one in the list
        // wakes the wait on the local one.
        answers.push_back(answer);
        co_return co_await answer.wait();
    };
    const std::vector<GenerationSourceOption> sources{source("flux"), source("imagen")};
    CharacterDetailController controller(mara(), sources, sources.at(0).identity(), services);
    run(controller.reload());
    // A price counts as pending from the opening on, before any question has been asked.
    EXPECT_TRUE(controller.portraitPricing());

    QCoro::Task<> first = controller.refreshPortraitPrice();
    // Changing the source asks nothing by itself; only the two refresh calls show up in the list
    // of questions.
    controller.setSelectedSourceID(sources.at(1).identity());
    QCoro::Task<> second = controller.refreshPortraitPrice();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(asked, QStringList({QStringLiteral("flux|Yellow raincoat, short|4:5"), QStringLiteral("imagen|Yellow raincoat, short|4:5")}));
    // The newer answer first, then the older one: the older changes nothing.
    answers.at(1).complete(3.5);
    run(std::move(second));
    EXPECT_EQ(controller.portraitPrice(), 3.5);
    // Pricing ends with the newest answer although the older question is still open.
    EXPECT_FALSE(controller.portraitPricing());
    EXPECT_TRUE(controller.canGeneratePortrait());
    answers.at(0).complete(9);
    run(std::move(first));
    // The late 9 belongs to the source chosen before. Taking it would show the flux price beside
    // the imagen source.
    EXPECT_EQ(controller.portraitPrice(), 3.5);

    // A blank prompt keeps the price but not the start.
    CharacterForm blank = controller.form();
    blank.appearance = QStringLiteral("  ");
    blank.description = QStringLiteral("\n");
    controller.setForm(blank);
    // The name "Mara" is still set, so a name alone is not enough to start a portrait from the
    // sheet.
    EXPECT_FALSE(controller.canGeneratePortrait());

    // A failed question shows its reason and no price (never a free one).
    QCoro::Task<> third = controller.refreshPortraitPrice();
    ASSERT_EQ(answers.size(), 3u);
    // The blank appearance is passed over and the description goes out as typed, line break
    // included. The question is asked even though the start is blocked.
    EXPECT_EQ(asked.last(), QStringLiteral("imagen|\n|4:5"));
    answers.back().fail(std::make_exception_ptr(MCPClientError::transport(0, QStringLiteral("No safe price preview."))));
    run(std::move(third));
    // The earlier 3.5 is dropped, so a price that could not be confirmed does not stay on show.
    EXPECT_FALSE(controller.portraitPrice().has_value());
    EXPECT_EQ(controller.portraitPriceError(), QStringLiteral("No safe price preview."));

    // Without a source nothing is asked.
    CharacterDetailController unsourced(mara(), {}, QString(), services);
    run(unsourced.reload());
    run(unsourced.refreshPortraitPrice());
    // This controller uses the same services and thus the same list, so a count still at 3 proves
    // it asked nothing.
    EXPECT_EQ(answers.size(), 3u);
    EXPECT_FALSE(unsourced.portraitPricing());
    EXPECT_EQ(unsourced.portraitPriceError(),
        QStringLiteral("Connect an image service and select a model to calculate the portrait price."));
}

TEST(CharacterDetailController, NoDrawStartsWhileAGenerationIsOnItsWay)
{
    ScriptedCast cast;
    cast.readGate.complete();
    bool busy = false;
    int portraits = 0;
    int views = 0;
    CharacterDetailServices services = cast.services();
    services.quotePortrait = [](GenerationSourceOption, QString, QString) -> QCoro::Task<double> { co_return 4.0; };
    services.generatePortrait = [&](StoryboardCharacter, QString, GenerationSourceOption, bool, bool) { ++portraits; };
    services.generateView = [&](StoryboardCharacter, QString, GenerationSourceOption) { ++views; };
    // The controller asks this each time instead of keeping a state of its own, so switching the
    // test's variable takes effect at once.
    services.generationBusy = [&busy] { return busy; };
    StoryboardCharacter pictured = mara();
    pictured.imageURL = QUrl(QStringLiteral("https://media.vemaris.com/mara.png"));
    const std::vector<GenerationSourceOption> sources{source("flux")};
    CharacterDetailController controller(pictured, sources, sources.front().identity(), services);
    run(controller.reload());
    run(controller.refreshPortraitPrice());
    controller.setAnglePrompt(QStringLiteral("From behind"));
    // Both starts must be possible beforehand; otherwise the counts below would stay put for some
    // other reason.
    ASSERT_TRUE(controller.canGeneratePortrait());
    ASSERT_TRUE(controller.canGenerateView());

    // The first press's quote is up: the buttons are off and a second press starts nothing.
    controller.startPortraitGeneration();
    // Set only after the first press, since a busy answer before it would have stopped that press
    // too.
    busy = true;
    EXPECT_FALSE(controller.canGeneratePortrait());
    EXPECT_FALSE(controller.canGenerateView());
    // The starts are called directly, past any disabled button, so they have to check the busy
    // state themselves.
    controller.startPortraitGeneration();
    controller.startViewGeneration();
    EXPECT_EQ(portraits, 1);
    EXPECT_EQ(views, 0);
    busy = false;
    controller.startViewGeneration();
    // One and not two: the press made while busy was dropped, not kept for later.
    EXPECT_EQ(views, 1);
}

TEST(CharacterDetailRules, TheGenerateTitleFollowsThePriceInTheInterfaceLanguage)
{
    EXPECT_EQ(portraitGenerateTitle(std::nullopt, true, QStringLiteral("en"), {}), QStringLiteral("Calculating\u2026"));
    EXPECT_EQ(portraitGenerateTitle(std::nullopt, false, QStringLiteral("en"), {}), QStringLiteral("Check price before generating"));
    EXPECT_EQ(portraitGenerateTitle(12.5, false, QStringLiteral("en"), {}), QStringLiteral("Generate portrait · ~12.5 cr"));
    // The number follows the language code and the words follow the translator. With "de" and no
    // translator the text stays English, but 12.5 is written "12,5".
    EXPECT_EQ(portraitGenerateTitle(12.5, false, QStringLiteral("de"), {}), QStringLiteral("Generate portrait · ~12,5 cr"));
    // A known price wins over the pending flag, so asking again does not blank out the amount
    // already shown.
    EXPECT_EQ(portraitGenerateTitle(4, true, QStringLiteral("en"), {}), QStringLiteral("Generate portrait · ~4 cr"));
}
