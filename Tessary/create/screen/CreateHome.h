#pragma once

#include "Tessary/model/AppModelTypes.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/ui/ShellRequests.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

// The rules of the Create screen's frame, apart from its widgets.
namespace tessary::createhome {

// What opening a page does to the draft's prompt: a handed-over prompt stays (the flag is cleared, and on the voice
// page it becomes the voice prompt too); otherwise the kind's remembered prompt comes back (empty without one).
// The films page leaves the prompt alone.
struct PageChange {
    std::optional<QString> prompt;
    bool clearHandedOver = false;
    std::optional<QString> rememberAsSpeech;
    bool operator==(const PageChange &) const = default;
};
[[nodiscard]] PageChange pageChange(const HomeMode &mode, bool promptHandedOver,
    const std::map<CreationKind, QString> &createPrompts, const QString &draftPrompt);

// The film the chip at the head of every page leads to: the last opened one while unfinished, else the first
// unfinished one with scenes, else the last opened one, else the first; none without films.
[[nodiscard]] std::optional<StoryChatConversation> chipFilm(const std::vector<StoryChatConversation> &films,
    const std::optional<QString> &lastThreadID);
// How the chip reads a film: finished (scenes, and a clip for each), partly shot, or not started.
enum class ChipProgress { finished, partly, none };
[[nodiscard]] ChipProgress chipProgress(const StoryboardProject &project);

} // namespace tessary::createhome
