// The argument object of a draft's first call: aliases, settings by kind, references and their errors, Kling
// elements and voices, required fields, status-poll arguments.
#include "Tessary/generation/routing/GenerationRouter.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

using Uploaded = GenerationRouter::UploadedReference;

// Parses the schema text as the tool's inputs. The default name is the one that several tests give
// their policy, so a tool made without a name picks up that policy where the router has one and
// plain routing where it has none.
MCPTool argumentsTool(const char *schema, const char *name = "tool_x")
{
    return {QString::fromLatin1(name), std::nullopt, JSONValue::parse(schema)};
}

// Each alias list is in order of preference: a tool that offers both prompt and text gets prompt.
// The tests below spell out these names in their schemas, so a change here changes their results.
RoutingConfiguration argumentsRouting()
{
    RoutingConfiguration routing;
    routing.aliases.prompt = {QStringLiteral("prompt"), QStringLiteral("text")};
    routing.aliases.model = {QStringLiteral("model")};
    routing.aliases.aspectRatio = {QStringLiteral("aspect_ratio")};
    routing.aliases.negativePrompt = {QStringLiteral("negative_prompt")};
    routing.aliases.duration = {QStringLiteral("duration"), QStringLiteral("seconds")};
    routing.aliases.instrumental = {QStringLiteral("instrumental")};
    routing.aliases.quality = QStringList{QStringLiteral("quality")};
    routing.aliases.background = QStringList{QStringLiteral("background")};
    routing.aliases.count = QStringList{QStringLiteral("n")};
    routing.aliases.referenceArrays = {QStringLiteral("references")};
    routing.aliases.referenceSingle = {QStringLiteral("image_url")};
    routing.aliases.sourceVideo = QStringList{QStringLiteral("video_url")};
    routing.aliases.firstFrame = {QStringLiteral("first_frame_url")};
    routing.aliases.lastFrame = {QStringLiteral("last_frame_url")};
    // These three names belong to the confirmation step. The router keeps such fields out of the
    // arguments, even when a policy points a setting at one of them.
    routing.confirmation.confirmField = QStringLiteral("approved");
    routing.confirmation.costField = QStringLiteral("price");
    routing.confirmation.operationIDField = QStringLiteral("operation");
    // A tool may list these as required without the build reporting them as missing.
    routing.confirmation.ignoredRequiredFields = {QStringLiteral("approved"), QStringLiteral("user_id")};
    // The order decides which field carries the id in a status poll when a schema offers both.
    routing.results.statusIDFields = {QStringLiteral("job_id"), QStringLiteral("generation_id")};
    return routing;
}

// Gives the upload both a link and a data URI. The link is used while it is present, so a test
// that wants the inline form resets url and then expects data:x.
Uploaded upload(ReferenceRole role, const char *link, const QString &label = {})
{
    ReferenceAsset source{QUuid::createUuid(), QUrl(QString::fromLatin1(link)), role, label};
    return {source, QString::fromLatin1(link), std::nullopt, QStringLiteral("data:x")};
}

// The error a build throws, or a failure.
std::optional<RouterError> argumentsError(const GenerationRouter &router, const GenerationDraft &draft, const MCPTool &tool,
    const std::vector<Uploaded> &uploads = {})
{
    // The arguments are discarded because the caller wants to know only whether the build refuses.
    // Any other kind of exception passes through and fails the test.
    try {
        (void)router.arguments(draft, tool, uploads);
    } catch (const RouterError &error) {
        return error;
    }
    return std::nullopt;
}

// Leaves the other settings at their defaults, and some of those reach the expected arguments. The
// music rows, for example, expect a duration of 5 that no test sets.
GenerationDraft draftOf(CreationKind kind)
{
    GenerationDraft draft;
    draft.kind = kind;
    return draft;
}

} // namespace

TEST(GenerationRouterArguments, SettingsGoToTheFirstPresentAlias)
{
    // This policy applies to the tool named aliased alone. The first call uses the default tool
    // name and so shows the routing's own aliases.
    MCPToolPolicy policy;
    policy.name = QStringLiteral("aliased");
    policy.argumentAliases[QStringLiteral("prompt")] = {QStringLiteral("caption")};
    const GenerationRouter router(argumentsRouting(), {policy});
    GenerationDraft draft = draftOf(CreationKind::image);
    // A blank prompt is sent as written, not trimmed and not left out.
    draft.prompt = QStringLiteral("  ");
    // This name is not in the schema's model list, so the first call sends no model instead of one
    // the tool would not know.
    draft.model = QStringLiteral("other");
    draft.aspectRatio = QStringLiteral("1:1");
    draft.imageCount = 3;

    // Both prompt and text are offered, and the value goes to prompt alone. Quality and background
    // are sent as empty strings since the draft leaves them unset, and the aspect ratio is left
    // out because the schema has no field for it.
    const auto plain = router.arguments(draft, argumentsTool(R"({"properties":{"text":{},"prompt":{},"quality":{},
        "background":{},"n":{},"resolution":{},"model":{"enum":["m1"]}}})"), {});
    EXPECT_EQ(JSONValue(plain), JSONValue::parse(R"({"prompt":"  ","quality":"","background":"","n":3})"));

    draft.prompt.clear();
    draft.model = QStringLiteral("m1");
    // The policy's caption takes the place of the routing's prompt names, so text stays unfilled
    // even though the schema offers it. A cleared prompt is still sent, as an empty string.
    const auto aliased = router.arguments(draft, argumentsTool(R"({"properties":{"caption":{},"text":{},"model":{"enum":["m1"]},
        "aspect_ratio":{}}})", "aliased"), {});
    EXPECT_EQ(JSONValue(aliased), JSONValue::parse(R"({"caption":"","model":"m1","aspect_ratio":"1:1"})"));

    const auto noPrompt = router.arguments(draft, argumentsTool(R"({"properties":{"model":{}}})"), {});
    EXPECT_EQ(JSONValue(noPrompt), JSONValue::parse(R"({"model":"m1"})")); // no model list: any model goes
    // A schema that is not an object offers no fields, so nothing is sent and no error is raised.
    EXPECT_TRUE(router.arguments(draft, argumentsTool("[]"), {}).empty());
}

TEST(GenerationRouterArguments, KindSettingsTable)
{
    const GenerationRouter router(argumentsRouting(), {});
    // A blank prompt is replaced by the shots' prompts joined with a slash, "a / b". The clip's
    // duration of 10 is left out because the shots carry their own, 3 and 4.
    GenerationDraft shots = draftOf(CreationKind::video);
    shots.prompt = QStringLiteral(" \n");
    shots.durationSeconds = 10;
    shots.videoRelaxed = true;
    shots.videoShots = {{QUuid::createUuid(), QStringLiteral("a"), 3}, {QUuid::createUuid(), QStringLiteral("b"), 4}};
    GenerationDraft sounds = draftOf(CreationKind::music);
    sounds.musicMode = MusicMode::sounds;
    sounds.soundPrompt = QStringLiteral("rain");
    // Tempo is held between 1 and 300, so 0 is sent as 1 and the 512 below as 300.
    sounds.soundTempo = 0;
    // "Any" in exactly this spelling means no key and is left out. The lower-case "any" of the
    // next draft is sent as an ordinary value.
    sounds.soundKey = QStringLiteral("Any");
    GenerationDraft loud = sounds;
    loud.soundTempo = 512;
    loud.soundKey = QStringLiteral("any");
    // The draft has no prompt of its own, so the trimmed style serves as the prompt too.
    GenerationDraft advanced = draftOf(CreationKind::music);
    advanced.musicMode = MusicMode::advanced;
    advanced.musicStyle = QStringLiteral("  lo-fi  ");
    // Longer than the title expected back, so the row shows that a title is cut to fit.
    advanced.musicTitle = QString(100, QLatin1Char('t'));
    advanced.lyrics = QStringLiteral("[Verse]\nla la");
    advanced.vocalGender = QStringLiteral("f");
    // Both weights are rounded to two decimals: 0.456 becomes 0.46 and 0.005 becomes 0.01.
    advanced.weirdness = 0.456;
    advanced.styleWeight = 0.005;
    advanced.musicVoiceID = QStringLiteral("voice-1");
    GenerationDraft instrumental = advanced;
    // Blank lyrics turn the song into an instrumental. The flag becomes true, and both the lyrics
    // and the vocal gender are left out although the copied draft still has a gender.
    instrumental.lyrics = QStringLiteral("  ");
    // Weights outside the range from 0 to 1 are clamped: 1.7 is sent as 1 and -0.3 as 0.
    instrumental.weirdness = 1.7;
    instrumental.styleWeight = -0.3;
    GenerationDraft speech = draftOf(CreationKind::speech);
    speech.prompt = QStringLiteral("Hello");
    speech.voiceID = QStringLiteral("alloy");

    // Both schemas offer more fields than a row expects back. A field missing from the result is
    // then the router's decision and not a lack of room in the tool.
    const char *videoSchema = R"({"properties":{"prompt":{},"duration":{},"relaxed":{},"is_public":{},"multi_prompt":{},
        "native_audio":{},"with_audio":{}}})";
    const char *musicSchema = R"({"properties":{"prompt":{},"duration":{},"loop":{},"tempo":{},"key":{},"instrumental":{},
        "style":{},"title":{},"lyrics":{},"vocal_gender":{},"weirdness_constraint":{},"style_weight":{},"persona_id":{}}})";
    const struct {
        const char *name;
        GenerationDraft draft;
        const char *schema;
        const char *arguments;
    } cases[] = {
        {"shots replace a blank prompt and the duration", shots, videoSchema,
            R"({"prompt":"a / b","relaxed":true,"is_public":false,"native_audio":false,
                "multi_prompt":[{"prompt":"a","duration":3},{"prompt":"b","duration":4}]})"},
        {"sound effect", sounds, musicSchema, R"({"prompt":"rain","duration":5,"loop":false,"tempo":1})"},
        {"sound effect bounds", loud, musicSchema, R"({"prompt":"rain","duration":5,"loop":false,"tempo":300,"key":"any"})"},
        {"advanced song", advanced, musicSchema,
            R"({"prompt":"lo-fi","duration":5,"instrumental":false,"persona_id":"voice-1","style":"lo-fi",
                "title":"tttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttt",
                "lyrics":"[Verse]\nla la","vocal_gender":"f","weirdness_constraint":0.46,"style_weight":0.01})"},
        {"blank lyrics make it instrumental", instrumental, musicSchema,
            R"({"prompt":"lo-fi","duration":5,"instrumental":true,"persona_id":"voice-1","style":"lo-fi",
                "title":"tttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttt",
                "weirdness_constraint":1,"style_weight":0})"},
        {"speech voice by built-in names", speech, R"({"properties":{"text":{},"voice":{},"voice_name":{}}})",
            R"({"text":"Hello","voice":"alloy"})"},
    };
    // Compares the whole object, so an unexpected extra field fails a row just as a missing one
    // does.
    for (const auto &c : cases)
        EXPECT_EQ(JSONValue(router.arguments(c.draft, argumentsTool(c.schema), {})), JSONValue::parse(c.arguments)) << c.name;
}

TEST(GenerationRouterArguments, ExtraModelOptionsAndConfirmationFieldsNeverSent)
{
    // Points two ordinary settings at confirmation fields on purpose. Neither op_id nor price may
    // appear in the result, though the schema offers both and the draft has values for them.
    MCPToolPolicy policy;
    policy.name = QStringLiteral("tool_x");
    policy.argumentAliases[QStringLiteral("aspectRatio")] = {QStringLiteral("op_id")};
    policy.argumentAliases[QStringLiteral("negativePrompt")] = {QStringLiteral("price")};
    const GenerationRouter router(argumentsRouting(), {policy});
    GenerationDraft draft = draftOf(CreationKind::video);
    draft.prompt = QStringLiteral("p");
    draft.model = QStringLiteral("pro");
    draft.aspectRatio = QStringLiteral("16:9");
    draft.negativePrompt = QStringLiteral("blur");
    // The model is pro, which meets each x-show-when condition, so the extra options would send
    // their defaults. The confirm option is held back all the same, while mode is sent as the text
    // "2" although its default is a number. The aspect_ratio field gets its default x, since the
    // policy points the draft's 16:9 elsewhere.
    const auto arguments = router.arguments(draft, argumentsTool(R"({"properties":{"prompt":{},"op_id":{},"price":{},
        "model":{"enum":["pro"]},"confirm":{"enum":["yes"],"default":"yes","x-show-when":{"model":"pro"}},
        "mode":{"enum":["a","b"],"default":2,"x-show-when":{"model":"pro"}},
        "aspect_ratio":{"enum":["x"],"default":"x","x-show-when":{"model":"pro"}}}})"), {});
    EXPECT_EQ(JSONValue(arguments), JSONValue::parse(R"({"prompt":"p","model":"pro","mode":"2","aspect_ratio":"x"})"));

    // The next schema has no place for words to avoid, and those would be refused on their own
    // account. Clearing them leaves the required fields as the one possible complaint.
    draft.negativePrompt.clear();
    // Of the three required fields, approved and user_id are on the ignored list. The default of
    // expected_cost cannot fill it because a confirmation field is not sent, so it is named as
    // missing.
    const auto requiresConfirmation = argumentsError(router, draft,
        argumentsTool(R"({"required":["approved","expected_cost","user_id"],"properties":{"expected_cost":{"enum":["1"],"default":"1","x-show-when":{"model":"pro"}}}})"));
    ASSERT_TRUE(requiresConfirmation);
    EXPECT_EQ(requiresConfirmation->message(), "The service's tool also needs: expected_cost.");
}

TEST(GenerationRouterArguments, ReferencesAndTheirErrors)
{
    const GenerationRouter router(argumentsRouting(), {});
    const auto image = [](const char *link) { return upload(ReferenceRole::referenceImage, link); };
    GenerationDraft video = draftOf(CreationKind::video);
    // One more than the maxItems of 2 in the schema below.
    const std::vector<Uploaded> threeImages{image("https://h/1.png"), image("https://h/2.png"), image("https://h/3.png")};
    const char *twoImages = R"({"properties":{"reference_image_urls":{"type":"array","maxItems":2}}})";

    const auto tooMany = argumentsError(router, video, argumentsTool(twoImages), threeImages);
    ASSERT_TRUE(tooMany);
    EXPECT_EQ(tooMany->message(), "This engine takes up to 2 reference files, but 3 were attached.");
    // The same schema and files pass for a picture draft, and all three links are sent. The limit
    // that stops the clip is not applied here.
    EXPECT_EQ(JSONValue(router.arguments(draftOf(CreationKind::image), argumentsTool(twoImages), threeImages)),
        JSONValue::parse(R"({"reference_image_urls":["https://h/1.png","https://h/2.png","https://h/3.png"]})"));

    const std::vector<Uploaded> twoGeneral{upload(ReferenceRole::reference, "https://h/a"), upload(ReferenceRole::reference, "https://h/b")};
    // A single-file field counts as a limit of one, so two files give a count error. A tool with
    // no field at all gets a different message, because removing one file would not help.
    for (const auto &[schema, text] : {std::pair{R"({"properties":{"image_url":{}}})", "This engine takes up to 1 reference file, but 2 were attached."},
             std::pair{R"({"properties":{}})", "This engine takes no reference images: remove them or choose another engine."}}) {
        const auto error = argumentsError(router, draftOf(CreationKind::image), argumentsTool(schema), twoGeneral);
        ASSERT_TRUE(error) << schema;
        EXPECT_EQ(error->message(), text);
    }
    // The routing does not list init_image, so this name is recognised by the router itself when
    // no configured field is present.
    EXPECT_EQ(JSONValue(router.arguments(draftOf(CreationKind::image), argumentsTool(R"({"properties":{"init_image":{"type":"string"}}})"),
                  {twoGeneral.front()})),
        JSONValue::parse(R"({"init_image":"https://h/a"})"));
    EXPECT_EQ(JSONValue(router.arguments(draftOf(CreationKind::image), argumentsTool(R"({"properties":{"references":{}}})"), twoGeneral)),
        JSONValue::parse(R"({"references":["https://h/a","https://h/b"]})"));

    // Without a link the file has to travel inline, so its data URI is what a tool would receive.
    Uploaded inlineFile = upload(ReferenceRole::lastFrame, "https://h/last");
    inlineFile.url.reset();
    // The files are deliberately out of order. The names in the error follow the router's own
    // order and not this one, which keeps the message the same however the files were added.
    const std::vector<Uploaded> everything{upload(ReferenceRole::sourceVideo, "https://h/src"), inlineFile,
        upload(ReferenceRole::reference, "https://h/g"), upload(ReferenceRole::referenceAudio, "https://h/s"),
        upload(ReferenceRole::referenceVideo, "https://h/v"), image("https://h/i"), upload(ReferenceRole::firstFrame, "https://h/f")};
    const auto unsupported = argumentsError(router, draftOf(CreationKind::image), argumentsTool(R"({"properties":{"first_frame_url":{}}})"), everything);
    ASSERT_TRUE(unsupported);
    // The first frame is missing from the list because the schema has a field for it. The general
    // reference and the reference picture are named separately, as they are different roles.
    EXPECT_EQ(unsupported->names(), (QStringList{"reference images", "reference videos", "reference audio", "reference image",
        "source video", "last frame"}));
    EXPECT_EQ(JSONValue(router.arguments(draftOf(CreationKind::image), argumentsTool(R"({"properties":{"last_frame_url":{}}})"), {inlineFile})),
        JSONValue::parse(R"({"last_frame_url":"data:x"})"));
}

// A clip's plain references go where the engine keeps its references: a place named for pictures takes pictures, and
// a clip or a sound given there is named by its file before anything is uploaded (a check before the upload, and the
// arguments alike); a place of no kind takes all three.
TEST(GenerationRouterArguments, AClipOrASoundGivenWherePicturesGoIsNamedBeforeAnyUpload)
{
    const GenerationRouter router(argumentsRouting(), {});
    // The files are removed when this object goes out of scope, so it has to outlive every check
    // that reads them.
    QTemporaryDir folder;
    // Files whose contents say what they are (the gate judged them so when they were chosen).
    const auto file = [&folder](const char *name, const QByteArray &head) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // The zero bytes after the head give the file a body, so it does not end right after its
        // opening bytes.
        out.write(head + QByteArray(64, '\0'));
        return QUrl::fromLocalFile(path);
    };
    // The heads contain zero bytes, so their length is passed explicitly. Without it the array
    // would end at the first zero.
    const QUrl picture = file("still.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // The literal is split because the letter f is a hexadecimal digit and would otherwise be read
    // as part of the escape before it.
    const QUrl clip = file("good.mp4", QByteArray("\0\0\0\x18" "ftypisom\0\0\x02\0isomiso2", 24));
    const QUrl sound = file("voice.wav", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16));
    // The refusal names the engine by its label in x-enum-labels and not by the model value that
    // the draft holds.
    const char *pictures = R"({"properties":{"prompt":{},"model":{"enum":["veo-3"],"x-enum-labels":{"veo-3":"Veo 3"}},
        "reference_image_urls":{"type":"array"}}})";
    const char *anyKind = R"({"properties":{"prompt":{},"references":{"type":"array"}}})";
    const struct {
        const char *given;
        // The order matters for the message, which lists the refused files as they were given. A
        // picture among them is not listed.
        std::vector<QUrl> files;
        const char *schema;
        const char *refusal; // empty: taken
    } cases[] = {
        {"a picture where pictures go", {picture}, pictures, ""},
        {"a clip where pictures go", {picture, clip}, pictures, "Veo 3 takes only pictures as references: good.mp4 cannot be used."},
        {"a clip and a sound where pictures go", {clip, sound}, pictures,
            "Veo 3 takes only pictures as references: good.mp4, voice.wav cannot be used."},
        {"a clip and a sound where any kind goes", {clip, sound}, anyKind, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        GenerationDraft draft = draftOf(CreationKind::video);
        draft.prompt = QStringLiteral("p");
        draft.model = QStringLiteral("veo-3");
        std::vector<Uploaded> uploads;
        for (const QUrl &url : c.files) {
            // The reference goes into the draft first so that the upload can copy it with the same
            // id. The links are numbered from zero by the uploads made so far.
            draft.references.push_back({QUuid::createUuid(), url, ReferenceRole::reference, {}});
            uploads.push_back(Uploaded{draft.references.back(), QStringLiteral("https://h/%1").arg(uploads.size()),
                std::nullopt, QStringLiteral("data:x")});
        }
        std::optional<RouterError> before;
        try {
            // Gets no uploads, so a refusal here rests on the draft, its local files and the
            // schema.
            router.checkArguments(draft, argumentsTool(c.schema));
        } catch (const RouterError &error) {
            before = error;
        }
        if (*c.refusal == '\0') {
            // The message is evaluated only when the expectation fails, which is exactly when
            // there is an error to read.
            EXPECT_FALSE(before) << before->message().toStdString();
            EXPECT_EQ(argumentsError(router, draft, argumentsTool(c.schema), uploads), std::nullopt);
            continue;
        }
        ASSERT_TRUE(before);
        EXPECT_EQ(before->errorCase(), RouterError::Case::picturesOnlyReferences);
        EXPECT_EQ(before->message(), QString::fromUtf8(c.refusal));
        // Compares the complete errors, so the person reads the same refusal before and after the
        // upload.
        EXPECT_EQ(argumentsError(router, draft, argumentsTool(c.schema), uploads), before);
    }
}

TEST(GenerationRouterArguments, ReferenceImageLabelsOnlyWhereTheModelTakesThem)
{
    const GenerationRouter router(argumentsRouting(), {});
    GenerationDraft draft = draftOf(CreationKind::video);
    draft.model = QStringLiteral("m");
    // The middle picture alone has a label. Expected are "", "hero" and "": the label is trimmed,
    // and empty strings hold the places of the others so that labels and pictures still line up by
    // position.
    const std::vector<Uploaded> images{upload(ReferenceRole::referenceImage, "https://h/1"),
        upload(ReferenceRole::referenceImage, "https://h/2", QStringLiteral("\t hero \t")), upload(ReferenceRole::referenceImage, "https://h/3")};
    // The label field exists for the tool as a whole, but x-model-inputs decides per model whether
    // it is filled.
    const char *schema = R"({"properties":{"reference_image_urls":{"type":"array"},"reference_image_labels":{},
        "model":{"x-model-inputs":{"m":{"reference_image_labels":true},"n":{"reference_image_labels":false}}}}})";
    const auto labelled = router.arguments(draft, argumentsTool(schema), images);
    EXPECT_EQ(labelled.at(QStringLiteral("reference_image_labels")), JSONValue::parse(R"(["","hero",""])"));
    // The pictures are still accepted for this model and the labels are left out without an error.
    draft.model = QStringLiteral("n");
    EXPECT_FALSE(router.arguments(draft, argumentsTool(schema), images).count(QStringLiteral("reference_image_labels")));
}

TEST(GenerationRouterArguments, KlingElementsAndVoices)
{
    const GenerationRouter router(argumentsRouting(), {});
    // The references have empty addresses and differ by id, which is what ties each of them to its
    // upload.
    const auto reference = [](ReferenceRole role) { return ReferenceAsset{QUuid::createUuid(), QUrl(), role, {}}; };
    const auto uploaded = [](const ReferenceAsset &asset, const char *link) { return Uploaded{asset, QString::fromLatin1(link), std::nullopt, {}}; };
    KlingElementDraft angles{QUuid::createUuid(), QStringLiteral("Hero"),
        {reference(ReferenceRole::klingElementImage), reference(ReferenceRole::klingElementImage), reference(ReferenceRole::klingElementImage)}};
    KlingElementDraft clip{QUuid::createUuid(), QStringLiteral("Car"), {reference(ReferenceRole::klingElementVideo)}};
    const ReferenceAsset voice = reference(ReferenceRole::klingVoice);
    // Gets no upload on purpose. The voice list below then holds one entry, so a voice without a
    // file is skipped and is not an error.
    const ReferenceAsset unuploadedVoice = reference(ReferenceRole::klingVoice);
    GenerationDraft draft = draftOf(CreationKind::video);
    draft.klingElements = {angles, clip};
    draft.klingVoices = {voice, unuploadedVoice};
    Uploaded inlineVoice = uploaded(voice, "https://ignored");
    // With no link the voice has to be sent as its data URI. The link text above must not turn up
    // in the result.
    inlineVoice.url.reset();
    inlineVoice.dataURI = QStringLiteral("data:audio/wav;base64,AA==");
    std::vector<Uploaded> uploads{uploaded(angles.references[0], "https://h/a0"), uploaded(angles.references[1], "https://h/a1"),
        uploaded(angles.references[2], "https://h/a2"), uploaded(clip.references[0], "https://h/c"), inlineVoice};

    MCPToolPolicy policy;
    policy.name = QStringLiteral("tool_x");
    // Creates the optional limits before they are filled in. The two maximums set here are what
    // lets this tool take two elements.
    policy.videoCapabilities = VideoCapabilityConfiguration{};
    policy.videoCapabilities->maximumElements = 2;
    policy.videoCapabilities->maximumVoiceReferences = 2;
    const GenerationRouter kling(argumentsRouting(), {policy});
    // The schema also has a general references field. It must stay empty, because files that
    // belong to elements and voices are not plain references.
    const MCPTool both = argumentsTool(R"({"properties":{"kling_elements":{},"kling_voice_urls":{},"references":{}}})");
    EXPECT_EQ(JSONValue(kling.arguments(draft, both, uploads)), JSONValue::parse(R"({
        "kling_elements":[{"name":"Hero","image_urls":["https://h/a0","https://h/a1","https://h/a2"]},{"name":"Car","video_url":"https://h/c"}],
        "kling_voice_urls":["data:audio/wav;base64,AA=="]})"));

    // Limits come first; without the policy's maximum one element is all a tool takes.
    EXPECT_EQ(argumentsError(router, draft, both, uploads)->message(), "This engine takes up to 1 reference file, but 2 were attached.");
    // Elements unsupported: voices are not looked at.
    EXPECT_EQ(argumentsError(kling, draft, argumentsTool(R"({"properties":{}})"), uploads)->names(), QStringList{"Kling elements"});
    // Leaves the elements out, so the missing place for voices is the first thing to be reported.
    GenerationDraft voicesOnly = draftOf(CreationKind::image);
    voicesOnly.klingVoices = {voice};
    EXPECT_EQ(argumentsError(router, voicesOnly, argumentsTool(R"({"properties":{}})"), uploads)->names(), QStringList{"Kling voice samples"});

    // An element needs two to four pictures or a clip. One picture or five fail, but a single
    // picture beside a clip passes because the clip is enough by itself.
    const struct {
        const char *name;
        int pictures;
        bool withClip;
        bool fails;
    } elements[] = {{"one picture", 1, false, true}, {"five pictures", 5, false, true}, {"two pictures", 2, false, false},
        {"four pictures", 4, false, false}, {"clip and one picture", 1, true, false}, {"nothing uploaded", 0, false, true}};
    for (const auto &c : elements) {
        KlingElementDraft element{QUuid::createUuid(), QStringLiteral("E"), {}};
        std::map<QUuid, Uploaded> byReference;
        for (int i = 0; i < c.pictures; ++i)
            element.references.push_back(reference(ReferenceRole::klingElementImage));
        if (c.withClip)
            element.references.push_back(reference(ReferenceRole::klingElementVideo));
        // The map gives every reference an upload, so a failing row fails by its number of files
        // and not because one of them is missing.
        for (const auto &asset : element.references)
            byReference.emplace(asset.id, uploaded(asset, "https://h/x"));
        try {
            // The second argument is the element's position from zero, and the message counts from
            // one, so 0 is reported as Element 1.
            const JSONValue value = klingElementValue(element, 0, byReference);
            EXPECT_FALSE(c.fails) << c.name;
            // A missing image_urls counts as zero pictures. In the row with a clip and one picture
            // the picture has to be sent along with the clip.
            EXPECT_EQ(value[u"image_urls"].asArray() ? qsizetype(value[u"image_urls"].asArray()->size()) : 0, c.pictures) << c.name;
        } catch (const RouterError &error) {
            EXPECT_TRUE(c.fails) << c.name;
            EXPECT_EQ(error.message(), QStringLiteral("Element 1 needs either 2–4 image angles or one video.")) << c.name;
        }
    }
    // A price request passes no uploads: the elements have no files.
    EXPECT_EQ(argumentsError(kling, draft, both, {})->errorCase(), RouterError::Case::invalidKlingElement);
}

TEST(GenerationRouterArguments, RequiredFieldsAndStatusArguments)
{
    const GenerationRouter router(argumentsRouting(), {});
    GenerationDraft draft = draftOf(CreationKind::image);
    // The prompt is empty but has a field, so it counts as given. With approved and user_id
    // ignored, seed and style remain and are named in the schema's order.
    const auto missing = argumentsError(router, draft,
        argumentsTool(R"({"required":["prompt","seed","approved","user_id","style"],"properties":{"prompt":{}}})"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->names(), (QStringList{"seed", "style"}));

    // The id goes to the first configured status field that the schema offers. Failing that it
    // goes to the field the schema requires, here task, and for an empty schema to id. A
    // configured name beats a plain id, as the first row shows.
    const auto status = [&](const char *schema) { return JSONValue(router.statusArguments(JSONValue::parse(schema), QStringLiteral("123456"))); };
    EXPECT_EQ(status(R"({"properties":{"generation_id":{},"id":{}}})"), JSONValue::parse(R"({"generation_id":"123456"})"));
    EXPECT_EQ(status(R"({"properties":{"job_id":{},"generation_id":{}}})"), JSONValue::parse(R"({"job_id":"123456"})"));
    EXPECT_EQ(status(R"({"required":["task"]})"), JSONValue::parse(R"({"task":"123456"})"));
    EXPECT_EQ(status("{}"), JSONValue::parse(R"({"id":"123456"})"));
}

// Every input a person gives a draft, for a tool that has no place for it and for one that has: the first is named
// in the person's words before anything is uploaded (checkArguments) and again, the same, by the build after the
// uploads, never left out; the second carries it.
TEST(GenerationRouterArguments, EveryInputAToolHasNoPlaceForIsNamedNeverLeftOut)
{
    const GenerationRouter router(argumentsRouting(), {});
    const auto file = [](ReferenceRole role) {
        return ReferenceAsset{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/tmp/given.png")), role, {}};
    };
    const auto withFiles = [&](CreationKind kind, std::vector<ReferenceRole> roles) {
        GenerationDraft draft = draftOf(kind);
        for (const ReferenceRole role : roles)
            draft.references.push_back(file(role));
        return draft;
    };
    // The callback runs last, so it can change anything that was set before it.
    const auto song = [](MusicMode mode, const std::function<void(GenerationDraft &)> &fill) {
        GenerationDraft draft = draftOf(CreationKind::music);
        draft.musicMode = mode;
        draft.prompt = QStringLiteral("a song");
        fill(draft);
        return draft;
    };
    // An inspiration brings its own link, and that link is what the tool is expected to receive.
    // The numbered upload links do not stand in for it.
    const auto inspiration = [](MusicInspo::Kind kind, const char *link) {
        return MusicInspo{QUuid::createUuid(), kind, QUrl(QString::fromLatin1(link)), QStringLiteral("given"), std::nullopt, std::nullopt};
    };
    const struct {
        const char *input;
        GenerationDraft draft;
        // Some of these schemas have fields for other inputs, so a refusal shows that the router
        // looks for a fitting place and not just for any free one.
        const char *lacking;
        // The closing "remove it" or "remove them" can differ from the noun before it: a single
        // reference picture gives "no reference images: remove it".
        const char *refusal;
        const char *taking;
        const char *carried; // the member the taking tool receives, with the uploads' links "https://h/<n>"
    } cases[] = {
        {"a picture's attachment", withFiles(CreationKind::image, {ReferenceRole::reference}), R"({"properties":{"prompt":{}}})",
            "This engine takes no reference image: remove it or choose another engine.",
            R"({"properties":{"prompt":{},"image_url":{}}})", R"({"image_url":"https://h/0"})"},
        {"a picture's two attachments", withFiles(CreationKind::image, {ReferenceRole::reference, ReferenceRole::reference}),
            R"({"properties":{"prompt":{}}})", "This engine takes no reference images: remove them or choose another engine.",
            R"({"properties":{"references":{}}})", R"({"references":["https://h/0","https://h/1"]})"},
        {"a clip's reference picture", withFiles(CreationKind::video, {ReferenceRole::referenceImage}),
            R"({"properties":{"first_frame_url":{}}})", "This engine takes no reference images: remove it or choose another engine.",
            R"({"properties":{"reference_image_urls":{"type":"array"}}})", R"({"reference_image_urls":["https://h/0"]})"},
        {"a first frame", withFiles(CreationKind::video, {ReferenceRole::firstFrame}), R"({"properties":{"prompt":{}}})",
            "This engine takes no first frame: remove it or choose another engine.",
            R"({"properties":{"first_frame_url":{}}})", R"({"first_frame_url":"https://h/0"})"},
        {"a first and a last frame", withFiles(CreationKind::video, {ReferenceRole::firstFrame, ReferenceRole::lastFrame}),
            R"({"properties":{"prompt":{}}})", "This engine takes no first frame or last frame: remove them or choose another engine.",
            R"({"properties":{"first_frame_url":{},"last_frame_url":{}}})",
            R"({"first_frame_url":"https://h/0","last_frame_url":"https://h/1"})"},
        {"a source video", withFiles(CreationKind::video, {ReferenceRole::sourceVideo}), R"({"properties":{"prompt":{}}})",
            "This engine takes no source video: remove it or choose another engine.",
            R"({"properties":{"video_url":{}}})", R"({"video_url":"https://h/0"})"},
        {"a video inspiration", song(MusicMode::simple, [&](GenerationDraft &d) { d.musicInspo = {inspiration(MusicInspo::Kind::video, "https://h/clip")}; }),
            R"({"properties":{"prompt":{}}})", "This engine takes no inspirations: remove it or choose another engine.",
            R"({"properties":{"video_urls":{}}})", R"({"video_urls":["https://h/clip"]})"},
        {"a video inspiration where pictures are taken",
            song(MusicMode::simple, [&](GenerationDraft &d) {
                // The tool takes pictures and sounds, so the picture is accepted and the refusal
                // names the video alone. The other schema shows both kinds going to their own
                // fields.
                d.musicInspo = {inspiration(MusicInspo::Kind::image, "https://h/a"), inspiration(MusicInspo::Kind::video, "https://h/clip")};
            }),
            R"({"properties":{"image_urls":{},"audio_urls":{}}})", "This engine takes no video inspirations: remove it or choose another engine.",
            R"({"properties":{"image_urls":{},"video_urls":{}}})", R"({"image_urls":["https://h/a"],"video_urls":["https://h/clip"]})"},
        {"two sound inspirations", song(MusicMode::simple, [&](GenerationDraft &d) {
             // Two links of one kind share one field in their given order, and the refusal speaks
             // of "them".
             d.musicInspo = {inspiration(MusicInspo::Kind::audio, "https://h/s1"), inspiration(MusicInspo::Kind::audio, "https://h/s2")};
         }),
            R"({"properties":{"image_urls":{}}})", "This engine takes no audio inspirations: remove them or choose another engine.",
            R"({"properties":{"audio_urls":{}}})", R"({"audio_urls":["https://h/s1","https://h/s2"]})"},
        {"a singing voice", song(MusicMode::simple, [](GenerationDraft &d) { d.musicVoiceID = QStringLiteral("voice-7"); }),
            R"({"properties":{"prompt":{}}})", "This engine takes no voice: remove it or choose another engine.",
            R"({"properties":{"persona_id":{}}})", R"({"persona_id":"voice-7"})"},
        {"lyrics", song(MusicMode::advanced, [](GenerationDraft &d) { d.lyrics = QStringLiteral("[Verse]\nRain on the pier"); }),
            R"({"properties":{"prompt":{},"style":{}}})", "This engine takes no lyrics: remove them or choose another engine.",
            R"({"properties":{"lyrics":{}}})", R"({"lyrics":"[Verse]\nRain on the pier"})"},
        {"a speaking voice", [] { GenerationDraft d = draftOf(CreationKind::speech); d.voiceID = QStringLiteral("narrator"); return d; }(),
            R"({"properties":{"text":{}}})", "This engine takes no voice: remove it or choose another engine.",
            R"({"properties":{"voice_id":{}}})", R"({"voice_id":"narrator"})"},
        // What to avoid was once left out where the engine had no negative_prompt; a song's engine may take it only
        // as the styles it leaves out, beside those written in the form.
        {"what to avoid in a clip", [] {
             GenerationDraft d = draftOf(CreationKind::video);
             d.negativePrompt = QStringLiteral("text, watermarks");
             return d;
         }(),
            R"({"properties":{"prompt":{}}})", "This engine takes no “Avoid” words: remove them or choose another engine.",
            R"({"properties":{"prompt":{},"negative_prompt":{}}})", R"({"negative_prompt":"text, watermarks"})"},
        {"what to avoid in a song", song(MusicMode::simple, [](GenerationDraft &d) { d.negativePrompt = QStringLiteral("kazoo"); }),
            R"({"properties":{"prompt":{},"style":{}}})", "This engine takes no “Avoid” words: remove them or choose another engine.",
            R"({"properties":{"prompt":{},"negative_tags":{}}})", R"({"negative_tags":"kazoo"})"},
        {"what to avoid in a song beside its excluded styles", song(MusicMode::advanced, [](GenerationDraft &d) {
             // The spaces show that the words are trimmed before they are joined. The excluded
             // styles come first, giving "polka, kazoo".
             d.negativePrompt = QStringLiteral(" kazoo ");
             d.negativeTags = QStringLiteral("polka");
         }),
            R"({"properties":{"prompt":{},"style":{}}})", "This engine takes no “Avoid” words: remove them or choose another engine.",
            R"({"properties":{"prompt":{},"negative_tags":{}}})", R"({"negative_tags":"polka, kazoo"})"},
        // Without multi_prompt the shots were once left out and the blank prompt sent alone.
        {"a clip's shots", [] {
             GenerationDraft d = draftOf(CreationKind::video);
             // The accepting schema allows multi_prompt for this model through x-model-inputs, so
             // the model has to be set for the shots to have a place.
             d.model = QStringLiteral("m");
             // Blank, so the accepting tool gets the shots' prompts joined as "a / b". The other
             // tool is refused before this blank text could go out alone.
             d.prompt = QStringLiteral(" \n");
             d.videoShots = {{QUuid::createUuid(), QStringLiteral("a"), 3}, {QUuid::createUuid(), QStringLiteral("b"), 4}};
             return d;
         }(),
            R"({"properties":{"prompt":{},"seconds":{},"relaxed":{}}})", "This engine takes no shots: remove them or choose another engine.",
            R"({"properties":{"prompt":{},"multi_prompt":{},"model":{"x-model-inputs":{"m":{"multi_prompt":3}}}}})",
            R"({"prompt":"a / b","multi_prompt":[{"prompt":"a","duration":3},{"prompt":"b","duration":4}]})"},
    };
    for (const auto &c : cases) {
        std::vector<Uploaded> uploads;
        // Walks the draft's references in their own order and numbers the links from zero, which
        // is how the expected members can name them.
        for (const ReferenceAsset &reference : c.draft.allReferences()) {
            const QString link = QStringLiteral("https://h/%1").arg(uploads.size());
            uploads.push_back(Uploaded{reference, link, std::nullopt, QStringLiteral("data:x")});
        }
        std::optional<RouterError> before;
        try {
            router.checkArguments(c.draft, argumentsTool(c.lacking));
        } catch (const RouterError &error) {
            before = error;
        }
        ASSERT_TRUE(before) << c.input;
        // Voices, lyrics, shots and words to avoid share this case with files, although its name
        // speaks of references.
        EXPECT_EQ(before->errorCase(), RouterError::Case::unsupportedReferences) << c.input;
        EXPECT_EQ(before->message(), QString::fromUtf8(c.refusal)) << c.input;
        // The tool's internal name means nothing to a person, so it must not appear in the
        // refusal.
        EXPECT_FALSE(before->message().contains(QLatin1String("tool_x"))) << c.input;
        // The build has to refuse with an equal error after the uploads, so skipping the earlier
        // check cannot let an input slip away.
        EXPECT_EQ(argumentsError(router, c.draft, argumentsTool(c.lacking), uploads), before) << c.input;

        EXPECT_NO_THROW(router.checkArguments(c.draft, argumentsTool(c.taking))) << c.input;
        const JSONValue::Object sent = router.arguments(c.draft, argumentsTool(c.taking), uploads);
        const JSONValue carried = JSONValue::parse(c.carried);
        // Compares just the members named in the row, since a tool may also receive defaults. A
        // member that was not sent is compared as an empty value and fails with its key in the
        // output.
        for (const auto &[key, value] : *carried.asObject())
            EXPECT_EQ(sent.count(key) ? sent.at(key) : JSONValue(), value) << c.input << " " << key.toStdString();
    }
}

// A song's engine takes the styles to leave out and the "Avoid" words joined as one text of at most 1,000
// characters: one that comes to more is refused before the price in words that name it, never sent cut; at the
// limit it goes whole.
TEST(GenerationRouterArguments, ExcludedStylesAndAvoidWordsPastTheEnginesLimitAreNeverSentCut)
{
    const GenerationRouter router(argumentsRouting(), {});
    const MCPTool tool = argumentsTool(R"({"properties":{"prompt":{},"negative_tags":{}}})");
    // Fills both texts with a single repeated letter, so their lengths are exact and trimming has
    // nothing to remove.
    const auto song = [](MusicMode mode, qsizetype styles, qsizetype avoid) {
        GenerationDraft draft = draftOf(CreationKind::music);
        draft.musicMode = mode;
        draft.prompt = QStringLiteral("a song");
        draft.negativeTags = QString(styles, u's');
        draft.negativePrompt = QString(avoid, u'a');
        return draft;
    };
    const struct {
        const char *name;
        GenerationDraft draft;
        // The wording says which text has to be shortened: both are named when both are present,
        // and one alone otherwise.
        const char *refusal; // empty: sent whole
    } cases[] = {
        // 600, a comma and a space, and 398: 1,000.
        {"both at the limit", song(MusicMode::advanced, 600, 398), ""},
        {"both past it", song(MusicMode::advanced, 600, 399),
            "The “Avoid” words and styles to leave out come to 1,001 characters; this engine takes 1,000: shorten them."},
        {"the Avoid words alone past it", song(MusicMode::simple, 0, 1200),
            "The “Avoid” words come to 1,200 characters; this engine takes 1,000: shorten them."},
        {"the styles alone past it", song(MusicMode::advanced, 1001, 0),
            "The styles to leave out come to 1,001 characters; this engine takes 1,000: shorten them."},
    };
    // A default-constructed locale is a copy of the current default, which makes this the value to
    // put back at the end.
    const QLocale before;
    // The refusals write their counts with group marks, as in 1,001. Another default locale could
    // write the same number differently and fail the comparison.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<RouterError> refused;
        try {
            router.checkArguments(c.draft, tool);
        } catch (const RouterError &error) {
            refused = error;
        }
        if (*c.refusal != '\0') {
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->errorCase(), RouterError::Case::textTooLong);
            EXPECT_EQ(refused->message(), QString::fromUtf8(c.refusal));
            // The build applies the same limit itself, so text that is too long is refused even
            // without the earlier check.
            EXPECT_EQ(argumentsError(router, c.draft, tool), refused);
            continue;
        }
        EXPECT_FALSE(refused) << refused->message().toStdString();
        const JSONValue::Object sent = router.arguments(c.draft, tool, {});
        // The joined text has to arrive with all 1,000 characters: 600, the two of the separator,
        // and 398. A missing text would count as length zero and fail.
        EXPECT_EQ(sent.at(QStringLiteral("negative_tags")).asString().value_or(QString()).size(), 1000);
    }
    QLocale::setDefault(before);
}
