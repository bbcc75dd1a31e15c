/*
 * Draws one widget for the current state of the account's directors and opens the sheets for a
 * brief and for a new director. Signals of the catalogue and of the account scope lead to rebuild,
 * which replaces that widget or, for a list already shown, passes the new directors to the
 * showcase. A pick in the showcase and a request from another screen both end in select, which
 * keeps one brief sheet at a time. The first show starts the first load, and a pending request is
 * tried again once it is done.
 */
#include "Tessary/directors/DirectorsHomeView.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/directors/AccountAgentCatalogue.h"
#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/directors/CreateDirectorSheet.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/directors/DirectorBriefView.h"
#include "Tessary/directors/DirectorShowcaseView.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TabPlace.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessary {

namespace {

QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

QLabel *secondary(const QString &words, qreal size, QWidget *parent)
{
    auto *shown = new QLabel(words, parent);
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(true);
    shown->setFont(uiFont(size));
    shown->setStyleSheet(QStringLiteral("color: %1;").arg(
        secondaryColor(Appearance::instance().colorScheme()).name(QColor::HexArgb)));
    return shown;
}

// A note with a busy bar under it.
QWidget *progressNote(const QString &words, QWidget *parent)
{
    auto *note = new QWidget(parent);
    auto *column = new QVBoxLayout(note);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(secondary(words, 13, note));
    auto *bar = new QProgressBar(note);
    // Equal bounds of 0 make Qt show a moving busy bar instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(220, 4);
    column->addWidget(bar);
    return note;
}

} // namespace

DirectorsHomeView::DirectorsHomeView(AppModel &model, bool embedded, ProjectCreated onProjectCreated, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_home(DirectorsHome::attach(model))
    , m_embedded(embedded)
    , m_onProjectCreated(std::move(onProjectCreated))
    , m_scope(new AccountScopeWatch(model, this))
{
    setObjectName(QStringLiteral("DirectorsHomeView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("directorsHome.page"));
    page->setMaximumWidth(1440);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(m_embedded ? 0 : 34, m_embedded ? 0 : 34, m_embedded ? 0 : 34, 56);
    column->setSpacing(28);
    if (!m_embedded) {
        QLabel *intro = secondary(text("Meet your film director. Tell them the idea, and they make the film."), 15, page);
        intro->setObjectName(QStringLiteral("directorsHome.intro"));
        column->addWidget(intro);
    }
    m_stateColumn = new QVBoxLayout;
    m_stateColumn->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_stateColumn);
    column->addStretch(1);
    // Embedded, the page leaves its side margins and the scrolling to the screen that holds it;
    // alone it has its own scroll area.
    if (m_embedded) {
        outer->addWidget(page);
    } else {
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        // The scroll area stretches this wrapper, not the page: in a 2000 px viewport the wrapper
        // is 2000 px wide and the page stops at its maximum of 1440.
        auto *centre = new QWidget(scroll);
        auto *row = new QHBoxLayout(centre);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(page);
        scroll->setWidget(centre);
        outer->addWidget(scroll);
    }

    AccountAgentCatalogue &catalogue = m_home->catalogue();
    connect(&catalogue, &AccountAgentCatalogue::progressChanged, this, &DirectorsHomeView::rebuild);
    connect(&catalogue, &AccountAgentCatalogue::listChanged, this, [this] {
        rebuild();
        // A request that came before the directors is still pending; when the count goes from 0 to
        // 3 it is tried again, while a new list of the same size only redraws.
        const size_t count = m_home ? m_home->catalogue().agents().size() : 0;
        if (count != m_agentCount) {
            m_agentCount = count;
            takeDirectorRequest();
        }
    });
    connect(m_home, &DirectorsHome::directorRequestChanged, this, &DirectorsHomeView::takeDirectorRequest);
    // A director made or changed elsewhere: the list loads again.
    if (DirectorChanges *changes = DirectorChanges::of(model))
        connect(changes, &DirectorChanges::agentRevisionChanged, this, [this] { loadInBackground(false); });
    // Another account: its sheets close and its directors load.
    connect(m_scope, &AccountScopeWatch::scopeChanged, this, [this] {
        // Before the redraw, because an open brief carries the old account's scope.
        closeSheets();
        rebuild();
        if (m_shownOnce)
            loadThenTakeRequest();
    });
    // No load has been started yet, so this draws what the catalogue already holds, perhaps from
    // an earlier view, since the views of one model share it.
    rebuild();
}

DirectorsHomeView::~DirectorsHomeView()
{
    // The sheets are made with the window, not with this view, so the view has to close them
    // itself.
    closeSheets();
}

void DirectorsHomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done at each show, as the view may have moved to another window; Qt keeps one entry when the
    // same filter is installed again.
    if (QWidget *top = window(); top && top != this)
        top->installEventFilter(this);
    if (m_shownOnce)
        return;
    // Set before the load, so later shows don't load again and a change of account from now on
    // does.
    m_shownOnce = true;
    loadThenTakeRequest();
}

bool DirectorsHomeView::eventFilter(QObject *watched, QEvent *event)
{
    // During an outage the window coming to the front reloads at once (unless a load runs).
    if (event->type() == QEvent::WindowActivate && m_home && m_home->catalogue().outage()
        && !m_home->catalogue().loading())
        loadInBackground(true);
    return QWidget::eventFilter(watched, event);
}

void DirectorsHomeView::loadThenTakeRequest()
{
    QPointer<DirectorsHomeView> self(this);
    // The pointers are parameters and not captures: a coroutine copies its parameters into its
    // frame, while captures would die with the temporary lambda at the first suspension.
    [](QPointer<DirectorsHomeView> self, QPointer<DirectorsHome> home) -> QCoro::Task<> {
        if (!home)
            co_return;
        co_await home->load(false);
        // Covers a request made before this view was there to hear directorRequestChanged.
        if (self)
            self->takeDirectorRequest();
    }(self, m_home);
}

// The task is not awaited: a QCoro task starts at once and runs on after its handle is gone, so
// the caller gets control back at the first suspension.
void DirectorsHomeView::loadInBackground(bool reconnect)
{
    if (m_home)
        m_home->load(reconnect);
}

// An unchanged state other than the list also gets a new widget, which is how a changed error text
// reaches the page.
void DirectorsHomeView::rebuild()
{
    if (!m_home || !m_model)
        return;
    const AccountAgentCatalogue &catalogue = m_home->catalogue();
    const DirectorsHomeState state = directorsHomeState(m_scope->scope().has_value(), catalogue.error().has_value(),
        !catalogue.agents().empty(), catalogue.reconnecting(), catalogue.loading());
    // The list keeps its showcase (and where it stands) across new lists.
    if (state == DirectorsHomeState::list && m_state == state && m_showcase) {
        m_showcase->setAgents(orderedDirectors(catalogue.agents()));
        return;
    }
    // The old state's view goes after the event that changed it (a button of it may be the sender).
    if (m_stateView) {
        // Hidden at once, because deleteLater leaves it in place until control is back in the
        // event loop.
        m_stateView->hide();
        m_stateView->deleteLater();
        m_stateView = nullptr;
        // The showcase is a child of that view and goes with it; a pointer left here would let the
        // shortcut above use a deleted widget.
        m_showcase = nullptr;
    }
    m_state = state;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("directorsHome.state"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const auto button = [view](ButtonKind kind, const char *key, const char *name) {
        auto *pressed = new TessaryButton(kind, text(key), view);
        pressed->setObjectName(QString::fromLatin1(name));
        pressed->setFont(uiFont(13, QFont::Medium));
        return pressed;
    };
    switch (state) {
    case DirectorsHomeState::connect:
        column->addWidget(secondary(text("Connect your Vemaris account to choose a director."), 13, view));
        break;
    case DirectorsHomeState::error: {
        auto *error = new QLabel(*catalogue.error(), view);
        error->setObjectName(QStringLiteral("directorsHome.error"));
        error->setTextFormat(Qt::PlainText);
        error->setWordWrap(true);
        error->setTextInteractionFlags(Qt::TextSelectableByMouse);
        error->setStyleSheet(QStringLiteral("color: %1;").arg(namedColor(NamedColor::appCoral, scheme).name(QColor::HexArgb)));
        column->addWidget(error);
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        QPushButton *again = button(ButtonKind::primary, "Try again", "directorsHome.tryAgain");
        connect(again, &QPushButton::clicked, this, [this] { loadInBackground(true); });
        QPushButton *without = button(ButtonKind::secondary, "New film without a director", "directorsHome.withoutDirector");
        without->setToolTip(text("Start a film and write to the director chat; you can pick a director later."));
        connect(without, &QPushButton::clicked, this, &DirectorsHomeView::startWithoutDirector);
        row->addWidget(again);
        row->addWidget(without);
        row->addStretch(1);
        column->addLayout(row);
        break;
    }
    case DirectorsHomeState::list:
        // The bare `this` in both callbacks rests on the showcase being placed inside this view,
        // which therefore has to outlive it.
        m_showcase = new DirectorShowcaseView(m_model, orderedDirectors(catalogue.agents()),
            [this](const AccountDirector &director, const QString &idea) { start(director, idea); },
            [this] { openCreateSheet(); }, view);
        column->addWidget(m_showcase);
        break;
    case DirectorsHomeState::reconnecting: {
        column->addWidget(progressNote(text("The server is not answering. Reconnecting\u2026"), view));
        QPushButton *retry = new QPushButton(text("Retry now"), view);
        retry->setObjectName(QStringLiteral("directorsHome.retry"));
        connect(retry, &QPushButton::clicked, this, [this] { loadInBackground(true); });
        column->addWidget(retry, 0, Qt::AlignLeft);
        break;
    }
    case DirectorsHomeState::loading:
        // One state with two texts: the connection is looked at when drawn, and the text stays
        // until the next rebuild.
        column->addWidget(progressNote(m_home->isWorkspaceConnecting() ? text("Connecting to Vemaris\u2026")
                                                                       : text("Loading account agents\u2026"),
            view));
        break;
    case DirectorsHomeState::empty: {
        column->setContentsMargins(0, 36, 0, 36);
        auto *title = new QLabel(text("Your first director starts here."), view);
        title->setFont(uiFont(22, QFont::DemiBold));
        column->addWidget(title);
        column->addWidget(secondary(text("There are no agents in this account yet. Create one with the approach you want."),
            13, view));
        QPushButton *create = button(ButtonKind::primary, "Create your first director", "directorsHome.createFirst");
        connect(create, &QPushButton::clicked, this, &DirectorsHomeView::openCreateSheet);
        column->addWidget(create, 0, Qt::AlignLeft);
        break;
    }
    }
    m_stateView = view;
    m_stateColumn->addWidget(view);
    // Made after the page: reached by Tab where it is drawn, not after what lies below it.
    takeTabPlace(view);
}

void DirectorsHomeView::start(const AccountDirector &director, const QString &idea)
{
    // Kept even when there is no account to go on with: a later "default" request then prefers
    // this director.
    m_chosenID = director.id;
    const std::optional<QString> scope = m_scope->scope();
    if (!scope || !m_home)
        return;
    const auto &manners = m_home->catalogue().manners();
    const auto manner = manners.find(director.id);
    // A pick carries no style and no length; those come only with a request from another screen.
    // An idea typed as "  a heist " is passed on as "a heist".
    select(DirectorSelection{director, *scope, manner == manners.end() ? QString() : manner->second, idea.trimmed(),
        QString(), std::nullopt});
}

void DirectorsHomeView::startWithoutDirector()
{
    if (m_onProjectCreated)
        m_onProjectCreated(briefWithoutDirector());
}

void DirectorsHomeView::takeDirectorRequest()
{
    if (!m_home)
        return;
    const AccountAgentCatalogue &catalogue = m_home->catalogue();
    // m_chosenID goes in as the preference and comes out as the director taken. Without a pending
    // request this yields nothing, so it can follow any load or signal.
    std::optional<DirectorSelection> selection =
        m_home->takeDirectorRequest(catalogue.agents(), catalogue.manners(), m_chosenID, m_scope->scope());
    if (selection)
        select(std::move(selection));
}

void DirectorsHomeView::select(std::optional<DirectorSelection> selection)
{
    // A new selection takes the place of the open brief.
    if (m_briefSheet) {
        // The member is cleared before reject so that the finished handler below no longer
        // recognises the sheet and leaves m_selection to this method.
        SheetDialog *sheet = m_briefSheet;
        m_briefSheet = nullptr;
        sheet->reject();
    }
    m_selection = std::move(selection);
    if (!m_selection || !m_model)
        return;
    QPointer<DirectorsHomeView> self(this);
    auto *brief = new DirectorBriefView(*m_model, *m_selection, [self](const StoryChatBrief &opened) {
        if (self && self->m_onProjectCreated)
            self->m_onProjectCreated(opened);
    });
    auto *sheet = new SheetDialog(window(), brief);
    sheet->setObjectName(QStringLiteral("directorsHome.briefSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(brief, &DirectorBriefView::closeRequested, sheet, &QDialog::reject);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // A sheet closed by the user is still the recorded one and takes its selection with it;
        // one replaced by select is not, and its end changes nothing.
        if (m_briefSheet == sheet) {
            m_briefSheet = nullptr;
            m_selection.reset();
        }
    });
    m_briefSheet = sheet;
    sheet->open();
}

void DirectorsHomeView::openCreateSheet()
{
    if (!m_model || m_createSheet)
        return;
    auto *sheet = new CreateDirectorSheet(*m_model, *m_model->environment().defaults, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Runs however the sheet ended, accepted or dismissed, so a director made in it can show up in
    // the list.
    connect(sheet, &QDialog::finished, this, [this] { loadInBackground(false); });
    m_createSheet = sheet;
    sheet->open();
}

void DirectorsHomeView::closeSheets()
{
    if (m_briefSheet) {
        SheetDialog *sheet = m_briefSheet;
        m_briefSheet = nullptr;
        sheet->reject();
    }
    // The finished handler passes over a sheet that m_briefSheet no longer names, so the selection
    // is dropped here by hand.
    m_selection.reset();
    if (m_createSheet)
        m_createSheet->close();
}

} // namespace tessary
