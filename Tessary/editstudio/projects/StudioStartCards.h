#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;

namespace tessary::editstudio {

class StudioOpenMark;

// The picture well of the start screen's cards: a rounded well on the deep fill with the picture cropped to fill it
// (a placeholder symbol without one), a length badge in the bottom right and a film badge in the top left when set,
// and, while hovered, the coral outline and the open mark. Its height follows its width (1.6 : 1 unless told).
class StudioPosterWell final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kAspect = 1.6;

    StudioPosterWell(QString placeholderSymbol, qreal symbolPx, qreal aspect = kAspect, QWidget *parent = nullptr);

    void setImage(const QImage &image);
    [[nodiscard]] bool hasImage() const { return !m_image.isNull(); }
    void setHovered(bool hovered);
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    // The length badge's text; empty: none.
    void setBadge(const QString &text);
    [[nodiscard]] const QString &badge() const { return m_badge; }
    void setFilmBadge(bool shown);
    [[nodiscard]] bool hasFilmBadge() const { return m_filmBadge; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_symbol;
    qreal m_symbolPx;
    qreal m_aspect;
    QImage m_image;
    bool m_hovered = false;
    QString m_badge;
    bool m_filmBadge = false;
    StudioOpenMark *m_mark;
};

// A card's column under its well: the well, a one-line name shortened in the middle, and a grey line under it. Its
// height follows its width; `firstShown` is announced once, when the card first comes on screen (some of it is
// visible after it is shown or its scroll area moves, or it is painted).
class StudioCardContent final : public QWidget {
    Q_OBJECT

public:
    StudioCardContent(StudioPosterWell *well, int width, QWidget *parent = nullptr);

    [[nodiscard]] StudioPosterWell *well() const { return m_well; }
    void setTexts(const QString &name, const QString &detail);
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QString detail() const { return m_detail; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    // Announces `firstShown` when some of the card is visible now and it was not announced before.
    void revealIfOnScreen();

signals:
    void firstShown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int wellHeight(int width) const;

    StudioPosterWell *m_well;
    int m_width;
    QString m_name;
    QString m_detail;
    bool m_shown = false;
};

// Tells every card below `root` that its scroll area moved.
void revealStudioCards(QWidget *root);

} // namespace tessary::editstudio
