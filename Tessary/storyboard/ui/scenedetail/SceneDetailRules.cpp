/*
 * Makes the decisions behind the scene detail editor without touching a widget: which tab opens,
 * what an edit starts from, when it counts as changed, whether it can be saved and what a save
 * carries. sceneEdits turns a scene into an editable copy, hasUnsavedChanges measures that copy
 * against a base scene, and sceneSave turns it back into values to send. The first two read the
 * frame prompt through editableImagePrompt, so a freshly opened scene does not count as edited. No
 * function keeps state between calls; scenes, characters and flags come in as arguments.
 */
#include "Tessary/storyboard/ui/scenedetail/SceneDetailRules.h"

#include "Tessary/generation/data/GenerationDraft.h"

#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoryboardReading.h"

#include <QUuid>

#include <algorithm>

namespace tessary {

QString rawValue(SceneInspectorTab tab)
{
    switch (tab) {
    case SceneInspectorTab::media: return QStringLiteral("media");
    case SceneInspectorTab::audio: return QStringLiteral("audio");
    // Content leaves the switch for the return below it, which also answers for a value outside
    // the enumeration. With no default label, a compiler can warn when a new tab has no case.
    case SceneInspectorTab::content: break;
    }
    return QStringLiteral("content");
}

const char *sceneTabName(SceneInspectorTab tab)
{
    switch (tab) {
    case SceneInspectorTab::media: return "Media";
    case SceneInspectorTab::audio: return "Audio";
    case SceneInspectorTab::content: break;
    }
    return "Content";
}

QString sceneTabSymbol(SceneInspectorTab tab)
{
    switch (tab) {
    case SceneInspectorTab::media: return QStringLiteral("photo.on.rectangle.angled");
    case SceneInspectorTab::audio: return QStringLiteral("waveform");
    case SceneInspectorTab::content: break;
    }
    return QStringLiteral("text.alignleft");
}

SceneInspectorTab firstSceneTab(const QString &activeStep, bool embedded)
{
    if (activeStep == QLatin1String("frames"))
        return SceneInspectorTab::media;
    // From here an embedded inspector ignores the step: "videos" opens content there but media on
    // the sheet.
    if (embedded)
        return SceneInspectorTab::content;
    if (activeStep == QLatin1String("videos"))
        return SceneInspectorTab::media;
    if (activeStep == QLatin1String("voice"))
        return SceneInspectorTab::audio;
    return SceneInspectorTab::content;
}

double promptEditorHeight(const QString &text)
{
    constexpr qsizetype kLineWidth = 105;
    qsizetype rows = 0;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const qsizetype characters = graphemeCount(line);
        // Rounds up: 210 characters give 314 / 105 = 2 rows and 211 give 315 / 105 = 3. An empty
        // line gives 0, which is raised to 1.
        rows += std::max<qsizetype>(1, (characters + kLineWidth - 1) / kLineWidth);
        // Past the cap more lines change nothing, so a long text is not counted to its end.
        if (rows > 12)
            break;
    }
    // The height therefore stays between 98 points (5 rows) and 210 points (12 rows).
    rows = std::clamp<qsizetype>(rows, 5, 12);
    return 16.0 * double(rows) + 18.0;
}

SceneStatusLabel sceneStatusLabel(SceneStatusKind kind, const StoryboardScene &scene)
{
    // The frame's values are the starting point; the two other kinds replace all three.
    const char *word = "Frame";
    bool ready = scene.hasImage;
    QString status = scene.imageStatus;
    if (kind == SceneStatusKind::video) {
        word = "Video";
        ready = scene.hasVideo;
        status = scene.videoStatus;
    } else if (kind == SceneStatusKind::audio) {
        word = "Audio";
        ready = scene.hasAudio;
        status = scene.audioStatus;
    }
    // A medium that is there outranks its status text: with an image and the status "queued" the
    // label still says ready.
    const QString state = ready ? mcp::clientText("ready") : mcp::clientText(status.toLower().toUtf8().constData());
    return SceneStatusLabel{mcp::clientText(word) + QStringLiteral(": ") + state,
        ready ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle.dotted"), ready};
}

QString editableImagePrompt(const StoryboardScene &scene)
{
    // Only an empty prompt gives way to the preview; one made of blanks is kept.
    return scene.imagePrompt.isEmpty() ? scene.promptPreview : scene.imagePrompt;
}

QSet<QString> sceneCastIDs(const StoryboardScene &scene, const std::vector<StoryboardCharacter> &characters)
{
    QSet<QString> ids;
    for (const StoryboardCharacter &character : characters) {
        // The scene names its cast while edits hold ids. Characters sharing a name all get in, and
        // a name without a character is dropped.
        if (scene.inFrame.contains(character.name, Qt::CaseSensitive))
            ids.insert(character.id);
    }
    return ids;
}

QString settledSourceID(const QString &id, const std::vector<GenerationSourceOption> &options)
{
    for (const GenerationSourceOption &option : options) {
        if (option.identity() == id)
            return id;
    }
    return options.empty() ? QString() : options.front().identity();
}

SceneEdits sceneEdits(const StoryboardScene &scene)
{
    // The cast starts empty. Until it is filled, a sheet scene that has a cast would compare as
    // changed, which the `loaded` flag of hasUnsavedChanges holds back.
    return SceneEdits{editableImagePrompt(scene), scene.videoPrompt, scene.duration, scene.dialogue,
        scene.referenceMode, scene.ownAudio, {}};
}

bool hasUnsavedChanges(const SceneEdits &edits, const StoryboardScene &base,
    const std::vector<StoryboardCharacter> &characters, bool embedded, bool loaded)
{
    if (!loaded)
        return false;
    if (edits.imagePrompt != editableImagePrompt(base) || edits.videoPrompt != base.videoPrompt
        || edits.duration != base.duration)
        return true;
    // Line ids are left out on purpose of the comparison: a line removed and typed again with the
    // same words is no change.
    const auto texts = [](const std::vector<StoryboardDialogueLine> &lines) {
        QStringList texts;
        QStringList speakers;
        for (const StoryboardDialogueLine &line : lines) {
            texts.append(line.text);
            speakers.append(line.speaker);
        }
        return std::pair{texts, speakers};
    };
    if (texts(edits.dialogue) != texts(base.dialogue))
        return true;
    if (edits.referenceMode != base.referenceMode || edits.ownAudio != base.ownAudio)
        return true;
    return !embedded && edits.castIDs != sceneCastIDs(base, characters);
}

SceneSave sceneSave(const SceneEdits &edits, bool imagePromptFromPreview, const StoryboardScene &current,
    const std::vector<StoryboardCharacter> &characters, bool embedded)
{
    SceneSave save;
    // Walking the project's list sets the order of the cast and drops a ticked id that no
    // character has.
    for (const StoryboardCharacter &character : characters) {
        const bool cast = embedded ? current.inFrame.contains(character.name, Qt::CaseSensitive)
                                   : edits.castIDs.contains(character.id);
        if (cast)
            save.cast.push_back(character);
    }
    save.imagePrompt = imagePromptFromPreview ? current.imagePrompt : edits.imagePrompt;
    save.videoPrompt = edits.videoPrompt;
    // The duration field accepts 0, which is sent as 1.
    save.duration = std::max<qint64>(edits.duration, 1);
    save.dialogue = edits.dialogue;
    save.referenceMode = edits.referenceMode;
    save.ownAudio = edits.ownAudio;
    return save;
}

bool canSaveScene(const SceneEdits &edits, bool saving)
{
    // A blank frame prompt blocks the save, a blank video prompt does not.
    return !saving && nonEmptyTrimmed(edits.imagePrompt).has_value() && SentTextLimit::of(edits.imagePrompt).holds()
        && SentTextLimit::of(edits.videoPrompt).holds();
}

QStringList videoInputModes(const QStringList &fromSchema)
{
    if (!fromSchema.isEmpty())
        return fromSchema;
    return {QStringLiteral("auto"), QStringLiteral("first_frame"), QStringLiteral("references"),
        QStringLiteral("continuation")};
}

QString videoInputModeName(const QString &mode)
{
    // Empty words from doubled underscores stay in the list, so the join keeps their spacing. Only
    // first letters change; the rest keep their case.
    QStringList words = QString(mode).replace(u'_', u' ').split(u' ');
    for (QString &word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1);
    }
    return words.join(u' ');
}

// The order decides which reason is shown: a blank prompt is reported even while a generation
// runs. untakenInputs is not decided here.
SceneRegenerateBlock sceneRegenerateBlock(bool hasSource, const QString &prompt, bool generationBusy, bool sceneBusy,
    bool saving)
{
    if (!hasSource)
        return SceneRegenerateBlock::noSource;
    if (!nonEmptyTrimmed(prompt))
        return SceneRegenerateBlock::blankPrompt;
    if (!SentTextLimit::of(prompt).holds())
        return SceneRegenerateBlock::longPrompt;
    if (generationBusy)
        return SceneRegenerateBlock::generationBusy;
    if (sceneBusy)
        return SceneRegenerateBlock::sceneBusy;
    if (saving)
        return SceneRegenerateBlock::saving;
    return SceneRegenerateBlock::none;
}

const char *sceneRegenerateTitle(bool video, const StoryboardScene &scene)
{
    if (video)
        return scene.hasVideo ? "Regenerate video" : "Animate frame";
    return scene.hasImage ? "Regenerate frame" : "Generate frame";
}

ChosenFileKind sceneUploadKind(StoryboardMediaType kind)
{
    switch (kind) {
    case StoryboardMediaType::video:
        return ChosenFileKind::video;
    case StoryboardMediaType::audio:
        return ChosenFileKind::sound;
    case StoryboardMediaType::image:
        break;
    }
    return ChosenFileKind::picture;
}

QStringList sceneUploadFileTypes(StoryboardMediaType kind)
{
    // Goes through the same kind as sceneUploadRefusal, so the types offered and the check agree.
    return chosenFileTypes(sceneUploadKind(kind));
}

// The path is taken by value because the coroutine can suspend, and a reference could outlive the
// caller's string.
QCoro::Task<std::optional<QString>> sceneUploadRefusal(QString path, StoryboardMediaType kind)
{
    const ChosenFileJudgement judged = co_await checkChosenFile(std::move(path), sceneUploadKind(kind));
    co_return judged.file ? std::nullopt : std::optional<QString>(judged.refusal);
}

GeneratedAsset sceneMediaAsset(const StoryboardScene &scene, const QUrl &url, MediaKind kind, const QString &prompt,
    const QDateTime &now)
{
    GeneratedAsset asset;
    // Each call makes a new id, so two calls for one scene give two distinct assets.
    asset.id = QUuid::createUuid();
    asset.createdAt = now;
    asset.kind = kind;
    asset.title = QStringLiteral("Scene ") + QString::number(sceneNumber(scene.position));
    asset.sourceURL = url;
    asset.providerName = QStringLiteral("Vemaris Storyboard");
    asset.prompt = prompt;
    return asset;
}

} // namespace tessary
