#pragma once

#include "Tessary/tools/runs/CatalogEntries.h"

#include "Tessary/media/StyleLoopPlayer.h"

#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace tessary {

class AppModel;

// "Try an effect": the effects catalogue as a row of cards, read page by page (20 at a time; the next page once the
// row is scrolled to its trailing indicator, or with "More effects"); an effect opens its run sheet, one that needs a
// subscription says so instead. One muted preview player serves the row: it moves to the card the pointer rests on
// (not while the content scrolls under a still pointer) and plays that effect's preview; leaving lets it go.
class EffectsFeed final : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kPageSize = 20;

    explicit EffectsFeed(AppModel &model, QWidget *parent = nullptr);

    [[nodiscard]] std::vector<QToolButton *> cards() const;
    [[nodiscard]] QPushButton *moreButton() const { return m_more; }
    // The trailing indicator while a next page exists.
    [[nodiscard]] QWidget *trailingIndicator() const { return m_trailing; }
    [[nodiscard]] QScrollArea *row() const { return m_scroll; }
    // The shared preview player while a card with a preview is hovered, and the card it stands on.
    [[nodiscard]] StyleLoopPlayer *previewPlayer() const { return m_preview; }
    [[nodiscard]] QToolButton *previewedCard() const { return m_previewed; }
    void loadMore();
    // Shows the preview of a card (none: takes the player away).
    void preview(QToolButton *card);
    void open(const CatalogEffect &effect);
    // The notice that an effect needs a subscription (a message box in the program).
    std::function<void(const CatalogEffect &effect)> subscriptionNotice;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    // Asks for the next page when the trailing indicator is in view.
    void loadWhenTrailingInView();

    QPointer<AppModel> m_model;
    QHBoxLayout *m_row = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_more = nullptr;
    QProgressBar *m_trailing = nullptr;
    QPointer<StyleLoopPlayer> m_preview;
    QPointer<QToolButton> m_previewed;
    std::vector<CatalogEffect> m_shown;
    bool m_asked = false;
};

} // namespace tessary
