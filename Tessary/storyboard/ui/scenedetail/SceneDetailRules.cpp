#include "Tessary/storyboard/ui/scenedetail/SceneDetailRules.h"

#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/platform/TextForms.h"

#include <QUuid>

#include <algorithm>

namespace tessary {

QString rawValue(SceneInspectorTab tab)
{
    switch (tab) {
    case SceneInspectorTab::media: return QStringLiteral("media");
    case SceneInspectorTab::audio: return QStringLiteral("audio");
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
        rows += std::max<qsizetype>(1, (characters + kLineWidth - 1) / kLineWidth);
        if (rows > 12)
            break;
    }
    rows = std::clamp<qsizetype>(rows, 5, 12);
    return 16.0 * double(rows) + 18.0;
}

SceneStatusLabel sceneStatusLabel(SceneStatusKind kind, const StoryboardScene &scene)
{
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
    const QString state = ready ? mcp::clientText("ready") : mcp::clientText(status.toLower().toUtf8().constData());
    return SceneStatusLabel{mcp::clientText(word) + QStringLiteral(": ") + state,
        ready ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle.dotted"), ready};
}

QString editableImagePrompt(const StoryboardScene &scene)
{
    return scene.imagePrompt.isEmpty() ? scene.promptPreview : scene.imagePrompt;
}

QSet<QString> sceneCastIDs(const StoryboardScene &scene, const std::vector<StoryboardCharacter> &characters)
{
    QSet<QString> ids;
    for (const StoryboardCharacter &character : characters) {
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

GeneratedAsset sceneMediaAsset(const StoryboardScene &scene, const QUrl &url, MediaKind kind, const QString &prompt,
    const QDateTime &now)
{
    GeneratedAsset asset;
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
