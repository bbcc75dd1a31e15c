/*
 * Fills a scene record from JSON and derives the short texts shown for it.
 * StoryboardScene::fromJSON wraps the object in Members and passes it to scenemembers::readScene,
 * which also serves the page reader, so both ways of reading share the same defaults. The raw card
 * fields are stored beside the typed ones, and prepStatus answers from them later. sceneHeadline
 * shortens a prompt, dialogueSummary builds on it with fallbacks, and sceneMediaFingerprint joins
 * the fields whose change makes cached data stale.
 */
#include "Tessary/storyboard/data/StoryboardScene.h"

#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/SceneMembers.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/data/StoryboardTexts.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace tessary {

using namespace storyboardjson;

namespace {

constexpr qsizetype kPreviewCharacters = 240;
constexpr qsizetype kHeadlineCharacters = 84;

std::vector<StoryboardCut> readCuts(const JSONValue *member)
{
    std::vector<StoryboardCut> cuts;
    const JSONValue::Array *elements = member ? member->asArray() : nullptr;
    if (!elements)
        return cuts;
    for (const JSONValue &element : *elements) {
        const JSONValue::Array *pair = element.asArray();
        if (!pair || pair->size() != 2)
            continue;
        // number() gives finite values only, so both bounds of a cut are finite.
        const auto start = number(pair->at(0));
        const auto end = number(pair->at(1));
        // Zero-length and reversed cuts are dropped along with negative ones: [0, 2.5] stays, [3,
        // 3] and [-1, 2] go.
        if (!start || !end || *start < 0 || *end <= *start)
            continue;
        cuts.push_back({*start, *end});
    }
    return cuts;
}

// The card keys in the order of their names, which is the order a JSON object keeps its members in.
const std::array<scenemembers::Key, scenemembers::kCardKeyCount> &cardKeysByName()
{
    static const auto order = [] {
        // The card keys must be the first kCardKeyCount values of Key, since they are made here by
        // casting from 0 upward; sorting then puts them in name order.
        std::array<scenemembers::Key, scenemembers::kCardKeyCount> keys{};
        for (std::size_t at = 0; at < keys.size(); ++at)
            keys[at] = scenemembers::Key(at);
        std::sort(keys.begin(), keys.end(), [](scenemembers::Key a, scenemembers::Key b) {
            return scenemembers::keyName(a) < scenemembers::keyName(b);
        });
        return keys;
    }();
    return order;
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

// A scene's place: a negative one counts as the first place; one beyond the largest place, as a number or as text,
// is no place a film has and reads as absent (0).
qint64 scenePosition(const JSONValue *member)
{
    const std::optional<qint64> position = integer(member);
    if (!position || *position > kLargestScenePosition)
        return 0;
    return std::max<qint64>(0, *position);
}

} // namespace

qint64 sceneNumber(qint64 position)
{
    // Clamping comes before the addition because adding 1 to the largest qint64 would overflow: -4
    // gives 1, 6 gives 7.
    return std::clamp<qint64>(position, 0, kLargestScenePosition) + 1;
}

std::optional<StoryboardScene> StoryboardScene::fromJSON(const JSONValue &value)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        return std::nullopt;
    StoryboardScene scene;
    scenemembers::readScene(scenemembers::Members::of(*object), scene);
    return scene;
}

std::optional<QUrl> scenemembers::mediaLink(const Members &members, Key key)
{
    // A non-null pointer means the link was already made, even if the optional it points to is
    // empty because the address was refused; a null pointer leads to parsing the raw member.
    if (const std::optional<QUrl> *made = members.link(key))
        return *made;
    return mediaURL(members[key]);
}

void scenemembers::readScene(const Members &members, StoryboardScene &scene)
{
    JSONValue::Object::Storage cardFields;
    // Counting the present keys first lets the storage be allocated once at its final size.
    cardFields.reserve(std::size_t(std::count_if(cardKeysByName().begin(), cardKeysByName().end(),
                                                 [&](Key key) { return members.member(key) != nullptr; })));
    for (const Key key : cardKeysByName()) {
        // The name is shared (the reply's own or a static one), not spelled anew for every scene.
        if (const Members::Member *field = members.member(key))
            cardFields.push_back(*field);
    }
    // fromSorted relies on the name order that the loop over cardKeysByName produced.
    scene.cardFields = JSONValue::Object::fromSorted(std::move(cardFields));
    scene.position = scenePosition(members[pos]);
    // The position is read first because the fallback uid is built from it: position 3 without a
    // uid gives "scene-3".
    scene.uid = trimmedText(members[uid]).value_or(QStringLiteral("scene-") + QString::number(scene.position));
    scene.id = scene.uid;

    // Held in a local because it is used twice: it may supply the preview, and it is moved into
    // the scene only after that.
    auto imagePromptText = text(members[imagePrompt]);
    if (auto preview = text(members[promptPreview]))
        scene.promptPreview = std::move(*preview);
    else if (imagePromptText)
        scene.promptPreview = graphemePrefix(*imagePromptText, kPreviewCharacters);
    scene.imagePrompt = std::move(imagePromptText).value_or(QString());
    scene.videoPrompt = text(members[videoPrompt]).value_or(QString());

    scene.duration = std::max<qint64>(1, integer(members[duration]).value_or(5));
    scene.imageStatus = text(members[imageStatus]).value_or(QStringLiteral("pending"));
    scene.videoStatus = text(members[videoStatus]).value_or(QStringLiteral("pending"));
    scene.audioStatus = text(members[audioStatus]).value_or(QStringLiteral("pending"));
    scene.imageURL = mediaLink(members, imageURL);
    scene.videoURL = mediaLink(members, videoURL);
    scene.audioURL = mediaLink(members, audioURL);
    // A flag in the data wins over the link, so false stays false beside a valid address; without
    // a flag, the link read just above decides. The same holds for video and audio below.
    scene.hasImage = flag(members[hasImage]).value_or(scene.imageURL.has_value());
    scene.hasVideo = flag(members[hasVideo]).value_or(scene.videoURL.has_value());
    scene.dialogueLines = integer(members[dialogueLines]).value_or(0);
    scene.speakers = textList(members[speakers]);
    scene.inFrame = textList(members[inFrame]);
    scene.hasAudio = flag(members[hasAudio]).value_or(scene.audioURL.has_value());
    scene.sceneType = text(members[sceneType]).value_or(QStringLiteral("video"));
    scene.voiceHints = flag(members[voiceHints]).value_or(true);
    scene.asmr = flag(members[asmr]).value_or(false);
    scene.referencesCount = integer(members[refsCount]).value_or(0);
    if (const JSONValue::Array *lines = members[dialogue] ? members[dialogue]->asArray() : nullptr) {
        for (const JSONValue &element : *lines) {
            if (auto line = StoryboardDialogueLine::fromJSON(element))
                scene.dialogue.push_back(std::move(*line));
        }
    }
    scene.passive = textList(members[passive]);
    scene.referenceNames = textList(members[refs]);

    // The object's own mode comes first, then the plain videoRefMode text, then "auto".
    const JSONValue::Object *referenceMode = members[refMode] ? members[refMode]->asObject() : nullptr;
    std::optional<QString> mode = referenceMode ? text(*referenceMode, u"mode") : std::nullopt;
    if (!mode)
        mode = text(members[videoRefMode]);
    scene.referenceMode = mode.value_or(QStringLiteral("auto"));
    scene.referenceModeSource = QStringLiteral("scene");
    if (referenceMode) {
        scene.referenceModeSource = text(*referenceMode, u"source").value_or(QStringLiteral("scene"));
        scene.referenceModeRequested = text(*referenceMode, u"requested");
    }

    scene.imagePromptPartial = flag(members[imagePromptPartial]).value_or(false);
    scene.videoPromptPartial = flag(members[videoPromptPartial]).value_or(false);
    scene.lastFramePrompt = text(members[lastFramePrompt]).value_or(QString());
    scene.ownAudio = flag(members[ownAudio]).value_or(false);
    scene.cuts = readCuts(members[cuts]);
    scene.narration = narrationFrom(members);
}

ScenePrepStatus StoryboardScene::prepStatus() const
{
    if (const auto value = text(cardFields, u"prep_status"))
        return {ScenePrepStatus::State::text, *value};
    // The presence of the key decides, so a value of false gives none just as true does.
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
    // A sentence mark counts only before white space or the end, so "A 3.5 m wall. Dusk." ends its
    // first sentence after "wall." and not inside 3.5.
    static const QRegularExpression sentenceEnd(QStringLiteral("[.!?](\\s|$)"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = sentenceEnd.match(collapsed);
    // The match includes the blank after the mark: in "A cat sleeps. Dawn." it ends at 14, and
    // trimming leaves the 13 characters of the sentence. The trimmed text is a copy, made before
    // collapsed is replaced.
    if (match.hasMatch())
        collapsed = trimBlanksAndTabs(QStringView(collapsed).first(match.capturedEnd()));
    if (graphemeCount(collapsed) <= kHeadlineCharacters)
        return collapsed;
    // The ellipsis comes on top of the limit, so a cut headline may reach 85 characters; trimming
    // first keeps a blank from standing before it.
    return trimBlanksAndTabs(graphemePrefix(collapsed, kHeadlineCharacters)) + QChar(0x2026);
}

QString StoryboardScene::dialogueSummary() const
{
    // The preview takes part only when the image prompt is empty.
    const QString headline = sceneHeadline(imagePrompt.isEmpty() ? promptPreview : imagePrompt);
    if (!headline.isEmpty())
        return headline;
    for (const StoryboardDialogueLine &line : dialogue) {
        if (!line.text.isEmpty())
            return line.text;
    }
    return storyboardLocalized(storyboardtext::scene);
}

QString sceneMediaFingerprint(const StoryboardScene &scene)
{
    const auto urlText = [](const std::optional<QUrl> &url) { return url ? url->toString(QUrl::FullyEncoded) : QString(); };
    // A missing link adds an empty field, so the others keep their places: uid s1 with no links,
    // both statuses pending and no last-frame prompt gives "s1|||pending|pending|".
    return QStringList{scene.uid, urlText(scene.imageURL), urlText(scene.videoURL), scene.imageStatus,
        scene.videoStatus, scene.lastFramePrompt}
        .join(QLatin1Char('|'));
}

} // namespace tessary
