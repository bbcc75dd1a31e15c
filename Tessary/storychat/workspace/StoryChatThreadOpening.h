#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/StoryChatValues.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tessary {

class StoryChatWorkspaceState;

// A storychat_read_thread reply as the film screen takes it: the messages of its `messages` array that read (none
// when the member is missing or no array: `hasMessages` false), `before_id` as plain text (a string as it is, a
// number or a Boolean in plain form; none otherwise), `context_tokens` as a whole number (a number or a text that
// is wholly one, its fraction dropped; none when negative, not finite or unreadable) and `context_heavy` (only the
// Boolean true).
struct StoryChatThreadPage {
    bool hasMessages = false;
    StoryChatThreadSnapshot snapshot;

    [[nodiscard]] static StoryChatThreadPage fromReply(const JSONValue::Object &reply);
};

// The film screen's opening of a film thread, installed into its state's steps (openThread, restoreFilm and the
// messages of loadSelectedFilm). An opening shows the thread kept from an earlier read at once, reads it afresh
// beside the film's storyboard, and then makes the film the open one: its messages, earlier-page cursor, context
// size and stage (as last shown), and the shell's current and last film. Openings may overlap: only the newest one
// changes anything, and a read answered after another account signed in is dropped. Another film than the open one
// also starts afresh: idea, director run, decisions and director are reset first.
//
// While an opening of a film other than the one shown runs, the stage region shows the opening view; when the
// opening has taken 10 seconds (on the environment's sleeper) openingStalled offers "Try again" (the same film
// opened again, after the film list was read again) and "Back to Create". A child of the state; main thread only.
class StoryChatThreadOpening final : public QObject {
    Q_OBJECT

public:
    using ReadTool = std::function<QCoro::Task<JSONValue::Object>(QString name, JSONValue::Object arguments)>;

    static constexpr std::chrono::seconds kStallWait{10};

    // Makes the opening of `state` and fills its openThread and restoreFilm steps and the messages half of its
    // loadSelectedFilm step. Install it before the director check, which wraps the loadSelectedFilm it finds.
    static StoryChatThreadOpening *install(StoryChatWorkspaceState &state);
    [[nodiscard]] static StoryChatThreadOpening *of(const StoryChatWorkspaceState &state);

    // Never throws; a failed read ends in the state's error line (a lost connection in its outage). Does nothing
    // while the film settings are being saved, or while an opening of the same film runs (unless `again`: the
    // stalled opening's Try again).
    QCoro::Task<> openThread(StoryChatConversation film, bool again = false);
    // After an outage: with nothing open (no request pending, no new film being made) opens the film asked for,
    // else the last one, else the newest; with a film open reads it again. Never throws.
    QCoro::Task<> restoreFilm();
    // The messages of the film just selected: those an opening of it already put on screen, else its first page.
    QCoro::Task<std::vector<StoryChatMessage>> selectedFilmMessages(StoryChatConversation film, CancellationToken token);

    // The page of the open thread before the loaded messages ("Earlier messages"): put in front, messages already
    // shown left out, the earlier-page cursor replaced (none ends the paging). Nothing while a read of the thread
    // runs, without a film or without a cursor. A reply that comes after the film changed is dropped. Never throws.
    QCoro::Task<> loadEarlierMessages();
    // The next piece of a long message ("Read the rest"), appended to that message of that thread only; its
    // `next_offset` continues only when it is a whole number beyond the offset just read. Nothing while a read
    // runs, without a film or when the message has no more. Never throws.
    QCoro::Task<> loadMoreOfMessage(QString messageID);

    // Whether the stage region shows the opening view: an opening runs for a film other than the one shown, and
    // no new film is being made.
    [[nodiscard]] bool showsOpening() const;
    // The film being opened (the newest opening's).
    [[nodiscard]] const std::optional<StoryChatConversation> &openingFilm() const { return m_openingFilm; }
    // "Try again": the prompt goes, the film list is read again and the stalled film opened again.
    void retryOpening();
    QCoro::Task<> reopenStalledFilm();
    // "Back to Create": the screen's way to the start screen.
    void backToCreate();

    // How the thread is read: the model's read-only story-chat tool unless set.
    ReadTool readTool;

private:
    explicit StoryChatThreadOpening(StoryChatWorkspaceState &state);

    void startStallWatch();
    // The per-film state of another film than the one shown starts afresh.
    void resetForFilm(const StoryChatConversation &film);
    // Puts the thread on screen as the open film (messages, cursor, context), with the composer's pictures
    // cleared when it is another film.
    void showThread(const StoryChatConversation &film, const StoryChatThreadSnapshot &snapshot);
    void selectOpened(const StoryChatConversation &film);
    // The thread shown now, as it is kept for the account (after a page or a piece was added).
    void keepShownThread(const QString &scope);
    // A failed or unreadable thread read, sent in `sentInRound` of the Retries: the outage for a lost connection,
    // else the error line; nothing when cancelled.
    void reportReadFailure(const std::exception_ptr &failure, quint64 sentInRound);

    QPointer<StoryChatWorkspaceState> m_state;
    quint64 m_openings = 0;
    std::optional<StoryChatConversation> m_openingFilm;
    // The thread whose messages the screen shows now (from an opening or the first-page read).
    std::optional<QString> m_shownThreadID;
    TaskSlot m_stallWatch;
};

} // namespace tessary
