// The scene editor's saving and the inputs of its video tool: what a save sends (the cast per form, the frame prompt
// never taken from its preview, at least one second), one save at a time, a failure keeping every edit, the video
// input modes, the role rules of the tool's inputs (limits, replacing roles, exclusive groups, elements and voice
// samples), what a clip's request carries after the tool changed, save-and-generate starting only after a save, and
// uploads (one per medium, a file of another kind refused before anything is sent).
#include "Tessary/storyboard/ui/scenedetail/SceneDetailModel.h"
#include "tests/support/TestSupport.h"

#include <QCoroFuture>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>

using namespace tessary;
using namespace tessary::test;

namespace {

// The names in frame stand as Bo, Ada, the reverse of savedCast(), so a test can tell which of the
// two lists decides the order of a saved cast.
StoryboardScene savedScene()
{
    StoryboardScene made;
    made.uid = QStringLiteral("s1");
    made.id = made.uid;
    made.imagePrompt = QStringLiteral("A lighthouse at dusk");
    made.videoPrompt = QStringLiteral("Slow push in");
    made.duration = 5;
    made.inFrame = {QStringLiteral("Bo"), QStringLiteral("Ada")};
    return made;
}

// Ids follow from the names, "Ada" giving "c-ada". Cy is in the project but not in savedScene(),
// which lets a test tick somebody the scene does not name.
std::vector<StoryboardCharacter> savedCast()
{
    std::vector<StoryboardCharacter> cast;
    for (const char *name : {"Ada", "Bo", "Cy"}) {
        StoryboardCharacter character;
        character.name = QString::fromLatin1(name);
        character.id = QStringLiteral("c-") + character.name.toLower();
        cast.push_back(character);
    }
    return cast;
}

// Options differ by tool name alone, the key under which SaveBoard looks up what a tool can take.
GenerationSourceOption source(const char *tool)
{
    GenerationSourceOption made;
    made.providerID = QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    made.toolName = QString::fromLatin1(tool);
    made.model = QStringLiteral("m");
    return made;
}

// Nothing has to exist at this path: the rules for roles and limits work on the address. Tests
// that go through the check of a file's content use MediaFiles instead.
QUrl file(const char *name)
{
    return QUrl::fromLocalFile(QStringLiteral("/tmp/") + QString::fromLatin1(name));
}

// Joins role and file name, as in "Images:a.png", and keeps the order, so one comparison checks
// what was kept, in which role and in which place.
QStringList roleNames(const std::vector<ReferenceAsset> &references)
{
    QStringList names;
    for (const ReferenceAsset &reference : references)
        names.append(rawValue(reference.role) + u':' + reference.url.fileName());
    return names;
}

// A tool taking reference pictures (two), a first and a last frame, sound and its own audio switch; pictures and a
// first frame exclude each other.
VideoToolCapabilities framesTool()
{
    VideoToolCapabilities made;
    made.supportsReferenceImages = true;
    made.maximumReferenceImages = 2;
    made.supportsReferenceAudios = true;
    made.maximumReferenceAudios = 1;
    made.supportsFirstFrame = true;
    made.supportsLastFrame = true;
    made.supportsNativeAudio = true;
    // The first frame stands in both groups, while pictures and a last frame share none and may
    // therefore be kept together.
    made.exclusiveReferenceGroups = {{ReferenceRole::referenceImage, ReferenceRole::firstFrame},
        {ReferenceRole::firstFrame, ReferenceRole::lastFrame}};
    return made;
}

// The board behind the editor: saves and generations recorded, each save held until the test answers it.
struct SaveBoard {
    std::vector<StoryboardScene> scenes{savedScene()};
    std::vector<SceneSave> saves;
    // Holds one save, so a second that got through would take the place of the first. Tests that
    // hold saves rely on the model refusing the second.
    std::shared_ptr<QPromise<bool>> pendingSave;
    // While false, a save is answered at once with saveAnswer. While true, it waits for
    // answerSave() and takes the answer given there.
    bool holdSaves = false;
    bool saveAnswer = true;
    // Replaces the listed scenes after a save that succeeded, so that a test can tell the reloaded
    // scene from the one the editor was opened with.
    std::optional<StoryboardScene> afterSave;
    struct Generated {
        StoryboardScene scene;
        StoryboardMediaType kind;
        GenerationSourceOption source;
        SceneModelInputs inputs;
    };
    std::vector<Generated> generated;
    // A tool without an entry here has no known inputs. That holds for plain_tool and for the
    // project's engine.
    std::map<QString, VideoToolCapabilities> capabilities{{QStringLiteral("frames_tool"), framesTool()}};
    // Answers for the file chooser, taken from the front. An entry without a value is a cancelled
    // choice, and an empty queue counts as cancelled too.
    std::deque<std::optional<QString>> chosen;
    std::vector<QStringList> chooserTypes;
    std::vector<std::pair<QString, StoryboardMediaType>> uploads;
    std::shared_ptr<QPromise<bool>> pendingUpload;
    QStringList schemaModes;

    // There is no selectScene or reloadScene among these, so the model has to finish its load from
    // scenes() alone.
    SceneDetailModel::Services services()
    {
        SceneDetailModel::Services made;
        made.scenes = [this] { return scenes; };
        made.characters = [] { return savedCast(); };
        // Prices come back at once, so no price coroutine is left waiting when a test ends.
        made.quoteSceneStart = [](StoryboardScene, StoryboardMediaType) -> QCoro::Task<double> { co_return 3.0; };
        made.saveScene = [this](StoryboardScene, SceneSave save) -> QCoro::Task<bool> {
            // Recorded before any waiting, so a test can count the saves that arrived while the
            // first is still held.
            saves.push_back(save);
            bool answer = saveAnswer;
            if (holdSaves) {
                pendingSave = std::make_shared<QPromise<bool>>();
                pendingSave->start();
                QFuture<bool> future = pendingSave->future();
                co_await future;
                answer = future.result();
            }
            // Runs after the wait and reaches the board through the captured pointer, so a held
            // save has to be answered while model and board still exist.
            if (answer && afterSave)
                scenes = {*afterSave};
            co_return answer;
        };
        // A plain function with nothing to await: starting a generation is handed over and the
        // model learns no result from it here.
        made.generate = [this](StoryboardScene scene, StoryboardMediaType kind, GenerationSourceOption option,
                            SceneModelInputs inputs) { generated.push_back({scene, kind, option, inputs}); };
        made.generationBusy = [] { return false; };
        made.sceneBusy = [](StoryboardScene, StoryboardMediaType) { return false; };
        made.videoCapabilities = [this](GenerationSourceOption option) -> std::optional<VideoToolCapabilities> {
            const auto found = capabilities.find(option.toolName);
            if (found == capabilities.end())
                return std::nullopt;
            return found->second;
        };
        made.chooseFile = [this](QStringList types) -> QCoro::Task<std::optional<QString>> {
            // Noted before the answer is known, so the count tells how often the chooser was
            // opened, cancelled choices included.
            chooserTypes.push_back(types);
            std::optional<QString> answer;
            if (!chosen.empty()) {
                answer = chosen.front();
                chosen.pop_front();
            }
            co_return answer;
        };
        made.uploadMedia = [this](StoryboardScene, QString path, StoryboardMediaType kind) -> QCoro::Task<bool> {
            uploads.emplace_back(path, kind);
            // Uploads are held without a switch: a test that lets one through must finish
            // pendingUpload itself, or the task does not end.
            pendingUpload = std::make_shared<QPromise<bool>>();
            pendingUpload->start();
            QFuture<bool> future = pendingUpload->future();
            co_await future;
            co_return future.result();
        };
        // Read at each call and not copied, so a test can change the modes under a model that is
        // already loaded.
        made.videoInputModes = [this] { return schemaModes; };
        return made;
    }

    void answerSave(bool answer)
    {
        // A failed assertion leaves this function and not the test that called it. It guards
        // against answering before any save was held.
        ASSERT_TRUE(pendingSave);
        pendingSave->addResult(answer);
        pendingSave->finish();
    }
};

// The model keeps functions that point into the board, so the board must outlive it. The tests
// declare the board first, which destroys the model before it. A QObject cannot be copied, hence
// the pointer.
std::unique_ptr<SceneDetailModel> loadedModel(SaveBoard &board, bool embedded = false,
    StoryboardScene opened = savedScene())
{
    SceneDetailModel::Setup setup;
    setup.scene = std::move(opened);
    setup.imageSources = {source(kProjectEngineToolName)};
    // With no source id set the first entry becomes the choice, so a freshly loaded model works
    // with frames_tool and its limits.
    setup.videoSources = {source("frames_tool"), source("plain_tool"), source(kProjectEngineToolName)};
    setup.embedded = embedded;
    auto model = std::make_unique<SceneDetailModel>(setup, board.services());
    model->appear();
    EXPECT_TRUE(waitUntil([&] { return model->detailsLoaded(); }));
    return model;
}

// A small real file of each kind the uploads check by content.
struct MediaFiles {
    // Must stay ahead of the two paths: members are initialised in the order they are declared,
    // and both paths are built from the folder. The files go away with it.
    QTemporaryDir folder;
    QString picture = folder.filePath(QStringLiteral("frame.png"));
    QString notAPicture = folder.filePath(QStringLiteral("notes.png"));

    // Both names end in .png, so the name cannot tell them apart and a check has to look at the
    // content. Each QFile closes when the constructor ends, which puts the bytes on disk before a
    // test reads them.
    MediaFiles()
    {
        QFile png(picture);
        EXPECT_TRUE(png.open(QIODevice::WriteOnly));
        png.write(QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="));
        QFile text(notAPicture);
        EXPECT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("plain words, named like a picture\n");
    }
};

} // namespace

// --- What a save sends

TEST(SceneDetailSave, CastFollowsTheFormInTheProjectsOrder)
{
    SceneEdits edits = sceneEdits(savedScene());
    // A set has no order, so Ada before Cy in the result can come only from the project's list.
    edits.castIDs = {QStringLiteral("c-cy"), QStringLiteral("c-ada")};
    const auto names = [](const SceneSave &save) {
        QStringList made;
        for (const StoryboardCharacter &character : save.cast)
            made.append(character.name);
        return made;
    };
    // The sheet: the ticked characters; embedded: whom the scene names in frame, exactly.
    EXPECT_EQ(names(sceneSave(edits, false, savedScene(), savedCast(), false)),
        (QStringList{QStringLiteral("Ada"), QStringLiteral("Cy")}));
    // The same ticks as above are ignored here: the scene names Bo and Ada, and the project's
    // order turns that into Ada, Bo.
    EXPECT_EQ(names(sceneSave(edits, false, savedScene(), savedCast(), true)),
        (QStringList{QStringLiteral("Ada"), QStringLiteral("Bo")}));
    StoryboardScene lowerCase = savedScene();
    lowerCase.inFrame = {QStringLiteral("ada")};
    // Names are compared with their case, so "ada" finds nobody. A name without a character is
    // left out and the save simply carries an empty cast.
    EXPECT_TRUE(sceneSave(edits, false, lowerCase, savedCast(), true).cast.empty());
}

TEST(SceneDetailSave, APreviewFilledPromptAndTheDurationFloor)
{
    StoryboardScene previewed = savedScene();
    previewed.imagePrompt.clear();
    previewed.promptPreview = QStringLiteral("Preview of the frame");
    SceneEdits edits = sceneEdits(previewed);
    ASSERT_EQ(edits.imagePrompt, QStringLiteral("Preview of the frame"));
    edits.duration = 0;
    // Still the preview: the scene's own (empty) prompt goes back, so nothing but the duration changes.
    const SceneSave kept = sceneSave(edits, true, previewed, savedCast(), false);
    EXPECT_EQ(kept.imagePrompt, QString());
    EXPECT_EQ(kept.duration, 1);
    // Edited by the person: sent as typed.
    edits.imagePrompt = QStringLiteral("My frame");
    // Below zero and not just zero: both 0 and -4 are raised to the floor of 1 when the save is
    // built, while the edits themselves may hold such values.
    edits.duration = -4;
    const SceneSave typed = sceneSave(edits, false, previewed, savedCast(), false);
    EXPECT_EQ(typed.imagePrompt, QStringLiteral("My frame"));
    EXPECT_EQ(typed.duration, 1);
}

// A list from the tool replaces the defaults as a whole and is not merged with them. Names are
// made from the mode itself, each part between underscores getting a capital: "first_frame"
// becomes "First Frame".
TEST(SceneDetailSave, VideoInputModesComeFromTheToolElseTheFourDefaults)
{
    EXPECT_EQ(videoInputModes({}), (QStringList{QStringLiteral("auto"), QStringLiteral("first_frame"),
                                       QStringLiteral("references"), QStringLiteral("continuation")}));
    EXPECT_EQ(videoInputModes({QStringLiteral("auto"), QStringLiteral("last_frame")}),
        (QStringList{QStringLiteral("auto"), QStringLiteral("last_frame")}));
    EXPECT_EQ(videoInputModeName(QStringLiteral("first_frame")), QStringLiteral("First Frame"));
    EXPECT_EQ(videoInputModeName(QStringLiteral("auto")), QStringLiteral("Auto"));

    SaveBoard board;
    auto model = loadedModel(board);
    EXPECT_EQ(model->videoInputModes().size(), 4);
    // Set after the load on purpose: the model must ask the service again at each call, or it
    // would still show the four defaults.
    board.schemaModes = {QStringLiteral("auto"), QStringLiteral("last_frame")};
    EXPECT_EQ(model->videoInputModes(), board.schemaModes);
}

// From row to row the reason just reported is cleared while the later ones stay true, so each
// answer proves that its reason comes before those after it. A prompt of a space and a line break
// counts as blank.
TEST(SceneDetailSave, RegenerateIsBlockedByTheFirstReasonInOrder)
{
    struct Case {
        bool source;
        const char *prompt;
        bool generationBusy, sceneBusy, saving;
        SceneRegenerateBlock block;
    };
    const Case cases[] = {
        {false, "", true, true, true, SceneRegenerateBlock::noSource},
        {true, " \n", true, true, true, SceneRegenerateBlock::blankPrompt},
        {true, "p", true, true, true, SceneRegenerateBlock::generationBusy},
        {true, "p", false, true, true, SceneRegenerateBlock::sceneBusy},
        {true, "p", false, false, true, SceneRegenerateBlock::saving},
        {true, "p", false, false, false, SceneRegenerateBlock::none},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sceneRegenerateBlock(c.source, QString::fromLatin1(c.prompt), c.generationBusy, c.sceneBusy, c.saving),
            c.block) << c.prompt << c.generationBusy << c.sceneBusy << c.saving;
    }
}

// --- The model's save

TEST(SceneDetailSave, OneSaveAtATimeAndSuccessCloses)
{
    SaveBoard board;
    board.holdSaves = true;
    auto model = loadedModel(board);
    int closes = 0;
    QObject::connect(model.get(), &SceneDetailModel::closeRequested, [&] { ++closes; });

    // A blank frame prompt cannot be saved; a blank motion prompt can.
    model->setImagePrompt(QStringLiteral("  "));
    // Two spaces are as good as nothing: the frame prompt is judged without its outer white space.
    EXPECT_FALSE(model->canSave());
    model->setImagePrompt(QStringLiteral("A new frame"));
    model->setVideoPrompt(QString());
    EXPECT_TRUE(model->canSave());

    // The task starts running when it is called and stops at the held answer, so saving() is
    // already true on the next line, before anything is awaited.
    auto first = model->save();
    EXPECT_TRUE(model->saving());
    EXPECT_FALSE(model->canSave());
    // Has to come back at once with false. If it reached the board it would wait for an answer
    // that nobody gives while the first save is open.
    EXPECT_FALSE(run(model->save()));
    EXPECT_FALSE(run(model->saveAndGenerate(false)));
    EXPECT_EQ(board.saves.size(), 1u);
    board.answerSave(true);
    // The task is moved because it cannot be copied; running it to its end lets the model take the
    // answer, leave the saving state and ask to close.
    EXPECT_TRUE(run(std::move(first)));
    EXPECT_FALSE(model->saving());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(board.saves[0].imagePrompt, QStringLiteral("A new frame"));
    EXPECT_TRUE(board.generated.empty());
}

// After a refused save the edits remain compared with the scene as loaded. They therefore still
// count as unsaved, and the save can be tried again at once.
TEST(SceneDetailSave, AFailedSaveKeepsEveryEditAndTheSheet)
{
    SaveBoard board;
    board.saveAnswer = false;
    auto model = loadedModel(board);
    int closes = 0;
    QObject::connect(model.get(), &SceneDetailModel::closeRequested, [&] { ++closes; });
    model->setVideoPrompt(QStringLiteral("Orbit"));
    model->setDuration(8);
    model->setDialogue({{QUuid::createUuid(), QStringLiteral("Ada"), QStringLiteral("Hello")}});
    model->setCastIDs({QStringLiteral("c-cy")});
    EXPECT_FALSE(run(model->save()));
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(model->saving());
    EXPECT_EQ(model->edits().videoPrompt, QStringLiteral("Orbit"));
    EXPECT_EQ(model->edits().duration, 8);
    ASSERT_EQ(model->edits().dialogue.size(), 1u);
    EXPECT_EQ(model->edits().castIDs, QSet<QString>{QStringLiteral("c-cy")});
    EXPECT_TRUE(model->hasUnsavedChanges());
    EXPECT_TRUE(model->canSave());
}

// --- The tool's inputs

TEST(SceneModelInputs, RoleRulesOfAToolWithLimitsAndExclusiveGroups)
{
    const VideoToolCapabilities tool = framesTool();
    // The roles come in a fixed order that does not follow the way framesTool() sets its flags or
    // groups. A role the tool lacks, such as a source video, is left out.
    EXPECT_EQ(sceneInputRoles(tool), (std::vector<ReferenceRole>{ReferenceRole::referenceImage,
                                         ReferenceRole::referenceAudio, ReferenceRole::firstFrame, ReferenceRole::lastFrame}));
    EXPECT_TRUE(sceneInputRoles(std::nullopt).empty());

    struct Step {
        ReferenceRole role;
        const char *file;
        bool added;
        QStringList after;
    };
    const Step steps[] = {
        {ReferenceRole::referenceImage, "a.png", true, {"Images:a.png"}},
        {ReferenceRole::referenceImage, "b.png", true, {"Images:a.png", "Images:b.png"}},
        // The limit of two: a third is dropped silently.
        {ReferenceRole::referenceImage, "c.png", false, {"Images:a.png", "Images:b.png"}},
        {ReferenceRole::referenceAudio, "s.wav", true, {"Images:a.png", "Images:b.png", "Audio:s.wav"}},
        // A first frame: the first group holding it removes the pictures, not the other group's last frame.
        {ReferenceRole::lastFrame, "z.png", true, {"Images:a.png", "Images:b.png", "Audio:s.wav", "Last frame:z.png"}},
        {ReferenceRole::firstFrame, "f.png", true, {"Audio:s.wav", "Last frame:z.png", "First frame:f.png"}},
        // A second first frame replaces the first, at the end.
        {ReferenceRole::firstFrame, "g.png", true, {"Audio:s.wav", "Last frame:z.png", "First frame:g.png"}},
        // A picture again removes the first frame.
        {ReferenceRole::referenceImage, "d.png", true, {"Audio:s.wav", "Last frame:z.png", "Images:d.png"}},
    };
    // One set of inputs runs through all the steps, so each expected list builds on the one before
    // and the order of the rows matters.
    SceneModelInputs inputs;
    for (const Step &step : steps) {
        // A false result is the sole sign that a file was dropped; the list stays as it was,
        // without an error.
        EXPECT_EQ(addSceneInputReference(inputs, tool, step.role, file(step.file)), step.added) << step.file;
        EXPECT_EQ(roleNames(inputs.references), step.after) << step.file;
    }
    // Goes by the id of the one entry and not by its role, so others of the same role would stay.
    // The rest keep their order.
    removeSceneInputReference(inputs, inputs.references[0].id);
    EXPECT_EQ(roleNames(inputs.references), (QStringList{"Last frame:z.png", "Images:d.png"}));

    // A role offered with a limit of 0 takes nothing; a Kling role is never a plain input.
    VideoToolCapabilities none = tool;
    // The tool still claims to support pictures here, so the limit is checked apart from the
    // support flag.
    none.maximumReferenceImages = 0;
    SceneModelInputs empty;
    EXPECT_FALSE(addSceneInputReference(empty, none, ReferenceRole::referenceImage, file("a.png")));
    EXPECT_FALSE(addSceneInputReference(empty, tool, ReferenceRole::klingVoice, file("a.wav")));
    EXPECT_TRUE(empty.references.empty());

    // Tells which kind of file a role asks for. A frame role takes a still picture even though it
    // serves a clip.
    EXPECT_EQ(sceneInputFileKind(ReferenceRole::sourceVideo), StoryboardMediaType::video);
    EXPECT_EQ(sceneInputFileKind(ReferenceRole::referenceAudio), StoryboardMediaType::audio);
    EXPECT_EQ(sceneInputFileKind(ReferenceRole::lastFrame), StoryboardMediaType::image);
}

TEST(SceneModelInputs, ElementsAndVoiceSamplesKeepTheirLimits)
{
    VideoToolCapabilities tool;
    tool.supportsElements = true;
    tool.maximumElements = 3;
    tool.maximumElementImages = 2;
    tool.supportsElementVideos = true;
    tool.supportsVoiceReferences = true;
    tool.maximumVoiceReferences = 1;
    SceneModelInputs inputs;
    // Turns 0, 1 and 2 fill the three places and the fourth is refused.
    for (int turn = 0; turn < 4; ++turn)
        EXPECT_EQ(addSceneInputElement(inputs, tool), turn < 3);
    QStringList names;
    for (const KlingElementDraft &element : inputs.elements)
        names.append(element.name);
    EXPECT_EQ(names, (QStringList{"Element 1", "Element 2", "Element 3"}));
    removeSceneInputElement(inputs, inputs.elements[1].id);
    EXPECT_TRUE(addSceneInputElement(inputs, tool));
    // The number is the count plus one: after the removal two are left, so the new one is the
    // third. Calls therefore name an element by its id and not by its name.
    EXPECT_EQ(inputs.elements.back().name, QStringLiteral("Element 3"));

    const QUuid element = inputs.elements[0].id;
    EXPECT_TRUE(addSceneInputElementFile(inputs, tool, element, false, file("1.png")));
    // The argument true marks a clip. It does not use up one of the two picture places, as the
    // second picture still goes in after it.
    EXPECT_TRUE(addSceneInputElementFile(inputs, tool, element, true, file("a.mp4")));
    EXPECT_TRUE(addSceneInputElementFile(inputs, tool, element, false, file("2.png")));
    EXPECT_FALSE(addSceneInputElementFile(inputs, tool, element, false, file("3.png")));
    // A second clip replaces the first; the angles stay.
    EXPECT_TRUE(addSceneInputElementFile(inputs, tool, element, true, file("b.mp4")));
    // The new clip is put at the end and not in the place of the old one, so it now follows both
    // pictures.
    EXPECT_EQ(roleNames(inputs.elements[0].references),
        (QStringList{"Element angle:1.png", "Element angle:2.png", "Element video:b.mp4"}));
    // An id that no element has adds nothing and creates no element.
    EXPECT_FALSE(addSceneInputElementFile(inputs, tool, QUuid::createUuid(), false, file("x.png")));

    EXPECT_TRUE(addSceneInputVoice(inputs, tool, file("v1.wav")));
    // A full voice list refuses the new sample and keeps the old, unlike a first frame or an
    // element's clip, where the new file takes over.
    EXPECT_FALSE(addSceneInputVoice(inputs, tool, file("v2.wav")));
    EXPECT_EQ(roleNames(inputs.voices), QStringList{"Voice sample:v1.wav"});
}

TEST(SceneModelInputs, FilesOfRolesTheNewToolLacksStayMarkedAndAreNotSent)
{
    const VideoToolCapabilities frames = framesTool();
    SceneModelInputs inputs;
    addSceneInputReference(inputs, frames, ReferenceRole::referenceAudio, file("s.wav"));
    addSceneInputReference(inputs, frames, ReferenceRole::firstFrame, file("f.png"));
    inputs.nativeAudio = true;
    // Put into the list directly, because framesTool() does not support voice samples. This stands
    // for a sample left from a tool that did.
    inputs.voices.push_back({QUuid::createUuid(), file("v.wav"), ReferenceRole::klingVoice, QString()});

    VideoToolCapabilities silent;
    silent.supportsFirstFrame = true;
    EXPECT_TRUE(sceneInputUnused(inputs.references[0], silent));
    EXPECT_FALSE(sceneInputUnused(inputs.references[1], silent));
    // Without known capabilities every file counts as unused, even the first frame that the tool
    // before it would have taken.
    EXPECT_TRUE(sceneInputUnused(inputs.references[1], std::nullopt));

    // Filters into a new value and leaves the inputs alone. That is what lets the next call, with
    // the first tool, get the sound and the audio switch back.
    const SceneModelInputs sent = sentSceneInputs(inputs, silent);
    EXPECT_EQ(roleNames(sent.references), QStringList{"First frame:f.png"});
    EXPECT_TRUE(sent.voices.empty());
    EXPECT_FALSE(sent.nativeAudio);
    // The first tool again takes them all (a voice sample it has no section for stays out).
    const SceneModelInputs back = sentSceneInputs(inputs, frames);
    EXPECT_EQ(roleNames(back.references), (QStringList{"Audio:s.wav", "First frame:f.png"}));
    EXPECT_TRUE(back.nativeAudio);
    EXPECT_TRUE(back.voices.empty());
    // A tool that tells nothing about its inputs is sent none, whatever the editor holds.
    EXPECT_EQ(sentSceneInputs(inputs, std::nullopt), SceneModelInputs{});
}

// --- Save and generate, uploads

TEST(SceneDetailSave, SaveAndGenerateStartsOnlyAfterASaveWithTheReloadedScene)
{
    MediaFiles media;
    SaveBoard board;
    auto model = loadedModel(board);
    ASSERT_TRUE(model->selectedVideoCapabilities().has_value());
    // The same picture is chosen twice, first as a first frame and then as a reference. The two
    // roles exclude each other, so one entry is left, the later one.
    board.chosen = {media.picture, media.picture};
    run(model->addVideoReference(ReferenceRole::firstFrame));
    run(model->addVideoReference(ReferenceRole::referenceImage));
    EXPECT_EQ(roleNames(model->modelInputs().references), QStringList{"Images:frame.png"});
    model->setNativeAudio(true);
    model->setVideoPrompt(QStringLiteral("Orbit"));

    // A failed save starts nothing.
    board.saveAnswer = false;
    EXPECT_FALSE(run(model->saveAndGenerate(true)));
    // The save was tried and refused, so the count goes up while no generation is recorded.
    EXPECT_EQ(board.saves.size(), 1u);
    EXPECT_TRUE(board.generated.empty());
    EXPECT_FALSE(model->saving());

    // Saved: the clip starts on the chosen tool with the scene as reloaded, carrying the tool's inputs.
    board.saveAnswer = true;
    StoryboardScene reloaded = savedScene();
    reloaded.videoPrompt = QStringLiteral("Orbit");
    // No edit in this test touches the position, so the 4 found in the generation can come only
    // from the list as read after the save.
    reloaded.position = 4;
    board.afterSave = reloaded;
    EXPECT_TRUE(run(model->saveAndGenerate(true)));
    ASSERT_EQ(board.generated.size(), 1u);
    EXPECT_EQ(board.generated[0].kind, StoryboardMediaType::video);
    EXPECT_EQ(board.generated[0].scene.position, 4);
    EXPECT_EQ(board.generated[0].scene.videoPrompt, QStringLiteral("Orbit"));
    EXPECT_EQ(board.generated[0].source.toolName, QStringLiteral("frames_tool"));
    EXPECT_EQ(roleNames(board.generated[0].inputs.references), QStringList{"Images:frame.png"});
    EXPECT_TRUE(board.generated[0].inputs.nativeAudio);

    // A frame never carries them; a tool that takes none keeps them in the sheet, names them and starts no clip
    // (nothing saved or sent) until they are removed.
    EXPECT_TRUE(run(model->saveAndGenerate(false)));
    ASSERT_EQ(board.generated.size(), 2u);
    EXPECT_EQ(board.generated[1].kind, StoryboardMediaType::image);
    // The picture and the audio switch are still in the editor; the start of a frame simply goes
    // out without them.
    EXPECT_EQ(board.generated[1].inputs, SceneModelInputs{});
    EXPECT_EQ(model->untakenInputs(), std::nullopt);
    model->setVideoSourceID(source("plain_tool").identity());
    EXPECT_FALSE(model->selectedVideoCapabilities().has_value());
    EXPECT_EQ(model->untakenInputs(), QStringLiteral("This engine takes no reference images: remove it or choose another engine."));
    EXPECT_EQ(model->regenerateBlock(true), SceneRegenerateBlock::untakenInputs);
    EXPECT_EQ(model->regenerateBlock(false), SceneRegenerateBlock::none) << "the frame takes none of them";
    // Taken just before the blocked press, so the check below shows that the block is decided
    // ahead of the save and not after it.
    const std::size_t saves = board.saves.size();
    EXPECT_FALSE(run(model->saveAndGenerate(true)));
    EXPECT_EQ(board.generated.size(), 2u);
    EXPECT_EQ(board.saves.size(), saves);
    EXPECT_EQ(model->modelInputs().references.size(), 1u);
    // The switch alone does not block: it is still on when the picture has been removed and
    // regenerating is free again.
    EXPECT_TRUE(model->modelInputs().nativeAudio);
    model->removeVideoReference(model->modelInputs().references.front().id);
    EXPECT_EQ(model->regenerateBlock(true), SceneRegenerateBlock::none);
    EXPECT_TRUE(run(model->saveAndGenerate(true)));
    ASSERT_EQ(board.generated.size(), 3u);
    // The audio switch is dropped on the way out because plain_tool has no known capabilities, so
    // the request carries empty inputs.
    EXPECT_EQ(board.generated[2].inputs, SceneModelInputs{});
}

TEST(SceneDetailSave, UploadsOnePerMediumAndRefuseAFileOfAnotherKind)
{
    MediaFiles media;
    SaveBoard board;
    auto model = loadedModel(board);

    // Named like a picture, but words: refused before any upload, and the button is free again.
    board.chosen = {media.notAPicture};
    // This runs to its end though uploads are held, because the refusal comes before uploadMedia
    // is called.
    run(model->upload(StoryboardMediaType::image));
    EXPECT_TRUE(board.uploads.empty());
    EXPECT_EQ(model->uploadRefusal(), QStringLiteral("notes.png is not a picture"));
    EXPECT_FALSE(model->uploading(StoryboardMediaType::image));
    ASSERT_EQ(board.chooserTypes.size(), 1u);
    EXPECT_TRUE(board.chooserTypes[0].contains(QStringLiteral("png")));

    // A real picture: sent; a second upload of the medium cannot start while it runs.
    board.chosen = {media.picture, media.picture};
    auto first = model->upload(StoryboardMediaType::image);
    ASSERT_TRUE(waitUntil([&] { return board.uploads.size() == 1; }));
    // A new upload that passes the check clears the refusal left by the one before it.
    EXPECT_FALSE(model->uploadRefusal().has_value());
    EXPECT_TRUE(model->uploading(StoryboardMediaType::image));
    // Returns before the chooser opens: chooserTypes stays at two and the second picture is not
    // taken from the queue.
    run(model->upload(StoryboardMediaType::image));
    EXPECT_EQ(board.uploads.size(), 1u);
    EXPECT_EQ(board.chooserTypes.size(), 2u);
    board.pendingUpload->addResult(true);
    board.pendingUpload->finish();
    // The medium becomes free again only when the held upload has been answered and the first task
    // has run out.
    run(std::move(first));
    EXPECT_FALSE(model->uploading(StoryboardMediaType::image));
    EXPECT_EQ(board.uploads[0], std::make_pair(media.picture, StoryboardMediaType::image));

    // A cancelled choice sends nothing; an input of a sound role refuses a picture.
    board.chosen = {std::nullopt, media.picture};
    run(model->upload(StoryboardMediaType::video));
    run(model->addVideoReference(ReferenceRole::referenceAudio));
    // Still the one upload from before. A refused input leaves its message in the same place as a
    // refused upload and adds no reference.
    EXPECT_EQ(board.uploads.size(), 1u);
    EXPECT_TRUE(model->modelInputs().references.empty());
    EXPECT_EQ(model->uploadRefusal(), QStringLiteral("frame.png is not a sound"));
}
