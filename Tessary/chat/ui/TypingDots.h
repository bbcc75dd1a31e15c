#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

namespace tessary {

// Which of the three typing dots is lit at a time (milliseconds since 1970): each in turn for 0.35 s.
[[nodiscard]] int typingDotsPhase(qint64 msecsSinceEpoch);

// A small bubble of three dots while an answer is awaited, one lit at a time. It moves only while it is shown and
// motion is not reduced (Appearance); otherwise it stands still with the first dot lit. Labelled "Typing".
class TypingDots final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTickMilliseconds = 350;

    explicit TypingDots(QWidget *parent = nullptr);

    // Where the time comes from (the wall clock unless set).
    void setTimeSource(std::function<qint64()> msecsSinceEpoch);
    // The lit dot (0, 1 or 2).
    [[nodiscard]] int phase() const { return m_phase; }
    // Whether its timer runs.
    [[nodiscard]] bool isAnimating() const { return m_timer.isActive(); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void followMotion();
    // Lights the dot of the time now and waits for the next change.
    void tick();
    void setPhase(int phase);

    QTimer m_timer;
    std::function<qint64()> m_now;
    int m_phase = 0;
};

} // namespace tessary
