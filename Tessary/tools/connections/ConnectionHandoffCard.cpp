/*
 * Draws one hand-off of a service connection as a chat card, with the buttons to connect, decline
 * or disconnect. The constructor builds the rows for the different situations once, and redraw()
 * shows the ones that fit the state's actionArea(). Clicks are passed to the shared
 * ConnectionHandoffCardState, whose changed signal brings control back to redraw(), so the card
 * keeps no progress of its own. retranslate() sets colours and fixed texts and ends in redraw().
 * The card holds the state through a QPointer and must cope with it being destroyed first.
 */
#include "Tessary/tools/connections/ConnectionHandoffCard.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/BusyBar.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessary {

namespace {

QLabel *label(const QFont &font, QWidget *parent, const char *name, bool wrap = true)
{
    auto *made = new QLabel(parent);
    made->setFont(font);
    made->setWordWrap(wrap);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

TessaryButton *button(ButtonKind kind, QWidget *parent, const char *name)
{
    auto *made = new TessaryButton(kind, parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

QProgressBar *miniProgress(QWidget *parent)
{
    // Hidden explicitly, so that showing the row around it does not bring it up; redraw() does
    // that while work is running.
    QProgressBar *bar = makeBusyBar(parent);
    bar->hide();
    return bar;
}

// A row without margins, centred vertically, with this spacing.
QHBoxLayout *rowLayout(QWidget *row, int spacing)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A step's row of actions: the busy indicator, the main button and "Not now", from the start.
QHBoxLayout *actionRow(QWidget *busy, QWidget *main, QWidget *notNow)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(busy);
    row->addWidget(main);
    row->addWidget(notNow);
    row->addStretch(1);
    return row;
}

} // namespace

ConnectionHandoffCard::ConnectionHandoffCard(ConnectionHandoffCardState &state, std::function<QCoro::Task<>()> refresh,
    QWidget *parent)
    : ChatHandoffCard(parent)
    , m_state(&state)
{
    setObjectName(QStringLiteral("ConnectionHandoffCard"));
    setMaximumWidth(kMaximumWidth);
    // Maximum makes the size hint the upper limit, so a tall chat column does not stretch the
    // card.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The state gets the refresh function, with this card as the key; the destructor hands the
    // same key back. The function is moved, so the card has none left to call.
    state.lendRefresh(this, std::move(refresh));

    auto *column = makeColumn();
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(18, 18);
    m_title = label(uiFont(15, QFont::DemiBold), this, "connectionHandoff.title");
    // Room for two lines and 2 pixels more: a line spacing of 20 gives 42. A longer title is cut
    // off rather than growing the card.
    m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 2);
    header->addWidget(m_symbol, 0, Qt::AlignVCenter);
    header->addWidget(m_title, 1, Qt::AlignVCenter);
    column->addLayout(header);

    m_description = label(uiFont(12.5), this, "connectionHandoff.description");
    column->addWidget(m_description);
    m_origin = label(uiFont(11.5, QFont::Medium), this, "connectionHandoff.origin");
    m_origin->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_origin);

    // The one-line outcomes.
    m_statusRow = new QWidget(this);
    auto *statusRow = rowLayout(m_statusRow, 6);
    m_statusSymbol = new QLabel(m_statusRow);
    m_statusSymbol->setFixedSize(14, 14);
    m_statusText = label(uiFont(12.5, QFont::Medium), m_statusRow, "connectionHandoff.status");
    statusRow->addWidget(m_statusSymbol, 0, Qt::AlignTop);
    statusRow->addWidget(m_statusText, 1);
    column->addWidget(m_statusRow);

    m_cancelledRow = new QWidget(this);
    auto *cancelledRow = rowLayout(m_cancelledRow, 10);
    m_notConnected = label(uiFont(12.5), m_cancelledRow, "connectionHandoff.notConnected", false);
    m_connectAfterAll = button(ButtonKind::quiet, m_cancelledRow, "connectionHandoff.connectAfterAll");
    cancelledRow->addWidget(m_notConnected);
    cancelledRow->addWidget(m_connectAfterAll);
    cancelledRow->addStretch(1);
    column->addWidget(m_cancelledRow);

    m_disconnectRow = new QWidget(this);
    auto *disconnectRow = rowLayout(m_disconnectRow, 10);
    m_disconnect = button(ButtonKind::secondary, m_disconnectRow, "connectionHandoff.disconnect");
    m_keep = button(ButtonKind::quiet, m_disconnectRow, "connectionHandoff.keep");
    disconnectRow->addWidget(m_disconnect);
    disconnectRow->addWidget(m_keep);
    disconnectRow->addStretch(1);
    column->addWidget(m_disconnectRow);

    m_connectRow = new QWidget(this);
    auto *connectColumn = new QVBoxLayout(m_connectRow);
    connectColumn->setContentsMargins(0, 0, 0, 0);
    connectColumn->setSpacing(8);
    m_main = button(ButtonKind::primary, m_connectRow, "connectionHandoff.main");
    m_busy = miniProgress(m_connectRow);
    m_notNow = button(ButtonKind::quiet, m_connectRow, "connectionHandoff.notNow");
    connectColumn->addLayout(actionRow(m_busy, m_main, m_notNow));
    m_hint = label(uiFont(11), m_connectRow, "connectionHandoff.hint");
    connectColumn->addWidget(m_hint);
    column->addWidget(m_connectRow);

    // The local-server steps.
    m_localSteps = new QWidget(this);
    m_localSteps->setObjectName(QStringLiteral("connectionHandoff.localSteps"));
    auto *steps = new QVBoxLayout(m_localSteps);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(10);
    m_requires = label(uiFont(11.5), m_localSteps, "connectionHandoff.requires");
    steps->addWidget(m_requires);
    m_warning = label(uiFont(12, QFont::Medium), m_localSteps, "connectionHandoff.warning");
    steps->addWidget(m_warning);
    m_stepRun = label(uiFont(12.5, QFont::Medium), m_localSteps, "connectionHandoff.stepRun");
    steps->addWidget(m_stepRun);
    m_commandBox = new QScrollArea(m_localSteps);
    m_commandBox->setObjectName(QStringLiteral("connectionHandoff.commandBox"));
    scrollAsReadingArea(*m_commandBox, applicationText(QStringLiteral("Command")));
    m_commandBox->setFrameShape(QFrame::NoFrame);
    m_commandBox->setWidgetResizable(true);
    m_commandBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_commandBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The command as plain text: what is shown is exactly what is copied.
    m_command = label(monospaceFont(11), nullptr, "connectionHandoff.command", false);
    // By default QLabel guesses the format, and a command with angle brackets in it could be taken
    // for rich text.
    m_command->setTextFormat(Qt::PlainText);
    m_command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_command->setContentsMargins(8, 8, 8, 8);
    // The label was made without a parent because setWidget() takes ownership of it.
    m_commandBox->setWidget(m_command);
    // The box's rounded background is drawn by the card behind a see-through scroll area.
    m_commandBox->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which switches this property on for the widget it is given.
    m_command->setAutoFillBackground(false);
    steps->addWidget(m_commandBox);
    auto *copyRow = new QHBoxLayout;
    copyRow->setSpacing(10);
    m_copy = button(ButtonKind::secondary, m_localSteps, "connectionHandoff.copy");
    m_terminal = button(ButtonKind::quiet, m_localSteps, "connectionHandoff.terminal");
    copyRow->addWidget(m_copy);
    copyRow->addWidget(m_terminal);
    copyRow->addStretch(1);
    steps->addLayout(copyRow);
    m_notKept = label(uiFont(11.5), m_localSteps, "connectionHandoff.notKept");
    steps->addWidget(m_notKept);
    m_stepInApp = label(uiFont(12.5), m_localSteps, "connectionHandoff.stepInApp");
    steps->addWidget(m_stepInApp);
    m_localConnect = button(ButtonKind::primary, m_localSteps, "connectionHandoff.localConnect");
    m_localBusy = miniProgress(m_localSteps);
    m_localNotNow = button(ButtonKind::quiet, m_localSteps, "connectionHandoff.localNotNow");
    steps->addLayout(actionRow(m_localBusy, m_localConnect, m_localNotNow));
    m_localFootnote = label(uiFont(11), m_localSteps, "connectionHandoff.localFootnote");
    steps->addWidget(m_localFootnote);
    column->addWidget(m_localSteps);

    m_failure = label(uiFont(11.5), this, "connectionHandoff.failure");
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_failure);
    column->addStretch(1);

    for (TessaryButton *each : {m_connectAfterAll, m_disconnect, m_keep, m_main, m_notNow, m_copy, m_terminal,
             m_localConnect, m_localNotNow})
        each->setFont(uiFont(13, QFont::Medium));

    // The handlers hold this guarded pointer instead of reading m_state through the card, and test
    // it on each click because the state may already be gone.
    const QPointer<ConnectionHandoffCardState> guarded(m_state);
    connect(m_state, &ConnectionHandoffCardState::changed, this, &ConnectionHandoffCard::redraw);
    connect(m_main, &QPushButton::clicked, this, [guarded] {
        if (guarded)
            guarded->start([](ConnectionHandoffCardState &card) { return card.connect(); });
    });
    connect(m_localConnect, &QPushButton::clicked, this, [guarded] {
        if (!guarded)
            return;
        // The template is read at the click and copied into the function for start(), so a later
        // change in the state does not alter the connection being made. Without a template the
        // click does nothing.
        const auto serverTemplate = guarded->localTemplate();
        if (!serverTemplate)
            return;
        guarded->start([serverTemplate = *serverTemplate](ConnectionHandoffCardState &card) {
            return card.connectLocalServer(serverTemplate);
        });
    });
    // "Keep it" on a disconnect card is the same answer as "Not now": both turn the offer down
    // through notNow().
    for (TessaryButton *declines : {m_notNow, m_localNotNow, m_keep}) {
        connect(declines, &QPushButton::clicked, this, [guarded] {
            if (guarded)
                guarded->notNow();
        });
    }
    connect(m_connectAfterAll, &QPushButton::clicked, m_state, &ConnectionHandoffCardState::connectAfterAll);
    connect(m_disconnect, &QPushButton::clicked, this, [guarded] {
        // Only raises the flag. The question itself is opened by redraw() when it finds the flag
        // set, so it also appears if the state was already asking when this card was made.
        if (guarded)
            guarded->setConfirmingDisconnect(true);
    });
    connect(m_copy, &QPushButton::clicked, m_state, &ConnectionHandoffCardState::copyCommand);
    connect(m_terminal, &QPushButton::clicked, m_state, [guarded] {
        if (guarded)
            (void)guarded->openTerminal();
    });
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &ConnectionHandoffCard::retranslate);
    retranslate();
}

ConnectionHandoffCard::~ConnectionHandoffCard()
{
    if (m_state)
        m_state->takeBackRefresh(this);
}

// Sets texts, symbols and visibility from the state's present values, so it can run after any
// change without knowing what changed. One situation at a time comes back from actionArea(), and
// the rows below are tested against it one by one.
void ConnectionHandoffCard::redraw()
{
    if (!m_state)
        return;
    const ConnectionHandoffCardState &state = *m_state;
    const auto &handoff = state.handoff();
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QColor coral = namedColor(NamedColor::appCoral, scheme);
    using Action = GeneralChat::ConnectionHandoff::Action;
    using Source = GeneralChat::ConnectionHandoff::Source;

    QString symbol = QStringLiteral("link");
    // The action outranks the source: disconnecting a local server shows the plug, not the
    // computer.
    if (handoff.action == Action::disconnect)
        symbol = QStringLiteral("powerplug");
    else if (handoff.source == Source::local)
        symbol = QStringLiteral("desktopcomputer");
    m_symbol->setPixmap(symbolIcon(symbol, coral).pixmap(18, 18));
    m_title->setText(state.title());
    const auto description = state.description();
    m_description->setVisible(description.has_value());
    m_description->setText(description.value_or(QString()));
    const auto origin = state.originLine();
    m_origin->setVisible(origin.has_value());
    m_origin->setText(origin.value_or(QString()));

    const HandoffActionArea area = state.actionArea();
    const bool working = state.working();
    // These four areas end in a line of text. The areas tested further down have rows of their
    // own, and the switch leaves them to its default.
    m_statusRow->setVisible(area == HandoffActionArea::connected || area == HandoffActionArea::disconnected
        || area == HandoffActionArea::noLongerConnected || area == HandoffActionArea::unavailable);
    // This outcome has no symbol and its case sets none, so the symbol of an earlier outcome must
    // not stay visible.
    m_statusSymbol->setVisible(area != HandoffActionArea::noLongerConnected);
    const QColor secondary = secondaryColor(scheme);
    const QColor green = namedColor(NamedColor::appMint, scheme);
    m_statusText->setStyleSheet(textColorRule(area == HandoffActionArea::connected ? green : secondary));
    switch (area) {
    case HandoffActionArea::connected:
        m_statusSymbol->setPixmap(symbolIcon(QStringLiteral("checkmark.circle.fill"), green).pixmap(14, 14));
        m_statusText->setText(state.connectedLabel());
        break;
    case HandoffActionArea::disconnected:
        m_statusSymbol->setPixmap(symbolIcon(QStringLiteral("powerplug"), secondary).pixmap(14, 14));
        m_statusText->setText(state.text("Disconnected"));
        break;
    case HandoffActionArea::noLongerConnected:
        m_statusText->setText(state.text("This service is no longer connected."));
        break;
    case HandoffActionArea::unavailable:
        m_statusSymbol->setPixmap(symbolIcon(QStringLiteral("clock"), secondary).pixmap(14, 14));
        m_statusText->setText(state.unavailableLabel());
        break;
    default:
        break;
    }

    m_cancelledRow->setVisible(area == HandoffActionArea::cancelled);
    m_disconnectRow->setVisible(area == HandoffActionArea::disconnectChoice);
    m_disconnect->setEnabled(!working);
    m_keep->setEnabled(!working);

    m_connectRow->setVisible(area == HandoffActionArea::connectChoice);
    m_main->setText(state.mainButtonTitle());
    m_main->setEnabled(!working);
    m_notNow->setEnabled(!working);
    m_busy->setVisible(working && area == HandoffActionArea::connectChoice);
    // The browser hint suits a remote service with a known address; a local server has its own
    // footnote in its steps.
    m_hint->setVisible(handoff.source != Source::local && state.endpointURL().has_value());

    const bool local = area == HandoffActionArea::localSteps;
    m_localSteps->setVisible(local);
    m_copy->setText(state.copied() ? state.text("Copied") : state.text("Copy command"));
    if (local) {
        const auto needs = state.requiresText();
        m_requires->setVisible(needs.has_value());
        m_requires->setText(needs.value_or(QString()));
        m_warning->setText(state.warningLine());
        const auto command = state.command();
        m_command->setText(command.value_or(QString()));
        // Read after setText(), so the height belongs to the new command. The hint already holds
        // the label's 8 pixel margins; 14 more are added, so a hint of 46 gives a box of 60. Lines
        // do not wrap, so the height follows their number and not the card's width.
        m_commandBox->setFixedHeight(m_command->sizeHint().height() + 14);
        m_copy->setEnabled(command.has_value());
        m_notKept->setVisible(!state.credentialsKept());
        const auto inApp = state.inAppText();
        m_stepInApp->setVisible(inApp.has_value());
        // The 2 continues the fixed "1." of m_stepRun: a text "Press Connect" reads "2. Press
        // Connect".
        m_stepInApp->setText(inApp ? QStringLiteral("2. %1").arg(*inApp) : QString());
    }
    m_localConnect->setEnabled(!working);
    m_localNotNow->setEnabled(!working);
    m_localBusy->setVisible(working && local);

    m_failure->setVisible(state.failure().has_value());
    m_failure->setText(state.failure().value_or(QString()));

    // The state can change again while the question is open. Testing confirmation() keeps a
    // further redraw() from opening a second one.
    if (state.confirmingDisconnect() && !confirmation())
        showConfirmation();
    // Rows shown or hidden change the size the card asks for, and the layout around it has to
    // learn of that.
    updateGeometry();
}

void ConnectionHandoffCard::retranslate()
{
    if (!m_state)
        return;
    const ConnectionHandoffCardState &state = *m_state;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QColor primary = primaryColor(scheme);
    const QColor secondary = secondaryColor(scheme);
    m_title->setStyleSheet(textColorRule(primary));
    for (QLabel *each : {m_description, m_origin, m_notConnected, m_hint, m_requires, m_localFootnote, m_notKept})
        each->setStyleSheet(textColorRule(secondary));
    for (QLabel *each : {m_stepRun, m_stepInApp, m_warning, m_command})
        each->setStyleSheet(textColorRule(primary));
    m_failure->setStyleSheet(textColorRule(namedColor(NamedColor::appCoral, scheme)));

    m_notConnected->setText(state.text("Not connected"));
    m_connectAfterAll->setText(state.text("Connect after all"));
    m_disconnect->setText(state.text("Disconnect…"));
    m_keep->setText(state.text("Keep it"));
    m_notNow->setText(state.text("Not now"));
    m_localNotNow->setText(state.text("Not now"));
    m_hint->setText(state.text("Your browser opens if the service asks you to sign in. Nothing runs in the chat "
                               "without asking you first."));
    m_stepRun->setText(state.text("1. Run this command in a terminal and keep the window open:"));
    // The one text here that follows the state; redraw() sets it too, since copied() can change
    // between two calls of this method.
    m_copy->setText(state.copied() ? state.text("Copied") : state.text("Copy command"));
    m_terminal->setText(state.text("Open a terminal"));
    m_notKept->setText(state.text("The port and token could not be saved in the system keyring: they last until "
                                  "the program closes."));
    m_localConnect->setText(state.text("I've started it — Connect"));
    m_localFootnote->setText(state.text("The server is reachable only from this computer. Nothing runs in the chat "
                                        "without asking you first."));
    // Comes after the fixed texts because it fills in the rest, including the symbols, which are
    // coloured by scheme. update() is needed besides, since paintEvent() takes the box colour from
    // the scheme.
    redraw();
    update();
}

// Asks before disconnecting without waiting for the answer: open() returns at once, and the
// finished handlers below act later. The dialog is a child of the card, so it goes when the card
// goes.
void ConnectionHandoffCard::showConfirmation()
{
    if (!m_state)
        return;
    const ConnectionHandoffCardState &state = *m_state;
    auto *dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("connectionHandoff.confirmation"));
    dialog->setWindowModality(Qt::WindowModal);
    // The name is put in after translation, so one translated sentence serves each service:
    // "Calendar" gives "Disconnect Calendar?".
    const QString title = state.text("Disconnect %@?").replace(QLatin1String("%@"), state.handoff().name);
    dialog->setWindowTitle(title);
    dialog->setText(title);
    dialog->setInformativeText(state.text("The chat will no longer use its tools. You can connect it again in "
                                          "Settings ▸ Connections."));
    QPushButton *disconnect = dialog->addButton(state.text("Disconnect"), QMessageBox::DestructiveRole);
    dialog->addButton(QMessageBox::Cancel);
    const QPointer<ConnectionHandoffCardState> guarded(m_state);
    connect(dialog, &QDialog::finished, dialog, [guarded, dialog, disconnect] {
        if (!guarded)
            return;
        // Cancel, Escape and closing the window each leave another button or none as the clicked
        // one, so just the Disconnect button counts as consent.
        const bool confirmed = dialog->clickedButton() == disconnect;
        // Cleared for either answer and before the work starts; if it stayed set, the next
        // redraw() after the dialog is gone would ask again.
        guarded->setConfirmingDisconnect(false);
        if (confirmed)
            guarded->start([](ConnectionHandoffCardState &card) { return card.disconnect(); });
    });
    // The dialog is still sending finished at this point, so it must not be deleted directly;
    // deleteLater() waits for the event loop.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // Recorded before open(), so that a redraw() during opening finds the question already there.
    setConfirmation(dialog);
    dialog->open();
}

// The base class paints first and the command's background goes on top; child widgets are painted
// after their parent, so the text stays above it.
void ConnectionHandoffCard::paintEvent(QPaintEvent *event)
{
    ChatHandoffCard::paintEvent(event);
    if (m_localSteps->isVisible()) {
        const ColorScheme scheme = Appearance::instance().colorScheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The box sits inside m_localSteps, so its own position is not in card coordinates. With
        // the steps at (16, 120) and the box at (0, 60) within them, mapTo() gives (16, 180).
        const QRect box(m_commandBox->mapTo(this, QPoint(0, 0)), m_commandBox->size());
        painter.setBrush(withOpacity(primaryColor(scheme), 0.06));
        painter.drawRoundedRect(QRectF(box), 8, 8);
    }
}

} // namespace tessary
