#pragma once

#include "Tessary/directors/AccountDirector.h"
#include "Tessary/directors/DirectorBrief.h"
#include "Tessary/storychat/StoryChatIntent.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace tessary {

class SpinnerView;
class StoryChatWorkspaceState;
class TessaryButton;

// The request that makes a film of a brief, or none unless the brief may start one now: signed in (`scope`), the
// brief complete with readable seconds, a director set whom the brief targets, and the brief made in this account.
// Its parameters: "topic", "target_duration" (the seconds as a number), "aspect_ratio", "language" and, for a style
// (`directionStyle`, else `storedStyle`; an empty `directionStyle` means none), "style_override" with "style_source"
// "user". Its text is the brief's trimmed script, else its idea; the director's id and task, the hand-off, the title
// and up to 8 product pictures (their ids and the board pictures) come from the brief. A brief handed over from a chat
// message has the id "film-handoff-" + that message's id, so a repeated start repeats the operation ids.
[[nodiscard]] std::optional<StoryChatIntent> newFilmIntent(const DirectorBriefDraft &draft,
    const std::optional<QString> &scope, const std::optional<AccountDirector> &agent,
    const std::optional<QString> &directionStyle, const std::optional<QString> &storedStyle);

// "Start the film" of the film screen without an open film: the request of newFilmIntent, one director reply priced
// (`storychat_send_message` without confirmation on the first film's thread; no films or a failed price: no price,
// never 0), the paid-send question always asked (no spend rule, no ceiling to remember), and on Send the request
// handed to the session and followed to its end, after which the new film opens on its Idea stage with the history.
// A second press while the price is asked does nothing. A child of the state; main thread only.
class StoryChatNewFilm final : public QObject {
    Q_OBJECT

public:
    // The key of the style used when the screen was given none.
    static constexpr const char *kStoredStyleKey = "storychat.selectedDirectionStyle";

    static StoryChatNewFilm *install(StoryChatWorkspaceState &state);
    [[nodiscard]] static StoryChatNewFilm *of(const StoryChatWorkspaceState &state);

    // Whether the bar shows: no film open, no request pending, no film being opened and a complete brief.
    [[nodiscard]] bool barShown() const;
    // Whether "Start the film" may be pressed: signed in, a director set, no price being asked.
    [[nodiscard]] bool canStart() const;
    [[nodiscard]] bool pricing() const { return m_pricing; }
    QCoro::Task<> startNewFilm();

signals:
    void pricingChanged();

private:
    explicit StoryChatNewFilm(StoryChatWorkspaceState &state);
    void setPricing(bool pricing);

    QPointer<StoryChatWorkspaceState> m_state;
    bool m_pricing = false;
};

// The bar in place of the composer while a brief waits to become a film: "Create a project and discuss your idea with
// the director." (or "Choose a director first." with "Choose director" when none is set or coming), and "Start the
// film" ("Checking the price…" with a spinner while the price is asked).
class StoryChatNewFilmBar final : public QWidget {
    Q_OBJECT

public:
    explicit StoryChatNewFilmBar(StoryChatWorkspaceState &state, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *hintLabel() const { return m_hint; }
    [[nodiscard]] TessaryButton *chooseDirectorButton() const { return m_choose; }
    [[nodiscard]] TessaryButton *startButton() const { return m_start; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<StoryChatWorkspaceState> m_state;
    QLabel *m_hint;
    TessaryButton *m_choose;
    SpinnerView *m_spinner;
    TessaryButton *m_start;
};

} // namespace tessary
