#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

namespace tessary {

// The buttons laid over a character's portrait on a cast card: while the pointer is over the 120 px circle it
// darkens and shows one round button per action given (draw, upload, open), in that order. Without any action it
// shows nothing and lets every click through. Clicks beside the buttons reach the card below.
class CastCardHoverActions final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> generate;
        std::function<void()> upload;
        std::function<void()> edit;
        // The generate button's title in place of "Generate" (an English key of the text tables): "Check again" over
        // a held paid call, "Attach the drawn picture" over one drawn and not attached. None: "Generate".
        const char *generateTitle = nullptr;
    };

    explicit CastCardHoverActions(Actions actions, QWidget *parent = nullptr);

    [[nodiscard]] bool hovered() const { return m_hovered; }
    // The shown state as the pointer sets it; for the views' tests, which have no pointer.
    void setHovered(bool hovered);
    [[nodiscard]] bool hasActions() const { return !m_buttons.isEmpty(); }
    // The buttons in order, each named by its symbol ("sparkles", "camera.fill", "pencil").
    [[nodiscard]] const QList<QAbstractButton *> &buttons() const { return m_buttons; }
    // The row holding the buttons: shown only while hovered.
    [[nodiscard]] QWidget *overlay() const { return m_overlay; }

    static constexpr int kSide = 120;
    static constexpr int kButtonSide = 30;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QWidget *m_overlay;
    QList<QAbstractButton *> m_buttons;
    bool m_hovered = false;
    const char *m_generateTitle = nullptr;
};

} // namespace tessary
