/*
 * Improves the draft's prompt through a paid call and keeps the button and its note in step with
 * it. improvePrompt runs the call, asking for consent through improvementConfirmer or, without
 * one, through askToPayImprovement. takeImprovement accepts an answer handed in from outside, but
 * not while improvePrompt is at work. Both write to the draft only if it still belongs to this
 * page and its prompt still takes the improvement. m_improving marks a running call, and the
 * button's look is derived from it and from whether the last call was lost.
 */
#include "Tessary/create/screen/CreateControls.h"

#include "Tessary/create/screen/CreateRules.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/RunTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DraftEdit.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/ui/Symbols.h"

#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

namespace tessary {

// The button has three looks: the sparkles icon, an ellipsis while a call runs, and the wider
// "Check again" after a lost one. A running call outranks a lost one, so a check again shows as
// work in progress.
void CreateControls::refreshImprove()
{
    const GenerationDraft &draft = m_model->draft();
    // A lost paid improvement: Check again where the button is, the lost text below the prompt.
    const PaidCall *paid = m_runs ? &m_runs->improvement() : nullptr;
    const bool lost = paid && paid->isLost() && !m_improving;
    m_improve->setVisible(offersImprove(m_page) && offersImprove(draft.kind) && !m_fieldsElsewhere);
    // A lost call can be checked again even when the present prompt could not be improved, for
    // example because it is now blank.
    m_improve->setEnabled(lost || canImprove(draft, m_improving));
    m_improve->setToolButtonStyle(lost ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    // The ellipsis shows although the style is icon only, because a tool button without an icon
    // falls back to its text.
    m_improve->setIcon(m_improving || lost ? QIcon() : symbolIcon(QStringLiteral("sparkles")));
    m_improve->setText(m_improving ? QStringLiteral("…") : lost ? text("Check again") : QString());
    if (lost) {
        // Measured after style and text are set, since the hint depends on both. It may grow
        // beyond 32 by 32 but not shrink below it.
        m_improve->setFixedSize(m_improve->sizeHint().expandedTo(QSize(32, 32)));
        if (m_improveNote->text() != paid->lostText()) {
            m_improveNote->setText(paid->lostText());
            m_improveNote->show();
        }
    } else {
        m_improve->setFixedSize(32, 32);
    }
}

QCoro::Task<> CreateControls::improvePrompt()
{
    if (!m_model || !m_runs || m_improving)
        co_return;
    // Check again sends the held call as it was: its prompt is the one the improvement answers.
    const PaidCall &paid = m_runs->improvement();
    std::optional<QString> held;
    if (paid.isLost() && paid.receipt()) {
        const auto prompt = paid.receipt()->arguments.find(QStringLiteral("prompt"));
        // The three cases differ: no value means a fresh call, a text is the held prompt, and an
        // empty text stands for a receipt without a readable prompt. An empty one still counts as
        // held and skips the canImprove test.
        held = prompt == paid.receipt()->arguments.end() ? QString() : prompt->second.stringValue().value_or(QString());
    }
    if (!held && !canImprove(m_model->draft(), m_improving))
        co_return;
    QPointer<CreateControls> self(this);
    QPointer<AppModel> model = m_model;
    const QString sent = held.value_or(m_model->draft().prompt);
    const QString mode = improveMode(m_model->draft());
    const CreationKind page = m_page;
    // Set before the refresh and the first wait, so the button shows the work at once and a second
    // click returns at the top.
    m_improving = true;
    m_improveNote->clear();
    m_improveNote->hide();
    refreshImprove();
    GenerationRuns::ImprovementConfirmer confirmer = improvementConfirmer;
    if (!confirmer) {
        confirmer = [self](double credits) -> QCoro::Task<bool> {
            // If the controls have gone by the time the price is asked, the answer is no, so
            // nothing is paid without a question.
            if (!self)
                co_return false;
            auto asking = self->askToPayImprovement(credits);
            co_return co_await std::move(asking);
        };
    }
    QString note;
    try {
        auto improving = m_runs->improvePrompt(sent, mode, std::move(confirmer));
        const auto [improved, credits] = co_await std::move(improving);
        // The model is tested here and the controls only further down. An improvement therefore
        // reaches the draft even if this widget was closed while the call ran.
        if (!model)
            co_return;
        // The person's own edits made meanwhile win over the improvement; a checked-again one also fills a blank
        // prompt (the page after a relaunch). Only this page's words take it: another page shown meanwhile keeps its own.
        if (model->draft().kind == page
            && (takesImprovement(sent, model->draft().prompt) || (held && model->draft().prompt.trimmed().isEmpty()))) {
            editModelDraft(*model, [&improved](GenerationDraft &draft) { draft.prompt = improved; });
        }
        note = improvedNote(credits, billingview::interfaceLanguage(*model),
            [&model](const QString &key) { return model->localized(key); });
    } catch (const CancellationError &) {
        co_return;
    } catch (...) {
        note = runErrorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_improving = false;
    m_improveNote->setText(note);
    m_improveNote->setVisible(!note.isEmpty());
    refreshImprove();
}

// Takes the answer of a call known by its receipt, as long as both the sent and the improved
// prompt can be read from it. A draft edited meanwhile keeps its words, but the note with the cost
// is shown either way.
void CreateControls::takeImprovement(const ConfirmedCallReceipt &sent, const std::optional<JSONValue::Object> &answer)
{
    if (!m_model || m_improving || sent.road != QLatin1String("create.improvePrompt") || !answer)
        return;
    const auto member = [](const JSONValue::Object &object, const char *name) -> std::optional<QString> {
        const auto found = object.find(QString::fromLatin1(name));
        return found == object.end() ? std::nullopt : found->second.stringValue();
    };
    const std::optional<QString> improved = member(*answer, "enhanced_prompt");
    const std::optional<QString> asked = member(sent.arguments, "prompt");
    if (!improved || improved->isEmpty() || !asked)
        return;
    const GenerationDraft &draft = m_model->draft();
    if (draft.kind == m_page && (takesImprovement(*asked, draft.prompt) || draft.prompt.trimmed().isEmpty()))
        editModelDraft(*m_model, [&improved](GenerationDraft &edited) { edited.prompt = *improved; });
    const QString note = improvedNote(sent.expectedCost, billingview::interfaceLanguage(*m_model),
        [model = m_model](const QString &key) { return model->localized(key); });
    m_improveNote->setText(note);
    m_improveNote->setVisible(!note.isEmpty());
    refreshImprove();
}

// Asks in a window-modal box and waits without blocking the event loop. Only a click on the pay
// button gives true; Escape counts as Cancel. Nothing after the wait touches this object.
QCoro::Task<bool> CreateControls::askToPayImprovement(double credits)
{
    QPointer<QMessageBox> question = new QMessageBox(this);
    question->setObjectName(QStringLiteral("CreateControls.improveQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    const QString title = text("Improve the prompt for %@ cr?")
                              .replace(QLatin1String("%@"), paidPriceText(PaidCallQuote{credits}, billingview::interfaceLanguage(*m_model)));
    question->setWindowTitle(title);
    question->setText(title);
    QPushButton *pay = question->addButton(text("Improve"), QMessageBox::AcceptRole);
    QPushButton *cancel = question->addButton(text("Cancel"), QMessageBox::RejectRole);
    question->setDefaultButton(pay);
    question->setEscapeButton(cancel);
    // The answer is taken when the question ends (closed without a button: no).
    Completion<bool> answer;
    connect(question, &QDialog::finished, question,
        [answer, question, pay]() mutable { answer.complete(question && question->clickedButton() == pay); });
    // Covers a box that is destroyed without finishing, for instance along with its parent; the
    // waiting coroutine would otherwise not be resumed. After an ordinary finish the box is
    // deleted too, so this call then comes second, behind the real answer.
    connect(question, &QObject::destroyed, [answer]() mutable { answer.complete(false); });
    question->open();
    co_return co_await answer.wait();
}

} // namespace tessary
