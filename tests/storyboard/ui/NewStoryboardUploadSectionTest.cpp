// The video to clone drawn offscreen over scripted services: a video over ten minutes is refused before anything is
// sent, a failed upload says why and changes no answer, a finished one adapts the answers and shows its name and
// length, a drop is refused while a video is there, and Remove puts the answers back.
#include "Tessary/storyboard/ui/creation/NewStoryboardUploadSection.h"
#include "tests/storyboard/ui/NewStoryboardFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// Drives the real upload section with scripted services in place of file access, chooser and
// network. A path arrives by direct call, by a click or by a drop, then passes the content type
// check, the length check and the upload before the answers in the state change. The members of
// Section set what each service returns and record the paths it was given, so a test must set them
// before it starts an upload. The work runs in coroutines, so tests wait for a visible result
// before they check the rest.
StoryboardCreationConfiguration cloneForm()
{
    return creationForm("[" + formField("clip", "mediaUpload", R"(, "defaultValue": null, "upload": {"kind": "video",
            "maximumBytes": 500000000, "allowedExtensions": ["mp4"], "allowedMIMETypes": ["video/mp4"],
            "emptyTitle": "", "emptySubtitle": ""})")
        + ", " + formField("target_duration", "duration", R"(, "defaultValue": 60)") + ", "
        + formField("language", "choice", R"(, "defaultValue": "en", "options": [
            {"id": "en", "label": "English", "value": "en"}, {"id": "auto", "label": "Same as video", "value": "auto"}])")
        + ", "
        + formField("model", "cards", R"(, "defaultValue": "fast", "options": [{"id": "fast", "label": "Fast",
            "value": "fast"}, {"id": "g", "label": "Gemini", "value": "gemini-3-flash"}])")
        + "]");
}

// The member order matters: the section is built on the state and the fixture's model, and reverse
// destruction removes it before them. The services capture this, so a Section must stay where it
// was created.
struct Section {
    Section()
        : fixture(cloneForm())
        , state(fixture.state({QStringLiteral("en")}))
    {
        // No wizard view stands around the section here, so the answers are loaded by hand before
        // the section is built.
        state->loadValues();
        // The id must be one from cloneForm, since the result is dereferenced at once.
        section = std::make_unique<NewStoryboardUploadSection>(*fixture.model, *state, *state->field(u"clip"));
        NewStoryboardUploadSection::Services services;
        services.contentType = [this](QString) -> QCoro::Task<QString> {
            // A copy: a member named in co_return is moved from.
            QString type = contentType;
            co_return type;
        };
        services.readLength = [this](QUrl url) -> QCoro::Task<double> {
            lengthsRead << url.toLocalFile();
            co_return length;
        };
        // The parameters are taken by value so that they live in the coroutine's own frame; a
        // reference could dangle once the task is suspended.
        services.upload = [this](QString path, StoryboardCreationField) -> QCoro::Task<QUrl> {
            // Recorded before the failure is thrown, so a failed attempt is listed too and a test
            // can wait for it.
            uploads << path;
            // The exception reaches the section when it awaits the task, and its text becomes the
            // local error.
            if (failure)
                throw std::runtime_error(failure->toStdString());
            co_return QUrl(QStringLiteral("https://media.vemaris.com/uploads/") + QFileInfo(path).fileName());
        };
        services.pick = [this]() -> QCoro::Task<std::optional<QString>> { co_return picked; };
        section->setServices(std::move(services));
        section->resize(700, 320);
        // Qt reports a child as visible only when its parents are shown, so the checks on the pill
        // and the remove button need this.
        section->show();
    }

    NewStoryboardFixture fixture;
    std::unique_ptr<NewStoryboardState> state;
    std::unique_ptr<NewStoryboardUploadSection> section;
    QString contentType = QStringLiteral("video/mp4");
    // A half second shows the two roundings apart: the pill reads 0:59, the length answer becomes
    // 60.
    double length = 59.5;
    std::optional<QString> failure;
    std::optional<QString> picked;
    QStringList lengthsRead;
    QStringList uploads;
};

} // namespace

TEST(NewStoryboardUploadSection, ALongVideoAndAFailedUploadChangeNothing)
{
    Section s;
    EXPECT_EQ(s.section->limitNote()->text(), QStringLiteral("Max 500 MB, up to 10 min"));
    s.length = 600.4;
    s.section->uploadVideo(QStringLiteral("/videos/long.mp4"));
    ASSERT_TRUE(waitUntil([&] { return s.section->localError().has_value(); }));
    EXPECT_EQ(s.section->localError(), QStringLiteral("The video is longer than 10 minutes."));
    EXPECT_TRUE(s.uploads.isEmpty());
    EXPECT_FALSE(s.state->isUploading());

    // Content that is no video: refused before its length is read or anything is sent.
    s.contentType = QStringLiteral("text/plain");
    s.section->uploadVideo(QStringLiteral("/videos/notes.mp4"));
    // The error of the long video is still set at this point, so the wait has to look for the new
    // text and not just for some error.
    ASSERT_TRUE(waitUntil([&] { return s.section->localError() == QStringLiteral("The chosen file is not a video."); }));
    EXPECT_TRUE(s.uploads.isEmpty());
    // Only the first video is listed, which proves that the type check comes before the length is
    // read.
    EXPECT_EQ(s.lengthsRead, QStringList{QStringLiteral("/videos/long.mp4")});
    s.contentType = QStringLiteral("video/mp4");

    // Exactly 600 seconds passes the limit, so the upload service is reached and the error comes
    // from there.
    s.length = 600;
    s.failure = QStringLiteral("The file is larger than 500 MB.");
    const JSONValue::Object before = s.state->answers();
    s.section->uploadVideo(QStringLiteral("/videos/big.mp4"));
    // Both conditions are needed: the section is also not uploading before the work begins, and
    // the path is recorded before the failure has been handled.
    ASSERT_TRUE(waitUntil([&] { return !s.uploads.isEmpty() && !s.section->isUploading(); }));
    EXPECT_EQ(s.section->localError(), QStringLiteral("The file is larger than 500 MB."));
    EXPECT_EQ(s.state->answers(), before);
    EXPECT_FALSE(s.section->uploaded());
    EXPECT_FALSE(s.state->hasUploadedVideo());
}

TEST(NewStoryboardUploadSection, AnUploadAdaptsTheAnswersAndRemoveGivesThemBack)
{
    Section s;
    // Picked through the chooser (a click on the card).
    s.picked = QStringLiteral("/videos/harbour.mp4");
    QTest::mouseClick(s.section->browseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return s.section->uploaded().has_value(); }));
    EXPECT_EQ(s.lengthsRead, QStringList{QStringLiteral("/videos/harbour.mp4")});
    EXPECT_EQ(s.uploads, QStringList{QStringLiteral("/videos/harbour.mp4")});
    EXPECT_EQ(s.state->answer(QStringLiteral("clip")), JSONValue("https://media.vemaris.com/uploads/harbour.mp4"));
    // 59.5 seconds, rounded to the nearest second.
    EXPECT_EQ(s.state->answer(QStringLiteral("target_duration")), JSONValue(60));
    EXPECT_EQ(s.state->answer(QStringLiteral("language")), JSONValue("auto"));
    EXPECT_EQ(s.state->answer(QStringLiteral("model")), JSONValue("gemini-3-flash"));
    EXPECT_TRUE(s.state->hasUploadedVideo());
    EXPECT_TRUE(s.section->lengthPill()->isVisible());
    EXPECT_EQ(s.section->lengthPill()->text(), QStringLiteral("0:59"));
    EXPECT_TRUE(s.section->removeButton()->isVisible());

    // A drop while a video is there is refused.
    EXPECT_FALSE(s.section->acceptDrop({QUrl::fromLocalFile(QStringLiteral("/videos/other.mp4"))}));
    // Still only the harbour video, so the refused drop sent nothing.
    EXPECT_EQ(s.uploads.size(), 1);

    QTest::mouseClick(s.section->removeButton(), Qt::LeftButton);
    // There is no wait here, because the removal is complete when the click returns.
    EXPECT_FALSE(s.section->uploaded());
    EXPECT_TRUE(s.state->answer(QStringLiteral("clip")).isNull());
    EXPECT_EQ(s.state->answer(QStringLiteral("language")), JSONValue("en"));
    // Only the upload and the language go back; the model chosen for the video stays.
    EXPECT_EQ(s.state->answer(QStringLiteral("model")), JSONValue("gemini-3-flash"));
    EXPECT_FALSE(s.state->hasUploadedVideo());

    // A drop takes only its first file, a local one; an unreadable length uploads without a pill.
    s.length = std::numeric_limits<double>::quiet_NaN();
    // Refused because it is not a local file. Nothing starts, so the section is still free for the
    // next drop.
    EXPECT_FALSE(s.section->acceptDrop({QUrl(QStringLiteral("https://example.com/a.mp4"))}));
    EXPECT_TRUE(s.section->acceptDrop({QUrl::fromLocalFile(QStringLiteral("/videos/one.mp4")),
        QUrl::fromLocalFile(QStringLiteral("/videos/two.mp4"))}));
    ASSERT_TRUE(waitUntil([&] { return s.section->uploaded().has_value(); }));
    // The harbour upload is the first entry, so the last one belongs to this drop, and the second
    // file was not sent after it.
    EXPECT_EQ(s.uploads.last(), QStringLiteral("/videos/one.mp4"));
    EXPECT_FALSE(s.section->lengthPill()->isVisible());
    // The 60 comes from the harbour video: the removal kept it, and an unreadable length does not
    // replace it.
    EXPECT_EQ(s.state->answer(QStringLiteral("target_duration")), JSONValue(60));
}
