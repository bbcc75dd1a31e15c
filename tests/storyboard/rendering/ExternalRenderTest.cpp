// External scene renders against scripted replies and recording seams: the route choice, the render packet with
// its preflight stop (no generation started), the plain route's first frame kept owner-only and removed after the
// run, and the connection step.
#include "RenderingTestSupport.h"

#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/AppInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// One fixed id shared by the provider entry, the request's source and the expectations, so a test
// can tell Alpha from the workspace provider by comparing ids.
constexpr char kAlphaProvider[] = "{55555555-5555-5555-5555-555555555555}";

// Adds a second, connected provider beside the workspace and replaces two seams of the rendering:
// the one that makes a draft for a source and the one that runs a generation. A render therefore
// goes through its real route choice, packet call and frame handling, then ends in a record in
// runs instead of a job. Both seams capture this, so the fixture must stay where it was built.
struct ExternalFixture : RenderingFixture {
    // The default tools include prepare_scene_render, which opens the packet route. A test that
    // passes just sceneStartTool() gets the plain route for the same request.
    explicit ExternalFixture(std::vector<MCPTool> extras = {sceneStartTool(), tool("prepare_scene_render")})
        : RenderingFixture(std::move(extras))
    {
        // A copy of the list is extended and set back whole, so the providers that the base
        // fixture put in stay beside Alpha.
        auto providers = model->providers();
        MCPProvider alpha = ownProvider("Alpha", "https://alpha.example.com/mcp");
        // The id is overwritten before the provider is added, since connect() and the requests
        // below refer to it by alphaID().
        alpha.id = alphaID();
        providers.push_back(alpha);
        model->setProviders(providers);
        connect(alphaID(), {"make_video", "make_image"});
        // Records which tool and model a draft was asked for, as "make_video/alpha-2", and hands
        // back a default draft with just its kind set. The tool name, model and prompt that tests
        // later find in a recorded run were therefore filled in by the render itself.
        rendering->sourceDraft = [this](CreationKind kind, QUuid id, QString toolName, QString modelName) {
            sources.push_back(toolName + QLatin1Char('/') + modelName);
            EXPECT_EQ(id, alphaID());
            GenerationDraft draft = GenerationDraft::defaultDraft();
            draft.kind = kind;
            return draft;
        };
        // Stands where the paid work would begin: an entry in runs means that the render passed
        // its checks, and an empty runs means that nothing was started.
        rendering->runGeneration = [this](GenerationDraft draft, QUuid providerID, StoryboardAttachmentTarget target,
                                       CancellationToken) -> QCoro::Task<> {
            runs.push_back({draft, providerID, target});
            // Called while the render still waits for this run, so a test can look at things that
            // last no longer than the run, such as the frame's file. Calling an empty
            // std::function would throw, hence the check.
            if (onRun)
                onRun(draft);
            // Makes the lambda a coroutine. Without a co_return or co_await in its body it would
            // be an ordinary function that returns no Task.
            co_return;
        };
    }

    static QUuid alphaID() { return QUuid::fromString(QString::fromLatin1(kAlphaProvider)); }

    // A request complete enough to render scene s2, with one reference of the person's own. No
    // first frame is set; tests about frames add it, and those that count references clear the
    // list first.
    ExternalRenderRequest request(StoryboardMediaType media = StoryboardMediaType::video)
    {
        ExternalRenderRequest made;
        made.source = GenerationSourceOption{alphaID(), QStringLiteral("Alpha"), QStringLiteral("make_video"),
            QStringLiteral("alpha-2"), QStringLiteral("Alpha 2")};
        made.prompt = QStringLiteral("A harbour at dusk.");
        made.aspectRatio = QStringLiteral("16:9");
        made.durationSeconds = 6;
        made.references = {ReferenceAsset{QUuid::createUuid(), QUrl(QStringLiteral("https://cdn.example.com/mine.png")),
            ReferenceRole::referenceImage, QStringLiteral("mine")}};
        // The medium is stated in the target as well as in the request, so both are filled from
        // the one parameter and cannot disagree.
        made.target = target(renderScene("s2", 1), media);
        made.media = media;
        return made;
    }

    // Holds copies of what the run was given, so they can be checked after the render and its
    // coroutine have ended.
    struct Run {
        GenerationDraft draft;
        QUuid providerID;
        StoryboardAttachmentTarget target;
    };
    std::vector<Run> runs;
    std::vector<QString> sources;
    // Optional look at the draft in the middle of a run; left empty by tests that need just the
    // record.
    std::function<void(const GenerationDraft &)> onRun;
};

} // namespace

// The packet route needs a scene as destination, a picture or a clip as medium, and both of the
// last two arguments true. Each refused row changes one of these conditions, so a failing row
// points at the condition that broke.
TEST(ExternalRenderRoute, ChoiceTable)
{
    // Left without a destination on purpose: a target that names none is treated like one that
    // names the scene outright.
    StoryboardAttachmentTarget scene;
    StoryboardAttachmentTarget portrait;
    portrait.destination = StoryboardAttachmentDestination::characterPortrait;
    StoryboardAttachmentTarget explicitScene;
    explicitScene.destination = StoryboardAttachmentDestination::scene;
    EXPECT_TRUE(takesRenderPacketRoute(scene, StoryboardMediaType::image, true, true));
    EXPECT_TRUE(takesRenderPacketRoute(explicitScene, StoryboardMediaType::video, true, true));
    EXPECT_FALSE(takesRenderPacketRoute(scene, StoryboardMediaType::audio, true, true));
    EXPECT_FALSE(takesRenderPacketRoute(portrait, StoryboardMediaType::image, true, true));
    EXPECT_FALSE(takesRenderPacketRoute(scene, StoryboardMediaType::video, false, true));
    EXPECT_FALSE(takesRenderPacketRoute(scene, StoryboardMediaType::video, true, false));
}

// Each step keeps the earlier capabilities and adds one, so the checks fix the order of preference
// and not just the mapping. A tool that takes references, reference images and a first frame gets
// the frame as firstFrame; without any of them there is no role, and the frame has no place in the
// draft.
TEST(ExternalRenderRoute, FrameRoleByWhatTheToolAccepts)
{
    VideoToolCapabilities none;
    EXPECT_FALSE(frameRoleFor(none));
    VideoToolCapabilities references = none;
    references.supportsReferences = true;
    EXPECT_EQ(frameRoleFor(references), ReferenceRole::reference);
    VideoToolCapabilities pictures = references;
    pictures.supportsReferenceImages = true;
    EXPECT_EQ(frameRoleFor(pictures), ReferenceRole::referenceImage);
    VideoToolCapabilities first = pictures;
    first.supportsFirstFrame = true;
    EXPECT_EQ(frameRoleFor(first), ReferenceRole::firstFrame);
}

// Takes the file name's extension from the media type and checks the rights of both the file and
// its folder, since an owner-only file in an open folder would still show its name to others.
TEST(ExternalRenderFrames, APrivateFrameIsOwnerOnlyAndNamedByItsType)
{
    // The last row has no type at all and shows the fallback: an unnamed type is stored as jpg.
    struct Case {
        const char *type;
        const char *extension;
    } cases[] = {{"image/png", "png"}, {"image/webp", "webp"}, {"image/jpeg", "jpg"}, {"", "jpg"}};
    for (const auto &each : cases) {
        SCOPED_TRACE(each.type);
        const auto path = writePrivateFrame(QByteArray("frame"), QString::fromLatin1(each.type));
        // Stops here on failure, because the path is dereferenced in the next lines.
        ASSERT_TRUE(path);
        const QFileInfo file(*path);
        EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("vemaris-storyboard-")));
        EXPECT_EQ(file.suffix(), QString::fromLatin1(each.extension));
        struct stat mode {};
        // Asks the system for the mode directly. The mask 0777 drops the file type bits that
        // st_mode also carries, leaving the rights: 0600 is read and write for the owner and
        // nothing for group or others.
        ASSERT_EQ(::stat(QFile::encodeName(*path).constData(), &mode), 0);
        EXPECT_EQ(mode.st_mode & 0777, 0600u);
        // The folder needs the execute bit as well, to be entered at all, so owner-only is 0700
        // here and not 0600.
        ASSERT_EQ(::stat(QFile::encodeName(file.absolutePath()).constData(), &mode), 0);
        EXPECT_EQ(mode.st_mode & 0777, 0700u);
        // No folder was passed, so the frame went into the program's own one, which outlives the
        // test; the file has to be removed by hand.
        QFile::remove(*path);
    }
}

// Passes the folder explicitly, so each state it can be found in (missing, too open, a link,
// someone else's) can be set up under a temporary root that is deleted at the end.
TEST(ExternalRenderFrames, APrivateFrameFolderMustBeARealFolderOfThePersonsOwn)
{
    QTemporaryDir root;
    // Uses lstat, which describes a link itself and not what it points to. A path that cannot be
    // read gives 0, which matches none of the expected modes and so fails the check.
    const auto modeOf = [](const QString &path) {
        struct stat status {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 0u;
    };
    // The target for the link below. It is a good folder in itself, so a refusal can come just
    // from the link; it must still be empty afterwards.
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));

    // A missing folder is made owner-only; an open one of the person's own is narrowed.
    const QString fresh = root.filePath(QStringLiteral("cache/frames"));
    // Neither cache nor frames exists yet, so the whole path has to be made on the way to the
    // first write.
    const auto made = writePrivateFrame(QByteArray("frame"), QStringLiteral("image/png"), fresh);
    ASSERT_TRUE(made);
    EXPECT_EQ(QFileInfo(*made).absolutePath(), QFileInfo(fresh).absoluteFilePath());
    EXPECT_EQ(modeOf(fresh), 0700u);
    const QString open = root.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    // Sets the rights explicitly, as those of a new folder depend on the umask of the process.
    // Owner 7, group 0 and others 5 make 0705, which the write must bring down to 0700.
    ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ReadOther | QFileDevice::ExeOther));
    EXPECT_TRUE(writePrivateFrame(QByteArray("frame"), QStringLiteral("image/png"), open));
    EXPECT_EQ(modeOf(open), 0700u);

    // A link in its place (to a folder of anyone's, here the person's own) and a dangling one are refused, and
    // nothing is written where they point.
    const QString link = root.filePath(QStringLiteral("link"));
    // QFile::link takes the target first and the name of the new link second.
    ASSERT_TRUE(QFile::link(elsewhere, link));
    EXPECT_FALSE(writePrivateFrame(QByteArray("frame"), QStringLiteral("image/png"), link));
    const QString dangling = root.filePath(QStringLiteral("dangling"));
    // An existence check that follows links reports a dangling one as missing. This case makes
    // sure that it is not then handled like the missing folder above, by making the folder it
    // points to.
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("nowhere")), dangling));
    EXPECT_FALSE(writePrivateFrame(QByteArray("frame"), QStringLiteral("image/png"), dangling));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("nowhere"))));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());

    // A folder that belongs to someone else (only an administrator can make one to try).
    const QString others = root.filePath(QStringLiteral("others"));
    ASSERT_TRUE(QDir().mkpath(others));
    // Changing the owner fails for an ordinary user, and the block is then skipped, so this
    // refusal is exercised just in a privileged run.
    if (::chown(QFile::encodeName(others).constData(), 65534, 65534) == 0) {
        EXPECT_FALSE(writePrivateFrame(QByteArray("frame"), QStringLiteral("image/png"), others));
        EXPECT_TRUE(QDir(others).isEmpty());
    }

    // The program's own folder lies in its cache folder.
    EXPECT_TRUE(privateFrameFolder().startsWith(AppInfo::current().cacheDirectory()));
}

// The packet call comes first and its preflight is read before the generation run is reached. With
// several issues the first message alone goes into the text, and the same text ends up in the
// generation state and in the activity line.
TEST(ExternalRender, APreflightIssueStopsBeforeAnyGeneration)
{
    ExternalFixture fixture;
    fixture.answer("prepare_scene_render", R"({"render_packet_id":"rp-1","prompt":"Packet prompt.",
        "preflight":{"ok":false,"issues":[{"message":"The keeper's coat changed colour."},{"message":"Second."},{"message":"Third."}]}})");
    // Makes an item for s2 the active one, so that its release at the end can be seen; without it
    // the last check on the marker would hold trivially.
    fixture.activeBatchItem("s2");
    run(fixture.rendering->startExternalRender(fixture.request()));
    const QString text = QStringLiteral(
        "Vemaris stopped this external render before it could spend credits: The keeper's coat changed colour.");
    EXPECT_EQ(fixture.model->generationState(), GenerationState::failed(text));
    EXPECT_EQ(fixture.model->activityText(), text);
    EXPECT_TRUE(fixture.runs.empty());
    EXPECT_FALSE(fixture.model->savedWork().activeStoryboardBatchItemID());
    // One call, and its arguments compared as a whole: the scene is named by its uid, and an extra
    // or missing field would fail as well.
    ASSERT_EQ(fixture.callsOf("prepare_scene_render").size(), 1u);
    EXPECT_EQ(JSONValue(fixture.callsOf("prepare_scene_render")[0].arguments),
        renderingJSON(R"({"storyboard_id":"sb-1","scene":{"uid":"s2"},"kind":"video"})"));
}

// Runs one reply per row through a fresh fixture. An answer can fail as an error result, as
// unreadable text, by lacking the packet's id, or by a preflight that says no without giving
// issues. A packet with no preflight at all is accepted, so a missing verdict and a negative one
// are different cases.
TEST(ExternalRender, APacketThatCannotBeUsedEndsTheRenderAndOneThatPassesGoesOn)
{
    const QString stop = QStringLiteral("Vemaris stopped this external render before it could spend credits: ");
    struct Case {
        const char *name;
        const char *reply;
        bool isError;
        const char *failure; // nullptr: the render goes on
    } cases[] = {
        {"error result", "The scene is locked.", true, "The scene is locked."},
        {"unreadable", "not json", false, "The storyboard service's answer could not be read."},
        {"incomplete", R"({"prompt":"Packet prompt."})", false, "Vemaris returned an incomplete scene render packet."},
        {"unverified", R"({"render_packet_id":"rp","prompt":"p","preflight":{"ok":false}})", false,
            "Vemaris could not verify the scene continuity packet."},
        {"passed", R"({"render_packet_id":"rp","prompt":"p","preflight":{"ok":true,"issues":[]}})", false, nullptr},
        {"no preflight", R"({"render_packet_id":"rp","prompt":"p"})", false, nullptr},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        ExternalFixture fixture;
        const QString reply = QString::fromUtf8(each.reply);
        const bool isError = each.isError;
        // Set as a handler of its own so that the error flag can travel with the text; in the
        // first row that text becomes the failure shown to the person.
        fixture.server.handlers[QStringLiteral("prepare_scene_render")] = [reply, isError](const auto &) {
            return textResult(reply, isError);
        };
        const QUuid item = fixture.activeBatchItem("s2");
        run(fixture.rendering->startExternalRender(fixture.request()));
        // Zero runs for a refused packet and one for an accepted one, so a render that both fails
        // and starts would be caught.
        EXPECT_EQ(fixture.runs.size(), each.failure ? 0u : 1u);
        if (!each.failure) {
            // Handed to the generation run, which answers for the item from there.
            EXPECT_EQ(fixture.model->savedWork().activeStoryboardBatchItemID(), item);
            continue;
        }
        // Only the preflight's own stop carries the sentence that nothing was spent.
        const QString text = (QLatin1String(each.name) == QLatin1String("unverified") ? stop : QString())
            + QString::fromUtf8(each.failure);
        // The refusal must show in both places and must also clear the active item, or the batch
        // would stay stuck on a render that has ended.
        EXPECT_EQ(fixture.model->generationState(), GenerationState::failed(text));
        EXPECT_EQ(fixture.model->activityText(), text);
        EXPECT_FALSE(fixture.model->savedWork().activeStoryboardBatchItemID());
    }
}

// The packet's values win over the request's: the prompt, the shape (16:9 becomes 9:16) and the
// length (6 becomes 8). References are added and not replaced: the request's own comes first, then
// the packet's https picture, while its http one is dropped, which leaves 1 + 2 - 1 = 2.
TEST(ExternalRender, ACleanPacketFillsTheDraftAndTheTarget)
{
    ExternalFixture fixture;
    fixture.answer("prepare_scene_render", R"({"render_packet_id":"rp-2","prompt":"Packet prompt.","negative_prompt":"blur",
        "aspect_ratio":"9:16","duration":8,"preflight":{"ok":true},
        "references":[{"url":"https://cdn.example.com/keeper.png","role":"referenceImages"},{"url":"http://x/y.png","role":"reference"}]})");
    // The request below does carry a first frame, so a count of zero shows that the packet route
    // leaves it unfetched, not that there was nothing to fetch.
    int downloads = 0;
    fixture.rendering->downloadStoryboardFrame = [&](QUrl) -> QCoro::Task<std::optional<QString>> {
        ++downloads;
        co_return std::nullopt;
    };
    // The Create page's own words, files and shape, and the service the program works with.
    GenerationDraft page = fixture.model->draft();
    // Chosen to differ from both the request and the packet, so any of these values turning up in
    // the run, or changed on the page, would show that the render had used the page's draft.
    page.prompt = QStringLiteral("My poster: a blue bicycle against a yellow wall");
    page.aspectRatio = QStringLiteral("1:1");
    page.references = {ReferenceAsset{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/tmp/poster.png")),
        ReferenceRole::reference, QString()}};
    fixture.model->setDraft(page);
    const QUuid chosen = fixture.model->selectedProviderID();
    ExternalRenderRequest request = fixture.request();
    request.firstFrame = QUrl(QStringLiteral("https://cdn.example.com/frame.png"));
    run(fixture.rendering->startExternalRender(request));
    EXPECT_EQ(fixture.model->draft(), page) << "the page is left as the person left it";
    EXPECT_EQ(fixture.model->selectedProviderID(), chosen);
    ASSERT_EQ(fixture.runs.size(), 1u);
    const GenerationDraft &draft = fixture.runs[0].draft;
    EXPECT_EQ(draft.kind, CreationKind::video);
    EXPECT_EQ(draft.prompt, QStringLiteral("Packet prompt."));
    EXPECT_EQ(draft.negativePrompt, QStringLiteral("blur"));
    EXPECT_EQ(draft.aspectRatio, QStringLiteral("9:16"));
    EXPECT_EQ(draft.durationSeconds, 8);
    EXPECT_EQ(draft.toolName, QStringLiteral("make_video"));
    EXPECT_EQ(draft.model, QStringLiteral("alpha-2"));
    // Has to stop the test when the count is wrong, since both entries are indexed next.
    ASSERT_EQ(draft.references.size(), 2u);
    EXPECT_EQ(draft.references[0].label, QStringLiteral("mine"));
    EXPECT_EQ(draft.references[1].url, QUrl(QStringLiteral("https://cdn.example.com/keeper.png")));
    // The packet's word is the plural "referenceImages"; it has to land on the same role as the
    // request's own reference picture.
    EXPECT_EQ(draft.references[1].role, ReferenceRole::referenceImage);
    EXPECT_TRUE(draft.references[1].label.isEmpty());
    // The id rides on the target and not in the draft, so it goes along with what the run is to
    // attach.
    EXPECT_EQ(fixture.runs[0].target.renderPacketID, QStringLiteral("rp-2"));
    EXPECT_EQ(downloads, 0);
    EXPECT_EQ(fixture.sources, (std::vector<QString>{QStringLiteral("make_video/alpha-2")}));
    EXPECT_EQ(fixture.runs[0].providerID, ExternalFixture::alphaID()) << "the render names its own service";
}

// Without the packet tool the request's own prompt is used and the frame is fetched for the
// engine. With first frames supported the draft carries one reference, a local file that exists
// during the run and is gone after it; without, it carries none.
TEST(ExternalRender, ThePlainRouteSendsTheFrameAndRemovesItAfterTheRun)
{
    for (const bool firstFrames : {true, false}) {
        SCOPED_TRACE(firstFrames);
        ExternalFixture fixture({sceneStartTool()});
        // Writes a real file through the same function as the program, so its removal can be
        // checked on disk.
        fixture.rendering->downloadStoryboardFrame = [](QUrl) -> QCoro::Task<std::optional<QString>> {
            co_return writePrivateFrame(QByteArray("png"), QStringLiteral("image/png"));
        };
        // With the flag false no capability is set at all, which is the case where frameRoleFor
        // finds no role for the frame.
        fixture.rendering->videoCapabilities = [&](QUuid, MCPTool, QString) {
            VideoToolCapabilities capabilities;
            capabilities.supportsFirstFrame = firstFrames;
            return capabilities;
        };
        // Filled from inside the run, as that is when the file has to be there; the path is kept
        // for the check afterwards, and an empty value means that no first frame was sent.
        std::optional<QString> seen;
        fixture.onRun = [&](const GenerationDraft &draft) {
            for (const auto &reference : draft.references) {
                if (reference.role == ReferenceRole::firstFrame) {
                    seen = reference.url.toLocalFile();
                    EXPECT_TRUE(QFile::exists(*seen));
                }
            }
        };
        ExternalRenderRequest request = fixture.request();
        // Takes out the request's own reference, so that the count below is about the frame alone.
        request.references.clear();
        request.firstFrame = QUrl(QStringLiteral("https://cdn.example.com/frame.png"));
        run(fixture.rendering->startExternalRender(request));
        ASSERT_EQ(fixture.runs.size(), 1u);
        EXPECT_TRUE(fixture.callsOf("prepare_scene_render").empty());
        EXPECT_EQ(fixture.runs[0].draft.prompt, QStringLiteral("A harbour at dusk."));
        EXPECT_EQ(fixture.runs[0].draft.references.size(), firstFrames ? 1u : 0u);
        EXPECT_EQ(seen.has_value(), firstFrames);
        if (seen) {
            EXPECT_FALSE(QFile::exists(*seen));
        }
    }
}

// The scene's frame, for an engine that makes the clip from it, never goes missing on the way: when it cannot be
// fetched the render stops before any price is asked. An engine that starts from the words alone goes on.
TEST(ExternalRender, AFrameTheEngineStartsFromThatCannotBeFetchedStopsTheRenderBeforeThePrice)
{
    // A fetch can fail by throwing or by giving no path, and an engine that takes frames must stop
    // the same way for both. The last row repeats the throw for an engine without frame support,
    // where the loss changes nothing.
    const struct {
        const char *name;
        bool throws;
        bool takesFrames;
    } cases[] = {{"a refused fetch", true, true}, {"a frame that could not be kept", false, true},
        {"a text engine", true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ExternalFixture fixture({sceneStartTool()});
        const bool throws = c.throws;
        // The thrown text is unlike the one expected below: the person is told that nothing was
        // started or charged, not the detail of the transfer.
        fixture.rendering->downloadStoryboardFrame = [throws](QUrl) -> QCoro::Task<std::optional<QString>> {
            if (throws)
                throw MCPClientError::transport(0, QStringLiteral("The storyboard frame is too large to send as a reference."));
            co_return std::nullopt;
        };
        const bool takesFrames = c.takesFrames;
        fixture.rendering->videoCapabilities = [takesFrames](QUuid, MCPTool, QString) {
            VideoToolCapabilities capabilities;
            capabilities.supportsFirstFrame = takesFrames;
            return capabilities;
        };
        ExternalRenderRequest request = fixture.request();
        request.references.clear();
        request.firstFrame = QUrl(QStringLiteral("https://cdn.example.com/frame.png"));
        run(fixture.rendering->startExternalRender(request));
        // The role decides, not the failure: with a first frame supported the render stops before
        // runGeneration, otherwise it goes on with an empty reference list.
        if (c.takesFrames) {
            EXPECT_TRUE(fixture.runs.empty()) << "nothing priced or started";
            const QString text = QStringLiteral("The scene's frame could not be fetched for the engine, so nothing was started or charged.");
            EXPECT_EQ(fixture.model->generationState(), GenerationState::failed(text));
            EXPECT_EQ(fixture.model->activityText(), text);
        } else {
            ASSERT_EQ(fixture.runs.size(), 1u);
            EXPECT_TRUE(fixture.runs[0].draft.references.empty());
        }
    }
}

// The packet tool is on offer here, yet audio does not qualify for that route. A voice track has
// no use for a picture, so a frame that cannot be had neither stops the render nor leaves a
// message.
TEST(ExternalRender, AVoiceTrackTakesThePlainRouteAndAFailedDownloadIsNotReported)
{
    ExternalFixture fixture;
    fixture.rendering->downloadStoryboardFrame = [](QUrl) -> QCoro::Task<std::optional<QString>> {
        throw MCPClientError::transport(0, QStringLiteral("Not an image."));
        // Not reached, but it makes the lambda a coroutine: the error is then kept in the Task and
        // raised where the render awaits it, instead of escaping from the call itself.
        co_return std::nullopt;
    };
    ExternalRenderRequest voice = fixture.request(StoryboardMediaType::audio);
    voice.voiceID = QStringLiteral("v-3");
    voice.firstFrame = QUrl(QStringLiteral("https://cdn.example.com/frame.png"));
    run(fixture.rendering->startExternalRender(voice));
    EXPECT_TRUE(fixture.callsOf("prepare_scene_render").empty());
    ASSERT_EQ(fixture.runs.size(), 1u);
    // The storyboard's audio medium becomes speech as the kind of creation, and the voice id goes
    // with it into the draft.
    EXPECT_EQ(fixture.runs[0].draft.kind, CreationKind::speech);
    EXPECT_EQ(fixture.runs[0].draft.voiceID, QStringLiteral("v-3"));
    // The one reference is the request's own; the frame has added nothing.
    EXPECT_EQ(fixture.runs[0].draft.references.size(), 1u);
    EXPECT_TRUE(fixture.model->activityText().isEmpty());
}

// In both rounds the source has no client, so the render fails with the source's name in the text,
// starts nothing and frees its batch item. What differs is whether the person's selection moves.
TEST(ExternalRender, AnUnconnectedSourceIsNamedAndChosenOnlyWhereNothingIsConnected)
{
    // The connection screen opens on the source only when no provider at all is connected; otherwise the service
    // the program works with stays the person's.
    for (const bool workspaceConnected : {true, false}) {
        SCOPED_TRACE(workspaceConnected);
        ExternalFixture fixture;
        const QUuid chosen = fixture.model->selectedProviderID();
        // If Alpha were selected from the start, the check that the selection moves to it would
        // prove nothing.
        ASSERT_NE(chosen, ExternalFixture::alphaID());
        fixture.model->setClient(ExternalFixture::alphaID(), nullptr);
        // Taking away the workspace's client too leaves no connection at all, the one case in
        // which the connection screen opens and Alpha becomes the selected provider.
        if (!workspaceConnected)
            fixture.model->setClient(fixture.workspaceProvider(), nullptr);
        ExternalRenderRequest request = fixture.request();
        fixture.activeBatchItem("s2");
        run(fixture.rendering->startExternalRender(request));
        EXPECT_EQ(fixture.model->generationState(), GenerationState::failed(QStringLiteral("Connect Alpha before generating.")));
        EXPECT_EQ(fixture.model->selectedProviderID(), workspaceConnected ? chosen : ExternalFixture::alphaID());
        EXPECT_EQ(fixture.model->showingConnection(), !workspaceConnected);
        EXPECT_TRUE(fixture.runs.empty());
        EXPECT_FALSE(fixture.model->savedWork().activeStoryboardBatchItemID());
    }
}

// A source without a client gets one attempt to connect when a credential has been stored for it.
// If that works, the same call goes on to the run; if not, it ends with the usual request to
// connect, without a second attempt.
TEST(ExternalRender, AChangedCredentialIsReconnectedOnceBeforeTheRender)
{
    struct Case {
        const char *name;
        bool credentialChanged;
        bool reconnectWorks;
        int reconnects;
    } cases[] = {{"reconnected", true, true, 1}, {"reconnect fails", true, false, 1}, {"nothing to reconnect with", false, false, 0}};
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        ExternalFixture fixture({sceneStartTool()});
        const QUuid alpha = ExternalFixture::alphaID();
        fixture.model->setClient(alpha, nullptr);
        if (each.credentialChanged)
            fixture.storeCredential(alpha, QStringLiteral("alpha-key"));
        int reconnects = 0;
        // Stands in for the real reconnection: it counts the attempts and, where the row says so,
        // gives Alpha a client again before it returns, which is what the waiting render then
        // finds.
        fixture.model->hooks().setProviderSecret = [&](std::optional<QString> secret, QUuid id) -> QCoro::Task<> {
            ++reconnects;
            // The stored credential is used again: no new secret is given.
            EXPECT_FALSE(secret);
            EXPECT_EQ(id, alpha);
            if (each.reconnectWorks)
                fixture.connect(alpha, {"make_video", "make_image"});
            co_return;
        };
        run(fixture.rendering->startExternalRender(fixture.request()));
        // The last row stores no credential and expects zero, so an unconnected source alone is no
        // reason to try.
        EXPECT_EQ(reconnects, each.reconnects);
        EXPECT_EQ(fixture.runs.size(), each.reconnectWorks ? 1u : 0u) << fixture.model->generationState().text.toStdString();
        if (!each.reconnectWorks) {
            EXPECT_EQ(fixture.model->generationState(), GenerationState::failed(QStringLiteral("Connect Alpha before generating.")));
        }
    }
}

// The refusal is readable as soon as the call returns and is put on the storyboard's state, not on
// the generation's. It comes before any tool call, so the server has recorded nothing.
TEST(ExternalRender, WithoutAnOpenStoryboardASceneStartIsRefused)
{
    ExternalFixture fixture;
    fixture.rendering->generateForScene(renderScene("s1", 0), StoryboardMediaType::video,
        GenerationSourceOption{ExternalFixture::alphaID(), QStringLiteral("Alpha"), QStringLiteral("make_video"), {}, {}},
        std::nullopt, {}, {}, {}, false);
    EXPECT_EQ(fixture.projects->storyboardState(),
        StoryboardWorkspaceState::failed(QStringLiteral("Open a storyboard before generating a scene.")));
    EXPECT_TRUE(fixture.server.calls.empty());
}

// However a batch item's render ends before the generation run takes it, the item is free for the runner again;
// a render that was not for the active item leaves its marker alone.
TEST(ExternalRender, ARenderThatEndsEarlyFreesItsBatchItemAndOnlyItsOwn)
{
    // Each row brings its own way of ending early. The render is for s2 throughout, so an active
    // item for s2 must be released and one for s3 must keep its marker.
    struct Case {
        const char *name;
        const char *itemScene; // the active item's scene; the render is for s2
        bool released;
        std::function<void(ExternalFixture &, const ExternalRenderRequest &)> render;
    } cases[] = {
        {"cancelled during the packet call", "s2", true,
            [](ExternalFixture &fixture, const ExternalRenderRequest &request) {
                // Cancels from within the server's answer, when the render is already waiting for
                // it. The answer itself is a usable packet, so the cancellation alone keeps the
                // run from starting, and the state returns to idle instead of failed.
                CancellationSource cancelled;
                // The handler holds its own copy of the source, which acts on the same
                // cancellation as the token passed below; mutable allows cancel() to be called on
                // that copy.
                fixture.server.handlers[QStringLiteral("prepare_scene_render")] = [cancelled](const auto &) mutable {
                    cancelled.cancel();
                    return textResult(QStringLiteral(R"({"render_packet_id":"rp","prompt":"p"})"));
                };
                run(fixture.rendering->startExternalRender(request, cancelled.token()));
                EXPECT_EQ(fixture.model->generationState(), GenerationState::idle());
            }},
        {"source not connected", "s2", true,
            [](ExternalFixture &fixture, const ExternalRenderRequest &request) {
                fixture.model->setClient(ExternalFixture::alphaID(), nullptr);
                run(fixture.rendering->startExternalRender(request));
            }},
        {"destination refused", "s2", true,
            [](ExternalFixture &fixture, const ExternalRenderRequest &request) {
                // The open film is not among the listed projects: nowhere to render to.
                ASSERT_FALSE(fixture.projects->selectedStoryboardProject());
                fixture.rendering->generateForScene(renderScene("s2", 1), StoryboardMediaType::video, request.source,
                    std::nullopt, {}, {}, {}, false);
                EXPECT_EQ(fixture.projects->storyboardState(),
                    StoryboardWorkspaceState::failed(QStringLiteral("Open a storyboard before generating a scene.")));
            }},
        {"another item's render cancelled", "s3", false,
            [](ExternalFixture &fixture, const ExternalRenderRequest &request) {
                // Cancelled before the render begins, so it ends at once. Clearing the marker
                // without comparing scenes would take it from the s3 item here.
                CancellationSource cancelled;
                cancelled.cancel();
                run(fixture.rendering->startExternalRender(request, cancelled.token()));
            }},
        {"another item's destination refused", "s3", false,
            [](ExternalFixture &fixture, const ExternalRenderRequest &request) {
                // The same refusal as for s2 above, but with s3 active: the scene of the refused
                // render decides whether the marker is cleared.
                fixture.rendering->generateForScene(renderScene("s2", 1), StoryboardMediaType::video, request.source,
                    std::nullopt, {}, {}, {}, false);
            }},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        ExternalFixture fixture;
        const QUuid item = fixture.activeBatchItem(each.itemScene);
        each.render(fixture, fixture.request());
        EXPECT_TRUE(fixture.runs.empty());
        // A release clears the marker alone; the item itself must still be in the queue, as the
        // checks below show.
        EXPECT_EQ(fixture.model->savedWork().activeStoryboardBatchItemID(),
            each.released ? std::nullopt : std::optional<QUuid>(item));
        // The item stays first in the queue, to be tried again.
        ASSERT_EQ(fixture.model->savedWork().storyboardBatchItems().size(), 1u);
        EXPECT_EQ(fixture.model->savedWork().storyboardBatchItems().front().id, item);
    }
}

// Starts the render through the model's hook, which takes a creation kind and a prompt, and checks
// that it arrives as a full scene render: the source's provider and tool, the film's shape, the
// scene's length and a target naming the scene.
TEST(ExternalRender, ABatchItemStartsAsASceneStartOnItsSource)
{
    ExternalFixture fixture({sceneStartTool()});
    fixture.answer("list_films", R"({"films": [{"storyboard_id": "sb-1", "title": "Harbour", "aspect_ratio": "9:16"}]})");
    // Loading puts the open film among the listed projects, which gives the render a destination.
    // Without this step the start would be refused as in the tests above.
    run(fixture.projects->loadStoryboardProjects());
    ASSERT_TRUE(fixture.projects->selectedStoryboardProject());
    ASSERT_TRUE(fixture.model->hooks().generateForScene);
    StoryboardScene scene = renderScene("s2", 1);
    scene.videoPrompt = QStringLiteral("The scene's own clip prompt.");
    scene.duration = 7;
    const GenerationSourceOption source{ExternalFixture::alphaID(), QStringLiteral("Alpha"), QStringLiteral("make_video"),
        QStringLiteral("alpha-2"), QStringLiteral("Alpha 2")};
    // The item's own prompt is used when it has one; an empty one falls back to the scene's clip
    // prompt.
    for (const QString &prompt : {QStringLiteral("The item's prompt."), QString()}) {
        // Emptied before each start, so that the wait below ends on this round's run and front()
        // is not the previous one.
        fixture.runs.clear();
        fixture.model->hooks().generateForScene(scene, CreationKind::video, source, prompt);
        // The hook gives nothing to await, so the test waits for the run to be recorded.
        ASSERT_TRUE(waitUntil([&] { return !fixture.runs.empty(); }));
        // Binds to the entry inside runs and not to a copy, so these names are good until the list
        // is cleared in the next round.
        const auto &[draft, providerID, target] = fixture.runs.front();
        EXPECT_EQ(providerID, ExternalFixture::alphaID());
        EXPECT_EQ(draft.kind, CreationKind::video);
        EXPECT_EQ(draft.toolName, QStringLiteral("make_video"));
        EXPECT_EQ(draft.prompt, prompt.isEmpty() ? scene.videoPrompt : prompt);
        // The film's shape and the scene's length.
        EXPECT_EQ(draft.aspectRatio, QStringLiteral("9:16"));
        EXPECT_EQ(draft.durationSeconds, 7);
        EXPECT_EQ(target.sceneUID, QStringLiteral("s2"));
        EXPECT_EQ(target.mediaType, StoryboardMediaType::video);
    }
}

// Qt's network access can open file, data and qrc addresses by itself, without any host. An empty
// result for them therefore has to come from a check of the scheme, not from a connection that
// failed.
TEST(ExternalRenderFrames, OnlyHttpsFramesAreFetched)
{
    for (const char *address : {"http://127.0.0.1:9/frame.png", "file:///etc/hostname", "data:image/png;base64,AAAA",
             "qrc:/frame.png"}) {
        SCOPED_TRACE(address);
        // A refused address gives an empty result and does not throw, so callers see it as a frame
        // that could not be had.
        EXPECT_FALSE(run(fetchStoryboardFrame(QUrl(QString::fromLatin1(address)), 1000)));
    }
}
