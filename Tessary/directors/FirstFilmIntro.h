#pragma once

#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/create/welcome/WelcomeBackdrop.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace tessary {

class Sleeper;

// The short scene after a first sign-in: an example idea types itself into a field, the welcome reel comes up
// behind it with "One line. A whole film.", and then a card offers "Make your first film" or "Not now". Skip (or
// Escape) jumps to the card; with reduced motion the card shows at once. The timeline waits on the given sleeper
// and stops when the scene goes.
class FirstFilmIntro final : public QWidget {
    Q_OBJECT

public:
    enum class Phase { typing, film, invite };

    FirstFilmIntro(std::optional<WelcomeReelConfiguration> reel, std::function<void()> makeFilm,
        std::function<void()> close, Phase startPhase, std::shared_ptr<Sleeper> sleeper, QWidget *parent = nullptr);
    ~FirstFilmIntro() override;

    // The wait before each typed character of an idea of `length` characters.
    [[nodiscard]] static int typingDelayMs(qsizetype length);
    // The example idea in the interface language.
    [[nodiscard]] static QString idea();

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] qsizetype typed() const { return m_typed; }
    [[nodiscard]] QPushButton *skipButton() const { return m_skip; }
    [[nodiscard]] QPushButton *makeFilmButton() const { return m_make; }
    [[nodiscard]] QPushButton *notNowButton() const { return m_notNow; }

    void skip();

    // How the film phase's backdrop loads its poster and reel (the program's pipeline and cache when empty).
    WelcomeBackdrop::Services backdropServices;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> runTimeline(CancellationToken token);
    void setPhase(Phase phase);
    void setTyped(qsizetype typed);
    void layoutParts();

    std::optional<WelcomeReelConfiguration> m_reel;
    std::function<void()> m_makeFilm;
    std::function<void()> m_close;
    Phase m_startPhase;
    std::shared_ptr<Sleeper> m_sleeper;
    Phase m_phase = Phase::typing;
    qsizetype m_typed = 0;
    bool m_started = false;
    std::unique_ptr<CancellationSource> m_run;
    WelcomeBackdrop *m_backdrop = nullptr;
    QWidget *m_field;
    QLabel *m_line;
    QPushButton *m_skip;
    QWidget *m_card;
    QPushButton *m_make;
    QPushButton *m_notNow;
};

} // namespace tessary
