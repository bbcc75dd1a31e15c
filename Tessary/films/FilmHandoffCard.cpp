/*
 * Builds the film card of a chat message and keeps it in step with a FilmHandoffCardState, which
 * holds the choices and does the creating, opening and linking. Input goes one way: the choices,
 * the editor and the buttons call the state, and its changed signal leads back to redraw(), which
 * sets the state-dependent parts again. retranslate() sets the fixed texts and the colours and
 * then ends in redraw(), so the constructor calls it last, once the widgets exist. Work that takes
 * time runs as coroutines in task slots and reaches the state through weak pointers. A price to be
 * confirmed comes from the state through the host's askToConfirm callback and is answered by a
 * dialog.
 */
#include "Tessary/films/FilmHandoffCard.h"

#include "Tessary/ui/SentTextField.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/films/FilmRows.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ExclusiveChoice.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <map>
#include <memory>

namespace tessary {

namespace {

const ExclusiveChoice::Kind kScriptChoice{"film.script", "The chat's film card: “Write it for me” or “I have my own”"};
const ExclusiveChoice::Kind kPlaceChoice{"film.place",
    "The chat's film card, “Where to make it”: “With a director agent” or “Without an agent · Storyboard”"};

// The parent owns the label. Wrapping is on by default; headings, the badge and the counter turn
// it off to stay on one line.
QLabel *label(const QFont &font, QWidget *parent, bool wrap = true)
{
    auto *made = new QLabel(parent);
    made->setFont(font);
    made->setWordWrap(wrap);
    return made;
}

} // namespace

// The labels are child widgets that show the texts, while the background and the radio mark come
// from paintEvent(). The button's own text() stays unset.
FilmPlaceOption::FilmPlaceOption(QWidget *parent)
    : QAbstractButton(parent)
    , m_title(label(uiFont(12.5, QFont::DemiBold), this, false))
    , m_badge(label(uiFont(10, QFont::Bold), this, false))
    , m_detail(label(uiFont(11.5), this))
{
    // Without this isChecked() would stay false, and paintEvent() would never draw the chosen
    // look.
    setCheckable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The whole rectangle takes the click: the labels only show.
    for (QLabel *part : {m_title, m_badge, m_detail})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setContentsMargins(6, 2, 6, 2);
    auto *row = new QHBoxLayout(this);
    // The left margin leaves room for the painted mark: 10 to the edge, 14 for the mark and 10
    // before the text, 34 in all. It has to change together with the mark's rectangle in
    // paintEvent().
    row->setContentsMargins(10 + 14 + 10, 10, 10, 10);
    row->setSpacing(0);
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(m_title);
    heading->addWidget(m_badge);
    heading->addStretch(1);
    column->addLayout(heading);
    column->addWidget(m_detail);
    row->addLayout(column, 1);
    // Passing this as the receiver ends the connection with the option, since the Appearance
    // instance is shared and can outlive it.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &FilmPlaceOption::restyle);
    connect(this, &QAbstractButton::toggled, this, [this] { update(); });
    restyle();
}

// An empty badge is hidden, as otherwise its padding would still show as a small coloured pill;
// the storyboard option uses this. The accessible name and description are set here because a
// screen reader finds no text on the button itself.
void FilmPlaceOption::setTexts(const QString &title, const QString &badge, const QString &detail)
{
    m_title->setText(title);
    m_badge->setText(badge);
    m_badge->setVisible(!badge.isEmpty());
    m_detail->setText(detail);
    setAccessibleName(title);
    setAccessibleDescription(detail);
}

QString FilmPlaceOption::detail() const
{
    return m_detail->text();
}

// Colours are written as HexArgb because the plain form drops the alpha, and the badge's 14
// percent background would come out solid.
void FilmPlaceOption::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QColor accent = namedColor(NamedColor::appCoral, scheme);
    m_title->setStyleSheet(textColorRule(primaryColor(scheme)));
    m_detail->setStyleSheet(textColorRule(secondaryColor(scheme)));
    m_badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 7px;")
                               .arg(accent.name(QColor::HexArgb), withOpacity(accent, 0.14).name(QColor::HexArgb)));
    update();
}

void FilmPlaceOption::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

// Paints only what lies behind and beside the labels; Qt draws the child labels afterwards, on top
// of the box.
void FilmPlaceOption::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QColor accent = namedColor(NamedColor::appCoral, scheme);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one unit wide is centred on its path, so half a unit on each side keeps the stroke
    // inside the widget. At a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0
    // to 100.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(isChecked() ? QPen(withOpacity(accent, 0.5), 1) : Qt::NoPen);
    painter.setBrush(isChecked() ? withOpacity(accent, 0.08) : withOpacity(primaryColor(scheme), 0.03));
    painter.drawRoundedRect(frame, 10, 10);
    // The radio mark, level with the title's first line.
    const QRectF mark(10, 10 + 1 + 1, 14, 14);
    // The ring is inset by half its 1.5 pen, so its outer edge fills the 14-unit mark. The dot is
    // inset by 3.5 on each side, which leaves it 7 across.
    if (isChecked()) {
        painter.setPen(QPen(accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark.adjusted(0.75, 0.75, -0.75, -0.75));
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(mark.adjusted(3.5, 3.5, -3.5, -3.5));
    } else {
        painter.setPen(QPen(secondaryColor(scheme), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark.adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

// The order matters: the host gets its callback before it is moved into the state, the state
// exists before text() is first called, and the widgets exist before the signals are connected and
// retranslate() fills them.
FilmHandoffCard::FilmHandoffCard(AppModel &model, GeneralChat::FilmHandoff handoff, ChatHandoffLink link,
    FilmHandoffCardState::Host host, QWidget *parent)
    : ChatHandoffCard(parent)
{
    setObjectName(QStringLiteral("FilmHandoffCard"));
    setMaximumWidth(kMaximumWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The callback is stored in the state, so it holds the card weakly. If the card is gone when a
    // price comes up, the answer is false and the paid step does not go on.
    QPointer<FilmHandoffCard> self(this);
    // This replaces whatever askToConfirm the caller put into the host.
    host.askToConfirm = [self](double credits) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_return co_await self->askToConfirm(credits);
    };
    // The state is a child of the card and is deleted with it; the state() accessor only lends it
    // out.
    m_state = new FilmHandoffCardState(model, std::move(handoff), std::move(link), std::move(host), this);

    auto *column = makeColumn();
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(18, 18);
    m_title = label(uiFont(15, QFont::DemiBold), this);
    m_title->setObjectName(QStringLiteral("filmHandoff.title"));
    header->addWidget(m_symbol, 0, Qt::AlignTop);
    header->addWidget(m_title, 1);
    column->addLayout(header);

    m_idea = label(uiFont(12.5), this);
    m_idea->setObjectName(QStringLiteral("filmHandoff.idea"));
    m_idea->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // At most four lines of the idea show, and the rest is cut off. The height comes from the
    // label's own font, so a line spacing of 17 gives 68.
    m_idea->setMaximumHeight(m_idea->fontMetrics().lineSpacing() * 4);
    column->addWidget(m_idea);

    m_summary = label(uiFont(11.5, QFont::Medium), this, false);
    m_summary->setObjectName(QStringLiteral("filmHandoff.summary"));
    column->addWidget(m_summary);

    m_open = new TessaryButton(ButtonKind::primary, this);
    m_open->setObjectName(QStringLiteral("filmHandoff.open"));
    column->addWidget(m_open, 0, Qt::AlignLeft);

    // The choosing face: script, place, the main button and the credits note.
    m_choosing = new QWidget(this);
    auto *choosing = new QVBoxLayout(m_choosing);
    choosing->setContentsMargins(0, 0, 0, 0);
    choosing->setSpacing(14);

    auto *script = new QVBoxLayout;
    script->setSpacing(8);
    m_scriptHeading = label(uiFont(12, QFont::DemiBold), m_choosing, false);
    script->addWidget(m_scriptHeading);
    m_ownScriptLabel = label(uiFont(12), m_choosing, false);
    m_ownScriptLabel->setObjectName(QStringLiteral("filmHandoff.ownScript"));
    m_ownScriptLabel->setContentsMargins(10, 5, 10, 5);
    script->addWidget(m_ownScriptLabel, 0, Qt::AlignLeft);
    m_picker = new QWidget(m_choosing);
    m_picker->setMaximumWidth(320);
    auto *picker = new QHBoxLayout(m_picker);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(4);
    m_writeForMe = new TessaryButton(ButtonKind::secondary, m_picker);
    m_writeForMe->setObjectName(QStringLiteral("filmHandoff.writeForMe"));
    m_haveMyOwn = new TessaryButton(ButtonKind::secondary, m_picker);
    m_haveMyOwn->setObjectName(QStringLiteral("filmHandoff.haveMyOwn"));
    // One of the two is chosen at all times, and says so.
    m_scriptChoice = new ExclusiveChoice(kScriptChoice, m_picker);
    for (TessaryButton *choice : {m_writeForMe, m_haveMyOwn}) {
        choice->setLabelSize(12);
        picker->addWidget(choice, 1);
    }
    m_scriptChoice->addChoice(m_writeForMe, 0);
    m_scriptChoice->addChoice(m_haveMyOwn, 1);
    script->addWidget(m_picker, 0, Qt::AlignLeft);
    m_editorBox = new QWidget(m_choosing);
    auto *editorColumn = new QVBoxLayout(m_editorBox);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    editorColumn->setSpacing(4);
    // What is pasted is held to twice the script's limit.
    m_editor = new SentTextField(kHandoffScriptLimit, m_editorBox);
    m_editor->setObjectName(QStringLiteral("filmHandoff.script"));
    m_editor->setAccessibleName(text("Script"));
    m_editor->setFont(uiFont(12.5));
    m_editor->setMinimumHeight(110);
    m_editor->setMaximumHeight(220);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->document()->setDocumentMargin(6);
    m_counter = label(monospaceFont(10.5), m_editorBox, false);
    m_counter->setObjectName(QStringLiteral("filmHandoff.counter"));
    editorColumn->addWidget(m_editor);
    editorColumn->addWidget(m_counter, 0, Qt::AlignLeft);
    script->addWidget(m_editorBox);
    choosing->addLayout(script);

    auto *place = new QVBoxLayout;
    place->setSpacing(8);
    m_placeHeading = label(uiFont(12, QFont::DemiBold), m_choosing, false);
    place->addWidget(m_placeHeading);
    m_agent = new FilmPlaceOption(m_choosing);
    m_agent->setObjectName(QStringLiteral("filmHandoff.agent"));
    m_storyboard = new FilmPlaceOption(m_choosing);
    m_storyboard->setObjectName(QStringLiteral("filmHandoff.storyboard"));
    place->addWidget(m_agent);
    place->addWidget(m_storyboard);
    m_placeChoice = new ExclusiveChoice(kPlaceChoice, m_choosing);
    // The ids are the FilmHandoffPlace values themselves; the chose handler casts them back, and
    // redraw() passes the state's place as the id to show.
    m_placeChoice->addChoice(m_agent, int(FilmHandoffPlace::agent));
    m_placeChoice->addChoice(m_storyboard, int(FilmHandoffPlace::storyboard));
    choosing->addLayout(place);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_busy = new FilmBusyIndicator(m_choosing);
    m_busy->setObjectName(QStringLiteral("filmHandoff.busy"));
    m_main = new TessaryButton(ButtonKind::primary, m_choosing);
    m_main->setObjectName(QStringLiteral("filmHandoff.create"));
    actions->addWidget(m_main);
    actions->addWidget(m_busy);
    actions->addStretch(1);
    choosing->addLayout(actions);
    m_creditsNote = label(uiFont(11), m_choosing);
    m_creditsNote->setObjectName(QStringLiteral("filmHandoff.creditsNote"));
    choosing->addWidget(m_creditsNote);
    column->addWidget(m_choosing);

    m_linkRow = new QWidget(this);
    auto *linkRow = new QHBoxLayout(m_linkRow);
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->setSpacing(8);
    m_linkFailure = label(uiFont(11.5), m_linkRow);
    m_linkFailure->setObjectName(QStringLiteral("filmHandoff.linkFailure"));
    m_tryAgain = new TessaryButton(ButtonKind::secondary, m_linkRow);
    m_tryAgain->setObjectName(QStringLiteral("filmHandoff.tryAgain"));
    linkRow->addWidget(m_linkFailure, 1, Qt::AlignVCenter);
    linkRow->addWidget(m_tryAgain, 0, Qt::AlignVCenter);
    column->addWidget(m_linkRow);

    m_failure = label(uiFont(11.5), this);
    m_failure->setObjectName(QStringLiteral("filmHandoff.failure"));
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_failure);
    m_buyCredits = new TessaryButton(ButtonKind::secondary, this);
    m_buyCredits->setObjectName(QStringLiteral("filmHandoff.buyCredits"));
    column->addWidget(m_buyCredits, 0, Qt::AlignLeft);
    // Height beyond what the card needs stays below its parts.
    column->addStretch(1);

    connect(m_state, &FilmHandoffCardState::changed, this, &FilmHandoffCard::redraw);
    connect(m_scriptChoice, &ExclusiveChoice::chose, m_state, [this](int own) { m_state->setOwnScript(own == 1); });
    // Each edit goes to the state at once. redraw() writes the text back only where the two
    // differ, which keeps this from turning into a loop.
    connect(m_editor, &QPlainTextEdit::textChanged, m_state, [this] { m_state->setScriptText(m_editor->toPlainText()); });
    connect(m_placeChoice, &ExclusiveChoice::chose, m_state, [this](int place) { m_state->setPlace(FilmHandoffPlace(place)); });
    // The coroutines below capture this weak pointer instead of the card, and check it before they
    // touch the state.
    const QPointer<FilmHandoffCardState> state(m_state);
    // Creating and opening share the m_work slot, while the link retry and the loading of
    // directors each have a slot of their own.
    connect(m_main, &QPushButton::clicked, this, [this, state] {
        m_work.start([state](CancellationToken) -> QCoro::Task<> {
            if (state)
                co_await state->create();
        });
    });
    connect(m_open, &QPushButton::clicked, this, [this, state] {
        // The id is read at the click and copied into the coroutine, so a later change of the
        // handoff does not alter which film opens. Without an id the click does nothing.
        const std::optional<QString> id = m_state->handoff().storyboardID;
        if (!id)
            return;
        m_work.start([state, id = *id](CancellationToken) -> QCoro::Task<> {
            if (state)
                co_await state->open(id);
        });
    });
    connect(m_tryAgain, &QPushButton::clicked, this, [this, state] {
        // The failure is copied too, so the retry keeps its own value even if the state's failure
        // changes or is cleared while it runs.
        const std::optional<HandoffMarkFailure> failure = m_state->markFailure();
        if (!failure)
            return;
        m_link.start([state, failure = *failure](CancellationToken) -> QCoro::Task<> {
            if (state)
                co_await state->retryLink(failure);
        });
    });
    connect(m_buyCredits, &QPushButton::clicked, m_state, &FilmHandoffCardState::buyCredits);
    // retranslate() sets colours as well as texts, so it also serves a change of the colour
    // scheme.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &FilmHandoffCard::retranslate);
    retranslate();
}

// The English text is both the key for the lookup and the fallback when the model is gone. Needs
// m_state to be set.
QString FilmHandoffCard::text(const char *key) const
{
    const QString english = QString::fromUtf8(key);
    const AppModel *model = m_state->model();
    return model ? model->localized(english) : english;
}

// The first load of the directors starts here: redraw() asks for a load only after one has been
// started, so a card that is never shown loads nothing.
void FilmHandoffCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadDirectorsWhenDue();
}

// Loads when the card is visible and either nothing was loaded yet or the agent task or the
// account differs from the last load. For example, the same task under another account loads
// again, while a redraw with both unchanged returns at once.
void FilmHandoffCard::loadDirectorsWhenDue()
{
    const std::optional<QString> scope = m_state->accountScope();
    if (!isVisible() || (m_directorsLoaded && m_loadedTask == m_state->handoff().agentTask && m_loadedScope == scope))
        return;
    // The three fields are set before the task starts, so a redraw during the load finds them
    // matching and does not start a second one. They record that a load was begun, not that it
    // succeeded: a failed one is not repeated from here for the same task and account.
    m_directorsLoaded = true;
    m_loadedTask = m_state->handoff().agentTask;
    m_loadedScope = scope;
    const QPointer<FilmHandoffCardState> state(m_state);
    m_directors.start([state](CancellationToken) -> QCoro::Task<> {
        if (state)
            co_await state->loadDirectors();
    });
}

// Derives the whole look from the state and keeps nothing of its own, so it can run any number of
// times. Parts that do not apply are hidden, not removed.
void FilmHandoffCard::redraw()
{
    const FilmHandoffCardState &state = *m_state;
    const GeneralChat::FilmHandoff &handoff = state.handoff();
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // Catches a change of agent task or account while the card is on screen, when no show event
    // would come.
    if (m_directorsLoaded)
        loadDirectorsWhenDue();

    m_title->setText(handoff.title);
    m_idea->setText(handoff.idea);
    m_summary->setText(state.summary());

    // This switches the card between its two faces: the button that opens the film, or the
    // choosing part.
    const bool made = state.isMade();
    m_open->setVisible(made);
    m_open->setEnabled(!state.working());
    m_open->setText(handoff.mode == QLatin1String("storyboard") ? text("Open in Storyboard") : text("Open film"));
    m_choosing->setVisible(!made);

    // A script that came with the handoff settles the question: its length is shown, and both the
    // picker and the editor stay hidden.
    m_ownScriptLabel->setVisible(handoff.script.has_value());
    if (handoff.script) {
        // The placeholder is replaced as plain text because QString::arg() does not know %lld. A
        // script of 1200 characters gives “Own script · 1200 characters”; graphemes are counted,
        // so a letter with a combining accent is one.
        m_ownScriptLabel->setText(
            text("Own script · %lld characters").replace(QLatin1String("%lld"), QString::number(graphemeCount(*handoff.script))));
    }
    m_picker->setVisible(!handoff.script);
    // The two halves of the segmented choice: the chosen one raised, the other flat.
    m_writeForMe->setKind(state.ownScript() ? ButtonKind::quiet : ButtonKind::secondary);
    m_haveMyOwn->setKind(state.ownScript() ? ButtonKind::secondary : ButtonKind::quiet);
    m_writeForMe->setSelected(!state.ownScript());
    m_haveMyOwn->setSelected(state.ownScript());
    m_scriptChoice->show(state.ownScript() ? 1 : 0);
    m_editorBox->setVisible(!handoff.script && state.ownScript());
    // Setting the text resets the cursor and the undo history and emits textChanged again. While
    // the person types, the state already holds the same text, so the editor is left alone.
    if (m_editor->toPlainText() != state.scriptText())
        m_editor->setPlainText(state.scriptText());
    const qsizetype typed = graphemeCount(state.scriptText());
    // Exactly the limit still counts as within it: the counter takes the accent colour from one
    // character above.
    m_counter->setText(QString::number(typed) + QStringLiteral(" / ") + QString::number(kHandoffScriptLimit));
    m_counter->setStyleSheet(textColorRule(typed > kHandoffScriptLimit ? namedColor(NamedColor::appCoral, scheme)
                                                                   : secondaryColor(scheme)));

    // Until the state has a director, the sentence speaks of “your director” in place of a name.
    const QString directorName = state.director() ? state.director()->name : text("your director");
    m_agent->setTexts(text("With a director agent"), text("Recommended"),
        text("The Film section: the director agent “%@” writes the script, casts the characters and shoots the "
             "scenes. You talk to it in the film's chat.")
            .replace(QLatin1String("%@"), directorName));
    m_storyboard->setTexts(text("Without an agent · Storyboard"), QString(),
        text("The classic editor: the script is written scene by scene at once; you start the frames and videos "
             "yourself."));
    m_placeChoice->show(int(state.place()));

    m_main->setText(state.place() == FilmHandoffPlace::storyboard ? text("Create in Storyboard")
                                                                  : text("Continue with the director"));
    m_main->setEnabled(state.canCreate());
    // The state also works while a made film is being opened; then the disabled open button shows
    // it, not this indicator.
    m_busy->setVisible(state.working() && !made);
    m_creditsNote->setVisible(state.place() == FilmHandoffPlace::storyboard);

    // Once the film counts as made, an earlier link failure is no longer shown, and the row with
    // “Try again” goes with it.
    const std::optional<HandoffMarkFailure> linkFailure = made ? std::nullopt : state.markFailure();
    m_linkRow->setVisible(linkFailure.has_value());
    if (linkFailure) {
        m_linkFailure->setText(text("The film was made, but this card could not be linked to it: %@")
                                   .replace(QLatin1String("%@"), linkFailure->reason));
    }
    m_failure->setVisible(state.failure().has_value());
    m_failure->setText(state.failure().value_or(QString()));
    // Needs both conditions, so the button never stands without the failure text above it.
    m_buyCredits->setVisible(state.failure().has_value() && state.shortOfCredits());
    // Parts were shown or hidden, so the surrounding layout has to ask for the card's size again.
    updateGeometry();
}

// Sets what depends only on the language and the colour scheme. The closing redraw() is needed
// because the state-dependent texts are translated there, and the counter is coloured there.
void FilmHandoffCard::retranslate()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QColor accent = namedColor(NamedColor::appCoral, scheme);
    m_symbol->setPixmap(symbolIcon(QStringLiteral("film.stack"), accent).pixmap(18, 18));
    m_title->setStyleSheet(textColorRule(primaryColor(scheme)));
    for (QLabel *secondary : {m_idea, m_summary, m_creditsNote})
        secondary->setStyleSheet(textColorRule(secondaryColor(scheme)));
    for (QLabel *heading : {m_scriptHeading, m_placeHeading})
        heading->setStyleSheet(textColorRule(primaryColor(scheme)));
    for (QLabel *alert : {m_linkFailure, m_failure})
        alert->setStyleSheet(textColorRule(accent));
    m_ownScriptLabel->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 11px;")
                                        .arg(primaryColor(scheme).name(QColor::HexArgb),
                                            withOpacity(primaryColor(scheme), 0.06).name(QColor::HexArgb)));
    // The type selector also matches subclasses, so it reaches the SentTextField, and it keeps the
    // rule off child widgets such as the scroll bars, which a bare declaration would style too.
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { color: %1; background: %2; border-radius: 8px; }")
                                .arg(primaryColor(scheme).name(QColor::HexArgb),
                                    withOpacity(primaryColor(scheme), 0.05).name(QColor::HexArgb)));
    m_editor->setPlaceholderText(text("Paste the script"));
    m_open->setIcon(symbolIcon(QStringLiteral("arrow.up.forward.app")));
    m_scriptHeading->setText(text("Script"));
    m_writeForMe->setText(text("Write it for me"));
    m_haveMyOwn->setText(text("I have my own"));
    m_picker->setAccessibleName(text("Script"));
    m_placeHeading->setText(text("Where to make it"));
    m_creditsNote->setText(text("Storyboard writes the script by scenes at once; its writing uses credits."));
    m_tryAgain->setText(text("Try again"));
    m_buyCredits->setText(text("Buy credits"));
    redraw();
    update();
}

// Opens the dialog without blocking and suspends until it is answered. After the wait only the
// local answer is used, not the card, so the card may go away in the meantime.
QCoro::Task<bool> FilmHandoffCard::askToConfirm(double credits)
{
    // An earlier dialog is dropped first. Its destruction answers its own waiting call with false,
    // so that call ends as a refusal.
    if (confirmation())
        confirmation()->deleteLater();
    const QString language = m_state->language();
    const ScenePaidAction::Price price = ScenePaidAction::Price::exactly(credits);
    // With the model gone there are no spend rules to ask, and the message does without the note
    // on unusually high prices.
    Credits *money = m_state->model() ? Credits::of(*m_state->model()) : nullptr;
    const std::optional<QString> aboveUsual =
        money ? money->spendRules().aboveUsualText(SpendKind::production, credits, language) : std::nullopt;
    // As a child of the card the dialog goes when the card goes, and the destroyed handler below
    // then answers.
    auto *dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("filmHandoff.confirmation"));
    dialog->setWindowModality(Qt::WindowModal);
    const QString title = text("Create in Storyboard");
    dialog->setWindowTitle(title);
    dialog->setText(title);
    dialog->setInformativeText(paidConfirmMessage(
        text("Storyboard writes the script by scenes at once; its writing uses credits."), price, aboveUsual, language));
    Completion<bool> answer;
    // Every button that is not cancel gets AcceptRole, so the message box cannot tell running once
    // from running and remembering. The map keeps the exact role and is shared with the handler,
    // which runs after this scope has suspended.
    auto roles = std::make_shared<std::map<QAbstractButton *, PaidConfirmAction::Role>>();
    for (const PaidConfirmAction &action : paidConfirmActions(price, false, SpendKind::production, language)) {
        QPushButton *button = dialog->addButton(action.title,
            action.role == PaidConfirmAction::Role::cancel ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        (*roles)[button] = action.role;
    }
    // The button that closed it decides; closed without one (Escape, the card going away), nothing is spent.
    const QPointer<Credits> rules(money);
    connect(dialog, &QDialog::finished, dialog, [answer, roles, rules, dialog, credits]() mutable {
        // A null clickedButton() is not in the map, so it falls to cancel like the cancel button
        // itself.
        const auto chosen = roles->find(dialog->clickedButton());
        const auto role = chosen == roles->end() ? PaidConfirmAction::Role::cancel : chosen->second;
        // The new limit is stored before the answer is completed, so it is in place when the
        // waiting work goes on.
        if (role == PaidConfirmAction::Role::runAndRemember && rules)
            rules->spendRules().setLimit(SpendRules::suggestedCeiling(credits), SpendKind::production);
        answer.complete(role != PaidConfirmAction::Role::cancel);
    });
    // Covers a dialog destroyed without finishing, which would otherwise leave the caller waiting
    // forever. After a normal close, finished has already given the answer by this point.
    connect(dialog, &QObject::destroyed, [answer]() mutable { answer.complete(false); });
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // Registered before it opens, so that the next call finds this dialog through confirmation()
    // and can replace it.
    setConfirmation(dialog);
    dialog->open();
    co_return co_await answer.wait();
}

} // namespace tessary
