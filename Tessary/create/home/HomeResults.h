#pragma once

#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/media/StyleLoopPlayer.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

class QLabel;
class QVariantAnimation;

namespace tessary {

class CachedImageView;
class HomeStills;

// One card of the home screen's "Or start from a kind of work": the way of working it opens, its words and its
// media (paths on the content host, or the configured home card's addresses).
struct HomeResult {
    enum class Action { director, productPhoto, lipSync };
    QString id;
    QString title; // text keys
    QString line;
    std::optional<QUrl> poster;
    std::optional<QUrl> loop;
    Action action = Action::director;
    // director: the director the directors home opens ("default" for the film card).
    QString director;

    bool operator==(const HomeResult &) const = default;
};

// The five built-in results, and the talking avatar when the catalogue offers "lip_sync"; with configured home cards
// a card of the same id with a poster or a loop replaces both addresses (one it lacks goes).
[[nodiscard]] std::vector<HomeResult> homeResults(bool hasLipSync, const std::optional<HomeCardsConfiguration> &cards,
    const QString &contentHost);

// How the results stand at a width: all in one row when four or more fit at 170 each; else three columns from 718
// (when the count divides by three or is five or more), else two. A last result left alone in its row stands under
// the grid as wide as the block.
struct HomeResultLayout {
    int columns = 2;
    bool loneLast = false;
    bool operator==(const HomeResultLayout &) const = default;
};
[[nodiscard]] HomeResultLayout homeResultLayout(int count, double width);

// A result's card: a 150 px media area (the poster, the loop while the pointer is over the card) over its title and
// two lines of description. A poster without a loop zooms slowly between 1.0 and 1.1 (14 s each way, not with
// reduced motion); a loop without a poster shows its still at 1.5 s.
class ResultCard final : public QAbstractButton {
    Q_OBJECT

public:
    ResultCard(const QString &title, const QString &line, std::optional<QUrl> poster, std::optional<QUrl> loop,
        QWidget *parent = nullptr, HomeStills *stills = nullptr);

    [[nodiscard]] CachedImageView *poster() const { return m_poster; }
    // The loop's player while the card is hovered; none otherwise.
    [[nodiscard]] StyleLoopPlayer *loopPlayer() const { return m_loopPlayer; }
    void setHovered(bool hovered);
    // Starts the poster's load when the card is in view; the screen asks once the person scrolls it, points into it
    // or at the card, so a home screen that is only opened reads no pictures of the content host.
    void loadWhenInView();
    // The still of the loop once it came (cards without a poster).
    [[nodiscard]] const std::optional<QImage> &still() const { return m_still; }
    // The poster's current zoom (1 without the slow zoom).
    [[nodiscard]] double zoom() const { return m_zoom; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePoster();
    void startZoom();

    std::optional<QUrl> m_loop;
    std::optional<QUrl> m_posterURL;
    CachedImageView *m_poster;
    QLabel *m_title;
    QLabel *m_line;
    QPointer<StyleLoopPlayer> m_loopPlayer;
    bool m_hovered = false;
    QPointer<HomeStills> m_stills;
    bool m_stillAsked = false;
    std::optional<QImage> m_still;
    QVariantAnimation *m_zoomAnimation = nullptr;
    double m_zoom = 1.0;
};

} // namespace tessary
