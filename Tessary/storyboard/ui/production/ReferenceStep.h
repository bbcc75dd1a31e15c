#pragma once

#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotState.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPainter;

namespace tessary {

class AppModel;
class CachedImageView;
class FlowLayout;
class ProductionState;
class ReferenceDrawPanel;
class ReferenceSlotsBatch;
class TessaryButton;

// A proposed reference's symbol and kind label by its asset type: "location" → "building.2" "Location", "prop" →
// "cube" "Prop", anything else → "cube" "Reference" (English, looked up by the caller).
struct ReferenceKind {
    const char *symbol;
    const char *label;
};
[[nodiscard]] ReferenceKind proposedReferenceKind(const QString &assetType);
// A drawn card's kind label before the lookup: each word's first letter upper case, the rest lower case.
[[nodiscard]] QString referenceCardKindLabel(const QString &kind);

// One drawn reference, 190 × 116: its picture (or a symbol) under a darkening gradient, its title and kind.
class ReferenceCardTile final : public QAbstractButton {
    Q_OBJECT

public:
    ReferenceCardTile(const StoryboardReferenceCard &card, QString kindLabel, QWidget *parent = nullptr);
    [[nodiscard]] const StoryboardReferenceCard &card() const { return m_card; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintOverlay(QPainter &painter);

    StoryboardReferenceCard m_card;
    QString m_kind;
    CachedImageView *m_picture;
};

// The reference board step of the embedded form: with two or more proposals the row that prices and draws them all
// (its progress and failure beside it), then the grid of proposed references (each with its compact draw panel),
// the drawn cards and the "Your own reference" tile. A proposal's header or a card shows it in the inspector.
class ReferenceStep final : public QWidget {
    Q_OBJECT

public:
    ReferenceStep(AppModel &model, ProductionState &state, StoryboardProject project,
        std::function<void(std::vector<StoryboardReferenceSlot>)> drawAll,
        std::function<const ReferenceSlotsBatch *()> batch, QWidget *parent = nullptr);

    void refresh();

    // Fills a proposed slot with a picture the person chooses (nothing while one of that slot is under way; a
    // cancelled choice does nothing; a failure is the model's activity line). `services` replaces the model's for
    // tests.
    QCoro::Task<> uploadPicture(StoryboardReferenceSlot slot);
    void setSlotServices(std::function<ReferenceSlotServices()> services) { m_services = std::move(services); }
    // The proposals' draw panels, in the board's order.
    [[nodiscard]] const std::vector<ReferenceDrawPanel *> &drawPanels() const { return m_panels; }

    [[nodiscard]] TessaryButton *drawAllButton() const { return m_drawAll; }
    [[nodiscard]] QLabel *batchLine() const { return m_progress; }
    // Why the batch stopped, or what its held draw waits for.
    [[nodiscard]] QLabel *batchFailureLine() const { return m_failure; }
    [[nodiscard]] const std::vector<QAbstractButton *> &proposedHeaders() const { return m_proposed; }
    [[nodiscard]] const std::vector<ReferenceCardTile *> &cardTiles() const { return m_cards; }
    [[nodiscard]] QAbstractButton *ownTile() const { return m_own; }

private:
    [[nodiscard]] QString text(const char *english) const;
    void inspect(const QString &id);

    QPointer<AppModel> m_model;
    ProductionState &m_state;
    StoryboardProject m_project;
    std::function<void(std::vector<StoryboardReferenceSlot>)> m_drawAllAction;
    std::function<const ReferenceSlotsBatch *()> m_batch;
    QWidget *m_drawRow;
    TessaryButton *m_drawAll;
    QLabel *m_progress;
    QLabel *m_failure;
    QWidget *m_grid;
    FlowLayout *m_flow;
    std::vector<QWidget *> m_tiles;
    std::vector<QAbstractButton *> m_proposed;
    std::vector<ReferenceDrawPanel *> m_panels;
    QSet<QString> m_uploading;
    std::function<ReferenceSlotServices()> m_services;
    std::vector<ReferenceCardTile *> m_cards;
    QAbstractButton *m_own;
    StoryboardReferenceBoard m_shown;
    bool m_built = false;
    bool m_shownCanFill = false;
};

} // namespace tessary
