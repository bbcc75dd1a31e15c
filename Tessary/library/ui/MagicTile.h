#pragma once

#include "Tessary/generation/data/PendingGeneration.h"
#include "Tessary/generation/runs/RunningWorkViews.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QLabel;

namespace tessary {

class MagicBackdrop;

// The gallery's tile of a generation that is still running: the shape the finished piece will have, the moving
// backdrop of work under way, "Creating…" (with the stored ratio), the time since the start beside the kind's usual
// duration, redrawn every second by the shared ticker while the tile is shown, and the beginning of the prompt
// under it. The backdrop moves only while the tile is visible.
class MagicTile final : public QWidget {
    Q_OBJECT

public:
    // `now` reads the clock (the system's when empty); `localized` the interface texts; `language` the language of
    // the usual durations.
    MagicTile(PendingGeneration pending, std::function<QDateTime()> now, std::function<QString(const QString &)> localized,
        QString language, QWidget *parent = nullptr);
    ~MagicTile() override;

    [[nodiscard]] const PendingGeneration &pending() const { return m_pending; }
    void setPending(PendingGeneration pending);
    [[nodiscard]] double aspect() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QString timerText() const;
    [[nodiscard]] QString captionText() const;
    [[nodiscard]] MagicBackdrop *backdrop() const { return m_backdrop; }

    void retranslate();
    void refreshTimer();

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] int boxHeight(int width) const;
    void place();

    PendingGeneration m_pending;
    std::function<QDateTime()> m_now;
    std::function<QString(const QString &)> m_localized;
    QString m_language;
    QWidget *m_box = nullptr;
    MagicBackdrop *m_backdrop = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_symbol = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_timer = nullptr;
    QLabel *m_caption = nullptr;
    ElapsedFollow m_ticker;
};

} // namespace tessary
