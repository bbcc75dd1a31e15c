#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace tessary {

class EscapeCloses;

// The command palette laid over a whole window: a black 32 % backdrop (a click on it closes; to assistive
// technology it is a "Close" button) and the palette hanging kTopInset below the top edge, centred, over a soft
// shadow that the backdrop draws (black at kShadowOpacity, spread over kShadowRadius, kShadowDrop lower, rounded
// like the palette's kCornerRadius). The palette itself carries no graphics effect: the panel fades in and out
// over kFade through one, and Qt draws no effect inside another. Opening gives the palette the keyboard focus
// (a palette with a focus proxy hands it on to its field). While shown, Escape closes it whatever holds the focus
// (EscapeCloses); while hidden, Escape is left alone. The palette widget is made fresh by the factory each time
// the panel opens (also when it opens again while the last one still fades out) and deleted when it has faded out. A child of the widget it covers, kept on top and as large
// as it.
class PalettePanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTopInset = 72;
    static constexpr int kFadeMilliseconds = 120;
    static constexpr qreal kBackdropOpacity = 0.32;
    static constexpr qreal kCornerRadius = 14;
    static constexpr qreal kShadowOpacity = 0.35;
    static constexpr int kShadowRadius = 28;
    static constexpr int kShadowDrop = 12;

    using PaletteFactory = std::function<QWidget *(QWidget *parent)>;

    PalettePanel(PaletteFactory palette, QWidget *covered);
    ~PalettePanel() override;

    [[nodiscard]] bool isShown() const { return m_shown; }
    void setShown(bool shown);
    // The palette made for this showing; none while closed.
    [[nodiscard]] QWidget *palette() const { return m_palette; }
    [[nodiscard]] QAbstractButton *backdrop() const { return m_backdrop; }
    [[nodiscard]] bool escapeInstalled() const;

signals:
    void shownChanged(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePalette();
    void fadeFinished();

    PaletteFactory m_factory;
    bool m_shown = false;
    QAbstractButton *m_backdrop;
    QPointer<QWidget> m_palette;
    EscapeCloses *m_escape;
    QGraphicsOpacityEffect *m_opacity;
    QPropertyAnimation *m_fade;
};

} // namespace tessary
