/*
 * Turns a finished brief into a film request and hands it to the session once the user has agreed
 * to the paid-send question. startNewFilm() keeps a fixed order: newFilmIntent() builds the
 * request or declines, a price is fetched, the question is put, then the request is submitted and
 * resumed. The helper is a child of the workspace state and is found again through the object
 * tree, so install() has to run before a bar is built for that bar to hear pricingChanged. The bar
 * stores no conditions of its own: signals lead to refresh(), which reads them anew.
 */
#include "Tessary/storychat/workspace/StoryChatNewFilm.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/workspace/StoryChatDirectorMessageText.h"
#include "Tessary/storychat/workspace/StoryChatSendRoad.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tessary {

namespace {

// One limit for both the picture ids and the board pictures, so the two lists are cut at the same
// length.
constexpr std::size_t kMostPictures = 8;

} // namespace

std::optional<StoryChatIntent> newFilmIntent(const DirectorBriefDraft &draft, const std::optional<QString> &scope,
    const std::optional<AccountDirector> &agent, const std::optional<QString> &directionStyle,
    const std::optional<QString> &storedStyle)
{
    const std::optional<qint64> seconds = draft.seconds();
    // The order matters: scope is known to be set before it is compared, so a brief without a
    // matching scope is refused, and agent is known to be set before it is dereferenced for
    // targets().
    if (!scope || !seconds || !draft.isComplete() || !agent || draft.agentScope != scope
        || !DirectorBriefDraft::targets(*agent, draft))
        return std::nullopt;
    JSONValue::Object parameters{{QStringLiteral("topic"), JSONValue(draft.idea)},
        {QStringLiteral("target_duration"), JSONValue(double(*seconds))},
        {QStringLiteral("aspect_ratio"), JSONValue(draft.aspectRatio)},
        {QStringLiteral("language"), JSONValue(draft.language)}};
    // An empty style of the screen's own means none; only its absence falls back to the stored one.
    const QString style = directionStyle ? *directionStyle : storedStyle.value_or(QString());
    // With an empty directionStyle and a stored "noir" the style is empty and neither key is
    // added; with directionStyle unset, "noir" is sent. The two keys go together or not at all.
    if (!style.isEmpty()) {
        parameters.emplace(QStringLiteral("style_override"), JSONValue(style));
        parameters.emplace(QStringLiteral("style_source"), JSONValue(QStringLiteral("user")));
    }
    StoryChatIntent intent;
    intent.scope = *scope;
    // A script of nothing but spaces counts as none, so the idea becomes the message text. The
    // "topic" parameter is the idea in both cases.
    const QString script = draft.script.value_or(QString()).trimmed();
    intent.content = script.isEmpty() ? draft.idea : script;
    intent.parameters = std::move(parameters);
    intent.agentID = draft.agentID;
    intent.agentTask = draft.agentTask;
    intent.chatHandoff = draft.chatHandoff;
    intent.title = draft.title;
    if (draft.chatHandoff)
        intent.id = QStringLiteral("film-handoff-") + draft.chatHandoff->messageID;
    // Without pictures both picture fields of the intent keep their defaults instead of being set
    // to empty lists.
    if (draft.productImages && !draft.productImages->empty()) {
        QStringList ids;
        for (const DirectorBriefDraft::ProductImage &image : *draft.productImages) {
            // Checked before adding: with ten pictures the loop takes the first eight and stops at
            // the ninth.
            if (std::size_t(ids.size()) == kMostPictures)
                break;
            ids << image.id;
        }
        intent.imageIDs = ids;
        std::vector<StoryChatIntent::BoardPicture> pictures = draft.productImageReferences();
        // The size test makes this a cut only; a bare resize would pad a list of three with five
        // blank pictures.
        if (pictures.size() > kMostPictures)
            pictures.resize(kMostPictures);
        intent.boardPictures = std::move(pictures);
    }
    return intent;
}

// Calling this again returns the helper already there. As the constructor is private, this is the
// one way to make a helper, and a state gets no second one.
StoryChatNewFilm *StoryChatNewFilm::install(StoryChatWorkspaceState &state)
{
    if (StoryChatNewFilm *existing = of(state))
        return existing;
    return new StoryChatNewFilm(state);
}

// Looks among the state's direct children by type, so no pointer has to be stored or cleared. Null
// until install() has run; callers have to test for it.
StoryChatNewFilm *StoryChatNewFilm::of(const StoryChatWorkspaceState &state)
{
    return state.findChild<StoryChatNewFilm *>(QString(), Qt::FindDirectChildrenOnly);
}

// Being the state's child, the helper is deleted together with it, which is why startNewFilm()
// checks for both after each wait.
StoryChatNewFilm::StoryChatNewFilm(StoryChatWorkspaceState &state)
    : QObject(&state)
    , m_state(&state)
{
    setObjectName(QStringLiteral("storyChatNewFilm"));
}

bool StoryChatNewFilm::barShown() const
{
    return m_state && !m_state->selected() && !m_state->session()->pending() && !m_state->busy() && m_state->draft()
        && m_state->draft()->isComplete();
}

// Looks at the account, the director and the pricing flag, not at the brief: barShown() tests its
// completeness and newFilmIntent() checks it in full when the button is pressed.
bool StoryChatNewFilm::canStart() const
{
    return m_state && m_state->accountScope() && m_state->agent() && !m_pricing;
}

QCoro::Task<> StoryChatNewFilm::startNewFilm()
{
    // The coroutine may resume after this object or the state has been destroyed, so both are held
    // weakly and tested again before members are touched.
    QPointer<StoryChatNewFilm> self(this);
    QPointer<StoryChatWorkspaceState> state(m_state);
    if (!state || m_pricing || !state->draft())
        co_return;
    // Kept for the comparison after the question, so that an account change in the meantime drops
    // the request instead of submitting it under another account.
    const std::optional<QString> scope = state->accountScope();
    std::optional<QString> storedStyle;
    // An absent key leaves storedStyle unset, which newFilmIntent() reads as no stored style.
    if (const std::shared_ptr<Defaults> &defaults = state->model().environment().defaults;
        defaults && defaults->contains(QString::fromLatin1(kStoredStyleKey)))
        storedStyle = defaults->string(QString::fromLatin1(kStoredStyleKey));
    std::optional<StoryChatIntent> made =
        newFilmIntent(*state->draft(), scope, state->agent(), state->directionStyle(), storedStyle);
    StoryChatSendRoad *road = StoryChatSendRoad::of(*state);
    // Without a way to put the question nothing may be started, so this is settled before the
    // price is requested.
    if (!made || !road || !road->ask)
        co_return;
    const StoryChatIntent intent = std::move(*made);
    // Set after the early returns above, none of which would clear it again. From here the start
    // button is disabled through canStart() and further calls return at the top.
    setPricing(true);
    // One director reply, priced before the film and its thread exist: on the first film's thread, under the
    // op_id the reply is delivered with, so that the service ties the delivery to this price. Nothing is sent and
    // nothing charged.
    std::optional<double> estimate;
    StoryChatLists *lists = StoryChatLists::of(state->model());
    if (lists && !lists->storyChatFilms().empty()) {
        const QString threadID = lists->storyChatFilms().front().id;
        // For a brief handed over from message "m7" this is "film-handoff-m7.message", the same on
        // each new attempt.
        const QString opID = intent.id + QStringLiteral(".message");
        try {
            const MessageEstimate priced = co_await lists->estimateMessageAdmission(threadID, intent.content,
                std::nullopt, std::nullopt, QStringList{}, opID);
            // Credits are taken as a price only from a reply that says nothing was started;
            // otherwise estimate stays empty and the question is asked without a figure.
            if (!priced.started)
                estimate = priced.credits;
        } catch (...) {
            // A failed price leaves the question without one.
        }
    }
    if (!self || !state)
        co_return;
    // Cleared before the question opens, whether the price came or failed, so the bar stops its
    // spinner while the user decides.
    setPricing(false);
    // Always asked: a film is never started under a spend rule.
    const PaidSendChoice choice =
        co_await road->ask(PaidSendQuestion::forEstimate(estimate, false, AppLanguage::current()));
    // The objects are tested first because the scope is then read through state. Cancelling ends
    // here with nothing submitted.
    if (!self || !state || choice == PaidSendChoice::cancel || state->accountScope() != scope)
        co_return;
    // The session has to hold the request before it can be resumed. If submit() throws, the error
    // is shown and the return keeps the resume step from running.
    try {
        state->session()->submit(intent);
    } catch (...) {
        state->setError(storyChatText("Finish or close the current request first."));
        co_return;
    }
    if (state->steps().resumePendingRequest)
        co_await state->steps().resumePendingRequest();
}

// Signals real changes only, so setting the same value twice causes no extra refresh of the bar.
void StoryChatNewFilm::setPricing(bool pricing)
{
    if (m_pricing == pricing)
        return;
    m_pricing = pricing;
    emit pricingChanged();
}

// --- StoryChatNewFilmBar

StoryChatNewFilmBar::StoryChatNewFilmBar(StoryChatWorkspaceState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
{
    setObjectName(QStringLiteral("storyChatNewFilmBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("storyChatNewFilmBar.hint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setFont(uiFont(12.5));
    row->addWidget(m_hint, 1);
    m_choose = new TessaryButton(ButtonKind::secondary, this);
    m_choose->setObjectName(QStringLiteral("storyChatNewFilmBar.chooseDirector"));
    m_choose->setFont(uiFont(13, QFont::Medium));
    row->addWidget(m_choose);
    // The colour is given as a function that reads the current scheme when called, not as a value
    // fixed at construction.
    m_spinner = new SpinnerView([] { return secondaryColor(Appearance::instance().colorScheme()); }, 1, this);
    m_spinner->setFixedSize(14, 14);
    row->addWidget(m_spinner);
    m_start = new TessaryButton(ButtonKind::primary, this);
    m_start->setObjectName(QStringLiteral("storyChatNewFilmBar.start"));
    m_start->setFont(uiFont(13, QFont::Medium));
    row->addWidget(m_start);

    // The bar's parent is a widget, not the state, so the click handlers hold the state weakly and
    // do nothing once it is gone.
    QPointer<StoryChatWorkspaceState> owner(m_state);
    connect(m_start, &QPushButton::clicked, this, [owner] {
        // The task is tied to the helper as its context. The empty callback is enough because
        // startNewFilm() reports through the state and pricingChanged.
        if (StoryChatNewFilm *newFilm = owner ? StoryChatNewFilm::of(*owner) : nullptr)
            QCoro::connect(newFilm->startNewFilm(), newFilm, [] {});
    });
    // The step is looked up at the click, so it can be set or replaced after the bar was built.
    connect(m_choose, &QPushButton::clicked, this, [owner] {
        if (owner && owner->steps().chooseDirector)
            owner->steps().chooseDirector();
    });
    // The braces need one common pointer type, so a signal of another class or with other
    // parameters has to be connected separately, as pendingChanged is below.
    for (auto signal : {&StoryChatWorkspaceState::filmChanged, &StoryChatWorkspaceState::directorChanged,
             &StoryChatWorkspaceState::newFilmChanged, &StoryChatWorkspaceState::openingChanged,
             &StoryChatWorkspaceState::accountChanged})
        connect(&state, signal, this, &StoryChatNewFilmBar::refresh);
    connect(state.session(), &StoryChatSession::pendingChanged, this, &StoryChatNewFilmBar::refresh);
    if (StoryChatNewFilm *newFilm = StoryChatNewFilm::of(state))
        connect(newFilm, &StoryChatNewFilm::pricingChanged, this, &StoryChatNewFilmBar::refresh);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &StoryChatNewFilmBar::refresh);
    refresh();
}

void StoryChatNewFilmBar::refresh()
{
    StoryChatNewFilm *newFilm = m_state ? StoryChatNewFilm::of(*m_state) : nullptr;
    // Comes before the return so that a missing state or helper hides the bar. Past the return
    // m_state is known to be set, since the helper was found through it.
    setVisible(newFilm && newFilm->barShown());
    if (!newFilm)
        return;
    const StoryChatWorkspaceState &state = *m_state;
    // The director is still being found while none is set, none failed, and one is loading or named by the brief.
    const bool directorPending = !state.agent() && !state.agentError()
        && (state.agentLoading() || (state.draft() && state.draft()->agentID));
    // A brief that names a director not yet loaded counts as pending: the usual hint stays, the
    // choose button is hidden and canStart() keeps the start button disabled. Once agentError is
    // set, the same brief counts as having no director and the choice is offered.
    const bool noDirector = !state.agent() && !directorPending;
    m_hint->setText(noDirector ? storyChatText("Choose a director first.")
                               : storyChatText("Create a project and discuss your idea with the director."));
    setStoryChatTextColour(m_hint, secondaryColor(Appearance::instance().colorScheme()));
    m_choose->setVisible(noDirector);
    m_choose->setText(storyChatText("Choose director"));
    m_spinner->setVisible(newFilm->pricing());
    m_start->setText(newFilm->pricing() ? storyChatText("Checking the price\u2026") : storyChatText("Start the film"));
    m_start->setEnabled(newFilm->canStart());
}

// The bar's texts are all set in refresh(), so running it again is enough to change their
// language.
void StoryChatNewFilmBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

} // namespace tessary
