#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/GenerationState.h"
#include "Tessary/generation/data/PendingGeneration.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

// The rules of the music page's run panel: which card it shows for a run, the card's progress text and ready hint,
// the Create run's result that fits the page, the shape it is framed in and what its preview shows.
namespace tessary::createresult {

// What the run panel shows: the progress card while a run is prepared, priced or under way; the failure notice after
// a failure; nothing otherwise (a question waiting, nothing started, or done).
enum class RunPanel { none, progress, failure };
[[nodiscard]] RunPanel runPanel(const GenerationState &state);

// The card's line: the state's message, then, when saved work of the draft's kind is being made (the first such),
// " · " with the time since its start and " · " with the kind's usual duration.
[[nodiscard]] QString progressText(const QString &message, const std::vector<PendingGeneration> &pending,
    CreationKind draftKind, const QDateTime &now, const QString &language);
// The ready hint's text key while a ready notice is due (none otherwise).
[[nodiscard]] std::optional<QString> readyHint(CreationKind draftKind, bool announcesReady);

// The Create run's result for the page: the asset named by `resultID` among `assets`, when its kind fits the draft's
// (a picture for a picture draft, a clip for a clip draft, a sound for music and speech). None on the films page.
[[nodiscard]] std::optional<GeneratedAsset> createResult(bool filmsPage, const std::optional<QUuid> &resultID,
    const std::vector<GeneratedAsset> &assets, CreationKind draftKind);

// Width over height of the frame: the pixel size when both sides are above 0, else the ratio text when it reads,
// else 16:9.
[[nodiscard]] double resultAspectRatio(const GeneratedAsset &asset);
// The preview's height for a width: the ratio's, kept between 240 and 380.
[[nodiscard]] int previewHeight(double ratio, int width);

// What the preview shows: a picture or a clip from its local copy, else its source; a placeholder symbol for a
// sound, a piece of unknown kind, or a picture or clip without any address.
struct PreviewFace {
    enum class Kind { picture, clip, placeholder };
    Kind kind = Kind::placeholder;
    std::optional<QUrl> url;
    QString symbol;
    bool operator==(const PreviewFace &) const = default;
};
[[nodiscard]] PreviewFace previewFace(const GeneratedAsset &asset);

} // namespace tessary::createresult
