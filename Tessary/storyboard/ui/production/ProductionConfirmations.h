#pragma once

#include "Tessary/storyboard/ui/production/ProductionBatches.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class QMessageBox;
class QWidget;

namespace tessary {

class AppModel;
class ReferenceSlotsBatch;

// The production view's confirmations and alerts.
enum class ProductionConfirmation { estimate, portraits, portraitsFailure, deleteScene, referenceBatch, removeReference };

// What their buttons do beyond closing; an empty action only closes. The texts of the estimate come from its owner.
struct ProductionConfirmationActions {
    // The estimate's message, and whether its known total exceeds the balance ("Not enough credits · Buy and
    // shoot" then replaces "Continue with this estimate").
    std::function<QString()> estimateText;
    std::function<bool()> estimateExceedsBalance;
    // Whether the estimate's question offers a start at all (none: it does); without a price nothing is started.
    std::function<bool()> estimateStartable;
    // The estimate as the question shows it, kept with the question; Continue hands it back. Continue answers false
    // when the estimate moved meanwhile: the question is then shown again with the present numbers and buttons.
    std::function<ShownEstimate()> estimateNow;
    std::function<bool(const ShownEstimate &shown)> continueEstimate;
    std::function<void()> buyAndShoot;
    std::function<bool(const PortraitsTotal &)> portraitsExceedBalance;
    std::function<void(const PortraitsTotal &)> generatePortraits;
    std::function<void(const PortraitsTotal &)> buyPortraits;
    std::function<void(const StoryboardScene &)> deleteScene;
    // The film's priced reference batch (none: nothing to confirm) and the run of its items once confirmed. With the
    // known balance below its total, the only way on is the purchase of `need` (the total); the same batch is asked
    // about again afterwards.
    std::function<const ReferenceSlotsBatch *()> referenceBatch;
    std::function<void()> runReferenceBatch;
    std::function<std::optional<double>()> storyChatBalance;
    std::function<void(double need)> buyReferenceBatch;
    // "Remove" of "Remove this reference from the board?" for the card waiting for removal.
    std::function<void(const StoryboardReferenceCard &)> removeReference;
};

// Opens each confirmation while its state says so, as a message box over `window` with its title in the body and the
// buttons in their roles (cancel: RejectRole, destructive: DestructiveRole); any close resets that state, and the
// state reset closes it. Lives as long as `window`.
class ProductionConfirmations final : public QObject {
    Q_OBJECT

public:
    ProductionConfirmations(QWidget *window, ProductionState &state, const AppModel *model,
        ProductionConfirmationActions actions);

    [[nodiscard]] QMessageBox *box(ProductionConfirmation which) const;
    void sync();

private:
    [[nodiscard]] QString text(const char *english) const;
    [[nodiscard]] bool isShown(ProductionConfirmation which) const;
    QMessageBox *make(ProductionConfirmation which);
    void reset(ProductionConfirmation which);

    QWidget *m_window;
    ProductionState &m_state;
    QPointer<const AppModel> m_model;
    ProductionConfirmationActions m_actions;
    std::map<ProductionConfirmation, QPointer<QMessageBox>> m_boxes;
};

} // namespace tessary
