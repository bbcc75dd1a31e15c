/*
 * Draws the Connections tab: the account with its built-in providers and spending limit on top,
 * and below it the other services in two halves, Yours and Discover, which both exist all along
 * and are shown in turn. Model signals keep it current: a new catalogue or provider list rebuilds
 * cards or rows, while smaller changes refresh just the controls or lines they touch. A press on a
 * Discover card starts a sign-in coroutine, after which the card's control is worked out again
 * from the services' state, not from the coroutine's result. Requests to open Discover or the add
 * form wait in Connections and are taken up once, on its signal or when the tab is next shown.
 */
#include "Tessary/tools/connections/ConnectionsView.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/billing/SpendingLimitSection.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/CustomServices.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/CreditFigures.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/tools/connections/ChatToolChoiceView.h"
#include "Tessary/tools/connections/Connections.h"
#include "Tessary/tools/connections/ProviderViews.h"
#include "Tessary/tools/connections/ConnectionsText.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/ExclusiveChoice.h"
#include "Tessary/ui/FieldClearButton.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/ui/LayoutEmptying.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

const ExclusiveChoice::Kind kTabChoice{"connections.tab", "Settings › Connections, other services: “Yours” or “Discover”"};

using connectionsui::label;
using connectionsui::localized;
using connectionsui::setInk;

// A text button that looks like a link: auto-raise drops the frame while the pointer is elsewhere.
// Callers that want another size or weight set the font again afterwards, as the Add by URL and
// Cancel links do.
QToolButton *linkButton(const QString &text, QWidget *parent)
{
    auto *link = new QToolButton(parent);
    link->setAutoRaise(true);
    link->setText(text);
    link->setFont(uiFont(12));
    link->setCursor(Qt::PointingHandCursor);
    setInk(link, namedColor(NamedColor::appAccent, Appearance::instance().colorScheme()));
    return link;
}

constexpr int kCardColumnMinimum = 220;
constexpr int kCardIconSide = 34;
// Connector icons are decoded once at this size, whatever the card shows, so every grid shares one copy.
constexpr double kCardIconPixels = 96;

} // namespace

// --- Discover

ConnectorsDiscover::ConnectorsDiscover(AppModel &model, std::function<void()> adding, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_adding(std::move(adding))
{
    setObjectName(QStringLiteral("ConnectorsDiscover"));
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("ConnectorsDiscover.search"));
    m_search->setPlaceholderText(localized(m_model, "Search services"));
    m_search->setAccessibleName(m_search->placeholderText());
    showClearButton(*m_search);
    // Each keystroke filters again and remakes the whole grid, so no state may live in a card
    // alone: the running sign-in is kept in m_connecting and put back on its card by refreshCards.
    connect(m_search, &QLineEdit::textChanged, this, &ConnectorsDiscover::rebuild);
    column->addWidget(m_search);
    m_gridHost = new QWidget(this);
    m_grid = new QGridLayout(m_gridHost);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(10);
    column->addWidget(m_gridHost);
    m_empty = label(localized(m_model, "No service by that name here."), 11, this, QFont::Normal, true);
    column->addWidget(m_empty);
    // Starts empty and hidden. connectEntry hides it when a new attempt begins and fills it when
    // one fails, so it speaks of the latest attempt.
    m_failure = label(QString(), 11, this);
    m_failure->setObjectName(QStringLiteral("ConnectorsDiscover.failure"));
    setInk(m_failure, namedColor(NamedColor::appCoral, scheme));
    m_failure->hide();
    column->addWidget(m_failure);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    bottom->addWidget(label(localized(m_model, "Not here? Connect any MCP server by its address."), 11, this, QFont::Normal, true));
    QToolButton *byURL = linkButton(localized(m_model, "Add by URL…"), this);
    byURL->setObjectName(QStringLiteral("ConnectorsDiscover.addByURL"));
    byURL->setFont(uiFont(11.5, QFont::DemiBold));
    connect(byURL, &QToolButton::clicked, this, [this] {
        if (m_adding)
            m_adding();
    });
    bottom->addWidget(byURL);
    bottom->addStretch(1);
    column->addLayout(bottom);

    // A status or provider change can alter only what a card ends with, so the cards stay and
    // their trailing controls are checked. A new configuration may bring another catalogue, which
    // needs new cards.
    connect(&model, &AppModel::connectionStatusChanged, this, &ConnectorsDiscover::refreshCards);
    connect(&model, &AppModel::providersChanged, this, &ConnectorsDiscover::refreshCards);
    connect(&model, &AppModel::configurationChanged, this, &ConnectorsDiscover::rebuild);
    // Comes last because it reads the search field and fills the grid and the empty note, which
    // must all exist by then.
    rebuild();
}

ConnectorsDiscover::~ConnectorsDiscover()
{
    // Leaving the half ends nothing: a running sign-in goes on in the model.
}

// Null for a connector that the current search leaves out, since m_cards holds only the cards of
// the last rebuild.
QWidget *ConnectorsDiscover::card(const QString &id) const
{
    const auto found = m_cards.find(id);
    return found == m_cards.end() ? nullptr : found->second;
}

std::optional<connections::CardControl> ConnectorsDiscover::cardControl(const QString &id) const
{
    QWidget *shown = card(id);
    if (!shown)
        return std::nullopt;
    return connections::CardControl(shown->property("control").toInt());
}

void ConnectorsDiscover::rebuild()
{
    // Without a Connections object for the model, the default catalogue is shown, so the grid does
    // not depend on one being there.
    Connections *owner = m_model ? Connections::of(*m_model) : nullptr;
    m_shown = connections::shownConnectors(owner ? owner->connectorsCatalog() : connectorsCatalogDefault().entries, m_search->text());
    emptyLayout(m_grid);
    // Cleared together with the grid, since the map's pointers are to the cards just taken out of
    // it.
    m_cards.clear();
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // As many columns as fit at 220 pixels with a gap of 10 between them. The last column has no
    // gap after it, so 10 is added to the width first: 680 gives 690 / 230 = 3, and 679 gives 2. A
    // width under 560, as before the first layout, counts as 560 and gives 570 / 230 = 2.
    const int columns = std::max(1, (std::max(width(), 560) + 10) / (kCardColumnMinimum + 10));
    int index = 0;
    for (const connections::CatalogEntry &entry : m_shown) {
        auto *card = new QWidget(m_gridHost);
        card->setObjectName(QStringLiteral("ConnectorsDiscover.card"));
        card->setAttribute(Qt::WA_StyledBackground);
        // The dot of the object name is escaped because a style sheet would otherwise read it as
        // the start of a class selector. Selecting by name also keeps the border and background
        // off the labels and buttons inside the card.
        card->setStyleSheet(QStringLiteral("#ConnectorsDiscover\\.card { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                .arg(namedColor(NamedColor::appCard, scheme).name(QColor::HexArgb),
                                    withOpacity(primaryColor(scheme), 0.06).name(QColor::HexArgb)));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        // Made for every card: it is the placeholder when the entry has an icon, and takes the
        // icon's place in the row when it has none.
        auto *glyph = new ProviderGlyph(entry.name, withOpacity(namedColor(NamedColor::appAccent, scheme), 0.85), kCardIconSide, card);
        if (entry.icon) {
            // The connector's own icon, decoded at the grid's size off the main thread; its letter until it is there
            // and for good when it fails.
            auto *icon = new CachedImageView(kCardIconPixels, card);
            icon->setObjectName(QStringLiteral("ConnectorsDiscover.icon"));
            icon->setFixedSize(kCardIconSide, kCardIconSide);
            icon->setContentMode(ImageContentMode::fit);
            icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            icon->setPlaceholder(glyph);
            icon->setURL(entry.icon->url);
            row->addWidget(icon, 0, Qt::AlignTop);
        } else {
            row->addWidget(glyph, 0, Qt::AlignTop);
        }
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *name = label(entry.name, 12.5, card, QFont::DemiBold);
        name->setWordWrap(false);
        texts->addWidget(name);
        QLabel *blurb = label(m_model ? m_model->localized(entry.blurb) : entry.blurb, 11, card, QFont::Normal, true);
        // Two lines of height whatever the text's length, so that a short description does not
        // make its card lower than its neighbours.
        blurb->setFixedHeight(QFontMetrics(blurb->font()).lineSpacing() * 2);
        blurb->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        texts->addWidget(blurb);
        const bool connectable = entry.canConnect();
        if (!connectable) {
            // The catalogue's own note, if it has one, follows the general words after a dot. An
            // unavailable connector shows this line in place of its maker.
            QString note = localized(m_model, "Not available yet");
            if (entry.note && !entry.note->isEmpty())
                note += QStringLiteral(" · ") + (m_model ? m_model->localized(*entry.note) : *entry.note);
            texts->addWidget(label(note, 10, card, QFont::Normal, true));
        } else if (!entry.by.isEmpty()) {
            texts->addWidget(label(localized(m_model, "by %@").replace(QLatin1String("%@"), entry.by), 10, card, QFont::Normal, true));
        }
        row->addLayout(texts, 1);
        // The trailing control: filled by refreshCards.
        auto *trailing = new QWidget(card);
        trailing->setObjectName(QStringLiteral("ConnectorsDiscover.trailing"));
        auto *trailingColumn = new QVBoxLayout(trailing);
        trailingColumn->setContentsMargins(0, 0, 0, 0);
        trailingColumn->setSpacing(4);
        row->addWidget(trailing, 0, Qt::AlignTop);
        if (!connectable) {
            // The effect is set on the card, so it fades the icon and all the texts with it.
            auto *dim = new QGraphicsOpacityEffect(card);
            dim->setOpacity(0.55);
            card->setGraphicsEffect(dim);
        }
        card->setProperty("entryID", entry.id);
        // Cards fill row by row: with 2 columns, index 3 lands in row 1, column 1.
        m_grid->addWidget(card, index / columns, index % columns);
        m_cards[entry.id] = card;
        ++index;
    }
    // Equal stretch also holds for a column without cards, so a single search result in a grid of
    // two columns keeps to its half of the width.
    for (int each = 0; each < columns; ++each)
        m_grid->setColumnStretch(each, 1);
    m_empty->setVisible(m_shown.empty());
    m_shownKey.clear();
    // The new cards have an empty trailing part until this call, which also brings back the
    // Signing in control if the connector being connected is among them.
    refreshCards();
}

// Brings each shown card's trailing control in line with the services' state and m_connecting. It
// may be called at any time and as often as wanted: a card whose control is already right is left
// alone, so its button is not replaced under the pointer.
void ConnectorsDiscover::refreshCards()
{
    CustomServices *services = m_model ? CustomServices::of(*m_model) : nullptr;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    for (const connections::CatalogEntry &entry : m_shown) {
        QWidget *shownCard = card(entry.id);
        if (!shownCard)
            continue;
        // Without CustomServices every connector counts as not connected.
        const auto state = services ? services->connectionState(entry) : CustomServices::CatalogConnectionState::notConnected;
        const connections::CardControl control = connections::cardControl(entry.canConnect(), state, m_connecting == entry.id);
        // A new card has no such property, and reading it as a number would give 0, the value of
        // CardControl::none. The validity check tells a card not yet filled from one that was
        // given none.
        if (shownCard->property("control").isValid() && shownCard->property("control").toInt() == int(control))
            continue;
        shownCard->setProperty("control", int(control));
        auto *trailing = shownCard->findChild<QWidget *>(QStringLiteral("ConnectorsDiscover.trailing"));
        emptyLayout(trailing->layout());
        // The cast holds because rebuild gives every trailing widget a QVBoxLayout; a change of
        // layout there must be made here too.
        auto *column = static_cast<QVBoxLayout *>(trailing->layout());
        switch (control) {
        case connections::CardControl::none:
            break;
        case connections::CardControl::connected: {
            auto *mark = new QLabel(trailing);
            mark->setObjectName(QStringLiteral("ConnectorsDiscover.connected"));
            mark->setPixmap(symbolIcon(QStringLiteral("checkmark.circle.fill"), namedColor(NamedColor::appMint, scheme)).pixmap(18, 18));
            mark->setToolTip(localized(m_model, "Connected"));
            column->addWidget(mark);
            break;
        }
        case connections::CardControl::busy: {
            column->addWidget(label(localized(m_model, "Signing in…"), 10.5, trailing, QFont::Normal, true));
            QToolButton *cancel = linkButton(localized(m_model, "Cancel"), trailing);
            cancel->setObjectName(QStringLiteral("ConnectorsDiscover.cancel"));
            cancel->setFont(uiFont(11, QFont::DemiBold));
            connect(cancel, &QToolButton::clicked, this, &ConnectorsDiscover::cancelSignIn);
            column->addWidget(cancel, 0, Qt::AlignRight);
            break;
        }
        case connections::CardControl::connect: {
            auto *plus = new QToolButton(trailing);
            plus->setObjectName(QStringLiteral("ConnectorsDiscover.connect"));
            plus->setFixedSize(24, 24);
            plus->setIcon(symbolIcon(QStringLiteral("plus"), Qt::white));
            plus->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 12px; border: none; }")
                                    .arg(namedColor(NamedColor::appAccent, scheme).name(QColor::HexArgb)));
            plus->setToolTip(localized(m_model, "Connect %@: sign in in the browser").replace(QLatin1String("%@"), entry.name));
            plus->setAccessibleName(localized(m_model, "Connect %@").replace(QLatin1String("%@"), entry.name));
            // The entry is captured by value, since m_shown, which the loop runs over, is replaced
            // at the next rebuild while the button may still be in use.
            connect(plus, &QToolButton::clicked, this, [this, entry] { connectEntry(entry); });
            column->addWidget(plus);
            break;
        }
        }
    }
}

// Signs in to one connector and shows the outcome. The entry is taken by value so that the
// coroutine keeps its own copy while it waits, whatever becomes of the button or the list it came
// from.
QCoro::Task<> ConnectorsDiscover::connectEntry(connections::CatalogEntry entry)
{
    // The view may be destroyed during the wait, as closing it does not end the sign-in. After the
    // co_await no member may be touched until this pointer has been checked.
    QPointer<ConnectorsDiscover> self(this);
    CustomServices *services = m_model ? CustomServices::of(*m_model) : nullptr;
    if (!services)
        co_return;
    // One sign-in at a time for this view: with A under way, a press on B cancels A, and only then
    // does m_connecting become B. The other order would have cancelSignIn wipe the new entry's
    // mark.
    cancelSignIn();
    m_connecting = entry.id;
    m_failure->hide();
    refreshCards();
    // This view's own sign-in; Cancel stops only it.
    auto signIn = std::make_shared<CancellationSource>();
    // The coroutine holds the source as well as the member, so it can still ask its own source
    // about a cancel after cancelSignIn has let go of the member or a later sign-in has replaced
    // it.
    m_signIn = signIn;
    std::optional<QString> failure;
    bool cancelled = false;
    try {
        co_await services->connectCatalogEntry(entry, signIn->token());
    } catch (const CancellationError &) {
        cancelled = true;
    } catch (const std::exception &error) {
        // Runs before the check that the view still exists, so it writes to a local only.
        failure = MCPClientError::messageOf(error);
    }
    if (!self)
        co_return;
    // Covers a cancel after which the call still returned normally or threw some other error: the
    // person asked for the end, so no failure is shown.
    if (signIn->isCancelled())
        cancelled = true;
    if (failure && !cancelled) {
        QString message = localized(m_model, "%@ could not be connected: %@");
        // Each pass fills the first placeholder that is left, the name first and then the reason.
        // A plain replace would put the name in both places. A translation with fewer placeholders
        // just leaves a part out.
        for (const QString &part : {entry.name, *failure}) {
            const qsizetype at = message.indexOf(QLatin1String("%@"));
            if (at >= 0)
                message.replace(at, 2, part);
        }
        m_failure->setText(message);
        m_failure->show();
    }
    // Another connector may have taken over during the wait. When A ends after B was started,
    // m_connecting holds B and must stay, or B's card would lose its Cancel link.
    if (m_connecting == entry.id)
        m_connecting.reset();
    refreshCards();
}

// Ends this view's sign-in, if there is one, and gives the card its connect button back at once,
// without waiting for the coroutine to notice. With nothing running it only checks the cards
// again.
void ConnectorsDiscover::cancelSignIn()
{
    if (m_signIn)
        m_signIn->cancel();
    // Let go after the cancel, since the member is the way to reach the source from here.
    m_signIn.reset();
    m_connecting.reset();
    refreshCards();
}

// --- The tab

ConnectionsView::ConnectionsView(AppModel &model, QWidget *parent)
    : QScrollArea(parent)
    , m_model(&model)
{
    setObjectName(QStringLiteral("ConnectionsView"));
    scrollWithContent(*this);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    auto *account = new QVBoxLayout;
    account->setSpacing(10);
    account->addWidget(label(text("Vemaris"), 13, page, QFont::DemiBold));
    // An empty place under the heading; rebuild puts the built-in providers' rows here and the
    // person's own into m_yoursList.
    m_builtIn = new QVBoxLayout;
    m_builtIn->setSpacing(10);
    account->addLayout(m_builtIn);
    m_accountLine = label(QString(), 12, page);
    m_accountLine->setObjectName(QStringLiteral("ConnectionsView.account"));
    account->addWidget(m_accountLine);
    account->addWidget(new SpendingLimitSection(model, page));
    QToolButton *manual = linkButton(text("Connect manually with a key…"), page);
    manual->setObjectName(QStringLiteral("ConnectionsView.manual"));
    manual->setToolTip(text("A key made on the service's website can be used instead of signing in."));
    connect(manual, &QToolButton::clicked, this, [this] {
        if (m_model)
            presentConnectionsSheet(this, new ProviderManagerView(*m_model));
    });
    m_manual = manual;
    account->addWidget(manual, 0, Qt::AlignLeft);
    column->addLayout(account);
    column->addWidget(makeDivider(page));

    auto *services = new QVBoxLayout;
    services->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->addWidget(label(text("Other services"), 13, page, QFont::DemiBold), 1);
    m_tabChoice = new ExclusiveChoice(kTabChoice, this);
    for (const auto &[tab, title] : {std::pair{Tab::yours, "Yours"}, std::pair{Tab::discover, "Discover"}}) {
        auto *segment = new QPushButton(text(title), page);
        // Named after the English title, not the translated one, so the name is the same in every
        // interface language: ConnectionsView.tab.yours and ConnectionsView.tab.discover.
        segment->setObjectName(QStringLiteral("ConnectionsView.tab.") + QString::fromLatin1(title).toLower());
        segment->setFont(uiFont(12));
        m_tabChoice->addChoice(segment, int(tab));
        header->addWidget(segment);
        (tab == Tab::yours ? m_yoursButton : m_discoverButton) = segment;
    }
    // A press takes the same way as the code's own switches, so the visible half and the look of
    // the two buttons are set in one place.
    connect(m_tabChoice, &ExclusiveChoice::chose, this, [this](int tab) { setTab(Tab(tab)); });
    services->addLayout(header);
    // This half and Discover are hidden and shown, not remade, so a search or a running sign-in in
    // Discover outlasts a look at the other half.
    m_yours = new QWidget(page);
    auto *yours = new QVBoxLayout(m_yours);
    yours->setContentsMargins(0, 0, 0, 0);
    yours->setSpacing(12);
    m_empty = new QWidget(m_yours);
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->setSpacing(10);
    empty->addWidget(label(text("Connect any MCP server over HTTP. Its tools appear in All tools under its name; nothing runs "
                                "without asking you first."),
        11, m_empty, QFont::Normal, true));
    auto *discoverButton = new TessaryButton(ButtonKind::secondary, text("Discover services"), m_empty);
    discoverButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(discoverButton, &QPushButton::clicked, this, [this] { setTab(Tab::discover); });
    empty->addWidget(discoverButton, 0, Qt::AlignLeft);
    yours->addWidget(m_empty);
    m_yoursList = new QVBoxLayout;
    m_yoursList->setSpacing(10);
    yours->addLayout(m_yoursList);
    m_chatNote = label(text("The chat can use these services' tools too; it asks before each one unless you allow them all in "
                            "the Access menu under the chat field."),
        11, m_yours, QFont::Normal, true);
    yours->addWidget(m_chatNote);
    // Which of the services' tools the chat does not get, and why; the person chooses them in a sheet of their own.
    m_omitted = label(QString(), 11, m_yours);
    m_omitted->setObjectName(QStringLiteral("ConnectionsView.leftOut"));
    m_omitted->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setInk(m_omitted, namedColor(NamedColor::appCoral, Appearance::instance().colorScheme()));
    yours->addWidget(m_omitted);
    QToolButton *chooseTools = linkButton(text("Choose the chat's tools…"), m_yours);
    chooseTools->setObjectName(QStringLiteral("ConnectionsView.chooseTools"));
    connect(chooseTools, &QToolButton::clicked, this, [this] {
        if (m_model)
            presentConnectionsSheet(this, new ChatToolChoiceView(*m_model));
    });
    m_chooseTools = chooseTools;
    yours->addWidget(chooseTools, 0, Qt::AlignLeft);
    services->addWidget(m_yours);
    // From Discover the add form opens blank; only a request from Connections brings an address or
    // a name.
    m_discover = new ConnectorsDiscover(model, [this] { openAddForm(std::nullopt, std::nullopt); }, page);
    services->addWidget(m_discover);
    services->addWidget(label(text("Tokens and passwords are kept in the system keyring only; they are not written to logs or "
                                   "sent anywhere else."),
        10.5, page, QFont::Normal, true));
    column->addLayout(services);
    column->addStretch(1);
    setWidget(page);

    // Each signal leads to the narrowest refresh that covers it. ServiceTools, Credits and
    // Connections are looked up once, here: one that the model does not have at this point is not
    // listened to later.
    connect(&model, &AppModel::providersChanged, this, &ConnectionsView::rebuild);
    if (ServiceTools *tools = ServiceTools::of(model))
        connect(tools, &ServiceTools::offerChanged, this, &ConnectionsView::refreshLeftOut);
    connect(&model.library(), &LibraryState::changed, this, &ConnectionsView::refreshAccount);
    if (Credits *credits = Credits::of(model))
        connect(credits, &Credits::balanceChanged, this, &ConnectionsView::refreshAccount);
    if (Connections *owner = Connections::of(model))
        connect(owner, &Connections::connectionsRequestChanged, this, &ConnectionsView::handleConnectionsRequest);
    // Runs after setWidget because the rows take the page from widget() as their parent. setTab
    // then hides one of the halves, which until now are both on show.
    rebuild();
    setTab(m_tab);
}

QString ConnectionsView::text(const char *key) const
{
    return localized(m_model, key);
}

QAbstractButton *ConnectionsView::tabButton(Tab tab) const
{
    return tab == Tab::yours ? m_yoursButton : m_discoverButton;
}

// Switches the halves and is the one place that writes m_tab. It can be called again with the same
// tab, which sets the same state once more.
void ConnectionsView::setTab(Tab tab)
{
    m_tab = tab;
    m_tabChoice->show(int(tab));
    m_yours->setVisible(tab == Tab::yours);
    m_discover->setVisible(tab == Tab::discover);
    // The chosen half in the accent's ink, bold.
    const ColorScheme scheme = Appearance::instance().colorScheme();
    for (QAbstractButton *segment : {m_yoursButton, m_discoverButton}) {
        // True for the one button that matches the tab. With Discover chosen, the Yours button
        // compares true with false and is plain, and the Discover button compares false with false
        // and is bold.
        const bool chosen = (segment == m_yoursButton) == (tab == Tab::yours);
        segment->setFont(uiFont(12, chosen ? QFont::DemiBold : QFont::Normal));
        setInk(segment, chosen ? namedColor(NamedColor::appAccent, scheme) : primaryColor(scheme));
    }
}

// The provider rows of both lists, built-in and own. A row is returned even while Discover is in
// front, because isHidden reads the row's own state and not that of its parents.
std::vector<ProviderRow *> ConnectionsView::rows() const
{
    const QList<ProviderRow *> found = widget()->findChildren<ProviderRow *>();
    std::vector<ProviderRow *> shown;
    for (ProviderRow *row : found) {
        if (!row->isHidden())
            shown.push_back(row);
    }
    return shown;
}

// Remakes the rows only when the providers' ids or their order differ from those last shown. A
// change within a provider, such as its name, keeps the existing row widgets, while the notes and
// the account line are refreshed each time.
void ConnectionsView::rebuild()
{
    if (!m_model)
        return;
    std::vector<QUuid> ids;
    for (const MCPProvider &provider : m_model->providers())
        ids.push_back(provider.id);
    if (ids != m_shownProviders) {
        m_shownProviders = ids;
        emptyLayout(m_builtIn);
        emptyLayout(m_yoursList);
        for (const MCPProvider &provider : m_model->providers()) {
            auto *row = new ProviderRow(*m_model, provider, widget());
            (provider.isBuiltIn ? m_builtIn : m_yoursList)->addWidget(row);
        }
    }
    // Built-in providers do not count: with only those, the invitation to connect a service shows
    // in place of the note about the chat.
    const bool hasOwn = std::any_of(m_model->providers().begin(), m_model->providers().end(),
        [](const MCPProvider &provider) { return !provider.isBuiltIn; });
    m_empty->setVisible(!hasOwn);
    m_chatNote->setVisible(hasOwn);
    refreshLeftOut();
    refreshAccount();
}

// Fills the lines about tools the chat does not get, and shows the link for choosing tools. The
// two are separate: the link needs only one service with a tool, even when nothing is left out.
void ConnectionsView::refreshLeftOut()
{
    const ServiceTools *tools = m_model ? ServiceTools::of(*m_model) : nullptr;
    const ServiceToolDefinitions offer = tools ? tools->nextServiceToolOffer() : ServiceToolDefinitions();
    const auto words = [this](const char *key) { return text(key); };
    QStringList lines;
    if (!offer.leftOut.empty()) {
        const qint64 count = qint64(offer.leftOut.size());
        // One tool has a sentence of its own, so that translations need not bend a number into it;
        // three read "The chat does not get 3 tools of your services:". The reasons follow, a
        // bullet to each line.
        lines << (count == 1 ? text("The chat does not get 1 tool of your services:")
                             : text("The chat does not get %lld tools of your services:")
                                   .replace(QLatin1String("%lld"), QString::number(count)));
        for (const QString &line : serviceToolsLeftOutLines(offer.leftOut, tools->serviceToolLimit(), words))
            lines << QStringLiteral("• ") + line;
    }
    m_omitted->setText(lines.join(u'\n'));
    m_omitted->setVisible(!lines.isEmpty());
    bool anyTool = false;
    if (tools) {
        for (const ServiceToolCandidate &candidate : tools->serviceToolCandidates())
            anyTool = anyTool || !candidate.tools.empty();
    }
    m_chooseTools->setVisible(anyTool);
}

// Shows the account of the provider selected in the model, and hides the line when that provider
// has no connected account.
void ConnectionsView::refreshAccount()
{
    if (!m_model)
        return;
    const auto &accounts = m_model->library().connectedAccounts();
    const auto found = accounts.find(m_model->selectedProviderID());
    if (found == accounts.end()) {
        m_accountLine->hide();
        return;
    }
    QString line = found->second.displayName();
    // The balance is added only once it is known. The test asks whether there is one, not how
    // much, so a balance of zero is still shown.
    if (Credits *credits = Credits::of(*m_model); credits && credits->storyChatBalance()) {
        line += QStringLiteral("  ·  ")
            + text("%@ cr").replace(QLatin1String("%@"),
                formatCredits(*credits->storyChatBalance(), AppLanguage::current(), CreditFigure::balance));
    }
    m_accountLine->setText(line);
    m_accountLine->show();
}

void ConnectionsView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // With no service of the person's own, Yours would hold only the invitation, so each show
    // turns to Discover, also when Yours was chosen before. An empty provider list counts the
    // same.
    if (m_model && std::none_of(m_model->providers().begin(), m_model->providers().end(),
                       [](const MCPProvider &provider) { return !provider.isBuiltIn; }))
        setTab(Tab::discover);
    // The chat's own tools may have changed meanwhile (its browser or folders switched on or off).
    refreshLeftOut();
    // Comes after the switch above so that a waiting request has the last word, and picks up one
    // that was made before this view existed to hear the signal.
    handleConnectionsRequest();
}

void ConnectionsView::handleConnectionsRequest()
{
    Connections *owner = m_model ? Connections::of(*m_model) : nullptr;
    if (!owner || !owner->connectionsRequest())
        return;
    // Copied before the owner's request is cleared, as the address and name are still needed
    // below. Clearing comes before serving, so a call that arrives while the form opens finds
    // nothing left to do.
    const ConnectionsRequest request = *owner->connectionsRequest();
    // Served once.
    owner->setConnectionsRequest(std::nullopt);
    if (request.which == ConnectionsRequest::Case::discover) {
        setTab(Tab::discover);
        return;
    }
    openAddForm(request.url, request.name);
}

// Opens the add form, filled with the address and name when given. While m_addForm is set a
// further call does nothing, so there are not two forms at once and what was typed in the first
// stays.
void ConnectionsView::openAddForm(std::optional<QUrl> url, std::optional<QString> name)
{
    if (!m_model || m_addForm)
        return;
    auto *form = new AddProviderView(*m_model, std::move(url), std::move(name));
    m_addForm = form;
    // The new service's row is where the person looks next.
    connect(form, &AddProviderView::added, this, [this] { setTab(Tab::yours); });
    presentConnectionsSheet(this, form);
}

} // namespace tessary
