// The summary text of a scene from each of its sources, in their order.
#include "Tessary/storychat/ideas/StoryChatSceneText.h"

#include <gtest/gtest.h>

using namespace tessary;

TEST(StoryChatSceneText, TakesTheFirstNonBlankSourceInOrder)
{
    struct Case {
        const char *scene;
        const char *text;
    };
    const std::vector<Case> cases{
        {R"({"scene_text": "  The quay.\n", "text_preview": "Preview", "image_prompt": "Prompt"})", "The quay."},
        {R"({"scene_text": "   ", "text_preview": "  word  "})", "word"},
        {R"({"scene_text": {"a": 1}, "description": "Wide shot."})", "Wide shot."},
        {R"({"action": "Runs.", "summary": "Summary."})", "Runs."},
        {R"({"summary": "Summary.", "image_prompt": "Prompt"})", "Summary."},
        {R"({"image_prompt": "\t Prompt \n", "prompt_preview": "Preview"})", "Prompt"},
        {R"({"scene_text": true})", "true"},
        // Dialogue lines: speaker and text; the text alone; an empty text and other kinds skipped.
        {R"({"dialogue": [{"speaker": "Ana", "text": "Go."}, {"text": " Now "}, {"speaker": "Bo", "text": ""},
            "loose", {"speaker": "Cy"}, {"speaker": "", "text": "Quiet."}]})",
            "Ana: Go.\n Now \nQuiet."},
        {R"({"dialogue": [{"speaker": "Bo", "text": ""}], "prompt_preview": " From the preview. "})", "From the preview."},
        {R"({"dialogue": "Ana: Go.", "prompt_preview": "Preview"})", "Preview"},
        {R"({"scene_text": " ", "prompt_preview": "  "})", ""},
        {R"({})", ""},
        {R"("The quay.")", ""},
        {R"(["The quay."])", ""},
        {R"(null)", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scene);
        EXPECT_EQ(storyChatSceneText(JSONValue::parse(c.scene)), QString::fromUtf8(c.text));
    }
}

TEST(StoryChatSceneText, APromptPreviewGivesItsFirstSixHundredCharactersAsAReaderCountsThem)
{
    const QString prompt = QString(700, u'a');
    const JSONValue plain = JSONValue::object({{QStringLiteral("prompt_preview"), JSONValue(prompt)}});
    EXPECT_EQ(storyChatSceneText(plain), QString(600, u'a'));

    // An "e" with a combining accent is one character of two code units; a flag is one of four.
    QString accented;
    for (int index = 0; index < 700; ++index)
        accented += (index % 2 == 0) ? QStringLiteral("e\u0301") : QStringLiteral("\U0001F1EB\U0001F1F7");
    const QString text = storyChatSceneText(JSONValue::object({{QStringLiteral("prompt_preview"), JSONValue(accented)}}));
    EXPECT_EQ(text, accented.left(300 * 2 + 300 * 4));

    // Shorter previews come whole.
    EXPECT_EQ(storyChatSceneText(JSONValue::object({{QStringLiteral("prompt_preview"), JSONValue(QStringLiteral("Dusk"))}})),
        QStringLiteral("Dusk"));
}
