#pragma once

#include "Tessary/directors/AccountDirector.h"
#include "Tessary/media/StyleLoopPlayer.h"
#include "Tessary/tools/catalogue/AppTrend.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;

namespace tessary {

class AppModel;
class CachedImageView;
class DirectorAvatarView;

// The natural size of a shelf tile: 220 high; 88 wide up to an aspect of 0.4, else the aspect (at most 2.4) times
// 220, rounded half away from zero.
[[nodiscard]] QSize shelfNaturalSize(double aspect);
// The price a trend starts from: its default resolution's, else its smallest; none without prices.
[[nodiscard]] std::optional<double> trendStartingPrice(const AppTrend &trend);
// "1 photo", else "N photos" (also for 0), translated by `tr`.
[[nodiscard]] QString photoCountText(qsizetype count, const std::function<QString(const QString &)> &tr);
// The starting price line ("from N cr") when there is a price, then the photo count, one line each.
[[nodiscard]] QString trendCardCaption(const AppTrend &trend, const QString &language,
    const std::function<QString(const QString &)> &tr);
// The request a director card hands the directors home: its task, else "default" for a locked director, else
// none (the request is cleared).
[[nodiscard]] std::optional<QString> directorShelfRequest(const AccountDirector &director);

// The rounded media tile of a shelf card: the coral wash, the poster (at most 700 px) over it, and while `playing`
// the muted loop, made at the start of a hover and let go at its end so every hover plays it from the start.
class ShelfMedia final : public QWidget {
    Q_OBJECT

public:
    // With `lazy` the poster is asked for only by loadWhenInView (the home screen asks once the person scrolls it or
    // points into it, so a screen that is only opened reads no pictures).
    ShelfMedia(std::optional<QUrl> poster, std::optional<QUrl> loop, QSize size, QWidget *parent = nullptr, bool lazy = false);

    void loadWhenInView();
    void setPlaying(bool playing);
    [[nodiscard]] StyleLoopPlayer *loopPlayer() const { return m_player; }
    [[nodiscard]] CachedImageView *poster() const { return m_poster; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::optional<QUrl> m_posterURL;
    std::optional<QUrl> m_loop;
    CachedImageView *m_poster;
    QPointer<StyleLoopPlayer> m_player;
};

// The round portrait beside a shelf card's title: whose it is, the picture's address, and whether it is the
// persona's (the program's own picture).
struct ShelfAvatar {
    QString name;
    std::optional<QUrl> url;
    bool persona = false;
};

// One card of a shelf: the media tile over a title and up to two lines under it (with a round avatar beside them
// when the card has one); the loop plays while the pointer is over the card (or while it has the keyboard focus),
// and a click runs the card's action.
class ShelfCard final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kAvatarSize = 26;

    ShelfCard(std::optional<QUrl> poster, std::optional<QUrl> loop, QSize mediaSize, const QString &title,
        const QString &caption, QWidget *parent = nullptr, bool lazy = false,
        std::optional<ShelfAvatar> avatar = std::nullopt);

    [[nodiscard]] ShelfMedia *media() const { return m_media; }
    // The avatar beside the title; none on a card without one.
    [[nodiscard]] DirectorAvatarView *avatar() const { return m_avatar; }
    [[nodiscard]] const std::optional<ShelfAvatar> &avatarSource() const { return m_avatarSource; }
    // The caption's text, made now when it is still to be made.
    [[nodiscard]] QString caption() const;
    // A caption made only when it is first drawn or asked for (at once for a screen reader): a card out of view
    // formats nothing (a trend's price goes through the language's number format, whose data is large).
    void setCaptionWhenShown(std::function<QString()> caption);
    void setHovered(bool hovered);
    // Asks for the poster and the avatar's picture once the card is in view (a lazy card waits for this).
    void loadWhenInView();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeCaption() const;

    ShelfMedia *m_media;
    QLabel *m_caption;
    mutable std::function<QString()> m_captionToMake;
    DirectorAvatarView *m_avatar = nullptr;
    std::optional<ShelfAvatar> m_avatarSource;
    bool m_hovered = false;
};

// A titled horizontal shelf of cards ("Trending now", "AI directors"); nothing at all while it has no cards.
class HomeShelf final : public QWidget {
    Q_OBJECT

public:
    HomeShelf(const QString &title, const QString &line, QWidget *parent = nullptr);

    // Replaces the cards (none: the shelf hides).
    void setCards(std::vector<ShelfCard *> cards);
    [[nodiscard]] std::vector<ShelfCard *> cards() const;
    // Asks for the posters of the cards in view.
    void loadWhenInView();

private:
    QWidget *m_row;
    QHBoxLayout *m_cards;
};

// The cards of the home screen's two shelves, from the service's lists; their posters (and the directors' avatar
// pictures) wait for loadWhenInView.
[[nodiscard]] std::vector<ShelfCard *> makeTrendCards(AppModel &model, const std::vector<AppTrend> &trends,
    const std::function<void(const AppTrend &)> &open);
[[nodiscard]] std::vector<ShelfCard *> makeDirectorCards(AppModel &model, const std::vector<AccountDirector> &directors,
    const std::function<void(const AccountDirector &)> &open);

} // namespace tessary
