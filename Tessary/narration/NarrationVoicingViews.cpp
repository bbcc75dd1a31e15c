/*
 * Shows two buttons, one for scenes waiting for a voice and one for scenes whose voice is out of
 * date, and leads a press through pricing, confirmation and voicing. A press hands its scenes to
 * NarrationState, which prices them and either voices them at once or answers that the person must
 * be asked; then a message box opens and its choice goes back to the state. Both buttons share the
 * state's one voice batch, so they are busy together. Their look is rebuilt from the batch in
 * redraw() whenever the state, the saved work, the scene lists or the language change.
 */
#include "Tessary/narration/NarrationVoicingViews.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/billing/SpendRuleViews.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/narration/NarrationVoiceBatch.h"
#include "Tessary/ui/MessageBoxButtons.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

namespace tessary {

namespace {

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

QString counted(const char *key, qsizetype count)
{
    // The pattern is translated first and the number filled in afterwards, so one translation
    // serves all counts: 3 in "Voice %lld waiting" reads "Voice 3 waiting" in English.
    return mcp::fillFormat(text(key), {QString::number(count)});
}

QProgressBar *miniProgress(QWidget *parent)
{
    auto *progress = new QProgressBar(parent);
    // An equal minimum and maximum of 0 makes Qt show a busy indicator without a percentage, which
    // suits work of unknown length.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(16, 16);
    progress->hide();
    return progress;
}

} // namespace

QString voiceWaitingTitle(qsizetype count)
{
    return counted("Voice %lld waiting", count);
}

QString revoiceOutOfDateTitle(qsizetype count)
{
    return counted("Re-voice %lld out of date", count);
}

// `item` counts from 1: redraw() passes the number of finished scenes plus one.
QString voicingProgressText(qsizetype item, qsizetype count)
{
    return mcp::fillFormat(text("Voicing %lld of %lld"), {QString::number(item), QString::number(count)});
}

QString voiceConfirmTitle(qsizetype count, double total)
{
    // One scene has a text of its own because the counted pattern is plural. The total goes
    // through the same price formatting as other paid calls, in the current language.
    return (count == 1 ? text("Voice 1 scene") : counted("Voice %lld scenes", count)) + QStringLiteral(" · ")
        + paidPriceCreditsText(PaidCallQuote{total}, AppLanguage::current());
}

QString voiceConfirmMessage()
{
    return text("Each scene is voiced at the price the server named; the charge follows the length of the take.");
}

NarrationVoiceButtons::NarrationVoiceButtons(NarrationState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
    , m_waitingProgress(miniProgress(this))
    , m_waiting(new TessaryButton(ButtonKind::secondary, this))
    , m_outOfDateProgress(miniProgress(this))
    , m_outOfDate(new TessaryButton(ButtonKind::secondary, this))
{
    setObjectName(QStringLiteral("narrationVoiceButtons"));
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(8);
    layout->setColumnStretch(1, 1);
    layout->addWidget(m_waitingProgress, 0, 0);
    layout->addWidget(m_waiting, 0, 1);
    layout->addWidget(m_outOfDateProgress, 1, 0);
    layout->addWidget(m_outOfDate, 1, 1);
    for (TessaryButton *button : {m_waiting, m_outOfDate}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Keeps Enter from pressing one of these paid buttons when they sit in a dialog.
        button->setAutoDefault(false);
    }
    m_waiting->setObjectName(QStringLiteral("narrationVoiceWaiting"));
    m_outOfDate->setObjectName(QStringLiteral("narrationRevoiceOutOfDate"));
    // The title and the list are read at the moment of the press, so they match the latest
    // setScenes().
    connect(m_waiting, &QPushButton::clicked, this,
        [this] { pressed(m_waiting, voiceWaitingTitle(qsizetype(m_waitingScenes.size())), m_waitingScenes); });
    connect(m_outOfDate, &QPushButton::clicked, this,
        [this] { pressed(m_outOfDate, revoiceOutOfDateTitle(qsizetype(m_outOfDateScenes.size())), m_outOfDateScenes); });
    connect(&state, &NarrationState::changed, this, &NarrationVoiceButtons::redraw);
    // A held request set aside (Make another) or settled elsewhere: the button stops reading Check again at once.
    if (SavedWork *savedWork = state.voiceBatch().savedWork())
        connect(savedWork, &SavedWork::changed, this, &NarrationVoiceButtons::redraw);
    // Gives the buttons their first texts; both scene lists are still empty, so both buttons are
    // hidden until setScenes() brings scenes.
    retranslate();
}

void NarrationVoiceButtons::setScenes(std::vector<StoryboardScene> waiting, std::vector<StoryboardScene> outOfDate)
{
    m_waitingScenes = std::move(waiting);
    m_outOfDateScenes = std::move(outOfDate);
    redraw();
}

void NarrationVoiceButtons::pressed(TessaryButton *button, const QString &title, const std::vector<StoryboardScene> &scenes)
{
    // Over held requests the button is Check again: only those go, as they were confirmed; the other scenes are
    // priced and asked about by the next press.
    std::vector<StoryboardScene> held = m_state ? m_state->voiceBatch().heldScenes(scenes) : std::vector<StoryboardScene>{};
    // The button still read Check again, but its held request has gone since it was drawn. Going
    // on would price all the scenes under a button that promised only a check, so this press just
    // redraws and the next one acts on the new title.
    if (held.empty() && button->property("checksAgain").toBool()) {
        redraw();
        return;
    }
    // With five waiting scenes of which two are held, only those two go now; with none held, all
    // five go.
    startVoicing(title, held.empty() ? scenes : std::move(held));
}

void NarrationVoiceButtons::startVoicing(const QString &title, std::vector<StoryboardScene> scenes)
{
    // One test covers both buttons, since they share the batch: while one list is priced or
    // voiced, a press on the other does nothing.
    if (!m_state || m_state->voiceBatch().busy())
        return;
    m_batchTitle = title;
    QPointer<NarrationVoiceButtons> self(this);
    QPointer<NarrationState> state = m_state;
    // The task captures a guarded pointer to the state and its own copy of the scenes, so it needs
    // neither this widget nor its lists while it waits.
    m_voicing.start([state, scenes = std::move(scenes)](CancellationToken) -> QCoro::Task<NarrationState::Voicing> {
        if (!state)
            co_return NarrationState::Voicing::notReady;
        const NarrationState::Voicing outcome = co_await state->startVoicing(scenes);
        co_return outcome;
    },
        [self](NarrationState::Voicing outcome) {
            // Only `asking` needs the person. With `started` the scenes have already been voiced,
            // and with `notReady` there is no batch to confirm.
            if (self && outcome == NarrationState::Voicing::asking)
                self->openConfirmation();
        });
}

void NarrationVoiceButtons::openConfirmation()
{
    if (!m_state)
        return;
    if (m_dialog)
        m_dialog->deleteLater();
    const NarrationVoiceBatch &batch = m_state->voiceBatch();
    // Read once, so the amount on the confirm button and the amount offered as the rule's ceiling
    // are the same.
    const double total = batch.total();
    auto *dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("narrationVoiceConfirmation"));
    dialog->setWindowModality(Qt::WindowModal);
    // The title shows in the body as well: a window manager may hide a dialog's title.
    dialog->setWindowTitle(m_batchTitle);
    dialog->setText(m_batchTitle);
    dialog->setInformativeText(voiceConfirmMessage());
    QPushButton *confirm
        = dialog->addButton(voiceConfirmTitle(qsizetype(batch.items().size()), total), QMessageBox::AcceptRole);
    QPushButton *remember = nullptr;
    // A total of 0 gives no ceiling to remember, so the second button is left out and `remember`
    // stays null.
    if (total > 0) {
        remember = dialog->addButton(
            spendRuleConfirmTitle(SpendKind::narrationVoice, total, AppLanguage::current()), QMessageBox::AcceptRole);
    }
    QPushButton *cancel = dialog->addButton(text("Cancel"), QMessageBox::RejectRole);
    // Escape and closing the window count as Cancel, so neither can start a charge.
    dialog->setEscapeButton(cancel);
    connect(dialog, &QDialog::finished, this, [this, dialog, confirm, remember] {
        QAbstractButton *chosen = dialog->clickedButton();
        // A newer dialog may have taken this one's place; its pointer must not be cleared by the
        // old one finishing.
        if (m_dialog == dialog)
            m_dialog.clear();
        dialog->deleteLater();
        // The null test matters for the comparison with `remember`: without it, no chosen button
        // and a missing remember button would compare equal and start the voicing.
        if (chosen && chosen == confirm)
            voice(false);
        else if (chosen && chosen == remember)
            voice(true);
    });
    m_dialog = dialog;
    // open() returns at once, so the choice arrives in the finished handler, which has to be
    // connected before this.
    dialog->open();
}

QAbstractButton *NarrationVoiceButtons::confirmationButton(const QString &title) const
{
    return messageBoxButton(m_dialog, title);
}

void NarrationVoiceButtons::voice(bool remember)
{
    QPointer<NarrationState> state = m_state;
    m_voicing.start([state, remember](CancellationToken) -> QCoro::Task<> {
        if (state)
            co_await state->voiceConfirmed(remember);
    });
}

void NarrationVoiceButtons::redraw()
{
    const NarrationVoiceBatch *batch = m_state ? &m_state->voiceBatch() : nullptr;
    const bool busy = batch && batch->busy();
    // Stays 0 while the scenes are being priced, because the batch publishes its items only once
    // all have a price.
    const qsizetype items = batch ? qsizetype(batch->items().size()) : 0;
    const auto draw = [&](TessaryButton *button, QProgressBar *progress, const QString &title, const char *symbol,
                          const std::vector<StoryboardScene> &scenes) {
        // Asked separately for each button's own scenes, so one can read Check again while the
        // other keeps its title.
        const bool held = batch && !batch->heldScenes(scenes).empty();
        button->setVisible(!scenes.empty());
        button->setEnabled(!busy);
        progress->setVisible(!scenes.empty() && busy);
        button->setIcon(busy ? QIcon() : symbolIcon(QString::fromLatin1(symbol)));
        // With four items and one done this reads "Voicing 2 of 4", on both buttons. During
        // pricing, and while the film is read again after a run, there are no items, so the usual
        // text stays beside the progress indicator.
        button->setText(busy && items > 0 ? voicingProgressText(batch->done() + 1, items)
                : held                    ? text("Check again")
                                          : title);
        // Records what the button promises as it is drawn, so that pressed() can notice when the
        // held request has gone in the meantime.
        button->setProperty("checksAgain", held && !busy);
    };
    draw(m_waiting, m_waitingProgress, voiceWaitingTitle(qsizetype(m_waitingScenes.size())), "waveform",
        m_waitingScenes);
    draw(m_outOfDate, m_outOfDateProgress, revoiceOutOfDateTitle(qsizetype(m_outOfDateScenes.size())),
        "arrow.clockwise", m_outOfDateScenes);
}

void NarrationVoiceButtons::retranslate()
{
    redraw();
}

void NarrationVoiceButtons::changeEvent(QEvent *event)
{
    // Qt sends this event when a translator is installed or removed; the texts are set in code, so
    // they must be built again here.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace tessary
