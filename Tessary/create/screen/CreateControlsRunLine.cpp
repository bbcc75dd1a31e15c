#include "Tessary/create/screen/CreateControls.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/create/screen/CreateControlsParts.h"
#include "Tessary/ui/KeptCallLinks.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/RunningWork.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/Notifier.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

using namespace createcontrols;

void CreateControls::buildRunLine(QVBoxLayout *column)
{
    m_runLine = new QWidget(this);
    m_runLine->setObjectName(QStringLiteral("CreateControls.runLine"));
    auto *line = new QHBoxLayout(m_runLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_runMark = new QLabel(m_runLine);
    m_runMark->setFixedSize(14, 14);
    line->addWidget(m_runMark, 0, Qt::AlignTop);
    m_runText = smallLabel(12, m_runLine);
    m_runText->setObjectName(QStringLiteral("CreateControls.runLine.text"));
    m_runText->setWordWrap(true);
    m_runText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    texts->addWidget(m_runText);
    // The failure's own words, selectable for copying, when they say more than its text.
    m_runDetail = smallLabel(11, m_runLine);
    m_runDetail->setObjectName(QStringLiteral("CreateControls.runLine.detail"));
    m_runDetail->setWordWrap(true);
    m_runDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setInk(m_runDetail, secondaryColor(colorSchemeOf(this)));
    m_runDetail->hide();
    texts->addWidget(m_runDetail);
    line->addLayout(texts, 1);
    m_failureAction = new TessaryButton(ButtonKind::secondary, m_runLine);
    m_failureAction->setObjectName(QStringLiteral("CreateControls.failureAction"));
    m_failureAction->hide();
    // Its words come with the failure it mends; until then it is named for what it is.
    m_failureAction->setText(text("Fix the problem"));
    connect(m_failureAction, &QPushButton::clicked, this, &CreateControls::fixFailure);
    line->addWidget(m_failureAction, 0, Qt::AlignTop);
    auto *check = new QToolButton(m_runLine);
    check->setObjectName(QStringLiteral("CreateControls.checkAgain"));
    check->setAutoRaise(true);
    check->setFont(uiFont(12, QFont::DemiBold));
    check->setText(text("Check again"));
    check->setToolTip(text("Asks for the answer of the paid request again, without paying twice"));
    setInk(check, namedColor(NamedColor::appAccent));
    // Only the call the line speaks of goes (with none, the saved work whose status could not be read is followed).
    connect(check, &QToolButton::clicked, this, [this] {
        if (m_runs)
            m_runs->checkAgain(m_page, m_checkAgainCallID);
    });
    m_checkAgain = check;
    line->addWidget(check, 0, Qt::AlignTop);
    // Over a kept call that is never sent again: where to look, and putting it away once looked.
    m_keptCallLinks = new KeptCallLinks(*m_model, 12, &setInk, QStringLiteral("CreateControls."), m_runLine);
    line->addWidget(m_keptCallLinks, 0, Qt::AlignTop);
    column->addWidget(m_runLine);
    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, [this] { scheduleRefresh(); });
}

NotificationsOffNote::NotificationsOffNote(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    setObjectName(QStringLiteral("CreateControls.notificationsOff"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(6);
    QLabel *words = smallLabel(11, this);
    words->setText(model.localized(QStringLiteral("Notifications are off, so we can't tell you when it is ready.")));
    words->setWordWrap(true);
    setInk(words, secondaryColor(colorSchemeOf(this)));
    row->addWidget(words, 1);
    auto *turnOn = new QToolButton(this);
    turnOn->setObjectName(QStringLiteral("CreateControls.notificationsOff.turnOn"));
    turnOn->setAutoRaise(true);
    turnOn->setFont(uiFont(11, QFont::DemiBold));
    turnOn->setText(model.localized(QStringLiteral("Turn on")));
    setInk(turnOn, namedColor(NamedColor::appAccent));
    // The desktop has no page of its own for one program's notices: the program's notification settings open.
    connect(turnOn, &QToolButton::clicked, this, [this] {
        if (GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr)
            runs->openNotificationSettings();
    });
    row->addWidget(turnOn);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("CreateControls.notificationsOff.close"));
    close->setAutoRaise(true);
    close->setIcon(symbolIcon(QStringLiteral("xmark"), SymbolTone::secondary));
    close->setIconSize(QSize(9, 9));
    close->setToolTip(model.localized(QStringLiteral("Close")));
    close->setAccessibleName(close->toolTip());
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_model && m_model->environment().defaults)
            m_model->environment().defaults->setValue(QString::fromLatin1(kNotificationsOffNoteClosedKey), true);
        emit closed();
    });
    row->addWidget(close);
    m_turnOn = turnOn;
    m_close = close;
    hide();
}

bool NotificationsOffNote::applies(const AppModel &model, bool pendingOfKind)
{
    const GenerationRuns *runs = GenerationRuns::of(model);
    if (!runs)
        return false;
    const std::shared_ptr<Notifier> &notifier = model.environment().notifier;
    const std::optional<bool> allowed = notifier ? notifier->knownAllowed() : std::nullopt;
    const bool settingOn = runs->notices() ? runs->notices()->notificationSettingEnabled(QStringLiteral("notify.ready")) : true;
    const bool closed = model.environment().defaults
        && model.environment().defaults->boolean(QString::fromLatin1(kNotificationsOffNoteClosedKey), false);
    return showsNotificationsOffNote(pendingOfKind, runs->announcesReady(), allowed, settingOn, closed);
}

void CreateControls::buildNotificationsNote(QVBoxLayout *column)
{
    auto *note = new NotificationsOffNote(*m_model, this);
    connect(note, &NotificationsOffNote::closed, this, &CreateControls::refreshNotificationsNote);
    m_notificationsNote = note;
    m_notificationsTurnOn = note->turnOnButton();
    m_notificationsClose = note->closeButton();
    column->addWidget(m_notificationsNote);
}

void CreateControls::refreshNotificationsNote()
{
    if (!m_model || !m_runs || !m_notificationsNote)
        return;
    const AppModel &model = *m_model;
    const std::vector<PendingGeneration> &pending = model.savedWork().pendingGenerations();
    const bool pendingOfKind = std::any_of(pending.begin(), pending.end(), [&model](const PendingGeneration &each) {
        return !each.storyboardTarget && each.kind == model.draft().kind;
    });
    m_notificationsNote->setVisible(
        !m_runElsewhere && page() == model.draft().kind && NotificationsOffNote::applies(model, pendingOfKind));
}

RunLineInputs createRunLineInputs(const AppModel &model, CreationKind page, bool failureDismissed)
{
    RunLineInputs inputs;
    const GenerationRuns *runs = GenerationRuns::of(model);
    if (!runs)
        return inputs;
    inputs.state = model.generationState();
    // The state of another page's run, or of the storyboard's work (a scene's frame or clip), is not this page's:
    // while it runs, a line that would say nothing else says why the page waits (below).
    QString waiting;
    if (!model.generationStateIsOfPage(page)) {
        waiting = createProgressLineText(model.generationState(), false, model.generationStateIsStoryboardWork(),
            [&model](const QString &key) { return model.localized(key); });
        inputs.state = GenerationState::idle();
    }
    // What is said of a lost call comes from the page's own held call only: another page's is not this one's, and
    // once the call is settled or set aside its line goes.
    if (inputs.state.which == GenerationState::Case::failed && runs->isKeptCallText(inputs.state.text))
        inputs.state = GenerationState::idle();
    inputs.hasPricingPage = createHasPricingPage(Credits::of(model));
    inputs.failureDismissed = failureDismissed;
    const QUuid provider = model.selectedProviderID();
    // The line speaks of the call sent last: a newer call whose answer was lost is never hidden behind an older one
    // (each stays listed in Activity with its own button).
    const std::vector<ConfirmedCallReceipt> kept = runs->keptReceipts(provider, page);
    auto newest = kept.end();
    for (auto each = kept.begin(); each != kept.end(); ++each) {
        if (newest == kept.end() || each->createdAt >= newest->createdAt)
            newest = each;
    }
    if (newest != kept.end()) {
        inputs.keptCallText = runs->keptCallText(*newest);
        inputs.keptCallRepeatable = heldCallButton(&model.savedWork(), *newest) == HeldCallButton::checkAgain;
        inputs.keptCallID = newest->id;
    }
    inputs.checkingAgain = runs->isCheckingAgain(provider, page);
    inputs.libraryWriteFailure = runs->libraryWriteFailure();
    const SavedWork &saved = model.savedWork();
    for (const PendingGeneration &pending : saved.pendingGenerations()) {
        if (pending.storyboardTarget || pending.providerID != provider)
            continue;
        if (saved.stalledGenerationIDs().contains(pending.id)) {
            inputs.stalledWork = true;
        } else if (pending.kind == page && !inputs.makingText) {
            const QString language = billingview::interfaceLanguage(model);
            const QDateTime now = model.now();
            inputs.makingText = model.localized(QStringLiteral("Making: %@")).replace(QLatin1String("%@"), localizedText(rawValue(pending.kind), &model.configuration()))
                + QStringLiteral(" · ") + formatElapsed(pending.createdAt, now) + QStringLiteral(" · ")
                + usualDurationText(pending.kind, language);
        }
    }
    if (!waiting.isEmpty() && !inputs.keptCallText && !inputs.stalledWork && !inputs.libraryWriteFailure
        && !inputs.makingText)
        inputs.state = GenerationState::preparing(waiting);
    return inputs;
}

void CreateControls::refreshRunLine()
{
    const GenerationState &state = m_model->generationState();
    const GenerationDraft &draft = m_model->draft();
    if (state.which != GenerationState::Case::failed)
        m_failureDraft.reset();
    else if (!m_failureDraft)
        m_failureDraft = draft;
    const RunLineInputs inputs = createRunLineInputs(*m_model, m_page, m_failureDraft && *m_failureDraft != draft);
    // The elapsed time moves on once a second while work is being made.
    if (inputs.makingText && !m_tick->isActive())
        m_tick->start();
    else if (!inputs.makingText)
        m_tick->stop();
    const RunLine line = tessary::runLine(inputs);
    // With the run shown by the page, the line stays only for what the page does not show: work to check again,
    // and a result the library could not keep.
    m_runLine->setVisible(line.which != RunLine::Case::none
        && (!m_runElsewhere || line.offersCheckAgain || line.offersLookInMyWork || inputs.libraryWriteFailure));
    QString shown = line.text;
    if (line.progress)
        shown += QStringLiteral(" · %1%").arg(qRound(std::clamp(*line.progress, 0.0, 1.0) * 100));
    m_runText->setText(shown);
    const ColorScheme scheme = colorSchemeOf(this);
    const bool failed = line.which == RunLine::Case::failed;
    setInk(m_runText, failed ? namedColor(NamedColor::appCoral, scheme) : primaryColor(scheme));
    m_runMark->setPixmap(symbolIcon(failed ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("clock"),
        failed ? namedColor(NamedColor::appCoral, scheme) : namedColor(NamedColor::appAccent, scheme))
                             .pixmap(14, 14));
    m_checkAgain->setVisible(line.offersCheckAgain);
    m_checkAgain->setEnabled(line.checkAgainEnabled);
    m_checkAgainCallID = line.checkAgainCallID;
    m_keptCallLinks->showFor(line.offersLookInMyWork ? line.keptCallID : std::nullopt);
    m_runDetail->setText(line.detail.value_or(QString()));
    m_runDetail->setVisible(line.detail.has_value());
    m_shownFailureAction = line.action;
    if (line.action) {
        m_failureAction->setKind(isPrimaryFailureAction(*line.action) ? ButtonKind::primary : ButtonKind::secondary);
        m_failureAction->setText(text(failureActionTitle(*line.action).toUtf8().constData()));
    }
    m_failureAction->setVisible(line.action.has_value());
}

} // namespace tessary
