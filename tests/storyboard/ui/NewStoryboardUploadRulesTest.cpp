// The video to clone's rules: the ten-minute limit, the answers that follow an upload and a removal, and the texts
// of the section.
#include "Tessary/storyboard/ui/creation/NewStoryboardUploadRules.h"
#include "tests/storyboard/ui/NewStoryboardFixture.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <cmath>
#include <limits>

using namespace tessary;
using namespace tessary::test;

namespace {

// Checks the clone rules as plain functions, with no widget and no network: length and content
// type go in, and refusals, texts or a new set of answers come out. cloneForm builds a form of
// upload, length, language and model, the fields that an upload changes. The upload field must
// stay first, because the tests pass the front field as the one uploaded to. The length bounds are
// pasted in after a default value, so they must be empty or begin with a comma. The answers
// returned for an upload are then fed to the removal rule.
std::vector<StoryboardCreationField> cloneForm(const char *lengthBounds, const char *modelOptions)
{
    // The constData() pointers refer to temporary byte arrays that live only until the end of this
    // statement, so the calls must stay inside one expression. The field list is copied out before
    // the temporary configuration goes away.
    return creationForm("[" + formField("clip", "mediaUpload", R"(, "defaultValue": null)") + ", "
        + formField("target_duration", "duration", QByteArray(QByteArray(R"(, "defaultValue": 60)") + lengthBounds).constData())
        + ", "
        + formField("language", "choice", R"(, "defaultValue": "en", "options": [
            {"id": "en", "label": "English", "value": "en"}, {"id": "auto", "label": "Same as video", "value": "auto"}])")
        + ", "
        + formField("model", "cards", QByteArray(QByteArray(R"(, "defaultValue": "fast", "options": )") + modelOptions).constData())
        + "]")
        .steps.front()
        .fields;
}

} // namespace

TEST(NewStoryboardUploadRules, TheTenMinuteLimitAndTheTexts)
{
    // The limit is inclusive and the length is not rounded first, or 600.4 would pass as 600. An
    // unknown length does not count as too long.
    EXPECT_FALSE(isCloneTooLong(600.0));
    EXPECT_TRUE(isCloneTooLong(600.4));
    EXPECT_FALSE(isCloneTooLong(std::nullopt));
    // Values that cannot be a length become "unknown", so later rules need to handle only that one
    // case.
    EXPECT_EQ(usableCloneLength(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(usableCloneLength(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(usableCloneLength(-1), std::nullopt);
    // The pill cuts off fractions: 59.5 shows 0:59, and 65.9 becomes 65 seconds, or 1:05. The
    // length answer is rounded instead, so the same video gives 60 there.
    EXPECT_EQ(clonePillText(59.5), QStringLiteral("0:59"));
    EXPECT_EQ(clonePillText(600), QStringLiteral("10:00"));
    EXPECT_EQ(clonePillText(65.9), QStringLiteral("1:05"));
    // Megabytes are decimal here: 500000000 divided by 1000000 is 500.
    EXPECT_EQ(cloneLimitNote(500000000, QStringLiteral("en")), QStringLiteral("Max 500 MB, up to 10 min"));
}

// The chosen file's content and length decide whether it goes up as the video to clone.
TEST(NewStoryboardUploadRules, OnlyAVideoOfAtMostTenMinutesGoesUp)
{
    const std::optional<QString> notVideo = QStringLiteral("The chosen file is not a video.");
    const std::optional<QString> tooLong = QStringLiteral("The video is longer than 10 minutes.");
    struct Case {
        const char *name;
        const char *contentType;
        std::optional<double> seconds;
        // No value means that the file may go up.
        std::optional<QString> refusal;
    } cases[] = {
        {"a text file", "text/plain", 12, notVideo},
        {"a picture", "image/png", std::nullopt, notVideo},
        {"unknown content", "application/octet-stream", 12, notVideo},
        {"a video whose length cannot be read", "video/mp4", std::nullopt, std::nullopt},
        {"ten minutes", "video/mp4", 600, std::nullopt},
        {"just over ten minutes", "video/quicktime", 600.4, tooLong},
    };
    // The content type decides first: twelve seconds of plain text is refused for its type, and a
    // picture needs no length to be refused.
    for (const Case &each : cases)
        EXPECT_EQ(cloneUploadRefusal(QString::fromLatin1(each.contentType), each.seconds), each.refusal) << each.name;
}

TEST(NewStoryboardUploadRules, AnUploadAdaptsTheLengthTheLanguageAndTheModel)
{
    // The first option is the chosen one and not a Gemini model, so an upload has to move the
    // choice. Two Gemini options follow, to show that the first of them is taken.
    const char *models = R"([{"id": "fast", "label": "Fast", "value": "fast"},
        {"id": "g", "label": "Gemini", "value": "gemini-3-flash"}, {"id": "g2", "label": "Gemini 2", "value": "gemini-2"}])";
    const std::vector<StoryboardCreationField> fields = cloneForm("", models);
    const JSONValue::Object start{{QStringLiteral("target_duration"), JSONValue(60)},
        {QStringLiteral("language"), JSONValue("en")}, {QStringLiteral("model"), JSONValue("fast")}};
    const QUrl url(QStringLiteral("https://media.example/clip.mp4"));
    struct Case {
        const char *name;
        std::vector<StoryboardCreationField> form;
        std::optional<double> seconds;
        JSONValue expectedLength;
    };
    // The floor of 10 applies only when the field has no minimum of its own, so 7 becomes 10 in
    // one row and stays 7 in the other. 400 is cut to the maximum of 300, and an unread length
    // leaves the starting 60.
    const Case cases[] = {
        {"the nearest second", fields, 59.5, JSONValue(60)},
        {"raised to 10 without a minimum", fields, 7, JSONValue(10)},
        {"a minimum of 5 keeps 7", cloneForm(R"(, "minimum": 5)", models), 7, JSONValue(7)},
        {"lowered to the maximum", cloneForm(R"(, "maximum": 300)", models), 400, JSONValue(300)},
        {"an unread length keeps it", fields, std::nullopt, JSONValue(60)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The start answers are not modified, so each row begins from the same state.
        const JSONValue::Object after = answersAfterUpload(start, c.form, c.form.front(), url, c.seconds);
        EXPECT_EQ(after.at(QStringLiteral("clip")), JSONValue("https://media.example/clip.mp4"));
        EXPECT_EQ(after.at(QStringLiteral("target_duration")), c.expectedLength);
        EXPECT_EQ(after.at(QStringLiteral("language")), JSONValue("auto"));
        EXPECT_EQ(after.at(QStringLiteral("model")), JSONValue("gemini-3-flash"));
    }
    // A Gemini model already chosen stays; without one among the options the model stays as it is.
    JSONValue::Object gemini = start;
    gemini[QStringLiteral("model")] = JSONValue("gemini-2");
    EXPECT_EQ(answersAfterUpload(gemini, fields, fields.front(), url, 30).at(QStringLiteral("model")), JSONValue("gemini-2"));
    const std::vector<StoryboardCreationField> noGemini = cloneForm("", R"([{"id": "fast", "label": "Fast", "value": "fast"}])");
    EXPECT_EQ(answersAfterUpload(start, noGemini, noGemini.front(), url, 30).at(QStringLiteral("model")), JSONValue("fast"));

    // Removing: the upload back to its default and "auto" back to the language's default; the rest stays.
    const JSONValue::Object uploaded = answersAfterUpload(start, fields, fields.front(), url, 30);
    // Tells whether the language was put back. It starts false, so the first check proves that the
    // call sets it; it is then true when the second call has to clear it.
    bool reset = false;
    const JSONValue::Object removed = answersAfterRemoval(uploaded, fields, fields.front(), &reset);
    EXPECT_TRUE(reset);
    EXPECT_TRUE(removed.at(QStringLiteral("clip")).isNull());
    EXPECT_EQ(removed.at(QStringLiteral("language")), JSONValue("en"));
    // The length stays at the 30 taken from the video and does not return to the 60 from before
    // the upload.
    EXPECT_EQ(removed.at(QStringLiteral("target_duration")), JSONValue(30));
    EXPECT_EQ(removed.at(QStringLiteral("model")), JSONValue("gemini-3-flash"));
    JSONValue::Object changed = uploaded;
    // A language chosen after the upload is no longer "auto", so the removal must leave it alone.
    changed[QStringLiteral("language")] = JSONValue("de");
    EXPECT_EQ(answersAfterRemoval(changed, fields, fields.front(), &reset).at(QStringLiteral("language")), JSONValue("de"));
    EXPECT_FALSE(reset);
}
