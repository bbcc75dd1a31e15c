#pragma once

#include <QAbstractButton>

#include <chrono>
#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace tessary {
class Clock;
}

namespace tessary::editstudio {

// The open guard of a card: an open is accepted unless the last accepted one was 0.6 s ago or less (the second click
// of a double click, repeated key presses). The first open is always accepted.
class StudioOpenDebounce {
public:
    static constexpr std::chrono::milliseconds kInterval{600};

    // Whether an open at `now` goes ahead; an accepted one becomes the last.
    [[nodiscard]] bool accept(std::chrono::steady_clock::time_point now);

private:
    std::optional<std::chrono::steady_clock::time_point> m_lastOpen;
};

// A card that opens something: the caller's content, with the pointer, keyboard and accessibility behaviour around
// it (a button to assistive tools, whose press opens it). A click, or Return or Space while focused, opens (through the 0.6 s guard, on the given clock). Hovered and not
// disabled it grows by 2 % (eased over 0.15 s) and tells its content to draw its hover look; focused it shows a
// coral ring 3 px outside its edges. A disabled card takes no focus, keeps the plain cursor, ignores clicks and
// keys and is drawn at 60 %. Its accessible name is "Open %@" filled with its name.
class StudioOpenCard final : public QAbstractButton {
    Q_OBJECT

public:
    // The room around the content for the focus ring and the hover growth.
    static constexpr int kMargin = 6;
    static constexpr qreal kHoverScale = 1.02;
    static constexpr qreal kDisabledOpacity = 0.6;

    StudioOpenCard(std::shared_ptr<Clock> clock, const QString &name, QWidget *content, QWidget *parent = nullptr);

    void setName(const QString &name);
    [[nodiscard]] bool isDisabled() const { return m_disabled; }
    void setDisabled(bool disabled);
    // Forces the hover look without a pointer (pictures of the screens).
    void setHoverForSnapshot(bool hover);
    // Whether the content draws its hover look now: hovered (or forced) and not disabled.
    [[nodiscard]] bool looksHovered() const;
    [[nodiscard]] QWidget *content() const { return m_content; }

    // Opens unless disabled or within 0.6 s of the last accepted open.
    void openOnce();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    // The card's height follows its width when its content's does.
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

signals:
    void opened();
    // The content should draw (or stop drawing) its hover look.
    void hoverLookChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void hoverChanged(bool hovering);
    void lookChanged();
    void placeContent();

    std::shared_ptr<Clock> m_clock;
    QString m_name;
    QWidget *m_content;
    bool m_disabled = false;
    bool m_hoverForSnapshot = false;
    bool m_hoveringNow = false;
    bool m_looksHovered = false;
    qreal m_scale = 1;
    StudioOpenDebounce m_debounce;
    QVariantAnimation *m_scaleAnimation = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
};

// The round open badge of project cards and film rows: a white "open" symbol on a coral circle with clear room
// around it. It grows from 85 % and fades in when it comes on screen.
class StudioOpenMark final : public QWidget {
    Q_OBJECT

public:
    // 7 clear + 6 padding + 13 symbol + 6 padding + 7 clear.
    static constexpr int kSide = 39;

    explicit StudioOpenMark(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    qreal m_appearance = 1;
    QVariantAnimation *m_animation;
};

} // namespace tessary::editstudio
