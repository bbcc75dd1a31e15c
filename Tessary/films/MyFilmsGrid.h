#pragma once

#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storychat/StoryChatValues.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;

namespace tessary {

class AppModel;
class CachedImageView;
class FilmBusyIndicator;
class FilmsLoadFailure;
class ImagePipeline;
class SquareGridLayout;
class StoryChatLists;
class TileGrid;

// One film of the grid: its poster filling the upper part of the card (its title on the page colour while it has
// none, or when it fails to load), then its title, its length and format, and where it stands (ready, or in
// production with the share of scenes shot as a thin bar). The grid takes the keyboard for its cards.
class MyFilmCard final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kTextHeight = 66;
    static constexpr qreal kRadius = 12;
    static constexpr double kPosterMaxPixel = 640;

    MyFilmCard(StoryChatConversation film, std::function<QString(const QString &)> text, QWidget *parent = nullptr);

    [[nodiscard]] const StoryChatConversation &film() const { return m_film; }
    [[nodiscard]] CachedImageView *poster() const { return m_poster; }
    // The line under the title and where the film stands, as drawn.
    [[nodiscard]] const QString &details() const { return m_details; }
    [[nodiscard]] const QString &stateLabel() const { return m_stateLabel; }
    [[nodiscard]] bool isReady() const { return m_ready; }
    void setImagePipeline(ImagePipeline *pipeline);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QRect posterRect() const;

    StoryChatConversation m_film;
    QString m_details;
    QString m_stateLabel;
    bool m_ready = false;
    double m_progress = 0;
    CachedImageView *m_poster = nullptr;
};

// The person's films on the Create screen's films page, under the directors home: a card a film, newest first, in
// as many columns as fit. It follows the story-chat films list (read again whenever it changes), reads the list's
// next page once the end of the cards comes near the bottom of the view (as the person scrolls, or as the cards or
// the view change size; never merely because the list changed), says under the cards when such a read failed (with
// "Try again", the only way that page is read again), and stands for the list's first read: loading, failed (with
// "Try again") or empty. The cards are one stop of the keyboard and one list to a screen reader (arrows,
// Home and End, Return opens), each named by its title and described by where it stands; a press hands the film to
// `openFilm`. Main thread only.
class MyFilmsGrid final : public QWidget {
    Q_OBJECT

public:
    MyFilmsGrid(AppModel &model, std::function<void(const StoryChatConversation &film)> openFilm,
        QWidget *parent = nullptr);

    [[nodiscard]] QLabel *heading() const { return m_heading; }
    [[nodiscard]] TileGrid *grid() const { return m_grid; }
    [[nodiscard]] const std::vector<MyFilmCard *> &cards() const { return m_cards; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    [[nodiscard]] FilmBusyIndicator *loadingIndicator() const { return m_loading; }
    [[nodiscard]] FilmsLoadFailure *loadFailure() const { return m_failure; }
    // The line under the cards when a later page could not be read.
    [[nodiscard]] FilmsLoadFailure *moreFailure() const { return m_moreFailure; }
    // The pictures (the program's pipeline when none is set).
    void setImagePipeline(ImagePipeline *pipeline);
    // Reads the next page when the end of the cards is in reach of the view it scrolls in.
    void loadMoreIfNear();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void retranslate();
    void followScrollArea();
    [[nodiscard]] QString text(const QString &key) const;

    QPointer<AppModel> m_model;
    QPointer<StoryChatLists> m_lists;
    std::function<void(const StoryChatConversation &film)> m_openFilm;
    QPointer<ImagePipeline> m_pipeline;
    QLabel *m_heading;
    QWidget *m_loadingRow;
    FilmBusyIndicator *m_loading;
    FilmsLoadFailure *m_failure;
    QLabel *m_empty;
    TileGrid *m_grid;
    FilmsLoadFailure *m_moreFailure;
    SquareGridLayout *m_layout;
    std::vector<MyFilmCard *> m_cards;
    QPointer<QScrollArea> m_scrollArea;
    TaskSlot m_readSlot;
};

} // namespace tessary
