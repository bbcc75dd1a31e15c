#include "Tessary/generation/runs/GenerationRuns.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"

#include <QDir>
#include <QMetaObject>

#include <algorithm>
#include <set>
#include <utility>

namespace tessary {

namespace {

// One key for every address of the same media: a web address without its query (access tokens change) and
// fragment, a file address with its dot segments resolved; letter case ignored.
QString mediaKey(const QUrl &url)
{
    if (!url.isLocalFile() && url.isValid())
        return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString().toLower();
    if (url.isLocalFile())
        return QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile())).toString().toLower();
    return url.toString().toLower();
}

} // namespace

void GenerationRuns::selectCreationKind(CreationKind kind)
{
    const auto range = model().configuration().ui.durationRange(kind);
    updateDraft([&](GenerationDraft &draft) {
        if (draft.kind != kind) {
            PageFiles &left = m_pageFiles[draft.kind];
            left.references = std::exchange(draft.references, {});
            left.klingElements = std::exchange(draft.klingElements, {});
            left.klingVoices = std::exchange(draft.klingVoices, {});
            if (const auto kept = m_pageFiles.find(kind); kept != m_pageFiles.end()) {
                draft.references = std::move(kept->second.references);
                draft.klingElements = std::move(kept->second.klingElements);
                draft.klingVoices = std::move(kept->second.klingVoices);
                m_pageFiles.erase(kept);
            }
        }
        draft.kind = kind;
        draft.toolName.clear();
        draft.model.clear();
        if (range)
            draft.durationSeconds = range->defaultValue;
    });
    const QStringList aspects = aspectRatioChoices();
    updateDraft([&](GenerationDraft &draft) {
        if (kind == CreationKind::video && aspects.contains(QStringLiteral("16:9")))
            draft.aspectRatio = QStringLiteral("16:9");
        else if (!aspects.contains(draft.aspectRatio))
            draft.aspectRatio = aspects.isEmpty() ? QString() : aspects.front();
    });
    conformDraftToEngine();
    applySourceSelection();
    restoreSourceSelection(kind);
    if (kind == CreationKind::video && model().draft().model.isEmpty()) {
        // Updates already queued (a connection that just finished) may bring the families; try once more after them.
        QMetaObject::invokeMethod(this, [this] { applySourceSelection(); }, Qt::QueuedConnection);
    }
}

void GenerationRuns::applyMusicInspo(
    MusicInspo::Kind kind, const QUrl &url, const QString &title, const std::optional<QUrl> &preview)
{
    updateDraft([&](GenerationDraft &draft) {
        if (!MusicInspo::canAdd(kind, draft.musicInspo))
            return;
        const bool present = std::any_of(draft.musicInspo.begin(), draft.musicInspo.end(),
            [&](const MusicInspo &item) { return item.url == url; });
        if (present)
            return;
        draft.musicInspo.push_back({QUuid::createUuid(), kind, url, title, preview, std::nullopt});
        if (draft.musicMode == MusicMode::advanced)
            draft.musicMode = MusicMode::simple;
    });
}

void GenerationRuns::makeSoundtrack(const QUrl &media, const QString &title, const std::optional<QUrl> &preview)
{
    if (model().draft().kind != CreationKind::music)
        selectCreationKind(CreationKind::music);
    updateDraft([](GenerationDraft &draft) {
        draft.musicMode = MusicMode::simple;
        std::erase_if(draft.musicInspo, [](const MusicInspo &item) { return item.kind == MusicInspo::Kind::video; });
        if (draft.musicInspoFromLongFilm) {
            draft.musicInspo.clear();
            draft.musicInspoFromLongFilm = false;
        }
    });
    applyMusicInspo(MusicInspo::Kind::video, media, title, preview);
    requestTool(QStringLiteral("music"));
}

void GenerationRuns::requestTool(const std::optional<QString> &tool)
{
    m_toolRequest = tool;
    if (tool)
        ++m_toolRequestSerial;
    emit toolRequested();
}

std::vector<GeneratedAsset> GenerationRuns::libraryAssets() const
{
    const auto &library = model().library();
    std::vector<GeneratedAsset> result;
    std::set<QString> remoteKeys;
    std::set<QString> mediaKeys;
    for (auto &asset : mergeAssetLists(library.assets(), library.remoteLibraryAssets())) {
        if (asset.remoteID && !remoteKeys.insert(asset.providerName.toLower() + u':' + *asset.remoteID).second)
            continue;
        const std::optional<QUrl> &media = asset.localURL ? asset.localURL
            : asset.sourceURL                             ? asset.sourceURL
                                                          : asset.thumbnailURL;
        if (media && !mediaKeys.insert(mediaKey(*media)).second)
            continue;
        result.push_back(std::move(asset));
    }
    return result;
}

} // namespace tessary
