#pragma once

#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/ui/TileButton.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tessary {

class AppModel;
class CardLiftEffect;
class HoverFade;
class PlayerEngine;
class ShowcaseListening;
class StyleLoopPlayer;

// One showcase example in a section's strip: a card (the poster; for a clip its loop while the pointer is over it
// and a play badge otherwise; for a sound its art and a play or pause badge) with its caption, or a slim row for a
// sound in a compact section. The "Try this" badge shows while hovered. Activating it plays or stops the sound
// (one preview at a time), asks to watch a clip that has a full video, or tries any other example. A hover eases in
// and out over 0.15 s: the outline, the badge's fade and, on a card, a shadow and a lift of 2 px.
class ShowcaseTile final : public TileButton {
    Q_OBJECT

public:
    using TryThis = std::function<void(const ShowcaseItem &item)>;
    // Loads a poster at a maximum pixel size (the shared image pipeline when empty).
    using PosterLoader = std::function<QCoro::Task<std::optional<QImage>>(QUrl url, double maxPixel)>;

    static constexpr int kHeight = 176;
    static constexpr int kRowWidth = 330;

    ShowcaseTile(ShowcaseItem item, TryThis tryThis, bool compact, ShowcaseListening &listening,
        PosterLoader loadPoster = {}, QWidget *parent = nullptr);
    ~ShowcaseTile() override;

    // The card's width: 220 for a sound, else the shape times the height within 180 to 320.
    [[nodiscard]] static int cardWidth(const ShowcaseItem &item);

    [[nodiscard]] const ShowcaseItem &item() const { return m_item; }
    [[nodiscard]] bool isRow() const { return m_compact && m_item.kind == ShowcaseItem::Kind::audio; }
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    // How far the hover look has come, 0 to 1.
    [[nodiscard]] qreal hoverAmount() const;
    [[nodiscard]] HoverFade *hoverFade() const { return m_fade; }
    [[nodiscard]] bool isPlaying() const;
    [[nodiscard]] bool opensPlayer() const { return m_item.kind == ShowcaseItem::Kind::video && m_item.video; }
    // The loop shown while hovered (none otherwise).
    [[nodiscard]] StyleLoopPlayer *loop() const { return m_loop; }

    void activate();
    void setHovered(bool hovered);

    // The player engine of the hover loop (Qt Multimedia's when empty).
    std::function<std::unique_ptr<PlayerEngine>()> makeLoopEngine;

    [[nodiscard]] QSize sizeHint() const override;

signals:
    // A clip with a full video asks to be watched.
    void watchRequested(const tessary::ShowcaseItem &item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class ShowcaseTileOverlay;

    [[nodiscard]] QRect tryBadgeRect() const;
    QCoro::Task<> loadPoster(PosterLoader loader);
    void paintRow(QPainter &painter);
    void paintCard(QPainter &painter);
    // What lies over a card's picture and loop: the shade, badges, caption, outline and "Try this".
    void paintCardOver(QPainter &painter);
    void paintTryBadge(QPainter &painter, qreal opacity);

    ShowcaseItem m_item;
    TryThis m_tryThis;
    bool m_compact;
    QPointer<ShowcaseListening> m_listening;
    bool m_hovered = false;
    QImage m_poster;
    StyleLoopPlayer *m_loop = nullptr;
    QWidget *m_over = nullptr;
    HoverFade *m_fade;
    CardLiftEffect *m_lift = nullptr;
};

// The top of a creation section: its one-line purpose, an optional link to another way, and under "What you can
// make" a strip of the section's showcase examples (the configured ones, else the built-in ones, for the interface
// language). Absent parts take no room. Follows the configuration and the interface language.
class SectionIntro final : public QWidget {
    Q_OBJECT

public:
    struct Alternative {
        QString text; // shown as passed
        std::function<void()> open;
    };

    SectionIntro(AppModel &model, QString section, bool compact, std::optional<Alternative> alternative, bool purpose,
        ShowcaseTile::TryThis tryThis, QWidget *parent = nullptr, ShowcaseTile::PosterLoader loadPoster = {});

    // The one-line purpose of a section; none for a key outside the table.
    [[nodiscard]] static std::optional<QString> blurb(const QString &section);

    [[nodiscard]] const std::vector<ShowcaseTile *> &tiles() const { return m_tiles; }
    [[nodiscard]] QLabel *purposeLabel() const { return m_purpose; }

signals:
    void watchRequested(const tessary::ShowcaseItem &item);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    // A clip with a full video plays in its sheet over the window.
    void showPlayer(const ShowcaseItem &item);

    QPointer<AppModel> m_model;
    QString m_section;
    bool m_compact;
    std::optional<Alternative> m_alternative;
    bool m_showPurpose;
    ShowcaseTile::TryThis m_tryThis;
    ShowcaseTile::PosterLoader m_loadPoster;
    QLabel *m_purpose;
    QWidget *m_link = nullptr;
    QWidget *m_examples;
    QLabel *m_header;
    QHBoxLayout *m_strip;
    std::vector<ShowcaseTile *> m_tiles;
};

} // namespace tessary
