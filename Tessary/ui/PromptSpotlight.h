#pragma once

#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace tessary {

class Defaults;

// The defaults key counting the showings of a section: "vemaris.spotlight." + section.
[[nodiscard]] QString spotlightDefaultsKey(const QString &section);

struct SpotlightShowing {
    bool glow = false;
    bool bubble = false;

    bool operator==(const SpotlightShowing &) const = default;
};

// The show test, once per showing: a counter above 2 shows nothing and stays; otherwise the counter is raised at
// once and the ring glows, with the bubble only when the counter was 0. A missing or unreadable counter is 0; a
// negative one still glows (only 0 brings the bubble).
SpotlightShowing spotlightShowTest(Defaults &defaults, const QString &section);

// The ring's violet (it is used nowhere else).
[[nodiscard]] QColor spotlightViolet();

// The rotating ring: a conical gradient of the accent, the violet, the accent at 15 % and the accent, turned by
// `turn` degrees, showing only in a 2.5 px band along the inside of the field's rounded border, with its accent glow.
// It lies over the field (its own margins leave room for the glow) and lets the pointer through.
class SpotlightRing final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kBandWidth = 2.5;
    static constexpr int kGlowMargin = 14;

    explicit SpotlightRing(QWidget *parent = nullptr);

    void setCornerRadius(qreal radius);
    [[nodiscard]] qreal turn() const { return m_turn; }
    void setTurn(qreal degrees);
    [[nodiscard]] qreal ringOpacity() const { return m_opacity; }
    void setRingOpacity(qreal opacity);
    // The field's rectangle inside this widget.
    [[nodiscard]] QRect fieldRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_cornerRadius = 12;
    qreal m_turn = 0;
    qreal m_opacity = 1;
};

// The hint bubble: the text in 12.5 px semibold white and a close button ("Close", an xmark) on an accent rounded
// rectangle, with an arrow 22 px in from the leading edge pointing up at the field (below it) or down (above it);
// at most 380 px wide, its body at least 200 px.
class SpotlightBubble final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kArrowWidth = 14;
    static constexpr int kArrowHeight = 7;
    static constexpr int kArrowInset = 22;
    static constexpr int kMaximumWidth = 380;
    static constexpr int kMinimumWidth = 200;
    static constexpr int kShadowMargin = 12;

    SpotlightBubble(const QString &text, bool pointsUp, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setPointsUp(bool pointsUp);
    [[nodiscard]] bool pointsUp() const { return m_pointsUp; }
    [[nodiscard]] QPushButton *closeButton() const { return m_close; }
    // Its width with the text on one line, at most 380 px for the body (with the shadow's margins).
    [[nodiscard]] int naturalWidth() const;
    // The bubble's body and arrow inside this widget (without the shadow's margins).
    [[nodiscard]] QRect bodyRect() const;

signals:
    void closeRequested();
    // A press on the bubble's body (not on its close button).
    void bodyPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void applyMargins();

    QLabel *m_text;
    QPushButton *m_close;
    bool m_pointsUp;
};

// Draws a newcomer's eye to a screen's prompt field: on the first three showings of a section a turning ring glows
// inside the field's border for 2.6 s, and on the first one a hint bubble stands by the field until 7 s after the
// ring fades, it is closed, or the person types. Each time the field comes into view is one showing (counted at
// once, even if the field goes away again during the first 0.35 s); changing the section starts a new showing.
// The ring stands still when the appearance reduces motion. The counter lives in `defaults`, the waits on `sleeper`
// (both must outlive the spotlight). The ring and the bubble are children of the field's window.
class PromptSpotlight final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDelay{350};
    static constexpr std::chrono::milliseconds kGlowTime{2600};
    static constexpr std::chrono::milliseconds kBubbleAfterGlow{7000};
    static constexpr int kRotationMs = 1300;
    static constexpr int kBubbleOffsetX = 18;
    static constexpr int kBubbleGap = 6;
    // How much narrower each next try at a place is, where none is free at the bubble's natural width.
    static constexpr int kNarrowingStep = 40;

    PromptSpotlight(QWidget *field, QString section, QString hint, Defaults &defaults, Sleeper &sleeper);
    ~PromptSpotlight() override;

    void setSection(const QString &section);
    [[nodiscard]] const QString &section() const { return m_section; }
    void setHint(const QString &hint);
    void setCornerRadius(qreal radius);
    // The side the bubble stands by the field, below unless told. It stands from the field's leading corner, else
    // from its trailing one, else with its arrow by the trailing corner and its body beyond the field, else on the
    // other side the same way: at the first place inside the window that lies over no control, at its natural width
    // or else narrower (its text on more lines). It never covers the field; with no such place it stands on the asked
    // side from the leading corner and lets every click through. While the field is not wholly in view (scrolled
    // out of its view), the bubble waits hidden; it follows the field as what holds the field moves.
    void setBubbleBelow(bool below);

    [[nodiscard]] bool isGlowing() const { return m_glowing; }
    [[nodiscard]] bool isBubbleShown() const { return m_bubbleShown; }
    [[nodiscard]] bool isTurning() const;
    [[nodiscard]] SpotlightRing *ring() const { return m_ring; }
    [[nodiscard]] SpotlightBubble *bubble() const { return m_bubble; }

public slots:
    // The field's text changed: the bubble goes (the ring stays).
    void noteTyping();
    void closeBubble();
    // A press on the bubble's body: the keyboard goes to the field's typing area.
    void focusField();

signals:
    void stateChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> showing(CancellationToken token);
    void begin();
    void reset();
    void setGlowing(bool glowing, int fadeMs);
    void setBubbleShown(bool shown);
    void place();
    // Whether a control of `host` other than the field (a button, anything taking a click's focus) lies in `area`.
    [[nodiscard]] bool coversControl(QWidget *host, const QRect &area) const;

    QPointer<QWidget> m_field;
    QString m_section;
    Defaults &m_defaults;
    Sleeper &m_sleeper;
    bool m_bubbleBelow = true;
    bool m_glowing = false;
    bool m_bubbleShown = false;
    QPointer<SpotlightRing> m_ring;
    QPointer<SpotlightBubble> m_bubble;
    QVariantAnimation *m_rotation = nullptr;
    QVariantAnimation *m_ringFade = nullptr;
    KeyedTaskSlot<QString> m_task;
};

} // namespace tessary
