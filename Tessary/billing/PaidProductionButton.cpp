/*
 * Prices, confirms and starts one paid action from a single button, with the state of the work
 * held in m_operation. Quoting needs an account scope, the button's storyboard selected and a
 * thread id, which ensureThread fetches once and keeps. The operation's signals then lead to
 * redraw, which derives the visible state from scratch. A press quotes first if there is no price,
 * then runs at once or opens a dialog whose answer starts the run. Clicks, quotes and runs use
 * separate task slots, and their coroutines check a QPointer before touching the widget again
 * after an await. The free functions turn a price into labels, dialog buttons and text without
 * needing the widget.
 */
#include "Tessary/billing/PaidProductionButton.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/SpendRuleViews.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/ui/MessageBoxButtons.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

using Kind = ScenePaidAction::Price::Kind;

// The English text itself is the lookup key, so changing a literal passed here also changes which
// translation is looked up.
QString text(const char *key, const QString &language)
{
    return applicationText(QString::fromUtf8(key), language);
}

// A price as the run sends it, written as every paid button and question writes one.
QString shown(double credits, const QString &language)
{
    return paidPriceText(PaidCallQuote{credits, std::nullopt, std::nullopt}, language);
}

// Created empty and hidden; redraw decides when a note shows. Selectable notes are the ones
// carrying error text, so that it can be copied.
QLabel *captionNote(QWidget *parent, const QColor &color, bool selectable)
{
    QLabel *note = billingview::label({}, 11, parent, -1, true);
    billingview::setTextColor(note, color);
    if (selectable)
        note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note->hide();
    return note;
}

// A caller of the hub's workspace tools for the account `scope` names; a call made once the hub is gone throws.
WorkspaceToolCaller workspaceToolCaller(QPointer<WorkspaceToolHub> hub, QString scope)
{
    // Hub and scope are captured by value, but they live in the lambda object and not in the
    // coroutine's frame. The caller object must therefore be kept until the calls made through it
    // have finished.
    return [hub, scope](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
        if (!hub)
            throw MCPClientError::invalidResponse();
        co_return co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), scope);
    };
}

} // namespace

std::optional<double> paidPriceCredits(const ScenePaidAction::Price &price)
{
    switch (price.kind) {
    case Kind::credits:
    case Kind::estimate: return price.amount;
    case Kind::unpriced: return 0.0;
    case Kind::unavailable:
    case Kind::unknown:
    case Kind::loading:
    case Kind::notNamed: return std::nullopt;
    }
    return std::nullopt;
}

// Only a fixed price of exactly 0 reads as free: title "Render" gives "Render · free". An estimate
// of 0 keeps its estimate wording. An unpriced action shows the bare title, so the label does not
// claim it is free although paidPriceCredits gives 0 for it.
QString paidButtonLabel(const QString &title, const ScenePaidAction::Price &price, const QString &language)
{
    switch (price.kind) {
    case Kind::credits:
        if (price.amount == 0)
            return mcp::fillFormat(text("%@ · free", language), {title});
        return mcp::fillFormat(text("%@ · %@ cr", language), {title, shown(price.amount, language)});
    case Kind::estimate:
        return mcp::fillFormat(text("%@ · ≈ %@ cr, estimate", language), {title, shown(price.amount, language)});
    default: return title;
    }
}

// Without a usable price only Cancel is offered. A new estimate of 30 gives three buttons: confirm
// the estimate, confirm and remember, and Cancel. The same price on a pending request gives just
// "Resume checking" and Cancel.
std::vector<PaidConfirmAction> paidConfirmActions(const ScenePaidAction::Price &price, bool pending, SpendKind kind,
    const QString &language)
{
    std::vector<PaidConfirmAction> actions;
    const auto credits = paidPriceCredits(price);
    if (credits) {
        QString title;
        // The order matters. Pending goes first because nothing new is being bought, and unpriced
        // has to be caught before the last branches, since its 0 credits would otherwise be titled
        // as free.
        if (pending)
            title = text("Resume checking", language);
        else if (price.kind == Kind::unpriced)
            title = text("Confirm", language);
        else if (price.kind == Kind::estimate)
            title = mcp::fillFormat(text("Confirm the estimate · ≈ %@ cr", language), {shown(*credits, language)});
        else if (*credits != 0)
            title = mcp::fillFormat(text("Confirm · %@ cr", language), {shown(*credits, language)});
        else
            title = text("Confirm · free", language);
        actions.push_back({PaidConfirmAction::Role::run, title});
        // A remembered limit makes sense only for a new charge above zero, so free, unpriced and
        // pending actions do not offer one.
        if (*credits > 0 && !pending)
            actions.push_back({PaidConfirmAction::Role::runAndRemember, spendRuleConfirmTitle(kind, *credits, language)});
    }
    actions.push_back({PaidConfirmAction::Role::cancel, text("Cancel", language)});
    return actions;
}

// Builds up to three lines: the explanation, a sentence on how binding the price is, and the
// above-usual warning if there is one. The default sentence covers fixed prices, including free
// ones.
QString paidConfirmMessage(const QString &explanation, const ScenePaidAction::Price &price,
    const std::optional<QString> &aboveUsual, const QString &language)
{
    const char *sentence = "The price comes from the server. Nothing is charged until you confirm.";
    if (price.kind == Kind::unpriced)
        sentence = "This server does not name a price here; assembling uses clips that are already paid for.";
    else if (price.kind == Kind::estimate)
        sentence = "This is the server's estimate, not a fixed price: the work can cost more. Nothing is charged "
                   "until you confirm.";
    QString message = explanation + QLatin1Char('\n') + text(sentence, language);
    if (aboveUsual)
        message += QLatin1Char('\n') + *aboveUsual;
    return message;
}

// Joins the four parts with slashes, for example "acc/s1/shot/render". Without a scope the same
// button gives "/s1/shot/render", so an account becoming available changes the key and leads to a
// new quote.
QString paidQuoteKey(const std::optional<QString> &scope, const QString &storyboardID, const QString &target,
    const QString &action)
{
    return scope.value_or(QString()) + QLatin1Char('/') + storyboardID + QLatin1Char('/') + target + QLatin1Char('/')
        + action;
}

// --- The button

PaidProductionButton::PaidProductionButton(AppModel &model, Setup setup, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_credits(Credits::of(model))
    , m_projects(StoryboardProjects::of(model))
    , m_hub(WorkspaceToolHub::of(model))
    , m_setup(std::move(setup))
    , m_language(billingview::interfaceLanguage(model))
    , m_operation(new ScenePaidAction(*model.environment().defaults, *model.environment().sleeper, &model.savedWork(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    m_progress = new QProgressBar(this);
    // A range from 0 to 0 puts the bar in Qt's busy mode, since the work reports no percentage
    // here.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(16, 16);
    m_progress->hide();
    m_button = new TessaryButton(ButtonKind::secondary, this);
    m_button->setToolTip(m_setup.explanation);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_progress);
    row->addWidget(m_button, 1);
    layout->addLayout(row);
    // Beside a lost request's Check again: let it go and price a new, charged one.
    m_makeAnother = new TessaryButton(ButtonKind::quiet, text("Make another · charged again", m_language), this);
    m_makeAnother->hide();
    layout->addWidget(m_makeAnother);

    m_notNamedNote = captionNote(this, billingview::secondaryTextColor(), false);
    m_notNamedNote->setText(text(
        "This server does not name the price of this action yet, so it cannot be confirmed here.", m_language));
    m_startedNote = captionNote(this, namedColor(NamedColor::appMint), false);
    m_startedNote->setText(QStringLiteral("✓ ")
        + text("Started. The result appears in the project when it is ready.", m_language));
    m_errorNote = captionNote(this, namedColor(NamedColor::appCoral), true);
    m_unavailableNote = captionNote(this, namedColor(NamedColor::appCoral), true);
    for (QLabel *note : {m_notNamedNote, m_startedNote, m_errorNote, m_unavailableNote})
        layout->addWidget(note);
    m_getCredits = billingview::getCreditsButton(m_credits, m_language, this);
    layout->addWidget(m_getCredits, 0, Qt::AlignLeft);

    connect(m_button, &QPushButton::clicked, this, [this] {
        QPointer<PaidProductionButton> self(this);
        // The task holds a QPointer and not the raw this, because the widget can be destroyed
        // before or while the press is handled.
        m_clickSlot.start([self](CancellationToken) -> QCoro::Task<> {
            if (self)
                co_await self->press();
        });
    });
    connect(m_makeAnother, &QPushButton::clicked, this, [this] {
        m_operation->makeAnother();
        // Still held (the disk refused to set it aside): its line says so, and nothing new is priced.
        if (m_operation->lost())
            return;
        QPointer<PaidProductionButton> self(this);
        m_quoteSlot.start([self](CancellationToken) -> QCoro::Task<> {
            if (self)
                co_await self->refreshQuote();
        });
    });
    // The five signals share one slot, which works because redraw reads the whole state each time,
    // so the order in which they arrive does not matter.
    for (auto signal : {&ScenePaidAction::busyChanged, &ScenePaidAction::errorChanged, &ScenePaidAction::completeChanged,
             &ScenePaidAction::pendingChanged, &ScenePaidAction::currentPriceChanged})
        connect(m_operation, signal, this, &PaidProductionButton::redraw);
    // Its held request followed to its end elsewhere (Activity's Check again): the work is under way as after a run of
    // its own (a run of its own is still busy as it completes, and says so itself).
    connect(m_operation, &ScenePaidAction::completeChanged, this, [this] {
        if (!m_operation->complete() || m_operation->busy())
            return;
        m_runSlot.start([self = QPointer<PaidProductionButton>(this)](CancellationToken) -> QCoro::Task<> {
            if (!self)
                co_return;
            // The projects are refreshed before onStarted is called, in the same order as in run.
            // The widget is checked again after the wait because its setup is read next.
            if (QPointer<StoryboardProjects> projects = self->m_projects) {
                co_await projects->refreshStoryboards();
                if (!self)
                    co_return;
            }
            if (self->m_setup.onStarted)
                self->m_setup.onStarted();
        });
    });
    // Both sources are optional: without them the button still works but gets no automatic new
    // quote from that side.
    if (m_credits)
        connect(m_credits, &Credits::accountChanged, this, &PaidProductionButton::quoteWhenKeyChanges);
    if (m_projects)
        connect(m_projects, &StoryboardProjects::openStoryboardChanged, this, &PaidProductionButton::quoteWhenKeyChanges);
    // The first state is drawn before the first quote is asked for, so the button already has its
    // label and enabled state while the price is on its way.
    redraw();
    quoteWhenKeyChanges();
}

// Empty when the hub is gone or has no account. Quoting, running and the button's enabled state
// all depend on this value.
std::optional<QString> PaidProductionButton::scope() const
{
    return m_hub ? m_hub->accountScope() : std::nullopt;
}

// Guards both quoting and running, so neither goes ahead while another storyboard is selected.
bool PaidProductionButton::filmIsOpen() const
{
    return m_projects && m_projects->selectedStoryboardID() == m_setup.storyboardID;
}

std::optional<double> PaidProductionButton::priceCredits() const
{
    return paidPriceCredits(m_operation->price());
}

SpendKind PaidProductionButton::spendKind() const
{
    return spendKindForPaidAction(m_setup.action, m_setup.parameters);
}

// A lost request takes precedence over the price, because a press then asks for the held request
// again and does not buy anything new.
QString PaidProductionButton::label() const
{
    if (m_operation->lost())
        return text("Check again", m_language);
    return paidButtonLabel(m_setup.title, m_operation->price(), m_language);
}

std::vector<PaidConfirmAction> PaidProductionButton::confirmActions() const
{
    return paidConfirmActions(m_operation->price(), m_operation->pending(), spendKind(), m_language);
}

QString PaidProductionButton::confirmMessage() const
{
    // The warning names the figure the dialog's buttons show.
    const auto credits = priceCredits();
    const auto aboveUsual = m_credits
        ? m_credits->spendRules().aboveUsualText(spendKind(), credits,
              m_language)
        : std::nullopt;
    return paidConfirmMessage(m_setup.explanation, m_operation->price(), aboveUsual, m_language);
}

// Starts a quote only when the key differs from the last one, so repeated signals for the same
// account and target cost no extra request.
void PaidProductionButton::quoteWhenKeyChanges()
{
    const QString key = paidQuoteKey(scope(), m_setup.storyboardID, m_setup.target, m_setup.action);
    if (m_quotedKey == key)
        return;
    // Recorded before the request starts, so a second signal arriving during the quote does not
    // start another.
    m_quotedKey = key;
    // Without a price on the button, nothing is asked in advance: the first press fetches the
    // quote.
    if (!m_setup.priceOnButton || m_hiddenForGood)
        return;
    QPointer<PaidProductionButton> self(this);
    m_quoteSlot.start([self](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->refreshQuote();
    });
}

// Derives every visible part from the operation, the scope and m_failure. It can be called at any
// moment and as often as needed, and keeps nothing but the m_hiddenForGood flag.
void PaidProductionButton::redraw()
{
    const ScenePaidAction::Price &price = m_operation->price();
    if (m_setup.priceOnButton && (price.kind == Kind::unavailable || price.kind == Kind::notNamed)) {
        // Hidden for the rest of the view's life, its quoting included.
        m_hiddenForGood = true;
        m_quoteSlot.cancel();
    }
    setVisible(!m_hiddenForGood);
    // Waiting for a price counts as work too, which keeps the button disabled until the quote is
    // in.
    const bool working = m_operation->busy() || price.kind == Kind::loading;
    m_progress->setVisible(working);
    m_button->setIcon(working ? QIcon() : symbolIcon(m_setup.symbol));
    m_button->setText(label());
    // Its description is what a press does: over a held request, asking for it again, which spends nothing.
    m_button->setToolTip(m_operation->lost() ? text(heldCallButtonHelpText(HeldCallButton::checkAgain).toUtf8().constData(), m_language)
                                             : m_setup.explanation);
    // An unavailable price does not disable the button: a press finds no price and asks for a new
    // quote. A price the server does not name does disable it, with the note below saying why.
    m_button->setEnabled(!working && price.kind != Kind::notNamed && scope().has_value());
    m_notNamedNote->setVisible(price.kind == Kind::notNamed);
    m_startedNote->setVisible(m_operation->complete());
    m_makeAnother->setVisible(m_operation->lost() && !working);
    // A failure to get the thread is shown ahead of the operation's own error, because the
    // operation has not been asked anything in that case.
    const std::optional<QString> error = m_failure ? m_failure : m_operation->error();
    m_errorNote->setText(error.value_or(QString()));
    m_errorNote->setVisible(error.has_value());
    m_getCredits->setVisible(billingview::offersGetCredits(m_credits, error));
    // The reason is shown only on buttons that do not carry their price, since the others are
    // hidden altogether when the price is unavailable.
    const bool unavailable = price.kind == Kind::unavailable && !price.reason.isEmpty() && !m_setup.priceOnButton;
    m_unavailableNote->setText(unavailable ? price.reason : QString());
    m_unavailableNote->setVisible(unavailable);
    // Emitted last, so listeners see labels, notes and visibility already up to date.
    emit redrawn();
}

// Asks for the thread on first use and keeps the id for later quotes and runs. Errors are passed
// on to refreshQuote, which turns them into the visible message.
QCoro::Task<QString> PaidProductionButton::ensureThread(QString scope)
{
    if (m_thread) {
        // A copy: QCoro's co_return moves from any non-const lvalue, which would empty the kept thread.
        const QString thread = *m_thread;
        co_return thread;
    }
    if (!m_hub)
        throw MCPClientError::invalidResponse();
    QPointer<PaidProductionButton> self(this);
    const QString id = co_await askFilmThread(*m_hub, m_setup.storyboardID, scope);
    // The id is stored only if the widget still exists, but it is returned either way.
    if (self)
        m_thread = id;
    co_return id;
}

// Returns nothing, because the new price arrives through the operation's signals. With no account
// or with another storyboard selected it ends quietly and leaves the current price in place.
QCoro::Task<> PaidProductionButton::refreshQuote()
{
    const auto scope = this->scope();
    if (!scope || !filmIsOpen())
        co_return;
    QPointer<PaidProductionButton> self(this);
    // An old failure is cleared and redrawn before the wait, so the previous message does not
    // stand beside a new attempt.
    m_failure.reset();
    redraw();
    QString threadID;
    try {
        threadID = co_await ensureThread(*scope);
    } catch (...) {
        // Read inside the handler, because std::current_exception refers to the error only while
        // it is being handled.
        const QString message = connectionErrorText(std::current_exception());
        if (self) {
            m_failure = message;
            redraw();
        }
        co_return;
    }
    // The hub is checked again as well, since it too can disappear while the thread is being
    // fetched.
    if (!self || !m_hub)
        co_return;
    WorkspaceToolCaller call = workspaceToolCaller(m_hub, *scope);
    co_await m_operation->quote(m_setup.action, m_setup.parameters, threadID, *scope, m_setup.target, std::move(call));
}

// Decides what a click means. On a button without an advance price, one press both fetches the
// quote and goes on to the question or the run.
QCoro::Task<> PaidProductionButton::press()
{
    QPointer<PaidProductionButton> self(this);
    // A completed run needs a new quote as well, so that the next one is not confirmed at the
    // price of the last.
    if (!priceCredits() || m_operation->complete()) {
        co_await refreshQuote();
        if (!self)
            co_return;
    }
    // Read again after the quote. If there is still no price the press ends here, and whatever
    // redraw shows tells the reason.
    const auto credits = priceCredits();
    if (!credits)
        co_return;
    if (m_operation->lost()) {
        // Check again: the same request as confirmed, nothing new to confirm.
        co_await run(*credits);
        co_return;
    }
    // Comes before the standing rule below, so a pending request is put to the person even when a
    // remembered limit would cover the amount.
    if (m_operation->pending()) {
        openDialog();
        co_return;
    }
    // The person's spending rule for this kind of work covers the amount, so no dialog is opened.
    // Without a credits object the question is asked.
    if (m_credits && m_credits->goesOnWithoutAsking(spendKind(), *credits)) {
        co_await run(*credits);
        co_return;
    }
    openDialog();
}

// Runs the operation at the credits the caller settled on. The press, the dialog and the
// remembered rule all end up here.
QCoro::Task<> PaidProductionButton::run(double credits)
{
    const auto scope = this->scope();
    // The thread is not fetched here: it has to be there from an earlier quote. Scope and
    // storyboard are checked afresh because either may have changed while the dialog was open.
    if (!scope || !m_thread || !filmIsOpen() || !m_hub)
        co_return;
    QPointer<PaidProductionButton> self(this);
    WorkspaceToolCaller call = workspaceToolCaller(m_hub, *scope);
    co_await m_operation->run(m_setup.action, credits, *m_thread, *scope, m_setup.target, std::move(call),
        PaidWorkPlace{m_setup.storyboardID, std::nullopt, std::nullopt});
    // Only a completed run refreshes the projects and reports a start. Otherwise the operation's
    // own state, drawn by redraw, tells what happened.
    if (!self || !m_operation->complete())
        co_return;
    if (QPointer<StoryboardProjects> projects = m_projects) {
        co_await projects->refreshStoryboards();
        if (!self)
            co_return;
    }
    if (m_setup.onStarted)
        m_setup.onStarted();
}

// Uses the run slot because the dialog is answered after press has ended, so there is no click
// task left to run it in.
void PaidProductionButton::startRun(double credits)
{
    QPointer<PaidProductionButton> self(this);
    m_runSlot.start([self, credits](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->run(credits);
    });
}

// The limit is stored before the run starts and is not taken back here if the run fails. It is set
// for this button's kind of spending only. Without a credits object the run simply starts.
void PaidProductionButton::confirmAndRemember(double credits)
{
    if (m_credits)
        m_credits->spendRules().setLimit(SpendRules::suggestedCeiling(credits), spendKind());
    startRun(credits);
}

void PaidProductionButton::openDialog()
{
    // A dialog left from an earlier press is dropped first, so only the newest one can be
    // answered. The deletion is deferred to the event loop, so events it is still handling can
    // finish.
    if (m_dialog)
        m_dialog->deleteLater();
    auto *dialog = new QMessageBox(this);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(m_setup.title);
    dialog->setText(m_setup.title);
    dialog->setInformativeText(confirmMessage());
    for (const PaidConfirmAction &action : confirmActions()) {
        // Both confirming buttons share the accept role, so the role alone cannot tell them apart.
        // The captured action role is what decides whether a limit is remembered.
        const auto role = action.role == PaidConfirmAction::Role::cancel ? QMessageBox::RejectRole
                                                                          : QMessageBox::AcceptRole;
        QPushButton *button = dialog->addButton(action.title, role);
        const PaidConfirmAction::Role chosen = action.role;
        connect(button, &QPushButton::clicked, this, [this, chosen] { chooseDialogAction(chosen); });
    }
    // The dialog frees itself once closed, whichever button or key closed it, so the widget does
    // not collect old ones.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    m_dialog = dialog;
    // This returns at once instead of blocking, so the answer arrives later through the click
    // connections above.
    dialog->open();
}

void PaidProductionButton::chooseDialogAction(PaidConfirmAction::Role role)
{
    // The price the dialog offered is the one the operation holds while the dialog is open.
    const auto credits = priceCredits();
    // Cancelling, or a price that is no longer there, starts nothing and leaves the operation as
    // it was.
    if (!credits || role == PaidConfirmAction::Role::cancel)
        return;
    if (role == PaidConfirmAction::Role::runAndRemember)
        confirmAndRemember(*credits);
    else
        startRun(*credits);
}

QAbstractButton *PaidProductionButton::dialogButton(const QString &title) const
{
    return messageBoxButton(m_dialog, title);
}

} // namespace tessary
