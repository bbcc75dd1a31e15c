#pragma once

#include "Tessary/chat/core/ChatAttachments.h"
#include "Tessary/directors/DirectorBrief.h"
#include "Tessary/mcp/JSONValue.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessary {

struct StoryboardWorkspaceState;

// The rules of the card under a chat message that turns the chat model's idea into a film, apart from its view.

// Where the film is made: with a director agent in the film section, or in the storyboard editor.
enum class FilmHandoffPlace { agent, storyboard };

// The most characters (as the person sees them) a pasted script, and the idea sent for a storyboard, may hold.
inline constexpr qsizetype kHandoffScriptLimit = 12000;
// The most scenes a storyboard made from a hand-off asks for.
inline constexpr qint64 kHandoffMostScenes = 75;

// A film exists for the hand-off: the status "made" with a storyboard id.
[[nodiscard]] bool filmHandoffIsMade(const GeneralChat::FilmHandoff &handoff);

// The script that goes with the film: the hand-off's own exactly as received; else, with `ownScript`, the pasted
// text trimmed (none when that is empty); else none.
[[nodiscard]] std::optional<QString> handoffScriptToSend(const GeneralChat::FilmHandoff &handoff, bool ownScript,
    const QString &scriptText);

// Whether the main button may start: not while working; a pasted script (when the hand-off has none) must hold 1
// to 12,000 characters after trimming; the storyboard editor needs nothing more, a director a signed-in account.
[[nodiscard]] bool canCreateFilm(const GeneralChat::FilmHandoff &handoff, bool ownScript, const QString &scriptText,
    FilmHandoffPlace place, bool working, bool signedIn);

// The length ("45 s" in the interface language below a minute, "1:30" from one on), the aspect ratio and the style
// when there is one, joined by " · ".
[[nodiscard]] QString filmHandoffSummary(const GeneralChat::FilmHandoff &handoff, const QString &language);

// The length a film made from a hand-off asks for: the chat model's seconds held to 10…3600.
[[nodiscard]] qint64 handoffTargetSeconds(qint64 seconds);
// The storyboard's scenes: one per ten seconds begun, from 1 to 75.
[[nodiscard]] qint64 handoffScenesCount(qint64 seconds);
// "film-handoff-<message id>": the same message always creates under the same id, so the service makes one film.
[[nodiscard]] QString filmHandoffOperationID(const QString &messageID);

// The directors of a list_agents answer: the account's own ("agents") and those it may take on by their task
// ("available"), in the answer's order. A missing or non-array member is an empty list; entries that are no
// director are passed over.
struct HandoffDirectors {
    std::vector<AccountDirector> own;
    std::vector<AccountDirector> available;
};
[[nodiscard]] HandoffDirectors handoffDirectors(const JSONValue::Object &answer);

// The director the agent option names after a list arrived. With an agent task: the first own director of that
// task, else the first available one, else none. Then, while there is none: the first own director marked default,
// the first locked own director without a task, the first own director, the first available one. Without an agent
// task a director already chosen stays.
[[nodiscard]] std::optional<AccountDirector> chooseHandoffDirector(const HandoffDirectors &directors,
    const std::optional<QString> &agentTask, std::optional<AccountDirector> current);

// The brief handed to the film section: the idea (first 12,000 characters), the length held to 10…3600, the
// aspect ratio, the speech language (else the draft's default), the director (by task for an available one, by id
// otherwise), the account scope, the script, the chat message and the title.
[[nodiscard]] StoryChatBrief handoffBrief(const GeneralChat::FilmHandoff &handoff, const ChatHandoffLink &link,
    const std::optional<AccountDirector> &director, const QString &scope, const std::optional<QString> &script);

// The arguments of the storyboard creation: "idea" (the script, else the idea, first 12,000 characters),
// "target_duration" held to 10…3600, "aspect_ratio", "output_mode" "video", "scenes_count", and "language" and
// "style" only when the hand-off has them.
[[nodiscard]] JSONValue::Object handoffStoryboardArguments(const GeneralChat::FilmHandoff &handoff,
    const std::optional<QString> &script);

// What the card says after a creation that did not succeed, when the workspace state failed with a message: the
// classified failure ("Buy credits" only for a lack of credits and a pricing page). None otherwise: the card then
// says kHandoffCreationFailed.
struct HandoffCreationFailure {
    QString text;
    bool shortOfCredits = false;
    bool operator==(const HandoffCreationFailure &) const = default;
};
[[nodiscard]] std::optional<HandoffCreationFailure> handoffCreationFailure(const StoryboardWorkspaceState &state,
    bool hasPricingPage);
inline constexpr char kHandoffCreationFailed[] =
    "Vemaris could not create the storyboard. Check the connection and try again.";

} // namespace tessary
