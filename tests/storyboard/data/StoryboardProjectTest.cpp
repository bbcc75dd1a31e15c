/*
 * Pins how one entry of the project list is read from JSON. The id decides whether there is a
 * project at all; each other member has a default or stays empty, so a bad value costs that member
 * and not the entry. The tables feed small JSON texts to the reader and check the result, and one
 * test changes the default locale for the length of a single read.
 */
#include "Tessary/storyboard/data/StoryboardProject.h"

#include "tests/storyboard/data/StoryboardTestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace tessary {
namespace {

using test::json;

TEST(StoryboardProject, NumericIdAloneGivesEveryDefault)
{
    const auto project = StoryboardProject::fromJSON(json(R"({"storyboard_id": 42})"));
    ASSERT_TRUE(project);
    EXPECT_EQ(project->id, "42");
    EXPECT_EQ(project->title, "Untitled storyboard");
    EXPECT_EQ(project->status, "unknown");
    EXPECT_EQ(project->outputMode, "video");
    EXPECT_TRUE(project->supported);
    EXPECT_EQ(project->sceneCount, 0);
    EXPECT_EQ(project->videoCount, 0);
    EXPECT_EQ(project->aspectRatio, "") << "no shape is made up";
    EXPECT_FALSE(project->updatedAt);
    EXPECT_FALSE(project->thumbnailURL);
    EXPECT_FALSE(project->createdAt);
    EXPECT_FALSE(project->origin);
    EXPECT_FALSE(project->storychatThreadID);
}

TEST(StoryboardProject, IdIsThePlainNumberTextInEveryLocale)
{
    // A German locale groups digits with dots, so an id formatted through the default locale would
    // read 12.345 and no longer name the storyboard. The default is shared by the whole process
    // and is put back before the first assertion, because a failed ASSERT leaves the test at once.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto project = StoryboardProject::fromJSON(json(R"({"storyboard_id": 12345, "scenes_count": 1234})"));
    QLocale::setDefault(saved);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->id, "12345");
    EXPECT_EQ(project->sceneCount, 1234);
}

TEST(StoryboardProject, WhichValuesGiveNoProject)
{
    // A boolean id is taken as its text and a blank one is kept untrimmed, but an empty text,
    // null, an object or a list gives no project. The id column is compared only where a project
    // is expected.
    struct Case {
        const char *json;
        bool isProject;
        const char *id;
    } cases[] = {
        {R"({"storyboard_id": true})", true, "true"},
        {R"({"storyboard_id": "  "})", true, "  "},
        {R"({"storyboard_id": ""})", false, ""},
        {R"({"storyboard_id": null})", false, ""},
        {R"({"storyboard_id": {}})", false, ""},
        {R"({"storyboard_id": [1]})", false, ""},
        {R"({"title": "No id"})", false, ""},
        {R"({})", false, ""},
        {R"([{"storyboard_id": "a"}])", false, ""},
        {R"("a")", false, ""},
    };
    for (const Case &c : cases) {
        const auto project = StoryboardProject::fromJSON(json(c.json));
        EXPECT_EQ(project.has_value(), c.isProject) << c.json;
        // The line above already reports an unexpected result; this guard keeps an empty optional
        // from being dereferenced.
        if (project && c.isProject) {
            EXPECT_EQ(project->id, c.id) << c.json;
        }
    }
}

TEST(StoryboardProject, FieldRules)
{
    // The output mode is matched exactly, so "Video" is unsupported even when the reply says
    // supported. With a known mode only a boolean false turns support off; the text "false" does
    // not. The origin is case-sensitive too, while the scheme of a link is not: HTTPS is accepted,
    // and http and file are refused.
    struct Case {
        const char *json;
        std::function<void(const StoryboardProject &)> check;
    } cases[] = {
        {R"({"storyboard_id": "p", "title": " \n\t "})", [](auto &p) { EXPECT_EQ(p.title, "Untitled storyboard"); }},
        {R"({"storyboard_id": "p", "title": "  My film\n"})", [](auto &p) { EXPECT_EQ(p.title, "My film"); }},
        {R"({"storyboard_id": "p", "output_mode": "voice_first", "supported": false})",
         [](auto &p) { EXPECT_FALSE(p.supported); }},
        {R"({"storyboard_id": "p", "output_mode": "voice_first", "supported": "false"})",
         [](auto &p) { EXPECT_TRUE(p.supported); }},
        {R"({"storyboard_id": "p", "output_mode": "yarnloom", "supported": true})",
         [](auto &p) { EXPECT_FALSE(p.supported); }},
        {R"({"storyboard_id": "p", "output_mode": "Video", "supported": true})",
         [](auto &p) { EXPECT_FALSE(p.supported); }},
        {R"({"storyboard_id": "p", "scenes_count": "7", "with_video": 3.9})",
         [](auto &p) {
             EXPECT_EQ(p.sceneCount, 7);
             EXPECT_EQ(p.videoCount, 3);
         }},
        {R"({"storyboard_id": "p", "scenes_count": " 7", "with_video": -3.7})",
         [](auto &p) {
             // A leading blank makes the count unreadable, hence 0. A fraction is cut towards zero
             // and the sign is kept, so -3.7 gives -3.
             EXPECT_EQ(p.sceneCount, 0);
             EXPECT_EQ(p.videoCount, -3);
         }},
        {R"({"storyboard_id": "p", "scenes_count": "1e300", "with_video": "nan"})",
         [](auto &p) {
             // 1e300 is a number but out of range for a count, and it ends at 0 just like nan.
             EXPECT_EQ(p.sceneCount, 0);
             EXPECT_EQ(p.videoCount, 0);
         }},
        {R"({"storyboard_id": "p", "aspect_ratio": ""})", [](auto &p) { EXPECT_EQ(p.aspectRatio, ""); }},
        {R"({"storyboard_id": "p", "thumbnail_url": "HTTPS://cdn.example.com/t.jpg"})",
         [](auto &p) { EXPECT_EQ(p.thumbnailURL, QUrl("https://cdn.example.com/t.jpg")); }},
        {R"({"storyboard_id": "p", "thumbnail_url": "http://cdn.example.com/t.jpg"})",
         [](auto &p) { EXPECT_FALSE(p.thumbnailURL); }},
        {R"({"storyboard_id": "p", "thumbnail_url": "file:///etc/passwd"})",
         [](auto &p) { EXPECT_FALSE(p.thumbnailURL); }},
        {R"({"storyboard_id": "p", "thumbnail_url": "not a url at all"})",
         [](auto &p) { EXPECT_FALSE(p.thumbnailURL); }},
        {R"({"storyboard_id": "p", "origin": "StoryChat"})", [](auto &p) { EXPECT_FALSE(p.origin); }},
        {R"({"storyboard_id": "p", "origin": "storychat"})",
         [](auto &p) { EXPECT_EQ(p.origin, ProjectOrigin::storychat); }},
        {R"({"storyboard_id": "p", "storychat_thread_id": "   "})",
         [](auto &p) { EXPECT_FALSE(p.storychatThreadID); }},
        {R"({"storyboard_id": "p", "storychat_thread_id": " t-1 ", "updated_at": "2026-01-02", "created_at": 5})",
         [](auto &p) {
             EXPECT_EQ(p.storychatThreadID, QString("t-1"));
             EXPECT_EQ(p.updatedAt, QString("2026-01-02"));
             // A number sent where text is expected is kept as its plain text.
             EXPECT_EQ(p.createdAt, QString("5"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const auto project = StoryboardProject::fromJSON(json(c.json));
        // The check dereferences the project, so a missing one has to end the test here.
        ASSERT_TRUE(project);
        c.check(*project);
    }
}

} // namespace
} // namespace tessary
