/*
 * Paints the Create button, gathers what it depends on and carries a press through to a run.
 * createButtonInputs reads the model, the runs, the quotes and the credits into one value, which
 * submitDecision turns into a decision. CreateStart::submit then opens the credits purchase, asks
 * about a paid call that may already be under way, or starts the generation. The purchase and the
 * question finish later, so their callbacks look up again what they need. The actions offered
 * after a failure are carried out here as well.
 */
#include "Tessary/create/screen/CreateControls.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/create/screen/CreateQuotes.h"
#include "Tessary/ui/KeptCallLinks.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace tessary {

namespace {

constexpr int kButtonMinimumWidth = 132;
constexpr int kButtonHeight = 42;
// Applied on the left and on the right, so sizeHint counts it twice.
constexpr int kButtonPadding = 18;
constexpr qreal kButtonRadius = 12;
constexpr qreal kDisabledOpacity = 0.38;

// A start counts as busy from its preparation and quote on, not only once the run itself is going.
bool isBusy(const GenerationState &state)
{
    using enum GenerationState::Case;
    return state.which == preparing || state.which == quoting || state.which == running;
}

} // namespace

// --- CreateButton

CreateButton::CreateButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFont(uiFont(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    // Fixed both ways: layouts give the button exactly its sizeHint, so a change in the hint has
    // to be announced with updateGeometry.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Only the fill color depends on this, so a repaint is enough.
void CreateButton::setFree(bool free)
{
    if (free != m_free) {
        m_free = free;
        update();
    }
}

// The ring makes the size hint wider, so the layout is told before the repaint.
void CreateButton::setBusy(bool busy)
{
    if (busy != m_busy) {
        m_busy = busy;
        updateGeometry();
        update();
    }
}

QSize CreateButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A ring of 12 and a gap of 8. paintEvent uses the same sum, and the two must agree for the
    // contents to fit.
    const int spinner = m_busy ? 12 + 8 : 0;
    // A text 70 wide needs 70 + 36 = 106 and gets the minimum of 132. One 100 wide gets 136, or
    // 156 while busy.
    return {std::max(kButtonMinimumWidth, metrics.horizontalAdvance(text()) + spinner + 2 * kButtonPadding), kButtonHeight};
}

void CreateButton::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = colorSchemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the fill, the ring and the text fade together when the
    // button is disabled.
    painter.setOpacity(isEnabled() ? 1 : kDisabledOpacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kButtonRadius, kButtonRadius);
    painter.fillPath(shape, namedColor(m_free ? NamedColor::systemGreen : NamedColor::appAccent, scheme));
    const QColor white(Qt::white);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int spinner = m_busy ? 12 + 8 : 0;
    // Ring and text are centered as one block: in a busy button 156 wide with a text of 100, the
    // ring starts at 18 and the text at 38, which leaves 18 on the right.
    int x = (width() - textWidth - spinner) / 2;
    if (m_busy) {
        // A still mark of work in progress: three quarters of a ring.
        painter.setPen(QPen(white, 1.6, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree and run counterclockwise from three o'clock, so the
        // arc starts at the top and leaves the upper right quarter open.
        painter.drawArc(QRectF(x, (height() - 12) / 2.0, 12, 12), 90 * 16, 270 * 16);
        x += spinner;
    }
    painter.setPen(white);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, textWidth + 1, height()), int(Qt::AlignLeading | Qt::AlignVCenter), text());
}

bool CreateControls::hasPricingPage() const
{
    return createHasPricingPage(m_credits);
}

// The checks run left to right: no credits, no function set and a function that returns no address
// each give false, and an unset function is not called.
bool createHasPricingPage(const Credits *credits)
{
    // The credits' own road to the pricing page (the workspace's, as the program installs it).
    return credits && credits->pricingPageURL && credits->pricingPageURL().has_value();
}

// Takes everything from its arguments, so it needs no CreateControls. The key picks the quote
// whose status is reported and should belong to the draft's present settings. Without runs the
// inputs keep their defaults.
CreateButtonInputs createButtonInputs(const AppModel &model, const CreateQuotes &quotes, const QString &key)
{
    CreateButtonInputs inputs;
    const GenerationRuns *runs = GenerationRuns::of(model);
    if (!runs)
        return inputs;
    const GenerationDraft &draft = model.draft();
    const bool running = isBusy(model.generationState());
    // Work under way is either this page's or someone else's, never both. A run of another page
    // sets busyElsewhere alone; storyboard work that is not this page's sets busyWithFilm as well.
    inputs.busy = running && model.generationStateIsOfPage(draft.kind);
    inputs.busyElsewhere = running && !inputs.busy;
    inputs.busyWithFilm = inputs.busyElsewhere && model.generationStateIsStoryboardWork();
    inputs.invalid = runs->validateDraft().has_value();
    inputs.hasTool = runs->selectedTool().has_value();
    inputs.kind = draft.kind;
    inputs.videoRelaxed = draft.videoRelaxed;
    inputs.durationSeconds = draft.durationSeconds;
    for (const VideoShot &shot : draft.videoShots)
        inputs.shotSeconds.push_back(shot.seconds);
    inputs.status = quotes.status(key);
    const Credits *credits = Credits::of(model);
    if (credits)
        inputs.balance = credits->storyChatBalance();
    inputs.hasPricingPage = createHasPricingPage(credits);
    return inputs;
}

// Computes the settings key afresh on each call, so a caller that asks again later gets the quote
// status of the settings in force by then.
CreateButtonInputs CreateControls::buttonInputs() const
{
    if (!m_model || !m_runs)
        return {};
    return createButtonInputs(*m_model, *m_quotes, settingsKeyNow());
}

// --- CreateStart

CreateStart::CreateStart(AppModel &model, QWidget *owner)
    : QObject(owner)
    , m_model(&model)
    , m_owner(owner)
{
}

// Without a model the key itself is shown, which is the English wording.
QString CreateStart::text(const char *key) const
{
    const QString source = QString::fromUtf8(key);
    return m_model ? m_model->localized(source) : source;
}

// inputsNow is a function rather than a value because it is asked twice: once to decide on the
// press, and again when the run really starts. afterPurchase and beforeStart may be empty.
void CreateStart::submit(std::function<CreateButtonInputs()> inputsNow, std::function<void()> afterPurchase,
    std::function<void()> beforeStart)
{
    GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
    if (!runs || !inputsNow)
        return;
    const CreateButtonInputs inputs = inputsNow();
    const SubmitDecision decision = submitDecision(inputs);
    if (decision.which == SubmitDecision::Case::buyCredits) {
        Credits *credits = Credits::of(*m_model);
        if (!credits)
            return;
        // The need and the callback are in place before the purchase is shown. Nothing is started
        // on this path.
        credits->setPurchaseNeed(decision.price);
        credits->setAfterPurchase([afterPurchase] {
            if (afterPurchase)
                afterPurchase();
        });
        credits->showBuyCredits();
        return;
    }
    // Runs at once or only after the question is answered, so it holds copies of the callbacks and
    // looks the runs up again. Asking inputsNow anew gives the price as it stands then, not as it
    // was at the press.
    const auto start = [this, inputsNow, beforeStart](GenerationRuns::KeptReceiptChoice choice) {
        GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
        if (!runs)
            return;
        if (beforeStart)
            beforeStart();
        runs->beginAwaitingCreateResult();
        // The price on the button goes with the run; the run asks for its own quote, and the confirmation shows it
        // before anything is charged.
        runs->startGeneration(submitDecision(inputsNow()).price, choice);
    };
    // Looks for a paid call already held for this provider and draft. With none there is nothing
    // to ask, and the run starts directly.
    const std::optional<ConfirmedCallReceipt> standing = runs->standingReceipt(m_model->selectedProviderID(), m_model->draft());
    if (!standing) {
        start(GenerationRuns::KeptReceiptChoice::checkFirst);
        return;
    }
    // A call that is never sent again (no operation id) is looked for in My work: the question offers no check.
    const bool repeatable = heldCallButton(&m_model->savedWork(), *standing) == HeldCallButton::checkAgain;
    // The same paid work may be under way already: checking on it is the default, making another the choice.
    if (m_question)
        return;
    auto *question = new QMessageBox(m_owner);
    question->setObjectName(QStringLiteral("CreateControls.keptCallQuestion"));
    // The box deletes itself once closed, so nothing here has to.
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    // One that can be checked is asked about as such; one that is never sent again is looked for in My work.
    const QString title = repeatable ? text("A paid request may already be running. Check on it first?")
                                     : text("A paid request may already have made this. Look in My work first?");
    question->setWindowTitle(title);
    question->setText(title);
    question->setInformativeText(repeatable
            ? text("Its answer was lost on the way. Check again asks for it without paying twice; "
                   "Make another starts a new piece, which is charged.")
            : runs->keptCallText(*standing) + u' ' + text("Make another starts a new piece, which is charged."));
    // Exactly one of these two gets a button and the other stays null, which is why the handler
    // tests each before comparing it with the clicked button.
    QPushButton *check = nullptr;
    QPushButton *look = nullptr;
    if (repeatable) {
        check = question->addButton(text("Check again"), QMessageBox::AcceptRole);
        check->setObjectName(QStringLiteral("CreateControls.keptCallQuestion.checkAgain"));
    } else {
        look = question->addButton(text("Look in My work"), QMessageBox::AcceptRole);
        look->setObjectName(QStringLiteral("CreateControls.keptCallQuestion.lookInMyWork"));
    }
    QPushButton *another = question->addButton(text("Make another"), QMessageBox::DestructiveRole);
    another->setObjectName(QStringLiteral("CreateControls.keptCallQuestion.makeAnother"));
    QPushButton *cancel = question->addButton(text("Cancel"), QMessageBox::RejectRole);
    // Enter takes the choice that starts no new charged piece, and Escape takes Cancel, for which
    // the handler does nothing.
    question->setDefaultButton(check ? check : look);
    question->setEscapeButton(cancel);
    m_question = question;
    // Kept from the moment of asking, since the draft may change while the question is open. A
    // check still goes to this kind and this call then, whereas Make another is dropped.
    const CreationKind kind = m_model->draft().kind;
    const QUuid standingID = standing->id;
    connect(question, &QDialog::finished, this, [this, question, check, look, another, start, kind, standingID] {
        if (m_question == question)
            m_question.clear();
        GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
        if (!runs)
            return;
        // Another page shown meanwhile makes nothing of this one's.
        if (m_model->draft().kind != kind && question->clickedButton() == another)
            return;
        // The call the question is about, and no other.
        if (check && question->clickedButton() == check)
            runs->checkAgain(kind, standingID);
        else if (look && question->clickedButton() == look)
            lookInMyWork(*m_model);
        else if (question->clickedButton() == another)
            start(GenerationRuns::KeptReceiptChoice::makeAnother);
    });
    // Returns at once, unlike exec; the answer arrives in the finished handler. Until then
    // m_question is set, and a second press that gets as far as the question opens no other.
    question->open();
}

void CreateControls::submit()
{
    // A Create page makes only its own kind.
    if (!showsOwnDraft())
        return;
    // The callbacks can outlive these controls, as the one left with the credits waits for a
    // purchase. Each therefore tests the pointer, which turns null when the controls are
    // destroyed.
    const QPointer<CreateControls> self(this);
    m_start->submit([self] { return self ? self->buttonInputs() : CreateButtonInputs{}; },
        [self] {
            if (self)
                self->afterPurchase();
        },
        [self] {
            // Forgets the draft of the last failure, so that refreshRunLine records a new one if
            // this start fails too and does not compare the draft with an old one.
            if (self)
                self->m_failureDraft.reset();
        });
}

// Needs only the model, so it is not tied to these controls. Where the credits or the shell cannot
// be found, the action does nothing.
void performFailureAction(AppModel &model, FailureAction action)
{
    switch (action) {
    case FailureAction::buyCredits:
        if (Credits *credits = Credits::of(model))
            credits->showBuyCredits();
        break;
    case FailureAction::openSpendingLimit:
        model.openSettingsWindow(QStringLiteral("spending"));
        break;
    case FailureAction::openActivity:
        if (ShellRequests *shell = ShellRequests::of(model))
            shell->requestTool(AppTool::activity);
        break;
    case FailureAction::reconnect:
        if (ShellRequests *shell = ShellRequests::of(model))
            shell->setShowingProviderManager(true);
        break;
    }
}

// Uses the action refreshRunLine last put on the button, so a press does what its words say even
// if the state has moved on since.
void CreateControls::fixFailure()
{
    if (m_model && m_shownFailureAction)
        performFailureAction(*m_model, *m_shownFailureAction);
}

void CreateControls::afterPurchase()
{
    // The balance that let the purchase resume has already dropped every price (CreateQuotes follows it), so the
    // button is asking afresh for the settings in force; the person presses again to start.
    scheduleRefresh();
}

} // namespace tessary
