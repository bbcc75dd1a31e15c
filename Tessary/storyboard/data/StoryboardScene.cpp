#include "Tessary/storyboard/data/StoryboardScene.h"

#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/data/StoryboardTexts.h"

#include <QRegularExpression>

namespace tessary {

using namespace storyboardjson;

namespace {

constexpr qsizetype kPreviewCharacters = 240;
constexpr qsizetype kHeadlineCharacters = 84;

std::vector<StoryboardCut> readCuts(const JSONValue::Object &scene)
{
    std::vector<StoryboardCut> cuts;
    const JSONValue::Array *elements = arrayMember(scene, u"cuts");
    if (!elements)
        return cuts;
    for (const JSONValue &element : *elements) {
        const JSONValue::Array *pair = element.asArray();
        if (!pair || pair->size() != 2)
            continue;
        // number() gives finite values only, so both bounds of a cut are finite.
        const auto start = number(pair->at(0));
        const auto end = number(pair->at(1));
        if (!start || !end || *start < 0 || *end <= *start)
            continue;
        cuts.push_back({*start, *end});
    }
    return cuts;
}

QString trimBlanksAndTabs(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    auto isBlankOrTab = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < last && isBlankOrTab(text[first]))
        ++first;
    while (last > first && isBlankOrTab(text[last - 1]))
        --last;
    return text.sliced(first, last - first).toString();
}

} // namespace

std::optional<StoryboardScene> StoryboardScene::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *objectPointer = value.asObject();
    if (!objectPointer)
        return std::nullopt;
    const JSONValue::Object &object = *objectPointer;

    StoryboardScene scene;
    for (const char16_t *key : kSceneCardKeys) {
        // The reply's own name is shared, not spelled anew for every scene.
        if (const auto field = object.find(QStringView(key)); field != object.end())
            scene.cardFields.emplace(field->first, field->second);
    }
    scene.position = integer(object, u"pos").value_or(0);
    scene.uid = trimmedText(object, u"uid").value_or(QStringLiteral("scene-") + QString::number(scene.position));
    scene.id = scene.uid;

    const auto imagePrompt = text(object, u"image_prompt");
    if (const auto preview = text(object, u"prompt_preview"))
        scene.promptPreview = *preview;
    else if (imagePrompt)
        scene.promptPreview = graphemePrefix(*imagePrompt, kPreviewCharacters);
    scene.imagePrompt = imagePrompt.value_or(QString());
    scene.videoPrompt = text(object, u"video_prompt").value_or(QString());

    scene.duration = std::max<qint64>(1, integer(object, u"duration").value_or(5));
    scene.imageStatus = text(object, u"image_status").value_or(QStringLiteral("pending"));
    scene.videoStatus = text(object, u"video_status").value_or(QStringLiteral("pending"));
    scene.audioStatus = text(object, u"audio_status").value_or(QStringLiteral("pending"));
    scene.imageURL = mediaURL(object, u"image_url");
    scene.videoURL = mediaURL(object, u"video_url");
    scene.audioURL = mediaURL(object, u"audio_url");
    scene.hasImage = flag(object, u"has_image").value_or(scene.imageURL.has_value());
    scene.hasVideo = flag(object, u"has_video").value_or(scene.videoURL.has_value());
    scene.dialogueLines = integer(object, u"dialogue_lines").value_or(0);
    scene.speakers = textList(object, u"speakers");
    scene.inFrame = textList(object, u"in_frame");
    scene.hasAudio = flag(object, u"has_audio").value_or(scene.audioURL.has_value());
    scene.sceneType = text(object, u"scene_type").value_or(QStringLiteral("video"));
    scene.voiceHints = flag(object, u"voice_hints").value_or(true);
    scene.asmr = flag(object, u"asmr").value_or(false);
    scene.referencesCount = integer(object, u"refs_count").value_or(0);
    if (const JSONValue::Array *lines = arrayMember(object, u"dialogue")) {
        for (const JSONValue &element : *lines) {
            if (auto line = StoryboardDialogueLine::fromJSON(element))
                scene.dialogue.push_back(std::move(*line));
        }
    }
    scene.passive = textList(object, u"passive");
    scene.referenceNames = textList(object, u"refs");

    const JSONValue::Object *referenceMode = objectMember(object, u"ref_mode");
    std::optional<QString> mode = referenceMode ? text(*referenceMode, u"mode") : std::nullopt;
    if (!mode)
        mode = text(object, u"video_ref_mode");
    scene.referenceMode = mode.value_or(QStringLiteral("auto"));
    scene.referenceModeSource = QStringLiteral("scene");
    if (referenceMode) {
        scene.referenceModeSource = text(*referenceMode, u"source").value_or(QStringLiteral("scene"));
        scene.referenceModeRequested = text(*referenceMode, u"requested");
    }

    scene.imagePromptPartial = flag(object, u"image_prompt_partial").value_or(false);
    scene.videoPromptPartial = flag(object, u"video_prompt_partial").value_or(false);
    scene.lastFramePrompt = text(object, u"last_frame_prompt").value_or(QString());
    scene.ownAudio = flag(object, u"own_audio").value_or(false);
    scene.cuts = readCuts(object);
    scene.narration = SceneNarration::fromJSON(object);
    return scene;
}

ScenePrepStatus StoryboardScene::prepStatus() const
{
    if (const auto value = text(cardFields, u"prep_status"))
        return {ScenePrepStatus::State::text, *value};
    if (member(cardFields, u"keyframe_as_reference"))
        return {ScenePrepStatus::State::none, {}};
    return {ScenePrepStatus::State::undecided, {}};
}

QString sceneHeadline(QStringView prompt)
{
    // simplified() splits at every Unicode white-space character and joins the pieces with single blanks.
    QString collapsed = prompt.toString().simplified();
    if (collapsed.isEmpty())
        return {};
    static const QRegularExpression sentenceEnd(QStringLiteral("[.!?](\\s|$)"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = sentenceEnd.match(collapsed);
    if (match.hasMatch())
        collapsed = trimBlanksAndTabs(QStringView(collapsed).first(match.capturedEnd()));
    if (graphemeCount(collapsed) <= kHeadlineCharacters)
        return collapsed;
    return trimBlanksAndTabs(graphemePrefix(collapsed, kHeadlineCharacters)) + QChar(0x2026);
}

QString StoryboardScene::dialogueSummary() const
{
    const QString headline = sceneHeadline(imagePrompt.isEmpty() ? promptPreview : imagePrompt);
    if (!headline.isEmpty())
        return headline;
    for (const StoryboardDialogueLine &line : dialogue) {
        if (!line.text.isEmpty())
            return line.text;
    }
    return storyboardLocalized(storyboardtext::scene);
}

} // namespace tessary
