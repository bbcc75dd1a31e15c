// The new-storyboard wizard's draft in the user defaults: it survives a new store over the same file with every
// answer in its JSON type, an emptied draft leaves no key, and a kept text that is not a JSON object is dropped.
#include "Tessary/model/StoryboardDraft.h"
#include "Tessary/platform/Defaults.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tessary;

namespace {

const QString kKey = QString::fromLatin1(kStoryboardDraftKey);

} // namespace

TEST(StoryboardDraft, AnswersSurviveANewStoreOverTheSameFileInTheirTypes)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("defaults.ini"));
    const JSONValue::Object answers{{QStringLiteral("idea"), JSONValue(QStringLiteral("A ferry at night, \"quiet\""))},
        {QStringLiteral("target_duration"), JSONValue(16)}, {QStringLiteral("long_prompts"), JSONValue(true)},
        {QStringLiteral("empty"), JSONValue(QString())}, {QStringLiteral("style"), JSONValue::object({{QStringLiteral("slug"), "noir"}})},
        {QStringLiteral("none"), JSONValue()}};
    {
        StoryboardDraft draft(std::make_shared<SettingsDefaults>(file));
        EXPECT_TRUE(draft.isEmpty());
        draft.setAnswers(answers);
    }
    StoryboardDraft again(std::make_shared<SettingsDefaults>(file));
    EXPECT_EQ(again.answers(), answers);
    // The number stays a number: 16 is not the text "16".
    EXPECT_TRUE(again.answers().at(QStringLiteral("target_duration")).isNumber());

    // Emptied (as after a creation): the key goes.
    auto defaults = std::make_shared<MemoryDefaults>();
    StoryboardDraft draft(defaults);
    draft.setAnswers(answers);
    EXPECT_TRUE(defaults->contains(kKey));
    draft.clear();
    EXPECT_FALSE(defaults->contains(kKey));
    EXPECT_TRUE(draft.isEmpty());
}

TEST(StoryboardDraft, AKeptTextThatIsNotAnObjectIsDroppedAndTheDraftStartsEmpty)
{
    for (const char *text : {"{\"idea\": \"cut off", "[\"idea\"]", "\"idea\"", "", "null"}) {
        SCOPED_TRACE(text);
        auto defaults = std::make_shared<MemoryDefaults>();
        defaults->setValue(kKey, QString::fromUtf8(text));
        StoryboardDraft draft(defaults);
        EXPECT_TRUE(draft.isEmpty());
        EXPECT_FALSE(defaults->contains(kKey));
    }
    EXPECT_EQ(decodeStoryboardDraft(QStringLiteral("{\"a\":1}")), (JSONValue::Object{{QStringLiteral("a"), JSONValue(1)}}));
}
