/*
 * Turns flags and values in the shared batch state into window-modal questions, and turns a closed
 * question back into a state change. A change of the batches runs sync, which compares the state
 * with the boxes it holds and opens or rejects boxes until they agree. The button pressed is
 * looked up when the box finishes, its action runs, and only then is the state cleared or the
 * question asked again. Boxes open without blocking, so the batches, balance and callbacks can
 * change while one is up; what a button needs is therefore copied when its box is built.
 */
#include "Tessary/storyboard/ui/production/ProductionConfirmations.h"

#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"

#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

namespace tessary {

namespace {

// sync walks this list, so a kind left out of it would never get a box from a state change. When
// several become due at once, they open in this order.
constexpr ProductionConfirmation kAll[] = {ProductionConfirmation::estimate, ProductionConfirmation::portraits,
    ProductionConfirmation::portraitsFailure, ProductionConfirmation::deleteScene, ProductionConfirmation::referenceBatch,
    ProductionConfirmation::removeReference};

} // namespace

ProductionConfirmations::ProductionConfirmations(QWidget *window, ProductionState &state, const AppModel *model,
    ProductionConfirmationActions actions)
    : QObject(window)
    , m_window(window)
    , m_state(state)
    , m_model(model)
    , m_actions(std::move(actions))
{
    // Other aspects of the state can't open or close a question, so they are ignored here.
    connect(&m_state, &ProductionState::changed, this, [this](ProductionState::Aspect aspect) {
        if (aspect == ProductionState::Aspect::batches)
            sync();
    });
    // The signal reports later changes only; this call opens a question that was already pending
    // at construction.
    sync();
}

// Without a model, or once it is destroyed, the English text itself is shown.
QString ProductionConfirmations::text(const char *english) const
{
    const QString key = QString::fromUtf8(english);
    return m_model ? m_model->localized(key) : key;
}

// Null both for a kind with no entry and for one whose box has been destroyed, since the QPointer
// clears itself. sync reads either as "not open".
QMessageBox *ProductionConfirmations::box(ProductionConfirmation which) const
{
    const auto found = m_boxes.find(which);
    return found == m_boxes.end() ? nullptr : found->second.data();
}

// For the optional fields the value is both the flag and the question's content, so true here also
// means that make can read it.
bool ProductionConfirmations::isShown(ProductionConfirmation which) const
{
    const ProductionState::Batches &batches = m_state.batches();
    switch (which) {
    case ProductionConfirmation::estimate:
        return batches.confirmingBatch;
    case ProductionConfirmation::portraits:
        return batches.portraitsTotal.has_value();
    case ProductionConfirmation::portraitsFailure:
        return batches.portraitsFailure.has_value();
    case ProductionConfirmation::deleteScene:
        return batches.deletingCardScene.has_value();
    case ProductionConfirmation::referenceBatch:
        return batches.confirmingReferenceBatch;
    case ProductionConfirmation::removeReference:
        return batches.removingCard.has_value();
    }
    return false;
}

// Clears the field of this one kind, so other pending questions stay up. Skipping it after an
// answer would make the next sync open the same question again.
void ProductionConfirmations::reset(ProductionConfirmation which)
{
    m_state.editBatches([which](ProductionState::Batches &batches) {
        switch (which) {
        case ProductionConfirmation::estimate:
            batches.confirmingBatch = false;
            break;
        case ProductionConfirmation::portraits:
            batches.portraitsTotal.reset();
            break;
        case ProductionConfirmation::portraitsFailure:
            batches.portraitsFailure.reset();
            break;
        case ProductionConfirmation::deleteScene:
            batches.deletingCardScene.reset();
            break;
        case ProductionConfirmation::referenceBatch:
            batches.confirmingReferenceBatch = false;
            break;
        case ProductionConfirmation::removeReference:
            batches.removingCard.reset();
            break;
        }
    });
}

// A box that is already open is left untouched, so its texts and buttons stay as they were when it
// was made, even if the numbers behind them move.
void ProductionConfirmations::sync()
{
    for (const ProductionConfirmation which : kAll) {
        QMessageBox *open = box(which);
        const bool shown = isShown(which);
        if (shown && !open) {
            m_boxes[which] = make(which);
        } else if (!shown && open) {
            // The entry goes first and the handler is disconnected before reject, because a box
            // closed by the state is not an answer: no button action may run and the state must
            // not be reset a second time.
            m_boxes.erase(which);
            open->disconnect(this);
            open->reject();
        }
    }
}

// Call only while isShown(which) holds: the portrait, scene and card cases read their optional
// without checking it. The caller stores the returned box in m_boxes.
QMessageBox *ProductionConfirmations::make(ProductionConfirmation which)
{
    auto *box = new QMessageBox(m_window);
    box->setObjectName(QStringLiteral("productionConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // The platform's cancel gesture and every button end up here; what a button does runs before the reset. An
    // action that answers false keeps the question up: it is made again from the state as it is then.
    std::map<QAbstractButton *, std::function<bool()>> actions;
    // An empty action is not stored, so its button merely closes the box. The helpers capture
    // `actions` by reference and can be used only until the map is moved into the finished handler
    // below.
    const auto addAsking = [&](const QString &label, QMessageBox::ButtonRole role, std::function<bool()> action) {
        QPushButton *button = box->addButton(label, role);
        if (action)
            actions[button] = std::move(action);
        return button;
    };
    const auto add = [&](const QString &label, QMessageBox::ButtonRole role, std::function<void()> action = {}) {
        return addAsking(label, role, action ? std::function<bool()>([action] {
            action();
            return true;
        })
                                             : std::function<bool()>());
    };
    // A copy, so that the state can change without affecting what this question is built from.
    const ProductionState::Batches batches = m_state.batches();
    QString title;
    QString message;
    switch (which) {
    case ProductionConfirmation::estimate: {
        title = text("Confirm this estimate?");
        message = m_actions.estimateText ? m_actions.estimateText() : QString();
        const bool short_ = m_actions.estimateExceedsBalance && m_actions.estimateExceedsBalance();
        // Kept with the button, so the answer is judged against what was on screen. If 84 credits
        // were shown and the estimate is now 96, continueEstimate can answer false and the
        // question comes back with the new figures.
        const ShownEstimate shown = m_actions.estimateNow ? m_actions.estimateNow() : ShownEstimate{};
        const auto continueEstimate = m_actions.continueEstimate;
        if (!m_actions.estimateStartable || m_actions.estimateStartable()) {
            if (short_)
                add(text("Not enough credits · Buy and shoot"), QMessageBox::AcceptRole, m_actions.buyAndShoot);
            else
                addAsking(text("Continue with this estimate"), QMessageBox::AcceptRole,
                    [continueEstimate, shown] { return !continueEstimate || continueEstimate(shown); });
        }
        box->setEscapeButton(add(text("Cancel"), QMessageBox::RejectRole));
        break;
    }
    case ProductionConfirmation::portraits: {
        const PortraitsTotal total = *batches.portraitsTotal;
        title = text("Generate Characters");
        message = mcp::fillFormat(text("%lld portraits, one after another, at the server's price. It stops if a price "
                                       "changes or the credits run out."),
            {QString::number(total.count)});
        // Decided once, so the label and the action agree: a button that offers the purchase can't
        // start the generation if the balance rises meanwhile.
        const bool short_ = m_actions.portraitsExceedBalance && m_actions.portraitsExceedBalance(total);
        const auto generate = m_actions.generatePortraits;
        const auto buy = m_actions.buyPortraits;
        const QString credits = paidPriceText(PaidCallQuote{total.credits}, AppLanguage::current());
        add(short_ ? text("Not enough credits · Buy and shoot")
                   : mcp::fillFormat(text("Generate %lld · %@ cr"), {QString::number(total.count), credits}),
            QMessageBox::AcceptRole, [short_, generate, buy, total] {
                if (short_ && buy)
                    buy(total);
                else if (!short_ && generate)
                    generate(total);
            });
        box->setEscapeButton(add(text("Cancel"), QMessageBox::RejectRole));
        break;
    }
    case ProductionConfirmation::portraitsFailure:
        title = text("Generate Characters");
        message = *batches.portraitsFailure;
        box->setEscapeButton(add(text("OK"), QMessageBox::RejectRole));
        break;
    case ProductionConfirmation::deleteScene: {
        title = text("Delete scene?");
        message = text("Previously spent credits will not be refunded. This removes the scene from the film. The "
                       "server does not provide its total historical spend.");
        box->setEscapeButton(add(text("Cancel"), QMessageBox::RejectRole));
        const auto remove = m_actions.deleteScene;
        const StoryboardScene scene = *batches.deletingCardScene;
        add(text("Delete scene"), QMessageBox::DestructiveRole, [remove, scene] {
            if (remove)
                remove(scene);
        });
        break;
    }
    case ProductionConfirmation::referenceBatch: {
        // The count and the total of the priced items as they are now; the run sends each item's own price.
        const ReferenceSlotsBatch *batch = m_actions.referenceBatch ? m_actions.referenceBatch() : nullptr;
        const qsizetype count = batch ? qsizetype(batch->items().size()) : 0;
        const double total = batch ? batch->totalCredits() : 0;
        const ReferenceBatchQuestion question = referenceBatchQuestion(count, total, AppLanguage::current());
        title = question.title;
        message = question.message;
        box->setEscapeButton(add(text("Cancel"), QMessageBox::RejectRole));
        // The need is the whole total, not the shortfall: a total of 120 with a balance of 100
        // asks for 120, while a balance of 120 leads to the normal confirm button. An unknown
        // balance also leads there. With no items, neither button is added and only Cancel
        // remains.
        const std::optional<double> need
            = creditsToBuy(total, m_actions.storyChatBalance ? m_actions.storyChatBalance() : std::nullopt);
        if (count > 0 && need) {
            const auto buy = m_actions.buyReferenceBatch;
            QPushButton *purchase = add(text("Not enough credits · Buy and shoot"), QMessageBox::AcceptRole, [buy, need] {
                if (buy)
                    buy(*need);
            });
            purchase->setObjectName(QStringLiteral("referenceBatchBuy"));
        } else if (count > 0) {
            QPushButton *confirm = add(question.confirm, QMessageBox::AcceptRole, m_actions.runReferenceBatch);
            confirm->setObjectName(QStringLiteral("referenceBatchConfirm"));
        }
        break;
    }
    case ProductionConfirmation::removeReference: {
        const StoryboardReferenceCard card = *batches.removingCard;
        box->setObjectName(QStringLiteral("referenceRemovalQuestion"));
        box->setIcon(QMessageBox::Warning);
        title = text("Remove this reference from the board?");
        message = card.title;
        QPushButton *cancel = add(text("Cancel"), QMessageBox::RejectRole);
        box->setEscapeButton(cancel);
        // Enter right after opening cancels instead of removing the card.
        box->setDefaultButton(cancel);
        const auto remove = m_actions.removeReference;
        add(text("Remove"), QMessageBox::DestructiveRole, [remove, card] {
            if (remove)
                remove(card);
        });
        break;
    }
    }
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    const QPointer<QMessageBox> held(box);
    // Cancel and OK have no stored action, so `done` stays true and the question is simply reset.
    connect(box, &QMessageBox::finished, this, [this, which, held, actions = std::move(actions)] {
        bool done = true;
        if (held) {
            const auto action = actions.find(held->clickedButton());
            if (action != actions.end())
                done = action->second();
        }
        // The action may itself have changed the state, and sync may then have dropped this box or
        // opened a newer one for the same kind. That newer question must not be reset by the old
        // box's answer.
        if (this->box(which) == held.data()) {
            // Erased before reset, so that a sync set off by the reset finds no box and doesn't
            // reject one that is already finishing.
            m_boxes.erase(which);
            if (done || !isShown(which))
                reset(which);
            else
                m_boxes[which] = make(which);
        }
    });
    // Returns at once, so the caller has registered the box before a click can finish it.
    box->open();
    return box;
}

} // namespace tessary
