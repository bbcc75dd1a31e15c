#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace tessary {

class AppModel;
class TessaryButton;

// The small pieces every production step draws alike. Their texts are English keys, looked up through the
// configuration first and then the application's tables (the model's lookup; the keys themselves without a model),
// again at every language switch. Main thread.

// A line of a step's card: the text as plain text in the interface font of `size` and `weight`, in the secondary
// colour (the placeholder role) when `secondary`.
[[nodiscard]] QLabel *stepCardLabel(const QString &text, int size, QFont::Weight weight, QWidget *parent,
    bool secondary = false);

// The three lines that open a production step: the eyebrow (bold 10 px, letter spacing 1.25, coral at 86 %), the
// title (semibold 19 px) and the subtitle (10 px, secondary colour), stacked leading-aligned.
class StepHeading final : public QWidget {
    Q_OBJECT

public:
    StepHeading(AppModel *model, QString eyebrow, QString title, QString subtitle, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *eyebrowLabel() const { return m_eyebrow; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *subtitleLabel() const { return m_subtitle; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();

    AppModel *m_model;
    QString m_eyebrowKey;
    QString m_titleKey;
    QString m_subtitleKey;
    QLabel *m_eyebrow;
    QLabel *m_title;
    QLabel *m_subtitle;
};

// A dashed tile of exactly 168 × 196 px: the symbol (24 px), the title (semibold 11 px) and the subtitle (10 px,
// centred lines) in a centred column 10 px apart, 14 px inside, over the primary colour at 2.5 % in a rounded
// rectangle (radius 16) stroked with the primary colour at 10 %, dashed 6 on and 6 off.
class DashedTile final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 168;
    static constexpr int kHeight = 196;

    DashedTile(AppModel *model, QString symbol, QString title, QString subtitle, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *subtitleLabel() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();

    AppModel *m_model;
    QString m_symbolName;
    QString m_titleKey;
    QString m_subtitleKey;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_subtitle;
};

// The ground of a scene poster without a picture: a gradient of the primary colour from 5.5 % at the top leading
// corner to 1.8 % at the bottom trailing one, the symbol (34 px, tertiary colour) centred on it. Fills its size.
class PosterPlaceholder final : public QWidget {
    Q_OBJECT

public:
    explicit PosterPlaceholder(QString symbol, QWidget *parent = nullptr);

    [[nodiscard]] const QString &symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
};

// The finished film's block of the film inspector: the full-width primary "Open film" button, then the film's share
// view when one is given (the place stays empty until the share view lands).
class FinalFilmBlock final : public QWidget {
    Q_OBJECT

public:
    FinalFilmBlock(std::function<void()> openFilm, std::function<QWidget *(QWidget *parent)> share = {},
        QWidget *parent = nullptr);

    [[nodiscard]] TessaryButton *openButton() const { return m_open; }
    [[nodiscard]] QWidget *shareView() const { return m_share; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    TessaryButton *m_open;
    QWidget *m_share = nullptr;
};

} // namespace tessary
