#pragma once

#include "Tessary/directors/DirectorBrief.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storychat/StoryChatValues.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class Defaults;
class StoryChatWorkspaceState;

// Where the brief saved last for a direction is kept: "director.brief.<direction id>.v2" (the id through
// defaultsKeyPart), and the direction chosen last: "storychat.selectedDirection".
[[nodiscard]] QString directionBriefKey(const QString &directionID);
inline constexpr char kSelectedDirectionKey[] = "storychat.selectedDirection";

// Whether a brief may be taken over in the account `scope`: one made without an account (no director chosen yet)
// in any account, one whose director was chosen in an account only in that account.
[[nodiscard]] bool briefBelongsTo(const StoryChatBrief &brief, const std::optional<QString> &scope);

// The brief the screen works with when it was opened without one: the brief opened last in the account
// ("storychat.agentBrief.<scope>"), whose own style is then empty so that no saved style applies; else the brief of
// the direction chosen last, unless its director was chosen in another account (no account on both sides counts
// as the same), with no style of its own. A record that does not read counts as none.
struct SavedBrief {
    std::optional<DirectorBriefDraft> draft;
    std::optional<QString> directionStyle;
    bool operator==(const SavedBrief &) const = default;
};
[[nodiscard]] SavedBrief savedBrief(const Defaults &defaults, const std::optional<QString> &scope);

// The first film of the list with this thread id; none for none.
[[nodiscard]] std::optional<StoryChatConversation> listedFilm(const std::vector<StoryChatConversation> &films,
    const std::optional<QString> &threadID);
// The film the screen opens on its own: the one asked for, else the one opened last, else the one created last
// (StoryChatConversation::newestCreated); none when none of them is listed.
[[nodiscard]] std::optional<StoryChatConversation> filmToOpen(const std::vector<StoryChatConversation> &films,
    const std::optional<QString> &asked, const std::optional<QString> &last);

// What the film screen does when it shows and again whenever the account changes, installed into its state's
// steps (install()). It resets the director, takes over the brief the screen was opened with (once, telling the
// root; a brief of another account is left alone) or restores the saved one, and points the session at the
// account. Unless the screen is making a new film, a film is already open or a request is pending, it opens the
// film asked for (the shell's current film) when the list already holds it, reloads the list, then opens the film
// asked for, the last one or the newest; then it checks the director, waits for the balance it refreshed on the
// way, and resumes a pending request. A cancelled run stops at its next step. Lives as a child of the state. Main
// thread only.
class StoryChatBriefHandOver final : public QObject {
    Q_OBJECT

public:
    static StoryChatBriefHandOver *install(StoryChatWorkspaceState &state);

    QCoro::Task<> handOverBrief(CancellationToken token);
    // Opens a film through the state's thread step inside the "director.open" interval. Without that step the film
    // is only selected and noted as the shell's current film and the last one opened.
    QCoro::Task<> openFilm(StoryChatConversation film);

private:
    explicit StoryChatBriefHandOver(StoryChatWorkspaceState &state);

    // No film open, no new film under way and no request pending.
    [[nodiscard]] bool mayOpenFilm() const;
    [[nodiscard]] const std::vector<StoryChatConversation> &films() const;
    [[nodiscard]] std::optional<QString> askedFilm() const;
    [[nodiscard]] std::optional<QString> lastFilm() const;

    StoryChatWorkspaceState *m_state;
    QPointer<AppModel> m_model;
};

} // namespace tessary
