#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace tessary {

// One row of a films list, drawn in one piece: a leading dot (or the dot's empty place), a title cut at its end, a
// flexible space and a trailing text in small monospaced digits. The selected row lies on the rail's highlight; a
// compact row shows its dot alone, centred, and keeps its title as help. A plain button: click, Space and, on
// the keyboard focus, an outline.
class FilmRowButton final : public QAbstractButton {
    Q_OBJECT

public:
    struct Look {
        int height = 28;
        qreal cornerRadius = 7;
    };

    explicit FilmRowButton(Look look, QWidget *parent = nullptr);

    // The dot's colour; none keeps its place empty.
    void setDot(std::optional<QColor> color);
    [[nodiscard]] const std::optional<QColor> &dot() const { return m_dot; }
    void setTitle(const QString &title);
    [[nodiscard]] QString title() const { return text(); }
    // Drawn in the secondary colour instead of the primary one.
    void setTitleMuted(bool muted);
    void setTrailing(const QString &trailing);
    // The trailing text in small monospaced digits (the default), or in the interface face where letters must
    // not pass for digits (the "O" of a shortcut).
    void setTrailingMonospaced(bool monospaced);
    [[nodiscard]] const QString &trailing() const { return m_trailing; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setCompact(bool compact);
    [[nodiscard]] bool isCompact() const { return m_compact; }

    // The title as drawn in the row's width (cut with an ellipsis when it does not fit); empty when compact.
    [[nodiscard]] QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kPadding = 9;
    static constexpr int kDotColumn = 16;
    static constexpr int kDotSide = 6;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    [[nodiscard]] QRect titleRect() const;
    [[nodiscard]] QFont trailingFont() const;

    Look m_look;
    std::optional<QColor> m_dot;
    QString m_trailing;
    bool m_trailingMonospaced = true;
    bool m_muted = false;
    bool m_selected = false;
    bool m_compact = false;
    bool m_hovered = false;
};

// A small turning arc in the secondary colour while its owner waits for something; still when motion is reduced
// or while hidden.
class FilmBusyIndicator final : public QWidget {
    Q_OBJECT

public:
    explicit FilmBusyIndicator(QWidget *parent = nullptr);

    static constexpr int kSide = 14;
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation m_turn;
};

} // namespace tessary
