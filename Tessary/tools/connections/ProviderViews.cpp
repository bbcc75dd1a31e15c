/*
 * Builds the windows and rows through which a person connects, adds and removes services. The
 * widgets hold little truth of their own: they read providers and statuses from AppModel, start
 * work through ProviderConnections or CustomServices, and redraw when the model signals a change.
 * A manager lists rows, a row opens the connection sheet when it needs the person, and the add
 * form keeps its input in an AddServiceForm until it is saved. Views ask to be closed through
 * closeRequested, which presentConnectionsSheet ties to the dialog around them. The two coroutines
 * here can outlive their widget, so they check a guarded pointer after waiting and before touching
 * members again.
 */
#include "Tessary/tools/connections/ProviderViews.h"

#include "Tessary/tools/connections/ConnectionsText.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/CustomServices.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

using Kind = MCPProvider::Authentication::Kind;

using connectionsui::label;
using connectionsui::localized;
using connectionsui::setInk;

// The button shows a symbol and no text, so the name is given twice: as the tooltip for the
// pointer and as the accessible name for a screen reader. The icon takes the colour scheme in
// force when the button is made.
QToolButton *iconButton(const QString &symbol, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol, primaryColor(Appearance::instance().colorScheme())));
    button->setToolTip(name);
    button->setAccessibleName(name);
    return button;
}

// Returns a copy, so the caller may keep it after the model's list changes. An id that is not
// listed gives an empty optional.
std::optional<MCPProvider> providerOf(const AppModel &model, const QUuid &id)
{
    for (const MCPProvider &provider : model.providers()) {
        if (provider.id == id)
            return provider;
    }
    return std::nullopt;
}

// An empty result means the model has no status for this id, which callers keep apart from a
// status that says the connection failed.
std::optional<ConnectionStatus> statusOf(const AppModel &model, const QUuid &id)
{
    const auto found = model.connectionStatus().find(id);
    return found == model.connectionStatus().end() ? std::nullopt : std::optional(found->second);
}

// What a provider's row shows, with why its last connection failed.
connections::RowState rowStateOf(const AppModel &model, const MCPProvider &provider)
{
    // This reason stands when no failure is recorded for the provider or there is no
    // ProviderConnections to ask; a recorded failure replaces it.
    connections::FailureReason reason = connections::FailureReason::refused;
    if (const ProviderConnections *connections = ProviderConnections::of(model)) {
        const auto failure = connections->connectionFailures().find(provider.id);
        if (failure != connections->connectionFailures().end())
            reason = connections::failureReason(failure->second);
    }
    return connections::rowState(statusOf(model, provider.id), provider.authentication.type, reason);
}

QLineEdit *lineField(const QString &placeholder, QWidget *parent, bool secret = false)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setFont(uiFont(12.5));
    // Password mode changes only what is drawn; text() still returns what was typed, which is what
    // the connect and save paths read.
    if (secret)
        field->setEchoMode(QLineEdit::Password);
    return field;
}

// A caption over its field, which it names (a screen reader reads the caption as the field's name).
QWidget *captioned(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    QLabel *shown = label(caption, 12, holder, QFont::Medium);
    shown->setBuddy(field);
    field->setAccessibleName(caption);
    column->addWidget(shown);
    // The field moves into the holder even if it was made with another parent, so hiding the
    // holder takes away the caption and the field together. The add form relies on this for its
    // key field.
    field->setParent(holder);
    column->addWidget(field);
    return holder;
}

} // namespace

// Shows any of these views in a sheet over the window that contains the given widget. The view
// needs no common base class, because the close signal is looked up by name at run time.
SheetDialog *presentConnectionsSheet(QWidget *over, QWidget *view)
{
    auto *sheet = new SheetDialog(over->window(), view);
    const int closeSignal = view->metaObject()->indexOfSignal("closeRequested()");
    // The signature must match exactly, without arguments. A view that lacks the signal still
    // opens, but then nothing in it closes the sheet through this connection.
    if (closeSignal >= 0)
        QObject::connect(view, view->metaObject()->method(closeSignal), sheet, sheet->metaObject()->method(sheet->metaObject()->indexOfSlot("accept()")));
    sheet->open();
    return sheet;
}

// --- Glyph

ProviderGlyph::ProviderGlyph(QString name, QColor color, int size, QWidget *parent)
    : QWidget(parent)
    , m_letter(connections::glyphLetter(name))
    , m_color(std::move(color))
    , m_size(size)
{
    setFixedSize(size, size);
    // The glyph is decoration: mouse events pass through it to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProviderGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    // Corner and letter scale with the side, so the sizes look alike: at 50 the radius is 15 and
    // the letter 18, at 44 they are 13.2 and 15.84.
    square.addRoundedRect(QRectF(0, 0, m_size, m_size), 0.3 * m_size, 0.3 * m_size);
    painter.fillPath(square, m_color);
    painter.setPen(Qt::white);
    painter.setFont(uiFont(0.36 * m_size, QFont::Bold));
    painter.drawText(rect(), Qt::AlignCenter, m_letter);
}

// --- The connection sheet

ProviderConnectionView::ProviderConnectionView(AppModel &model, QUuid providerID, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_provider(providerOf(model, providerID).value_or(MCPProvider{}))
    , m_lastStatus(statusOf(model, providerID))
{
    // m_provider is a copy taken when the sheet opens, or an empty provider if the id is not
    // listed. The fields are chosen once from that copy; later status changes alter the labels and
    // the enabled buttons, not which fields exist.
    setObjectName(QStringLiteral("ProviderConnectionView"));
    setFixedWidth(560);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const auto words = [this](const char *key) { return localized(m_model, key); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(26, 26, 26, 26);
    column->setSpacing(18);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new ProviderGlyph(m_provider.name, namedColor(NamedColor::appAccent, scheme), 50, this), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(5);
    titles->addWidget(label(words("Connect %@").replace(QLatin1String("%@"), m_provider.name), 22, this, QFont::Medium));
    QLabel *address = label(m_provider.endpoint.toString(), 11, this, QFont::Normal, true);
    address->setFont(monospaceFont(11));
    titles->addWidget(address);
    header->addLayout(titles, 1);
    QToolButton *close = iconButton(QStringLiteral("xmark"), words("Close"), this);
    connect(close, &QToolButton::clicked, this, &ProviderConnectionView::closeRequested);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    const Kind kind = m_provider.authentication.type;
    // A service added without sign-in whose server has since asked for one is offered the browser's sign-in.
    const bool signInAsked
        = kind == Kind::none && rowStateOf(model, m_provider).status == connections::RowState::Status::needsSignIn;
    // Just one of these branches runs, and the input widgets of the others are not created.
    // refresh and connectProvider therefore test m_browser, m_key, m_username and m_password
    // before use, or rely on the kind that made them.
    if (kind == Kind::oauth || signInAsked) {
        auto *panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("ProviderConnectionView.browser"));
        auto *inside = new QVBoxLayout(panel);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->setSpacing(10);
        inside->addWidget(label(words("Secure sign-in"), 15, panel, QFont::Medium));
        inside->addWidget(label(words("Vemaris discovers this service’s authorization server, opens its consent page in your "
                                      "browser, and keeps the resulting token only in the system keyring."),
            12, panel, QFont::Normal, true));
        m_browser = new TessaryButton(ButtonKind::primary, words("Continue in browser"), panel);
        m_browser->setObjectName(QStringLiteral("ProviderConnectionView.continueInBrowser"));
        m_browser->setIcon(symbolIcon(QStringLiteral("lock.fill"), Qt::white));
        m_browser->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(m_browser, &QPushButton::clicked, this, &ProviderConnectionView::signInInBrowser);
        inside->addWidget(m_browser, 0, Qt::AlignLeft);
        column->addWidget(panel);
    } else if (kind == Kind::basic) {
        m_username = lineField(words("Username"), this);
        m_password = lineField(words("Password"), this, true);
        column->addWidget(m_username);
        column->addWidget(m_password);
        column->addWidget(label(words("Both values are kept together in the system keyring only."), 11, this, QFont::Normal, true));
        connect(m_username, &QLineEdit::textChanged, this, &ProviderConnectionView::refresh);
        connect(m_password, &QLineEdit::textChanged, this, &ProviderConnectionView::refresh);
    } else if (kind != Kind::none) {
        column->addWidget(label(words("Access key"), 12, this, QFont::Medium));
        auto *keyRow = new QHBoxLayout;
        keyRow->setSpacing(6);
        m_key = lineField(words("Paste the key"), this, true);
        m_key->setObjectName(QStringLiteral("ProviderConnectionView.key"));
        m_key->setAccessibleName(words("Access key"));
        m_key->setFont(monospaceFont(13));
        keyRow->addWidget(m_key, 1);
        m_reveal = iconButton(QStringLiteral("eye"), words("Show key"), this);
        m_reveal->setObjectName(QStringLiteral("ProviderConnectionView.reveal"));
        // Only how the field draws its text changes.
        connect(m_reveal, &QToolButton::clicked, this, [this, words] {
            // shown is the state before the click. On the first click the field is masked, so
            // shown is false: the text becomes readable, the icon turns to the crossed-out eye and
            // the name to "Hide key". The icon and name tell what the next click does.
            const bool shown = m_key->echoMode() == QLineEdit::Normal;
            m_key->setEchoMode(shown ? QLineEdit::Password : QLineEdit::Normal);
            m_reveal->setIcon(symbolIcon(shown ? QStringLiteral("eye") : QStringLiteral("eye.slash"),
                primaryColor(Appearance::instance().colorScheme())));
            m_reveal->setAccessibleName(shown ? words("Show key") : words("Hide key"));
            m_reveal->setToolTip(m_reveal->accessibleName());
        });
        keyRow->addWidget(m_reveal);
        column->addLayout(keyRow);
        column->addWidget(label(words("Kept only in the system keyring. Vemaris never writes secrets to project files."), 11,
            this, QFont::Normal, true));
        column->addWidget(label(words("When you create, your prompt and only the references you select are sent to %@.")
                                    .replace(QLatin1String("%@"), m_provider.name),
            11, this, QFont::Normal, true));
        connect(m_key, &QLineEdit::textChanged, this, &ProviderConnectionView::refresh);
    }

    // The failure and phase labels are made for every kind, after the inputs, and start empty.
    // refresh fills and shows them without a null check, so they must exist before its first call
    // at the end of the constructor.
    m_failure = label(QString(), 12, this);
    m_failure->setObjectName(QStringLiteral("ProviderConnectionView.failure"));
    setInk(m_failure, namedColor(NamedColor::appCoral, scheme));
    column->addWidget(m_failure);
    m_phase = label(QString(), 12, this, QFont::Medium, true);
    m_phase->setObjectName(QStringLiteral("ProviderConnectionView.phase"));
    column->addWidget(m_phase);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *notNow = new TessaryButton(ButtonKind::quiet, words("Not now"), this);
    connect(notNow, &QPushButton::clicked, this, &ProviderConnectionView::closeRequested);
    buttons->addWidget(notNow);
    m_connect = new TessaryButton(ButtonKind::primary, words("Connect"), this);
    m_connect->setObjectName(QStringLiteral("ProviderConnectionView.connect"));
    // Return presses Connect except where the browser is the way in; there the default would start
    // the wrong kind of attempt.
    m_connect->setDefault(kind != Kind::oauth && !signInAsked);
    connect(m_connect, &QPushButton::clicked, this, &ProviderConnectionView::connectProvider);
    buttons->addWidget(m_connect);
    column->addLayout(buttons);

    connect(&model, &AppModel::connectionStatusChanged, this, [this] {
        if (!m_model)
            return;
        const std::optional<ConnectionStatus> status = statusOf(*m_model, m_provider.id);
        // The sheet closes on the change to connected, not on the state itself. Failed,
        // connecting, connected closes it at the last step; a sheet opened for a service already
        // connected stays open when another connected status arrives, because m_lastStatus was set
        // at opening.
        const bool turnedConnected = status && status->state == ConnectionStatus::State::connected
            && !(m_lastStatus && m_lastStatus->state == ConnectionStatus::State::connected);
        // Stored before refresh and before the close signal, so a status change that arrives while
        // those run is compared with this status and not with the one before it.
        m_lastStatus = status;
        refresh();
        if (turnedConnected)
            emit closeRequested();
    });
    // The phase of a sign-in is kept by ProviderConnections and not in the model's status, so it
    // needs its own signal to reach the label.
    if (ProviderConnections *connections = ProviderConnections::of(model))
        connect(connections, &ProviderConnections::connectionsChanged, this, &ProviderConnectionView::refresh);
    // Sets the first state of the buttons and hides the two empty labels, as no signal may come
    // until the person acts.
    refresh();
}

ProviderConnectionView::~ProviderConnectionView() = default;

void ProviderConnectionView::refresh()
{
    if (!m_model)
        return;
    const std::optional<ConnectionStatus> status = statusOf(*m_model, m_provider.id);
    const bool connecting = status && status->state == ConnectionStatus::State::connecting;
    // Fields that this kind does not have count as empty text; the rule itself gets the kind and
    // decides which of the values matter. While a connection is under way that is passed in too.
    m_connect->setEnabled(connections::connectEnabled(m_provider.authentication.type, connecting,
        m_key ? m_key->text() : QString(), m_username ? m_username->text() : QString(), m_password ? m_password->text() : QString()));
    if (m_browser)
        m_browser->setEnabled(!connecting);
    // The message shows only for a failed state that has words. Starting a new attempt moves the
    // state on, so the old message disappears at the next refresh.
    const bool failed = status && status->state == ConnectionStatus::State::failed && !status->message.isEmpty();
    m_failure->setText(failed ? status->message : QString());
    m_failure->setVisible(failed);
    std::optional<QString> phase;
    if (ProviderConnections *connections = ProviderConnections::of(*m_model)) {
        const auto found = connections->authenticationPhase().find(m_provider.id);
        if (found != connections->authenticationPhase().end())
            phase = m_model->localized(found->second);
    }
    // No phase for this provider empties and hides the label, so the text of a finished sign-in
    // does not linger.
    m_phase->setText(phase.value_or(QString()));
    m_phase->setVisible(phase.has_value());
}

void ProviderConnectionView::connectProvider()
{
    ProviderConnections *connections = m_model ? ProviderConnections::of(*m_model) : nullptr;
    // The button's enabled state doubles as the input check: refresh sets it on every text change,
    // so the values read below have passed connectEnabled.
    if (!connections || !m_connect->isEnabled())
        return;
    // Username and password go as typed, spaces included, while the single key below is trimmed.
    // The outcome is not awaited here; it comes back through connectionStatusChanged.
    if (m_provider.authentication.type == Kind::basic) {
        connections->connect(m_provider.id, m_username->text(), m_password->text());
        return;
    }
    // A key pasted as " abc " is sent as "abc". With no key field, or only blanks in it, no secret
    // is passed, the same call connectOrAsk makes to try what is already stored.
    const QString key = m_key ? m_key->text().trimmed() : QString();
    connections->setProviderSecret(key.isEmpty() ? std::nullopt : std::optional(key), m_provider.id);
}

void ProviderConnectionView::signInInBrowser()
{
    ProviderConnections *connections = m_model ? ProviderConnections::of(*m_model) : nullptr;
    if (!connections)
        return;
    // A sign-in of its own: only this view's token, should it be asked again.
    m_signIn = std::make_unique<CancellationSource>();
    // The kind is read again from the model because m_provider dates from the opening of the
    // sheet. A service still listed without sign-in goes through CustomServices; one whose listed
    // kind has changed since, or that was an OAuth service from the start, is authorized directly.
    const std::optional<MCPProvider> listed = providerOf(*m_model, m_provider.id);
    if (CustomServices *services = CustomServices::of(*m_model);
        services && listed && listed->authentication.type == Kind::none) {
        services->signInWhereAsked(m_provider.id, m_signIn->token());
        return;
    }
    connections->authorizeWithOAuth(m_provider.id, m_signIn->token());
}

// --- The row

ProviderRow::ProviderRow(AppModel &model, MCPProvider provider, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_provider(std::move(provider))
{
    setObjectName(QStringLiteral("ProviderRow"));
    // Qt does not paint a style sheet background for a plain QWidget subclass without this
    // attribute. The selector below names the object, so the panel colour and rounding stay off
    // the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    setStyleSheet(QStringLiteral("#ProviderRow { background: %1; border-radius: 14px; }")
                      .arg(namedColor(NamedColor::appPanel, scheme).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    row->addWidget(new ProviderGlyph(m_provider.name,
        namedColor(m_provider.isBuiltIn ? NamedColor::appAccent : NamedColor::appCoral, scheme), 44, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(7);
    QLabel *name = label(m_provider.name, 14, this, QFont::Medium);
    name->setWordWrap(false);
    nameLine->addWidget(name);
    if (m_provider.isBuiltIn)
        nameLine->addWidget(label(text("Built in"), 10, this, QFont::Medium, true));
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    QLabel *address = label(m_provider.endpoint.toString(), 10, this, QFont::Normal, true);
    address->setFont(monospaceFont(10));
    address->setWordWrap(false);
    address->setMinimumWidth(0);
    // Ignored lets the layout shrink the label below its text width. A long address is then cut
    // off in place and does not push the status and the buttons out of the row.
    address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(address);
    m_account = label(QString(), 10, this, QFont::Medium, true);
    texts->addWidget(m_account);
    m_leftOut = label(QString(), 10, this, QFont::Normal, true);
    m_leftOut->setObjectName(QStringLiteral("ProviderRow.leftOut"));
    m_leftOut->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_leftOut->hide();
    texts->addWidget(m_leftOut);
    row->addLayout(texts, 1);
    m_status = label(QString(), 12, this);
    m_status->setObjectName(QStringLiteral("ProviderRow.status"));
    m_status->setWordWrap(false);
    row->addWidget(m_status);
    m_action = new TessaryButton(ButtonKind::primary, QString(), this);
    m_action->setObjectName(QStringLiteral("ProviderRow.action"));
    m_action->setFont(uiFont(13, QFont::Medium));
    m_action->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The returned task is dropped: a QCoro coroutine starts at once and carries on without its
    // task. That is why connectOrAsk has to guard against the row being deleted while it waits.
    connect(m_action, &QPushButton::clicked, this, [this] { connectOrAsk(); });
    row->addWidget(m_action);
    m_disconnect = iconButton(QStringLiteral("powerplug"), text("Disconnect"), this);
    m_disconnect->setObjectName(QStringLiteral("ProviderRow.disconnect"));
    connect(m_disconnect, &QToolButton::clicked, this, [this] {
        if (ProviderConnections *connections = m_model ? ProviderConnections::of(*m_model) : nullptr)
            connections->signOut(m_provider.id);
    });
    row->addWidget(m_disconnect);
    // Built-in services get no remove button, so m_remove is set only for the person's own;
    // requestRemove makes the same check again.
    if (!m_provider.isBuiltIn) {
        m_remove = iconButton(QStringLiteral("trash"), text("Remove service"), this);
        m_remove->setObjectName(QStringLiteral("ProviderRow.remove"));
        connect(m_remove, &QToolButton::clicked, this, &ProviderRow::requestRemove);
        row->addWidget(m_remove);
    }
    // The question is held in a replaceable function, so requestRemove does not depend on a
    // message box. Whatever takes its place must pass true only for a confirmed removal, and may
    // answer later.
    confirmRemove = [this](const QString &title, const QString &message, std::function<void(bool)> answer) {
        // Over the window, not the row: a new list of services rebuilds the rows while the question is open.
        auto *question = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::NoButton, window());
        question->setObjectName(QStringLiteral("providerRow.removeQuestion"));
        question->setAttribute(Qt::WA_DeleteOnClose);
        question->setWindowModality(Qt::WindowModal);
        QPushButton *remove = question->addButton(text("Remove"), QMessageBox::DestructiveRole);
        question->addButton(text("Cancel"), QMessageBox::RejectRole);
        // The question is its own context, so the answer still arrives if the row has been
        // deleted. Cancel, Escape and closing the window all leave a clicked button other than
        // Remove, or none, and so answer false.
        connect(question, &QDialog::finished, question, [question, remove, answer = std::move(answer)] {
            answer(question->clickedButton() == remove);
        });
        question->open();
    };
    // Status and account come from different objects, and either may change alone. Both lead to
    // the same full redraw, which reads everything anew.
    connect(&model, &AppModel::connectionStatusChanged, this, &ProviderRow::refresh);
    connect(&model.library(), &LibraryState::changed, this, &ProviderRow::refresh);
    refresh();
}

QString ProviderRow::text(const char *key) const
{
    return localized(m_model, key);
}

void ProviderRow::refresh()
{
    if (!m_model)
        return;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const auto &accounts = m_model->library().connectedAccounts();
    const auto account = accounts.find(m_provider.id);
    // A service without a connected account has its label emptied and hidden, so an account name
    // does not stay behind after a sign-out.
    m_account->setText(account == accounts.end() ? QString() : account->second.displayName());
    m_account->setVisible(account != accounts.end());
    using Status = connections::RowState::Status;
    const connections::RowState state = rowStateOf(*m_model, m_provider);
    // The status picks both words and colour: mint for connected, coral where something went wrong
    // or the person is needed, the secondary colour for idle or connecting. There is no default
    // branch, so a status added to the enum needs a case here, or the label keeps its former text.
    switch (state.status) {
    case Status::connected:
        m_status->setText(connections::toolCountText(state.tools, [this](const char *key) { return text(key); }));
        setInk(m_status, namedColor(NamedColor::appMint, scheme));
        break;
    case Status::signInAgain:
        m_status->setText(text("Sign in again"));
        setInk(m_status, namedColor(NamedColor::appCoral, scheme));
        break;
    case Status::needsKey:
        m_status->setText(text("Needs key"));
        setInk(m_status, namedColor(NamedColor::appCoral, scheme));
        break;
    case Status::needsSignIn:
        m_status->setText(text("Needs sign-in"));
        setInk(m_status, namedColor(NamedColor::appCoral, scheme));
        break;
    case Status::notAnswering:
        m_status->setText(text("Not answering"));
        setInk(m_status, namedColor(NamedColor::appCoral, scheme));
        break;
    case Status::sessionEnded:
        m_status->setText(text("Session ended"));
        setInk(m_status, namedColor(NamedColor::appCoral, scheme));
        break;
    case Status::serverError:
        m_status->setText(text("Server error"));
        setInk(m_status, namedColor(NamedColor::appCoral, scheme));
        break;
    case Status::connecting:
        m_status->setText(text("Connecting…"));
        setInk(m_status, secondaryColor(scheme));
        break;
    case Status::notConnected:
        m_status->setText(text("Not connected"));
        setInk(m_status, secondaryColor(scheme));
        break;
    }
    // Set on every pass, so an empty failure also removes the tooltip left by an earlier one.
    m_status->setToolTip(state.failure);
    // The tools the service lists that cannot be offered, with why; the others serve.
    QString leftOut;
    // The server's details are looked at only while connected; in every other state leftOut stays
    // empty and the label is hidden, even if details from an earlier connection are still held.
    if (state.status == Status::connected) {
        if (const ProviderConnections *connections = ProviderConnections::of(*m_model)) {
            const auto info = connections->serverInfo().find(m_provider.id);
            if (info != connections->serverInfo().end()) {
                const auto words = [this](const char *key) { return text(key); };
                QStringList lines;
                for (const QString &line : {connections::leftOutToolsText(info->second.leftOut, words),
                         connections::toolListCutText(info->second, words)}) {
                    // Either text may be empty. Dropping empty ones before the join avoids a blank
                    // line: one note gives one line, two give two.
                    if (!line.isEmpty())
                        lines << line;
                }
                leftOut = lines.join(u'\n');
            }
        }
    }
    m_leftOut->setText(connections::wrappableText(leftOut));
    // Visibility follows the text before it was prepared for wrapping, so it does not depend on
    // what that preparation adds.
    m_leftOut->setVisible(!leftOut.isEmpty());
    // Exactly one of the two buttons is visible: the plug when the state's action is to
    // disconnect, otherwise the button with words. Its label falls back to "Connect" for an action
    // that is neither signing in again nor connecting again.
    const bool disconnect = state.action == connections::RowState::Action::disconnect;
    m_disconnect->setVisible(disconnect);
    m_action->setVisible(!disconnect);
    m_action->setText(state.action == connections::RowState::Action::signInAgain ? text("Sign in again")
            : state.action == connections::RowState::Action::connectAgain            ? text("Connect again")
                                                                                      : text("Connect"));
    m_action->setEnabled(state.actionEnabled);
}

void ProviderRow::openSheet()
{
    // While m_sheet is set a further request does nothing, so repeated presses do not stack sheets
    // for the same service.
    if (m_sheet || !m_model)
        return;
    auto *sheet = new ProviderConnectionView(*m_model, m_provider.id);
    m_sheet = sheet;
    presentConnectionsSheet(this, sheet);
}

QCoro::Task<> ProviderRow::connectOrAsk()
{
    // Taken before the wait. A changed provider list makes the manager delete its rows, so this
    // row may be gone when the coroutine resumes.
    QPointer<ProviderRow> self(this);
    ProviderConnections *connections = m_model ? ProviderConnections::of(*m_model) : nullptr;
    if (!connections)
        co_return;
    const connections::RowState state = rowStateOf(*m_model, m_provider);
    // A service without sign-in, or one whose server did not answer, lost its session or failed with an error of its
    // own, is simply tried again.
    const bool retry = m_provider.authentication.type == MCPProvider::Authentication::Kind::none
        || state.status == connections::RowState::Status::notAnswering
        || state.status == connections::RowState::Status::sessionEnded
        || state.status == connections::RowState::Status::serverError;
    // An expired sign-in always goes to the sheet, even with a credential stored. Otherwise a
    // bearer service with no stored key opens the sheet, the same service with one goes straight
    // to an attempt, and a retry needs no stored credential.
    if (state.status == connections::RowState::Status::signInAgain || (!retry && !m_model->storedCredential(m_provider.id))) {
        openSheet();
        co_return;
    }
    // The stored credential first; only what still needs the person opens the sheet.
    const QUuid id = m_provider.id;
    // Copied before the wait so that the check afterwards describes the service this attempt was
    // for.
    const MCPProvider provider = m_provider;
    QPointer<ProviderConnections> held(connections);
    co_await connections->setProviderSecret(std::nullopt, id);
    // self is tested first, because m_model is a member and may be read only while the row exists.
    if (!self || !m_model)
        co_return;
    const std::optional<ConnectionStatus> status = statusOf(*m_model, id);
    // A server that still does not answer, or still fails on its side, says so on the row; a key or sign-in it asks
    // for opens the sheet.
    const connections::RowState::Status now = rowStateOf(*m_model, provider).status;
    // A connected result needs nothing more. A service that times out again stays on its row as
    // "Not answering", while a missing status or a refused credential opens the sheet.
    if ((!status || status->state != ConnectionStatus::State::connected)
        && now != connections::RowState::Status::notAnswering && now != connections::RowState::Status::serverError)
        openSheet();
}

void ProviderRow::requestRemove()
{
    CustomServices *services = m_model ? CustomServices::of(*m_model) : nullptr;
    if (!services || m_provider.isBuiltIn)
        return;
    const QUuid id = m_provider.id;
    // By its id, and only while it is still listed: the answer may come after the list changed and this row went.
    const auto removeIfListed = [model = QPointer<AppModel>(m_model), id] {
        CustomServices *custom = model ? CustomServices::of(*model) : nullptr;
        if (!custom)
            return;
        const std::vector<MCPProvider> &listed = model->providers();
        const auto found = std::find_if(listed.begin(), listed.end(), [&id](const MCPProvider &each) { return each.id == id; });
        // The checks are repeated against the list as it is when the answer comes. A service
        // removed elsewhere in the meantime is left alone, and so is one that is listed as built
        // in.
        if (found == listed.end() || found->isBuiltIn)
            return;
        // found points into the model's own list, which the removal is about to change, so a copy
        // is handed over.
        const MCPProvider provider = *found;
        custom->removeProvider(provider);
    };
    // Asked first, connected or not: what goes with the service (its address, its sign-in) is not undone.
    if (!confirmRemove)
        return;
    const QString title = text("Remove %@?").replace(QLatin1String("%@"), m_provider.name);
    confirmRemove(title, text("Its tools leave Vemaris and the chat. You can connect it again later."),
        [removeIfListed](bool remove) {
            if (remove)
                removeIfListed();
        });
}

// --- The add form

AddProviderView::AddProviderView(AppModel &model, std::optional<QUrl> url, std::optional<QString> name, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_form(connections::AddServiceForm::starting(url, name))
{
    // m_form already holds the starting address and name at this point. The constructor first
    // builds empty fields, then connects them to the form, and last copies the form into them, so
    // the form stays the one source for what is saved.
    setObjectName(QStringLiteral("AddProviderView"));
    setFixedWidth(480);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const auto words = [this](const char *key) { return localized(m_model, key); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    auto *header = new QHBoxLayout;
    header->addWidget(label(words("Add a service"), 21, this, QFont::Medium), 1);
    QToolButton *close = iconButton(QStringLiteral("xmark"), words("Close"), this);
    connect(close, &QToolButton::clicked, this, &AddProviderView::closeRequested);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(label(words("Another service's tools, next to Vemaris's: what it makes shows up in your work. You need its "
                                  "web address; the service's own help usually names it."),
        12, this, QFont::Normal, true));

    // The pasted block, behind a disclosure.
    auto *pasteToggle = new QToolButton(this);
    pasteToggle->setObjectName(QStringLiteral("AddProviderView.pasteToggle"));
    pasteToggle->setText(words("Paste settings"));
    pasteToggle->setCheckable(true);
    pasteToggle->setAutoRaise(true);
    pasteToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pasteToggle->setArrowType(Qt::RightArrow);
    pasteToggle->setFont(uiFont(12, QFont::Medium));
    column->addWidget(pasteToggle);
    auto *pastePart = new QWidget(this);
    auto *pasteColumn = new QVBoxLayout(pastePart);
    pasteColumn->setContentsMargins(0, 0, 0, 0);
    pasteColumn->setSpacing(8);
    m_paste = new QPlainTextEdit(pastePart);
    m_paste->setObjectName(QStringLiteral("AddProviderView.paste"));
    m_paste->setFont(monospaceFont(11.5));
    m_paste->setFixedHeight(96);
    pasteColumn->addWidget(m_paste);
    auto *pasteRow = new QHBoxLayout;
    pasteRow->addWidget(label(words("The mcpServers block of another program's settings or the service's page."), 11, pastePart,
        QFont::Normal, true), 1);
    m_fillIn = new TessaryButton(ButtonKind::secondary, words("Fill in"), pastePart);
    m_fillIn->setObjectName(QStringLiteral("AddProviderView.fillIn"));
    connect(m_fillIn, &QPushButton::clicked, this, &AddProviderView::fillIn);
    pasteRow->addWidget(m_fillIn);
    pasteColumn->addLayout(pasteRow);
    pastePart->hide();
    column->addWidget(pastePart);
    // Only visibility and the arrow change, so text pasted earlier is still there when the part is
    // opened again.
    connect(pasteToggle, &QToolButton::toggled, this, [pastePart, pasteToggle](bool open) {
        pastePart->setVisible(open);
        pasteToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    connect(m_paste, &QPlainTextEdit::textChanged, this, &AddProviderView::refresh);
    // Closing the form through any of its own buttons empties the pasted block, and so does a
    // successful add, since both emit this signal.
    connect(this, &AddProviderView::closeRequested, m_paste, &QPlainTextEdit::clear);

    m_name = lineField(QStringLiteral("Runway"), this);
    column->addWidget(captioned(words("Name"), m_name, this));
    m_address = lineField(QStringLiteral("https://example.com/mcp"), this);
    m_address->setObjectName(QStringLiteral("AddProviderView.address"));
    column->addWidget(captioned(words("Web address"), m_address, this));
    m_sameAddress = label(QString(), 11, this, QFont::Normal, true);
    m_sameAddress->setObjectName(QStringLiteral("AddProviderView.sameAddress"));
    m_sameAddress->hide();
    column->addWidget(m_sameAddress);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("AddProviderView.kind"));
    // Each item carries its kind as data. Lookups go by that data and not by position, so the
    // order of addableKinds can change without touching the rest of the form.
    for (const Kind kind : connections::addableKinds())
        m_kind->addItem(m_model->localized(connections::kindLabel(kind)), int(kind));
    column->addWidget(captioned(words("How it signs in"), m_kind, this));

    // The inputs for one way of signing in share a container, so refresh switches a whole group,
    // captions included, with one call. The example values in the fields are placeholders and do
    // not reach the form.
    m_oauthPart = new QWidget(this);
    auto *oauth = new QVBoxLayout(m_oauthPart);
    oauth->setContentsMargins(0, 0, 0, 0);
    oauth->setSpacing(8);
    oauth->addWidget(label(words("A browser window opens to sign in to the service; nothing to copy here."), 11, m_oauthPart,
        QFont::Normal, true));
    m_clientID = lineField(words("Leave blank unless the service gave you one"), m_oauthPart);
    oauth->addWidget(captioned(words("Client ID (optional)"), m_clientID, m_oauthPart));
    m_clientMetadata = lineField(QStringLiteral("https://example.com/mcp-client.json"), m_oauthPart);
    oauth->addWidget(captioned(words("Client metadata address (optional)"), m_clientMetadata, m_oauthPart));
    column->addWidget(m_oauthPart);
    m_headerPart = new QWidget(this);
    auto *headerColumn = new QVBoxLayout(m_headerPart);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(8);
    m_headerName = lineField(QStringLiteral("X-Api-Key"), m_headerPart);
    headerColumn->addWidget(captioned(words("Header name"), m_headerName, m_headerPart));
    m_headerPrefix = lineField(QStringLiteral("Token "), m_headerPart);
    headerColumn->addWidget(captioned(words("Before the key (optional)"), m_headerPrefix, m_headerPart));
    column->addWidget(m_headerPart);
    m_key = lineField(words("Key"), this, true);
    m_key->setObjectName(QStringLiteral("AddProviderView.key"));
    // The holder is kept next to the field itself: refresh hides the holder, while showForm writes
    // to the field. Bearer and header sign-in share this one key.
    m_keyPart = captioned(words("Key"), m_key, this);
    column->addWidget(m_keyPart);
    m_basicPart = new QWidget(this);
    auto *basic = new QVBoxLayout(m_basicPart);
    basic->setContentsMargins(0, 0, 0, 0);
    basic->setSpacing(8);
    m_username = lineField(words("Username"), m_basicPart);
    basic->addWidget(captioned(words("Username"), m_username, m_basicPart));
    m_password = lineField(words("Password"), m_basicPart, true);
    basic->addWidget(captioned(words("Password"), m_password, m_basicPart));
    column->addWidget(m_basicPart);

    m_error = label(QString(), 12, this);
    m_error->setObjectName(QStringLiteral("AddProviderView.error"));
    setInk(m_error, namedColor(NamedColor::appCoral, scheme));
    column->addWidget(m_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new TessaryButton(ButtonKind::quiet, words("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &AddProviderView::closeRequested);
    buttons->addWidget(cancel);
    m_add = new TessaryButton(ButtonKind::primary, words("Test and add"), this);
    m_add->setObjectName(QStringLiteral("AddProviderView.add"));
    m_add->setDefault(true);
    connect(m_add, &QPushButton::clicked, this, [this] { testAndAdd(); });
    buttons->addWidget(m_add);
    column->addLayout(buttons);

    // Every change of a field's text goes into the form, however it came (typed, or put there through the
    // accessibility interface by a screen reader or dictation, which edits as setText does); switching the kind keeps
    // what was typed for the others.
    const auto bind = [this](QLineEdit *field, QString connections::AddServiceForm::*member) {
        connect(field, &QLineEdit::textChanged, this, [this, member](const QString &typed) {
            m_form.*member = typed;
            refresh();
        });
    };
    bind(m_name, &connections::AddServiceForm::name);
    // An address typed or pasted after the field's own "https://" keeps only its own scheme, in the field as well.
    connect(m_address, &QLineEdit::textChanged, this, [this](const QString &typed) {
        m_form.endpoint = typed;
        const QString address = m_form.address();
        if (address != typed) {
            m_form.endpoint = address;
            m_address->setText(address);
        }
        refresh();
    });
    bind(m_key, &connections::AddServiceForm::credential);
    bind(m_headerName, &connections::AddServiceForm::headerName);
    bind(m_headerPrefix, &connections::AddServiceForm::headerPrefix);
    bind(m_username, &connections::AddServiceForm::username);
    bind(m_password, &connections::AddServiceForm::password);
    bind(m_clientID, &connections::AddServiceForm::oauthClientID);
    bind(m_clientMetadata, &connections::AddServiceForm::oauthClientMetadataURL);
    // activated fires for a choice made by the person and not for setCurrentIndex, so showForm can
    // set the box without coming back through here.
    connect(m_kind, &QComboBox::activated, this, [this](int index) {
        m_form.kind = Kind(m_kind->itemData(index).toInt());
        refresh();
    });
    // Comes after the connections. Writing a field triggers its handler, which stores the same
    // value back into the form and leaves it as it was.
    showForm();
}

void AddProviderView::showForm()
{
    const auto show = [](QLineEdit *field, const QString &value) {
        // An unchanged field is left alone, because setText would move the cursor to the end and
        // drop the undo history.
        if (field->text() != value)
            field->setText(value);
    };
    show(m_name, m_form.name);
    show(m_address, m_form.endpoint);
    show(m_key, m_form.credential);
    show(m_headerName, m_form.headerName);
    show(m_headerPrefix, m_form.headerPrefix);
    show(m_username, m_form.username);
    show(m_password, m_form.password);
    show(m_clientID, m_form.oauthClientID);
    show(m_clientMetadata, m_form.oauthClientMetadataURL);
    // If the form's kind is not among the offered ones, findData gives -1 and the box shows no
    // selection.
    m_kind->setCurrentIndex(m_kind->findData(int(m_form.kind)));
    refresh();
}

void AddProviderView::refresh()
{
    const Kind kind = m_form.kind;
    // The kind decides which groups show: apiKey has header name, prefix and key, bearer just the
    // key, basic its two fields, oauth the client fields, and none shows no group. Hidden fields
    // keep their text, so going back to a kind brings its values back.
    m_oauthPart->setVisible(kind == Kind::oauth);
    m_headerPart->setVisible(kind == Kind::apiKey);
    m_keyPart->setVisible(kind == Kind::bearer || kind == Kind::apiKey);
    m_basicPart->setVisible(kind == Kind::basic);
    m_fillIn->setEnabled(!m_paste->toPlainText().trimmed().isEmpty());
    // The note about an address already in the list is information only: the Add button's state
    // below is worked out without it. It is recomputed on each refresh, so it follows the typing.
    const QString sameAddress = m_model ? connections::sameAddressNote(m_model->providers(), m_form.address(),
                                              [this](const char *key) { return localized(m_model, key); })
                                        : QString();
    m_sameAddress->setText(sameAddress);
    m_sameAddress->setVisible(!sameAddress.isEmpty());
    // The message lives in m_errorMessage, so a redraw caused by typing keeps it on screen. It
    // changes only with the next fill-in or the next attempt to add.
    m_error->setText(m_errorMessage);
    m_error->setVisible(!m_errorMessage.isEmpty());
    // The form judges its own input, and the flag for a running attempt is passed in, which keeps
    // the button off during a test however complete the fields are.
    m_add->setEnabled(!m_form.isAddDisabled(m_connecting));
    m_add->setText(m_connecting ? localized(m_model, "Testing…") : localized(m_model, "Test and add"));
}

void AddProviderView::fillIn()
{
    const std::optional<QString> problem = m_form.fillIn(m_paste->toPlainText());
    // The problem is a text key, translated here for display. The temporary UTF-8 bytes live until
    // the end of the statement, which covers the lookup.
    m_errorMessage = problem ? localized(m_model, problem->toUtf8().constData()) : QString();
    if (!problem) {
        // The pasted block may hold a key: it does not stay on screen.
        m_paste->clear();
        // Unchecking fires toggled, which hides the paste part and turns the arrow back. After a
        // problem this is skipped, so the block stays open and can be corrected.
        if (auto *toggle = findChild<QToolButton *>(QStringLiteral("AddProviderView.pasteToggle")))
            toggle->setChecked(false);
    }
    // Runs in both cases: after success it puts the new values into the fields, after a problem
    // its refresh makes the message visible.
    showForm();
}

QCoro::Task<> AddProviderView::testAndAdd()
{
    QPointer<AddProviderView> self(this);
    CustomServices *services = m_model ? CustomServices::of(*m_model) : nullptr;
    if (!services || m_form.isAddDisabled(m_connecting))
        co_return;
    // Set before the wait, so a second press during the test is stopped by the check above as well
    // as by the disabled button.
    m_connecting = true;
    m_errorMessage.clear();
    refresh();
    // The fields stay editable during the test, so the attempt works on a copy: what is tested and
    // saved is what stood there at the press, whatever is typed meanwhile.
    const connections::AddServiceForm form = m_form;
    std::optional<QString> failure;
    try {
        // The probe and the connection run on the event loop; the form stays responsive.
        co_await services->saveProvider(form.name, form.address(), form.authentication(), form.credentialToSave());
    } catch (const std::exception &error) {
        // A failure is turned into text here and shown after the wait. Left uncaught, it would end
        // up in a task nobody awaits, and the form would stay at "Testing…".
        failure = MCPClientError::messageOf(error);
    }
    // The form may have been closed and deleted during the test. Nothing after the wait may touch
    // a member before this check; the saving itself has run its course by then.
    if (!self)
        co_return;
    // On success m_connecting stays true, so the button cannot start a second add while the sheet
    // closes. added goes out first, so its listeners run before the form is asked to close.
    if (!failure) {
        emit added();
        emit closeRequested();
        co_return;
    }
    // After a failure the form is usable again with everything still filled in, so one wrong value
    // can be corrected and tried again.
    m_connecting = false;
    m_errorMessage = *failure;
    refresh();
}

// --- The manager

ProviderManagerView::ProviderManagerView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    setObjectName(QStringLiteral("ProviderManagerView"));
    setFixedSize(690, 520);
    const auto words = [this](const char *key) { return localized(m_model, key); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(label(words("Creative engines"), 24, header, QFont::Medium));
    titles->addWidget(label(words("Vemaris finds what each service offers when it connects."), 12, header, QFont::Normal, true));
    row->addLayout(titles, 1);
    m_add = new TessaryButton(ButtonKind::secondary, words("Add service"), header);
    m_add->setObjectName(QStringLiteral("ProviderManagerView.add"));
    m_add->setIcon(symbolIcon(QStringLiteral("plus")));
    connect(m_add, &QPushButton::clicked, this, [this] {
        // Opened from here the form starts without an address or a name. The model is checked at
        // the click, since it may be gone while the window still stands.
        if (m_model)
            presentConnectionsSheet(this, new AddProviderView(*m_model, std::nullopt, std::nullopt));
    });
    row->addWidget(m_add, 0, Qt::AlignTop);
    m_refresh = iconButton(QStringLiteral("arrow.clockwise"), words("Refresh server configuration"), header);
    m_refresh->setObjectName(QStringLiteral("ProviderManagerView.refresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_model)
            m_model->refreshConfiguration();
    });
    row->addWidget(m_refresh, 0, Qt::AlignTop);
    QToolButton *close = iconButton(QStringLiteral("xmark"), words("Close"), header);
    connect(close, &QToolButton::clicked, this, &ProviderManagerView::closeRequested);
    row->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(header);
    column->addWidget(makeDivider(this));
    auto *scroll = new QScrollArea(this);
    scrollWithContent(*scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(20, 20, 20, 20);
    m_list->setSpacing(10);
    // The stretch stays last in the list and pushes the rows to the top; rebuild relies on it by
    // inserting new rows from index 0.
    m_list->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    column->addWidget(makeDivider(this));
    auto *footer = new QWidget(this);
    footer->setFixedHeight(42);
    column->addWidget(footer);
    // Only a changed provider list can need new rows. Changes to the configuration or its status
    // go to refresh, which touches just the header buttons.
    connect(&model, &AppModel::providersChanged, this, &ProviderManagerView::rebuild);
    connect(&model, &AppModel::configurationChanged, this, &ProviderManagerView::refresh);
    connect(&model, &AppModel::configurationStatusChanged, this, &ProviderManagerView::refresh);
    rebuild();
}

std::vector<ProviderRow *> ProviderManagerView::rows() const
{
    std::vector<ProviderRow *> found;
    for (int index = 0; index < m_list->count(); ++index) {
        // The stretch is a layout item without a widget; the cast turns its null into null, so
        // only rows are collected, in the order shown.
        if (auto *row = qobject_cast<ProviderRow *>(m_list->itemAt(index)->widget()))
            found.push_back(row);
    }
    return found;
}

void ProviderManagerView::rebuild()
{
    if (!m_model)
        return;
    std::vector<QUuid> ids;
    for (const MCPProvider &provider : m_model->providers())
        ids.push_back(provider.id);
    // Rows are remade only when the ids or their order differ. An equal list keeps the same
    // widgets, so a row that is waiting for a connection or has a sheet open is not replaced
    // needlessly.
    if (ids != m_shown) {
        m_shown = ids;
        for (ProviderRow *row : rows()) {
            // Taken out of the layout at once, so rows() no longer counts it, and hidden so it
            // does not linger over the new ones. Deletion waits for the event loop, because the
            // list may have changed from within a call the row itself started.
            m_list->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
        int at = 0;
        // Two providers take positions 0 and 1 and move the stretch to 2, so the rows follow the
        // model's order.
        for (const MCPProvider &provider : m_model->providers())
            m_list->insertWidget(at++, new ProviderRow(*m_model, provider, m_list->parentWidget()));
    }
    refresh();
}

void ProviderManagerView::refresh()
{
    if (!m_model)
        return;
    // Whether a person may add services of their own comes from the configuration, so the button
    // can appear or go while the window is open.
    m_add->setVisible(m_model->configuration().features.customProviders);
    const bool refreshing = m_model->configurationStatus().which == ConfigurationStatus::Case::refreshing;
    // The clock stands in for the arrow while a refresh is running. Only the picture changes; the
    // button is not disabled here.
    m_refresh->setIcon(symbolIcon(refreshing ? QStringLiteral("clock") : QStringLiteral("arrow.clockwise"),
        primaryColor(Appearance::instance().colorScheme())));
}

} // namespace tessary
