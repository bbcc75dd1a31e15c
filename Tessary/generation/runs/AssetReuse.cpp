/*
 * Carries finished pictures, clips, showcase items and plain words into the model's draft, and
 * asks a service what a draft would cost without meaning to start the work. The hand-overs switch
 * the draft's kind first, then write words, ratio and references, since what is offered depends on
 * the kind and tool selected. Price checks run as coroutines: previewPrice caches by draft text
 * and quoteDraft makes the call, while quotePortrait has a path of its own. If an answer shows
 * that work began, it goes to takeInStartedWork, which stores the media or follows the job, and
 * the tool is usually barred from further previews through m_previewRefusedTools.
 */
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/AssetReuse.h"

#include "Tessary/generation/routing/RouterError.h"
#include "Tessary/generation/routing/VideoModelValues.h"
#include "Tessary/mcp/CreditQuote.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MediaLinkRule.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/ResultInspector.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/ui/AspectRatio.h"
#include "Tessary/ui/ShellRequests.h"

#include <QLoggingCategory>

#include <algorithm>

namespace tessary {

namespace {

Q_LOGGING_CATEGORY(lcPreviews, "tessary.previews")

constexpr qint64 kPreviewFreshSeconds = 300;
// The limit handed to callTool by both price checks, the draft's and the portrait's.
constexpr double kPreviewCallSeconds = 30;
// These three texts are kept as source strings and pass through localized() only when
// quotePortrait throws them.
const QString kNoSafePreview = QStringLiteral(
    "This image model does not expose a safe price preview. Choose another image model or refresh the connection.");
const QString kImageServiceDisconnected =
    QStringLiteral("The image service is disconnected. Reconnect it, then retry the price check.");
const QString kPortraitDescriptionMissing = QStringLiteral("Add a portrait description, then check the price again.");

// Whether an answer to a price check says work began: `started` true, a job id or media. Such an answer is never
// read as a price, whatever else it holds.
bool reportsStartedWork(const MCPCallResult &result, const RoutingConfiguration &routing)
{
    // A value that is no object, a missing key and a value other than the boolean true all count
    // as not started. The default iterator is never compared, because the object pointer is tested
    // first.
    const auto startedIn = [](const JSONValue &value) {
        const auto *object = value.asObject();
        const auto found = object ? object->find(QStringLiteral("started")) : JSONValue::Object::const_iterator();
        return object && found != object->end() && found->second.asBool() == true;
    };
    // The flag may sit in the structured content or in an object storyboardObject reads from the
    // result, so both are looked at before the keys are.
    if (startedIn(result.payload[QStringLiteral("structuredContent")]))
        return true;
    try {
        if (startedIn(JSONValue(storyboardObject(result))))
            return true;
    } catch (const MCPClientError &) {
        // Not a JSON object: only the job and media keys can tell.
    }
    // Reached when neither flag was true. An answer with `started` false that still carries a job
    // id therefore counts as started work.
    const ResultInspector inspector(result.payload, result.text(), routing.results, routing.media);
    return !inspector.values(routing.results.jobIDKeys).isEmpty() || !inspector.mediaURLs().empty();
}

// The Create screen section of a kind ("image", "video", "music", "speech").
QString toolOf(CreationKind kind)
{
    return rawValue(kind).toLower();
}

// Whether the video tool takes references of this role (none when its capabilities are not known).
bool takesRole(const std::optional<VideoToolCapabilities> &capabilities, ReferenceRole role)
{
    // Unknown capabilities take no role, so the callers land on their fallbacks:
    // pictureRoleOnVideo gives a reference image, while useAsReference gives a first frame.
    if (!capabilities)
        return false;
    const std::vector<ReferenceRole> roles = referenceRoles(*capabilities);
    return std::ranges::find(roles, role) != roles.end();
}

// The role of a still picture on a video draft: its first frame where the tool takes one, else a reference image.
ReferenceRole pictureRoleOnVideo(const std::optional<VideoToolCapabilities> &capabilities)
{
    return takesRole(capabilities, ReferenceRole::firstFrame) ? ReferenceRole::firstFrame
                                                              : ReferenceRole::referenceImage;
}

// The order of the list is kept, so the same files in another order give another text and with it
// another cached price.
JSONValue referencesText(const std::vector<ReferenceAsset> &references)
{
    JSONValue::Array list;
    for (const ReferenceAsset &reference : references)
        list.emplace_back(JSONValue::Object{{QStringLiteral("id"), reference.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("url"), reference.url.toString()}, {QStringLiteral("role"), rawValue(reference.role)},
            {QStringLiteral("label"), reference.label}});
    return list;
}

// An absent number stays distinct from zero: a draft with no weirdness set and one with weirdness
// 0 do not share a cache key.
JSONValue optionalNumber(const std::optional<double> &value)
{
    return value ? JSONValue(*value) : JSONValue();
}

// Every field of the draft in a fixed order (object keys are sorted), so that drafts differing in any field differ.
QString draftText(const GenerationDraft &draft)
{
    JSONValue::Object options;
    for (const auto &[name, value] : draft.modelOptions)
        options.insert_or_assign(name, value);
    JSONValue::Array shots;
    for (const VideoShot &shot : draft.videoShots)
        shots.emplace_back(JSONValue::Array{shot.id.toString(QUuid::WithoutBraces), shot.prompt, double(shot.seconds)});
    JSONValue::Array elements;
    for (const KlingElementDraft &element : draft.klingElements)
        elements.emplace_back(JSONValue::Array{element.id.toString(QUuid::WithoutBraces), element.name, referencesText(element.references)});
    // The preview address and the failure text are part of an inspiration too, so a change in
    // either one changes the key.
    JSONValue::Array inspirations;
    for (const MusicInspo &inspo : draft.musicInspo)
        inspirations.emplace_back(JSONValue::Array{inspo.id.toString(QUuid::WithoutBraces), double(int(inspo.kind)),
            inspo.url ? inspo.url->toString() : QString(), inspo.title, inspo.preview ? inspo.preview->toString() : QString(),
            inspo.failure.value_or(QString())});
    // This list has to grow with GenerationDraft. A field left out here would let two drafts that
    // differ only in it share one entry in m_previewPrices, and one would show the other's price.
    const JSONValue::Object fields{
        {QStringLiteral("kind"), rawValue(draft.kind)},
        {QStringLiteral("prompt"), draft.prompt},
        {QStringLiteral("negativePrompt"), draft.negativePrompt},
        {QStringLiteral("aspectRatio"), draft.aspectRatio},
        {QStringLiteral("durationSeconds"), double(draft.durationSeconds)},
        {QStringLiteral("model"), draft.model},
        {QStringLiteral("toolName"), draft.toolName},
        {QStringLiteral("imageQuality"), draft.imageQuality},
        {QStringLiteral("imageResolution"), draft.imageResolution},
        {QStringLiteral("imageBackground"), draft.imageBackground},
        {QStringLiteral("imageCount"), double(draft.imageCount)},
        {QStringLiteral("videoResolution"), draft.videoResolution},
        {QStringLiteral("videoBitrate"), draft.videoBitrate},
        {QStringLiteral("videoGenerateAudio"), draft.videoGenerateAudio},
        {QStringLiteral("videoSoundChosen"), draft.videoSoundChosen},
        {QStringLiteral("modelOptions"), options},
        {QStringLiteral("videoIsPublic"), draft.videoIsPublic},
        {QStringLiteral("videoShots"), shots},
        {QStringLiteral("videoRelaxed"), draft.videoRelaxed},
        {QStringLiteral("references"), referencesText(draft.references)},
        {QStringLiteral("klingElements"), elements},
        {QStringLiteral("klingVoices"), referencesText(draft.klingVoices)},
        {QStringLiteral("instrumental"), draft.instrumental},
        {QStringLiteral("musicStyle"), draft.musicStyle},
        {QStringLiteral("lyrics"), draft.lyrics},
        {QStringLiteral("vocalGender"), draft.vocalGender},
        {QStringLiteral("voiceID"), draft.voiceID},
        {QStringLiteral("musicMode"), rawValue(draft.musicMode)},
        {QStringLiteral("musicTitle"), draft.musicTitle},
        {QStringLiteral("weirdness"), optionalNumber(draft.weirdness)},
        {QStringLiteral("styleWeight"), optionalNumber(draft.styleWeight)},
        {QStringLiteral("negativeTags"), draft.negativeTags},
        {QStringLiteral("soundPrompt"), draft.soundPrompt},
        {QStringLiteral("soundLoop"), draft.soundLoop},
        {QStringLiteral("soundTempo"), draft.soundTempo ? JSONValue(double(*draft.soundTempo)) : JSONValue()},
        {QStringLiteral("soundKey"), draft.soundKey},
        {QStringLiteral("musicInspo"), inspirations},
        {QStringLiteral("musicInspoFromLongFilm"), draft.musicInspoFromLongFilm},
        {QStringLiteral("musicVoiceID"), draft.musicVoiceID},
        {QStringLiteral("musicVoiceName"), draft.musicVoiceName},
    };
    return QString::fromUtf8(JSONValue(fields).serialized());
}

} // namespace

// The order of the candidates is the order of preference, with the thumbnail as last resort. When
// none qualifies, the hand-overs below return before they touch the draft.
std::optional<QUrl> remoteMediaURL(const GeneratedAsset &asset)
{
    for (const std::optional<AssetLink> &candidate : {asset.sourceURL, asset.downloadURL, asset.thumbnailURL}) {
        if (candidate && !candidate->isEmpty() && isFetchableMediaLink(*candidate))
            return candidate;
    }
    return std::nullopt;
}

// The tool id follows from the asset's kind, so the catalogue can only be asked after the request
// is built. An asset that is neither clip nor picture gives none, even with a remote address.
std::optional<UpscaleRequest> upscaleRequest(const GeneratedAsset &asset, const QStringList &catalogToolIDs)
{
    const auto url = remoteMediaURL(asset);
    if (!url)
        return std::nullopt;
    UpscaleRequest request;
    if (asset.kind == MediaKind::video)
        request = {QStringLiteral("video_upscale"), {{QStringLiteral("video_url"), url->toString(QUrl::FullyEncoded)}}};
    else if (asset.kind == MediaKind::image)
        request = {QStringLiteral("image_upscale"), {{QStringLiteral("image_url"), url->toString(QUrl::FullyEncoded)}}};
    else
        return std::nullopt;
    if (!catalogToolIDs.contains(request.toolID))
        return std::nullopt;
    return request;
}

// Shared by moreLikeThis and editPicture. The reference list is assigned, not added to, so the
// picture ends up as the draft's only reference, under a fresh id.
void GenerationRuns::startPictureDraft(const QUrl &url, const QString &prompt, bool focusPrompt)
{
    // The switch has to come before updateDraft, so that the words and the picture land in the
    // picture page's draft and not in the one being left.
    if (model().draft().kind != CreationKind::image)
        selectCreationKind(CreationKind::image);
    updateDraft([&](GenerationDraft &draft) {
        draft.prompt = prompt;
        draft.references = {ReferenceAsset{QUuid::createUuid(), url, ReferenceRole::reference, {}}};
    });
    if (focusPrompt) {
        if (auto *shell = ShellRequests::of(model()))
            shell->composerFocusRequested = true;
    }
    // Raised before requestTool, so that whatever answers the request already finds the flag set.
    promptHandedOver = true;
    requestTool(toolOf(CreationKind::image));
}

// Keeps the words the asset was made with and leaves the focus alone; an asset without a remote
// address changes nothing.
void GenerationRuns::moreLikeThis(const GeneratedAsset &asset)
{
    if (const auto url = remoteMediaURL(asset))
        startPictureDraft(*url, asset.prompt, false);
}

// Starts with no words and asks for the composer's focus, because the person still has to say what
// should change.
void GenerationRuns::editPicture(const GeneratedAsset &asset)
{
    if (const auto url = remoteMediaURL(asset))
        startPictureDraft(*url, QString(), true);
}

// Turns a still picture into a video draft whose reference list holds just that picture. The kind
// is switched before ratios and capabilities are read, so both are those of the video side.
void GenerationRuns::animatePicture(const GeneratedAsset &asset)
{
    const auto url = remoteMediaURL(asset);
    if (!url)
        return;
    if (model().draft().kind != CreationKind::video)
        selectCreationKind(CreationKind::video);
    // Measured pixels win over the stated ratio. The tests for more than zero also keep the
    // division from meeting a zero height. When neither source gives a ratio, target stays empty
    // and the draft keeps the ratio it has.
    std::optional<double> target;
    if (asset.pixelWidth.value_or(0) > 0 && asset.pixelHeight.value_or(0) > 0)
        target = *asset.pixelWidth / *asset.pixelHeight;
    else if (const auto ratio = parseAspectRatio(asset.aspectRatio.value_or(QString())))
        target = ratio->value();
    std::optional<QString> closest = target ? closestAspectRatio(aspectRatioChoices(), *target) : std::nullopt;
    const QString prompt = asset.prompt.isEmpty()
        ? model().localized(QStringLiteral("Gentle natural motion, the camera slowly pushes in"))
        : asset.prompt;
    // The old references go first, because attachReferences below is to leave the new picture as
    // the only one.
    updateDraft([&](GenerationDraft &draft) {
        if (closest)
            draft.aspectRatio = *closest;
        draft.prompt = prompt;
        draft.references.clear();
    });
    // The role is asked for only now, since the selected tool may have changed with the kind.
    attachReferences({*url}, pictureRoleOnVideo(selectedToolCapabilities()));
    promptHandedOver = true;
    requestTool(toolOf(CreationKind::video));
}

// Unlike animatePicture, this adds to the work at hand: a video or picture draft keeps its kind,
// its words and the references it already has. Any other kind moves to the picture page.
void GenerationRuns::useAsReference(const GeneratedAsset &asset)
{
    const auto url = remoteMediaURL(asset);
    if (!url)
        return;
    const bool video = model().draft().kind == CreationKind::video;
    if (!video && model().draft().kind != CreationKind::image) {
        // The words are handed over to the picture page with the picture.
        const QString prompt = model().draft().prompt;
        // The words were copied beforehand, because the switch changes the draft they were read
        // from.
        selectCreationKind(CreationKind::image);
        updateDraft([&](GenerationDraft &draft) { draft.prompt = prompt; });
    }
    ReferenceRole role = ReferenceRole::reference;
    // The preference runs opposite to pictureRoleOnVideo: a reference image where the tool takes
    // one, and the first frame only otherwise. The picture is meant to guide the clip, not to open
    // it.
    if (video) {
        role = takesRole(selectedToolCapabilities(), ReferenceRole::referenceImage) ? ReferenceRole::referenceImage
                                                                                   : ReferenceRole::firstFrame;
    }
    attachReferences({*url}, role);
    promptHandedOver = true;
    requestTool(toolOf(video ? CreationKind::video : CreationKind::image));
}

// Replaces the words of the kind's draft and leaves its references as they are.
void GenerationRuns::handOverPrompt(const QString &text, CreationKind kind)
{
    if (model().draft().kind != kind)
        selectCreationKind(kind);
    const bool music = kind == CreationKind::music;
    // The cut is counted in QString units: a text of 600 handed to music keeps its first 500,
    // while the same text handed to another kind stays whole, being under 8000. Shorter text
    // passes unchanged.
    const QString kept = text.left(music ? 500 : 8000);
    updateDraft([&](GenerationDraft &draft) {
        if (music)
            draft.musicMode = MusicMode::simple;
        draft.prompt = kept;
    });
    promptHandedOver = true;
    requestTool(toolOf(kind));
}

// The steps build on each other: kind, then engine, then ratio and picture, whose offered values
// and role are read from the current selection. Choosing the engine later could leave a role the
// new tool does not take.
void GenerationRuns::applyShowcaseItem(const ShowcaseItem &item, CreationKind kind)
{
    if (model().draft().kind != kind)
        selectCreationKind(kind);
    // The engine: the first provider, in the stored order, whose best-ranked tool for the kind offers the model.
    if (item.model) {
        // If there are no connections, or no connected tool offers the model, the engine already
        // selected stays and the rest of the item is still applied.
        const ProviderConnections *connections = ProviderConnections::of(model());
        bool found = false;
        for (const MCPProvider &provider : model().providers()) {
            // The inner break only leaves the tools of one provider; this test is what stops the
            // search after a match.
            if (found || !connections)
                break;
            const auto info = connections->serverInfo().find(provider.id);
            if (info == connections->serverInfo().end())
                continue;
            const GenerationRouter router = generationRouter(provider.id);
            for (const MCPTool &tool : router.rankTools(kind, info->second.tools)) {
                if (router.modelOptions(tool).contains(*item.model)) {
                    selectSource(provider.id, tool.name, *item.model);
                    found = true;
                    break;
                }
            }
        }
    }
    // Music items are always shown in simple mode. An `instrumental` setting that is missing or
    // not a boolean leaves the draft's own choice in place.
    if (kind == CreationKind::music) {
        const auto instrumental = item.settings.find(QStringLiteral("instrumental"));
        const std::optional<bool> flag =
            instrumental != item.settings.end() ? instrumental->second.asBool() : std::nullopt;
        updateDraft([&](GenerationDraft &draft) {
            draft.musicMode = MusicMode::simple;
            if (flag)
                draft.instrumental = *flag;
        });
    }
    // A ratio that is not offered is dropped, not rounded to the closest one as animatePicture
    // does.
    if (item.aspect && aspectRatioChoices().contains(*item.aspect))
        updateDraft([&](GenerationDraft &draft) { draft.aspectRatio = *item.aspect; });
    // An item without a picture leaves the references already on the draft; one with a picture
    // replaces them.
    if (item.reference) {
        updateDraft([](GenerationDraft &draft) { draft.references.clear(); });
        ReferenceRole role = ReferenceRole::reference;
        if (kind == CreationKind::video)
            role = pictureRoleOnVideo(selectedToolCapabilities());
        attachReferences({*item.reference}, role);
    }
    updateDraft([&](GenerationDraft &draft) { draft.prompt = item.prompt; });
    // The words are recorded per kind as well as in the draft. This path raises no
    // promptHandedOver and requests no tool, unlike the hand-overs above.
    createPrompts[kind] = item.prompt;
    if (auto *shell = ShellRequests::of(model()))
        shell->composerFocusRequested = true;
}

void GenerationRuns::openCreate(CreationKind kind, bool attachRequested, std::optional<MusicMode> musicMode)
{
    if (model().draft().kind != kind)
        selectCreationKind(kind);
    // Music opened without a mode goes back to simple, even when its draft was in another mode.
    // For other kinds the mode is written only when one is given.
    if (musicMode || kind == CreationKind::music)
        updateDraft([&](GenerationDraft &draft) { draft.musicMode = musicMode.value_or(MusicMode::simple); });
    // Written on each opening, so an opening without the request also clears one left from before.
    createAttachRequested = attachRequested;
    requestTool(toolOf(kind));
}

// Gives the draft a price is asked for. The current page's draft is returned exactly as it stands;
// only drafts of other kinds go through the fitting.
GenerationDraft GenerationRuns::standardDraft(CreationKind kind)
{
    const GenerationDraft &current = model().draft();
    if (current.kind == kind)
        return current;
    // The page's own draft when it was visited, else its first visit's; fitted as a copy, so that neither the page
    // the person is on nor the service the program works with changes.
    GenerationDraft draft;
    const auto kept = m_pageDrafts.find(kind);
    const bool visited = kept != m_pageDrafts.end();
    if (visited) {
        draft = kept->second.draft;
        // Its engine is a tool of the service it was chosen on.
        if (kept->second.providerID != model().selectedProviderID()) {
            // Tool and model names from another service mean nothing on the selected one, so both
            // are emptied before the draft is fitted to an engine.
            draft.toolName.clear();
            draft.model.clear();
        }
    } else {
        draft = firstVisitDraft(current, kind);
        // A price is asked with words: those on the page the person is on.
        draft.prompt = current.prompt;
        // The range is looked up by the kind's raw value, not the lowercased name toolOf gives.
        // Without an entry the duration from firstVisitDraft stays.
        const auto &ranges = model().configuration().ui.durationRanges;
        if (const auto range = ranges.find(rawValue(kind)); range != ranges.end())
            draft.durationSeconds = range->second.defaultValue;
    }
    // Stored settings are for a first visit only. On a visited page they would overwrite what the
    // person has chosen there since.
    const auto stored = visited ? std::nullopt : storedPageSettings(kind);
    return fitted(std::move(draft), model().selectedProviderID(), [&] {
        // The ratios offered for the kind.
        const QStringList offered = aspectRatioChoices();
        updateDraft([&](GenerationDraft &fitting) {
            // On a first visit a video gets 16:9 whenever it is offered, even if the draft's own
            // ratio is offered too. In other cases an offered ratio stays, and one that is not
            // offered becomes the first of the list, or empty when the list is.
            if (!visited && kind == CreationKind::video && offered.contains(QStringLiteral("16:9")))
                fitting.aspectRatio = QStringLiteral("16:9");
            else if (!offered.contains(fitting.aspectRatio))
                fitting.aspectRatio = offered.isEmpty() ? QString() : offered.front();
            // Runs after the defaults, so that stored settings have the last word over them, and
            // before the draft is conformed to the engine.
            restorePageSettings(fitting, stored);
        });
        conformDraftToEngine();
        applySourceSelection();
    });
}

// Account scope and provider lead the key because the draft text names neither, and a price seen
// on one account or service must not be shown for another. Without a hub the scope part is empty.
QString GenerationRuns::previewKey(const GenerationDraft &draft) const
{
    const auto *hub = WorkspaceToolHub::of(model());
    const QString scope = hub ? hub->accountScope().value_or(QString()) : QString();
    return scope + QLatin1Char('|') + model().selectedProviderID().toString(QUuid::WithoutBraces) + QLatin1Char('|')
        + draftText(draft);
}

// Answers from m_previewPrices where it can. A missing price is cached like a found one, so a tool
// that gives no quote is not asked again at once; a thrown error is not cached, and the next
// request tries again.
QCoro::Task<std::optional<double>> GenerationRuns::previewPrice(CreationKind kind, MusicMode musicMode)
{
    QPointer<GenerationRuns> self(this);
    GenerationDraft draft = standardDraft(kind);
    // Set before the key is made, so that each music mode has an entry of its own.
    if (kind == CreationKind::music)
        draft.musicMode = musicMode;
    const QString key = previewKey(draft);
    const QDateTime now = model().now();
    // An entry 299 seconds old is still used; at 300 seconds the price is asked for again.
    if (const auto entry = m_previewPrices.find(key);
        entry != m_previewPrices.end() && entry->second.quotedAt.secsTo(now) < kPreviewFreshSeconds)
        co_return entry->second.credits;
    auto quoting = quoteDraft(std::move(draft));
    const std::optional<double> credits = co_await std::move(quoting);
    // The object may be gone once the call returns. The price can still be handed back, but the
    // cache must not be touched.
    if (!self)
        co_return credits;
    // Stamped with the time of the answer, not with `now` from before the call, so waiting does
    // not shorten the entry's life.
    m_previewPrices.insert_or_assign(key, PreviewPrice{model().now(), credits});
    co_return credits;
}

// Returns no price when the tool cannot be chosen or cannot be asked, and throws only when the
// call fails. Without a given draft it prices the current one, copied up front because the draft
// can change during the call.
QCoro::Task<std::optional<double>> GenerationRuns::quoteDraft(std::optional<GenerationDraft> given)
{
    QPointer<GenerationRuns> self(this);
    const GenerationDraft draft = given.value_or(model().draft());
    const QUuid providerID = model().selectedProviderID();
    const MCPServerInfo *server = selectedServerInfo();
    const std::vector<MCPTool> tools = server ? server->tools : std::vector<MCPTool>{};
    const GenerationRouter router = generationRouter(providerID);
    MCPTool tool;
    try {
        tool = router.chooseTool(draft, tools);
    } catch (const RouterError &) {
        co_return std::nullopt;
    }

    const RoutingConfiguration routing = model().configuration().routing;
    const QString confirmField = routing.confirmation.confirmField;
    // A tool that does not list the confirmation field would have no way to tell a price check
    // from an order, so it is not called at all.
    const JSONValue *properties = tool.inputSchema.isObject() ? tool.inputSchema.find(QStringLiteral("properties")) : nullptr;
    if (confirmField.isEmpty() || !properties || !properties->isObject() || !properties->find(confirmField))
        co_return std::nullopt;
    // The refusal goes by tool name alone, so it holds for a tool of the same name on any
    // provider.
    if (m_previewRefusedTools.contains(tool.name))
        co_return std::nullopt;
    const auto client = model().clients().find(providerID);
    if (client == model().clients().end() || !client->second)
        co_return std::nullopt;
    // This copy keeps the client alive during the call, even if the model drops the connection
    // meanwhile.
    const std::shared_ptr<MCPClient> mcp = client->second;

    // What is sent keeps the settings but none of the person's words for the prompt, files,
    // inspirations or voice. Relaxed mode is switched off and advanced music is asked for as
    // simple.
    GenerationDraft priced = draft;
    priced.prompt = QStringLiteral("price check");
    priced.soundPrompt = QStringLiteral("price check");
    priced.references.clear();
    priced.klingElements.clear();
    priced.klingVoices.clear();
    priced.musicInspo.clear();
    priced.musicVoiceID.clear();
    priced.videoRelaxed = false;
    if (priced.kind == CreationKind::music && priced.musicMode == MusicMode::advanced)
        priced.musicMode = MusicMode::simple;
    JSONValue::Object arguments = router.arguments(priced, tool, {});
    // Written after the router has built the arguments, so that false replaces any value already
    // there.
    arguments.insert_or_assign(confirmField, false);

    auto calling = mcp->callTool(tool.name, arguments, kPreviewCallSeconds);
    const MCPCallResult result = co_await std::move(calling);
    if (!self)
        co_return std::nullopt;
    // Thrown instead of returned as no price, which also keeps previewPrice from caching the
    // failure.
    if (result.isError)
        throw MCPClientError::transport(0, result.text());
    // This test must come before the quote is read: an answer can hold both a cost and a job id,
    // and the job would then be lost.
    if (!reportsStartedWork(result, routing)) {
        if (const auto quote = ResultInspector::quote(result, tool, arguments, routing))
            co_return quote->expectedCost;
        co_return std::nullopt;
    }
    const MCPProvider *provider = selectedProvider();
    auto takingIn = takeInPreviewStart(result, std::move(priced), tool, providerID, provider ? provider->name : QString());
    co_await std::move(takingIn);
    co_return std::nullopt;
}

// Stricter than quoteDraft: where that returns no price, this throws a text for the person. The
// arguments are taken by value, so they outlive the caller's own during the wait.
QCoro::Task<double> GenerationRuns::quotePortrait(GenerationSourceOption source, QString prompt, QString aspectRatio)
{
    QPointer<GenerationRuns> self(this);
    const auto refuse = [this](const QString &text) { return MCPClientError::transport(0, model().localized(text)); };
    if (source.toolName != QLatin1String("generate_image"))
        throw refuse(kNoSafePreview);
    std::optional<MCPTool> tool;
    QString providerName = source.providerName;
    if (const auto *connections = ProviderConnections::of(model())) {
        const auto info = connections->serverInfo().find(source.providerID);
        if (info != connections->serverInfo().end()) {
            const auto &tools = info->second.tools;
            const auto found = std::find_if(tools.begin(), tools.end(), [&](const MCPTool &each) { return each.name == source.toolName; });
            if (found != tools.end())
                tool = *found;
        }
    }
    // Only a tool that lists the confirmation field can be asked for a price without starting the work.
    const JSONValue *properties = tool && tool->inputSchema.isObject() ? tool->inputSchema.find(QStringLiteral("properties")) : nullptr;
    // The tool must be known, list `confirm` in its properties and not have started work on an
    // earlier check. The field name is fixed here, while quoteDraft takes it from the
    // configuration.
    if (!tool || !properties || !properties->isObject() || !properties->find(QStringLiteral("confirm"))
        || m_previewRefusedTools.contains(tool->name))
        throw refuse(kNoSafePreview);
    const auto client = model().clients().find(source.providerID);
    if (client == model().clients().end() || !client->second)
        throw refuse(kImageServiceDisconnected);
    if (prompt.trimmed().isEmpty())
        throw refuse(kPortraitDescriptionMissing);
    const std::shared_ptr<MCPClient> mcp = client->second;

    // Starts from the current draft, so settings not named here carry over. The real words are
    // sent, and the count is set to 1 so that the price is for a single portrait.
    GenerationDraft draft = model().draft();
    draft.kind = CreationKind::image;
    draft.toolName = source.toolName;
    draft.model = source.model;
    draft.prompt = prompt;
    draft.aspectRatio = aspectRatio;
    draft.imageCount = 1;
    draft.references.clear();
    draft.klingElements.clear();
    draft.klingVoices.clear();
    JSONValue::Object arguments = generationRouter(source.providerID).arguments(draft, *tool, {});
    arguments.insert_or_assign(QStringLiteral("confirm"), false);

    auto calling = mcp->callTool(tool->name, arguments, kPreviewCallSeconds);
    const MCPCallResult result = co_await std::move(calling);
    // With the object gone there is no one to show a price to, so the wait ends as a cancellation.
    if (!self)
        throw CancellationError();
    if (!result.isError && reportsStartedWork(result, model().configuration().routing)) {
        auto takingIn = takeInPreviewStart(result, std::move(draft), *tool, source.providerID, providerName);
        co_await std::move(takingIn);
        // The work has been taken in by now, but there is no price to return, so the caller gets
        // the same refusal as for a tool without the field.
        throw refuse(kNoSafePreview);
    }
    co_return creditQuoteFromToolResult(result);
}

QCoro::Task<> GenerationRuns::takeInPreviewStart(MCPCallResult result, GenerationDraft priced, MCPTool tool,
    QUuid providerID, QString providerName)
{
    // A server that started work although it was only asked for a price: the work is kept like any started run's,
    // and the tool is not asked for a preview again.
    qCWarning(lcPreviews) << "a price check on" << tool.name << "started work; taking it in and asking it for no more previews";
    // Entered before the wait below, so that a second check during it is already refused, and the
    // entry stays even if taking the work in fails.
    m_previewRefusedTools.insert(tool.name);
    auto takingIn = takeInStartedWork(std::move(result), std::move(priced), providerID, std::move(providerName));
    co_await std::move(takingIn);
}

// For callers that cannot wait: it starts the coroutine and returns at once. It does not add the
// tool to m_previewRefusedTools.
void GenerationRuns::takeInStartedPriceCheck(MCPCallResult result, GenerationDraft asked, QUuid providerID)
{
    qCWarning(lcPreviews) << "a price check started work on the server; taking it in";
    const MCPProvider *provider = model().provider(providerID);
    // The lambda captures nothing and gets everything as parameters. Those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement.
    [](QPointer<GenerationRuns> self, MCPCallResult result, GenerationDraft asked, QUuid providerID,
        QString providerName) -> QCoro::Task<> {
        if (!self)
            co_return;
        // No one awaits this task, so an error would go unseen if it were not logged here.
        try {
            auto takingIn = self->takeInStartedWork(std::move(result), std::move(asked), providerID, std::move(providerName));
            co_await std::move(takingIn);
        } catch (const std::exception &error) {
            qCWarning(lcPreviews) << "the work a price check started could not be taken in:" << error.what();
        }
    }(QPointer<GenerationRuns>(this), std::move(result), std::move(asked), providerID, provider ? provider->name : QString());
}

// Three outcomes: finished media is completed at once, a job id alone becomes a pending
// generation, and an answer with neither leaves nothing to keep. Media wins when both are present.
QCoro::Task<> GenerationRuns::takeInStartedWork(MCPCallResult result, GenerationDraft priced, QUuid providerID,
    QString providerName)
{
    const RoutingConfiguration routing = model().configuration().routing;
    GenerationOutput output = model().library().assetStore().importToolResult(
        result.payload, priced.kind, providerName, priced.prompt, std::nullopt, routing.results, routing.media);
    if (!output.assets.empty()) {
        auto completing = completeGeneration(std::move(output.assets), output.rawText, std::nullopt, std::nullopt,
            providerName, priced.model, std::nullopt);
        co_await std::move(completing);
        co_return;
    }
    if (!output.jobID)
        co_return;
    const auto *connections = ProviderConnections::of(model());
    std::vector<MCPTool> tools;
    if (connections) {
        if (const auto info = connections->serverInfo().find(providerID); info != connections->serverInfo().end())
            tools = info->second.tools;
    }
    const GenerationRouter router = generationRouter(providerID);
    const std::optional<MCPTool> statusTool = router.statusTool(priced.kind, tools);
    // Without a status tool the job cannot be asked about, so it is only logged and no pending
    // entry is made.
    if (!statusTool) {
        qCWarning(lcPreviews) << "the started job" << *output.jobID << "has no status tool to follow it with";
        co_return;
    }
    PendingGeneration pending;
    pending.id = QUuid::createUuid();
    pending.createdAt = model().now();
    pending.providerID = providerID;
    pending.providerName = providerName;
    pending.kind = priced.kind;
    pending.prompt = priced.prompt;
    pending.jobID = *output.jobID;
    pending.statusToolName = statusTool->name;
    // Built from the status tool's own schema and saved with the entry, next to the tool's name,
    // so that the job can be followed from the entry itself.
    pending.statusArguments = router.statusArguments(statusTool->inputSchema, *output.jobID);
    pending.configurationRevision = model().configuration().revision;
    pending.modelName = priced.model;
    // Must come before the resume below, which is to find this entry among the saved ones.
    addPendingGeneration(pending);
    // Followed now, as a run's started job is, not only at the next resume.
    model().savedWork().resumeSavedGenerations(providerID);
}

} // namespace tessary
