/*
 * Builds the dock of the film screen: a panel that holds either the waiting decisions or the chat
 * history, and around it the decisions banner, the notice of an answer and the button that sends a
 * command again. Changes of the state, the session and the decisions queue one rebuild, which
 * replaces the panel's content and then refreshes titles, visibility and height. Signals that
 * touch the surroundings alone go straight to that refresh. Cards and history rows are snapshots:
 * a click is handed to the shared state or the answers object, and the signals these send bring
 * the next rebuild.
 */
#include "Tessary/storychat/workspace/StoryChatDock.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/directors/DirectorAvatarView.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/workspace/StoryChatDecisionAnswers.h"
#include "Tessary/storychat/workspace/StoryChatDirectorMessageText.h"
#include "Tessary/storychat/workspace/StoryChatThreadOpening.h"
#include "Tessary/storychat/workspace/StoryChatTranscript.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/DotPixmap.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/ToolbarGlyphButton.h"
#include "Tessary/ui/VerticalScrollArea.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tessary {

namespace {

QLabel *dockLabel(const QString &text, qreal size, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    return plainWrappedLabel(text, size, parent, weight);
}

// White at a small opacity over the dark panel; the primary ink at the same share over a light one.
QColor veil(qreal opacity)
{
    return withOpacity(primaryColor(currentColorScheme()), opacity);
}

} // namespace

// One decision has a text of its own; other counts fill the plural, so 3 gives "3 decisions from
// the director" in English. The banner and the panel title both use it and so agree.
QString decisionsCountText(std::size_t count)
{
    if (count == 1)
        return storyChatText("1 decision from the director");
    return mcp::fillFormat(storyChatText("%lld decisions from the director"), {QString::number(qulonglong(count))});
}

// --- StoryChatDecisionCapsule

StoryChatDecisionCapsule::StoryChatDecisionCapsule(QString label, QString price, bool primary, bool quiet,
    QWidget *parent)
    : QPushButton(parent)
    , m_label(std::move(label))
    , m_price(std::move(price))
    , m_primary(primary)
    , m_quiet(quiet)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_price.isEmpty() ? m_label : m_label + QLatin1Char(' ') + m_price);
    // paintEvent draws the label and the price itself, so this text is not painted; it keeps
    // text() the same as the accessible name.
    setText(accessibleName());
}

// Shared by sizeHint and paintEvent, so that the measured width is the width drawn.
QFont StoryChatDecisionCapsule::labelFont() const
{
    return uiFont(12, m_quiet ? QFont::Normal : QFont::DemiBold);
}

QSize StoryChatDecisionCapsule::sizeHint() const
{
    const QFontMetrics label(labelFont());
    // 28 is a margin of 14 at both ends. A label 60 wide with a price 30 wide asks for 28 + 60 + 6
    // + 30 = 124; paintEvent then puts the label at 14 and the price at 80, which ends at 110 and
    // leaves 14 over. Change these numbers together with those in paintEvent.
    int width = 28 + label.horizontalAdvance(m_label);
    if (!m_price.isEmpty())
        width += 6 + QFontMetrics(monospaceFont(12)).horizontalAdvance(m_price);
    return {width, 30};
}

void StoryChatDecisionCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = currentColorScheme();
    QPainterPath shape;
    // Half the height as radius rounds the ends fully. The inset of half a pixel makes room for
    // most of the focus outline, which is centred on this same path.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    const QColor fill = m_primary ? namedColor(NamedColor::appCoral, scheme)
                                  : withOpacity(primaryColor(scheme), m_quiet ? 0.05 : 0.08);
    painter.fillPath(shape, isEnabled() ? fill : withOpacity(fill, 0.5));
    if (hasFocus()) {
        painter.setPen(QPen(namedColor(NamedColor::appAccent, scheme), 1.5));
        painter.drawPath(shape);
    }
    // A primary capsule takes its ink from the light scheme in both schemes, because it lies on
    // the coral fill and not on the panel. Primary is tested before quiet here, as it is for the
    // fill.
    const QColor ink = m_primary ? namedColor(NamedColor::appBackground, ColorScheme::light)
        : m_quiet                ? secondaryColor(scheme)
                                 : primaryColor(scheme);
    painter.setPen(isEnabled() ? ink : withOpacity(ink, 0.5));
    painter.setFont(labelFont());
    const QFontMetrics label(labelFont());
    int x = 14;
    // The rectangle gets one pixel more than the measured advance, since drawText clips to it.
    painter.drawText(QRect(x, 0, label.horizontalAdvance(m_label) + 1, height()), Qt::AlignVCenter, m_label);
    x += label.horizontalAdvance(m_label) + 6;
    if (!m_price.isEmpty()) {
        // Dims the price against the label while keeping the same ink; nothing is drawn after it,
        // so the opacity need not be set back.
        painter.setOpacity(0.85);
        painter.setFont(monospaceFont(12));
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter, m_price);
    }
}

// --- StoryChatDecisionCard

StoryChatDecisionCard::StoryChatDecisionCard(const DirectorDecisions::Card &card, StoryChatWorkspaceState &state,
    StoryChatDecisionAnswers &answers, QWidget *parent)
    : QWidget(parent)
    , m_card(card)
{
    setObjectName(QStringLiteral("storyChatDock.card"));
    setProperty("cardID", card.id);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    const ColorScheme scheme = currentColorScheme();
    // Read once while the card is built. The dock listens to busyCardChanged and makes new cards,
    // so this one does not follow the change itself.
    const bool anyBusy = state.decisions()->busyCard().has_value();

    if (!card.title.isEmpty() || card.scene) {
        auto *heading = new QHBoxLayout;
        heading->setSpacing(8);
        if (!card.title.isEmpty()) {
            QLabel *title = dockLabel(card.title, 13, this, QFont::DemiBold);
            title->setObjectName(QStringLiteral("storyChatDock.cardTitle"));
            setStoryChatTextColour(title, primaryColor(scheme));
            heading->addWidget(title, 1);
        }
        if (card.scene) {
            auto *scene =
                new QLabel(mcp::fillFormat(storyChatText("Scene %lld"), {QString::number(*card.scene)}), this);
            scene->setObjectName(QStringLiteral("storyChatDock.cardScene"));
            scene->setFont(monospaceFont(11));
            setStoryChatTextColour(scene, secondaryColor(scheme));
            // Without a title the scene takes the stretch and starts at the leading edge; with
            // one, the title takes it and pushes the scene to the trailing edge.
            heading->addWidget(scene, card.title.isEmpty() ? 1 : 0);
        }
        column->addLayout(heading);
    }
    if (!card.text.isEmpty()) {
        QLabel *text = dockLabel(card.text, 13, this);
        text->setObjectName(QStringLiteral("storyChatDock.cardText"));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setStoryChatTextColour(text, primaryColor(scheme));
        column->addWidget(text);
    }

    auto *choices = new QWidget(this);
    auto *flow = new FlowLayout(8, FlowLineAlignment::centre, choices);
    flow->setContentsMargins(0, 0, 0, 0);
    const QString language = AppLanguage::current();
    // The buttons hold a guarded pointer, so a click after the answers object is gone does
    // nothing.
    QPointer<StoryChatDecisionAnswers> owner(&answers);
    // The option held for this card, if there is one. An empty value compares unequal to every
    // index, so then no price is asked for as that of a held option.
    const std::optional<int> held = answers.heldOption(card);
    for (int index = 0; index < int(card.options.size()); ++index) {
        const DirectorDecisions::Option &option = card.options[std::size_t(index)];
        auto *button = new StoryChatDecisionCapsule(
            option.label, decisionOptionPrice(option, language, held == index), option.primary, false, choices);
        button->setObjectName(QStringLiteral("storyChatDock.option"));
        // The card is captured by value together with the index, so the index still means the same
        // option if the list of open decisions has changed since. The task is tied to the answers
        // object and not to this card, which the next rebuild deletes, perhaps before the answer
        // is through.
        connect(button, &QPushButton::clicked, this, [owner, card, index] {
            if (owner)
                QCoro::connect(owner->choose(card, index), owner.data(), [] {});
        });
        m_options << button;
        flow->addWidget(button);
    }
    if (!card.why.isEmpty()) {
        m_why = new StoryChatDecisionCapsule(storyChatText("Why this decision"), QString(), false, true, choices);
        m_why->setObjectName(QStringLiteral("storyChatDock.why"));
        // The id alone is enough here: which reasons are open is remembered by the answers object,
        // and whyOpenChanged brings the rebuild that shows or hides them.
        connect(m_why, &QPushButton::clicked, this, [owner, id = card.id] {
            if (owner)
                owner->toggleWhy(id);
        });
        flow->addWidget(m_why);
    }
    m_nothing = new StoryChatDecisionCapsule(storyChatText("Do nothing"), QString(), false, true, choices);
    m_nothing->setObjectName(QStringLiteral("storyChatDock.doNothing"));
    m_nothing->setToolTip(storyChatText("Free. Dismisses the stop; nothing is sent to the director."));
    connect(m_nothing, &QPushButton::clicked, this, [owner, card] {
        if (owner)
            QCoro::connect(owner->dismiss(card), owner.data(), [] {});
    });
    flow->addWidget(m_nothing);
    // The whole row waits while any card is being answered.
    choices->setEnabled(!anyBusy);
    column->addWidget(choices);

    // The open state lives outside the card, so reasons that were open are there again after a
    // rebuild. A card without reasons has no button to close them with and shows none.
    if (answers.whyOpen() == card.id && !card.why.isEmpty()) {
        m_reasons = new QWidget(this);
        m_reasons->setObjectName(QStringLiteral("storyChatDock.reasons"));
        auto *lines = new QVBoxLayout(m_reasons);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        for (const QString &reason : card.why) {
            QLabel *line = dockLabel(mcp::fillFormat(storyChatText("\u2022 %@"), {reason}), 12, m_reasons);
            setStoryChatTextColour(line, secondaryColor(scheme));
            lines->addWidget(line);
        }
        column->addWidget(m_reasons);
    }
    // Marks the one card being answered; the others merely have their row of choices disabled.
    if (state.decisions()->busyCard() == card.id) {
        m_spinner = new SpinnerView([] { return secondaryColor(currentColorScheme()); }, 1, this);
        m_spinner->setObjectName(QStringLiteral("storyChatDock.cardSpinner"));
        m_spinner->setFixedSize(16, 16);
        column->addWidget(m_spinner);
    }
}

void StoryChatDecisionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, veil(0.04));
}

// --- StoryChatDock

namespace {

// A compact row of the history: the person's message at the trailing side, the director's at the leading one.
QWidget *historyRow(const StoryChatMessage &message, StoryChatWorkspaceState &state, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    // historyRows() finds the rows by this name, so the two must change together.
    holder->setObjectName(QStringLiteral("storyChatDock.historyRow"));
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *bubble = new StoryChatTranscriptRow(promptBlockServices(state.model()), holder);
    bubble->setCompact(true);
    bubble->setMessage(message, {}, state.busy());
    // Any role other than "user" is laid out as the director's. The 80 pixels go before a person's
    // bubble and after a director's, which leaves each message leaning to its own side.
    const bool person = message.role == QLatin1String("user");
    if (person)
        row->addSpacing(80);
    row->addWidget(bubble, 1);
    if (!person)
        row->addSpacing(80);
    return holder;
}

} // namespace

StoryChatDock::StoryChatDock(StoryChatWorkspaceState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
    , m_answers(StoryChatDecisionAnswers::of(state))
{
    // The answers object may be null here. The uses of it below test for that: without it the
    // panel builds no cards and the command button stays hidden.
    setObjectName(QStringLiteral("storyChatDock"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("storyChatDock.panel"));
    auto *panelColumn = new QVBoxLayout(m_panel);
    panelColumn->setContentsMargins(0, 0, 0, 4);
    panelColumn->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_avatar = new DirectorAvatarView(24, m_panel);
    header->addWidget(m_avatar);
    m_title = dockLabel(QString(), 13, m_panel, QFont::DemiBold);
    m_title->setObjectName(QStringLiteral("storyChatDock.title"));
    m_title->setWordWrap(false);
    header->addWidget(m_title);
    header->addStretch(1);
    m_hint = dockLabel(QString(), 11, m_panel);
    m_hint->setObjectName(QStringLiteral("storyChatDock.hint"));
    m_hint->setWordWrap(false);
    header->addWidget(m_hint);
    m_close = new ToolbarGlyphButton(QStringLiteral("xmark"), m_panel);
    m_close->setObjectName(QStringLiteral("storyChatDock.close"));
    header->addWidget(m_close);
    panelColumn->addLayout(header);

    m_scroll = makeVerticalScrollArea(m_panel);
    m_scroll->setObjectName(QStringLiteral("storyChatDock.body"));
    m_scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget hands it to the scroll area, which then owns it.
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_contentColumn = new QVBoxLayout(m_content);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->setSpacing(10);
    m_scroll->setWidget(m_content);
    panelColumn->addWidget(m_scroll);
    column->addWidget(m_panel);

    // The banner that opens the decisions panel.
    m_banner = new QPushButton(this);
    m_banner->setObjectName(QStringLiteral("storyChatDock.banner"));
    m_banner->setFlat(true);
    m_banner->setCursor(Qt::PointingHandCursor);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(0, 2, 0, 2);
    bannerRow->setSpacing(8);
    m_bannerDot = new QLabel(m_banner);
    m_bannerDot->setFixedSize(6, 6);
    bannerRow->addWidget(m_bannerDot);
    m_bannerText = dockLabel(QString(), 11.5, m_banner);
    m_bannerText->setWordWrap(false);
    // Lets a click on the text reach the banner button under it.
    m_bannerText->setAttribute(Qt::WA_TransparentForMouseEvents);
    bannerRow->addWidget(m_bannerText);
    m_bannerChevron = new QLabel(m_banner);
    m_bannerChevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    bannerRow->addWidget(m_bannerChevron);
    bannerRow->addStretch(1);
    column->addWidget(m_banner);

    // The director's answer, while the person looks at another stage of that film.
    m_answered = new QWidget(this);
    m_answered->setObjectName(QStringLiteral("storyChatDock.answered"));
    m_answered->setAutoFillBackground(true);
    auto *answeredRow = new QHBoxLayout(m_answered);
    answeredRow->setContentsMargins(10, 7, 10, 7);
    answeredRow->setSpacing(8);
    m_answeredGlyph = new QLabel(m_answered);
    answeredRow->addWidget(m_answeredGlyph);
    m_answeredText = dockLabel(QString(), 12, m_answered);
    m_answeredText->setObjectName(QStringLiteral("storyChatDock.answeredText"));
    // Room for two lines and 2 pixels over: with a line spacing of 15 that is 32. A longer answer
    // is cut there instead of making the notice grow.
    m_answeredText->setMaximumHeight(2 * QFontMetrics(m_answeredText->font()).lineSpacing() + 2);
    answeredRow->addWidget(m_answeredText, 1);
    answeredRow->addSpacing(6);
    m_openAnswered = new TessaryButton(ButtonKind::secondary, m_answered);
    m_openAnswered->setObjectName(QStringLiteral("storyChatDock.openAnswered"));
    m_openAnswered->setFont(uiFont(13, QFont::Medium));
    answeredRow->addWidget(m_openAnswered);
    m_closeAnswered = new ToolbarGlyphButton(QStringLiteral("xmark"), m_answered);
    m_closeAnswered->setObjectName(QStringLiteral("storyChatDock.closeAnswered"));
    answeredRow->addWidget(m_closeAnswered);
    column->addWidget(m_answered);

    m_sendCommand = new TessaryButton(ButtonKind::primary, this);
    m_sendCommand->setObjectName(QStringLiteral("storyChatDock.sendCommand"));
    column->addWidget(m_sendCommand, 0, Qt::AlignLeft);

    m_closeAction = new QAction(this);
    m_closeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    // The shortcuts of the dock work only while the focus is on the dock or a widget within it, so
    // Esc elsewhere in the window is left alone. This is why rebuild takes care of the focus.
    m_closeAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_closeAction);
    m_historyAction = new QAction(this);
    m_historyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    m_historyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_historyAction);

    QPointer<StoryChatWorkspaceState> owner(m_state);
    const auto closeDock = [owner] {
        if (owner)
            owner->setDockPanel(std::nullopt);
    };
    connect(m_close, &QAbstractButton::clicked, this, closeDock);
    connect(m_closeAction, &QAction::triggered, this, closeDock);
    connect(m_historyAction, &QAction::triggered, this, [owner] {
        // Toggles the history: it closes when the history is showing and opens when the dock is
        // closed or shows the decisions.
        if (owner)
            owner->setDockPanel(owner->dockPanel() == StoryChatDockPanel::history
                    ? std::nullopt
                    : std::optional(StoryChatDockPanel::history));
    });
    connect(m_banner, &QPushButton::clicked, this, [owner] {
        if (owner)
            owner->setDockPanel(StoryChatDockPanel::decisions);
    });
    connect(m_openAnswered, &QPushButton::clicked, this, [owner] {
        if (!owner)
            return;
        // Dismissed and not just hidden by the change of stage: refreshChrome shows an answer that
        // is still kept on any stage but the idea, so the notice would be back once the person
        // left it.
        owner->session()->dismissAnswered();
        owner->saveStage(StoryChatStage::idea);
    });
    connect(m_closeAnswered, &QAbstractButton::clicked, this, [owner] {
        if (owner)
            owner->session()->dismissAnswered();
    });
    // The notice of an answer depends on the session's completion and on the stage, and neither
    // changes the panel's content, so the refresh is enough.
    connect(state.session(), &StoryChatSession::completionChanged, this, &StoryChatDock::refreshChrome);
    connect(state.navigationState(), &StoryChatNavigationState::stageChanged, this, &StoryChatDock::refreshChrome);
    connect(m_sendCommand, &QPushButton::clicked, this, [this] {
        if (m_answers)
            m_answers->retryCommand();
    });

    // These can change what the panel shows in either form, or whether it shows at all, so they
    // rebuild whichever panel is open.
    for (auto signal : {&StoryChatWorkspaceState::dockChanged, &StoryChatWorkspaceState::filmChanged,
             &StoryChatWorkspaceState::messagesChanged, &StoryChatWorkspaceState::threadChanged,
             &StoryChatWorkspaceState::openingChanged, &StoryChatWorkspaceState::directorChanged})
        connect(&state, signal, this, &StoryChatDock::scheduleRebuild);
    // The composer matters to the history alone; leaving the decisions as they are spares their
    // buttons a needless replacement.
    connect(&state, &StoryChatWorkspaceState::composerChanged, this, [this] {
        if (m_state && m_state->dockPanel() == StoryChatDockPanel::history)
            scheduleRebuild();
    });
    for (auto signal : {&StoryChatSession::pendingChanged, &StoryChatSession::partialTextChanged,
             &StoryChatSession::errorChanged}) {
        // The partial text changes again and again while a reply is written, so these signals too
        // are dropped unless the history is open.
        connect(state.session(), signal, this, [this] {
            if (m_state && m_state->dockPanel() == StoryChatDockPanel::history)
                scheduleRebuild();
        });
    }
    for (auto signal : {&DirectorDecisions::openChanged, &DirectorDecisions::busyCardChanged,
             &DirectorDecisions::errorChanged})
        connect(state.decisions(), signal, this, &StoryChatDock::scheduleRebuild);
    if (m_answers) {
        connect(m_answers, &StoryChatDecisionAnswers::whyOpenChanged, this, &StoryChatDock::scheduleRebuild);
        // Only the visibility of the send button depends on the command, so the cards can stay.
        connect(m_answers, &StoryChatDecisionAnswers::decisionCommandChanged, this, &StoryChatDock::refreshChrome);
    }
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &StoryChatDock::restyle);
    restyle();
    // restyle has just queued a rebuild for the next turn of the event loop; this direct one gives
    // the dock its content, texts and visibility before the constructor returns.
    rebuild();
}

QList<StoryChatDecisionCard *> StoryChatDock::cards() const
{
    // Searches direct children alone, since rebuildDecisions parents the cards to the content
    // widget itself.
    return m_content->findChildren<StoryChatDecisionCard *>(QString(), Qt::FindDirectChildrenOnly);
}

QList<QWidget *> StoryChatDock::historyRows() const
{
    return m_content->findChildren<QWidget *>(QStringLiteral("storyChatDock.historyRow"), Qt::FindDirectChildrenOnly);
}

void StoryChatDock::scheduleRebuild()
{
    if (m_rebuildDue)
        return;
    m_rebuildDue = true;
    // Several changes of one step (a card answered: busy, error and the open cards) rebuild once.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so that a change signalled while it runs queues another one
        // instead of being lost.
        m_rebuildDue = false;
        rebuild();
    });
}

void StoryChatDock::rebuild()
{
    if (!m_state)
        return;
    // With nothing selected there is no panel, whatever the state still has as its dock panel.
    // refreshChrome uses the same rule, and the two must agree on it.
    const std::optional<StoryChatDockPanel> panel = m_state->selected() ? m_state->dockPanel() : std::nullopt;
    // A rebuild while a button of the dock has the focus gives it back to the dock, so that Esc still closes it.
    const bool hadFocus = m_content->isAncestorOf(QApplication::focusWidget());
    // The widgets belong to the content widget and not to the layout, so taking an item out does
    // not delete its widget; both are disposed of here. The stretch at the end is an item without
    // a widget.
    while (QLayoutItem *item = m_contentColumn->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // These point at widgets just given up for deletion. The builders below set again those they
    // make, so null means that the part is not shown.
    m_empty = nullptr;
    m_decisionsError = nullptr;
    m_earlier = nullptr;
    if (panel == StoryChatDockPanel::decisions)
        rebuildDecisions();
    else if (panel == StoryChatDockPanel::history)
        rebuildHistory();
    // Takes up spare height, so short content stays at the top.
    m_contentColumn->addStretch(1);
    // Comes after the content is in place, because it ends by measuring the column for the panel's
    // height.
    refreshChrome();
    // The scroll area outlives the rebuild and lies inside the dock, so the shortcuts go on
    // working. With the panel closed there is nothing to give the focus to.
    if (hadFocus && panel)
        m_scroll->setFocus();
    const std::size_t messages = m_state->messages().size();
    // Compares counts with the last rebuild, so one caused by a changed error or a growing partial
    // reply does not jump to the end. The count is kept up while the decisions show as well; a
    // later switch to the history is caught by the changed panel.
    const bool arrived = messages != m_shownMessages;
    const bool opened = panel != m_shownPanel;
    m_shownMessages = messages;
    m_shownPanel = panel;
    // The history shows its end when it opens and as messages arrive; the decisions are never scrolled.
    if (panel == StoryChatDockPanel::history && (arrived || opened)) {
        // Put off until the event loop runs again, so that the new rows can be laid out and the
        // scroll bar's maximum belongs to them. The panel may have been closed or switched by
        // then, hence the second test.
        QTimer::singleShot(0, this, [this] {
            if (m_state && m_state->dockPanel() == StoryChatDockPanel::history)
                m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum());
        });
    }
}

void StoryChatDock::rebuildDecisions()
{
    const ColorScheme scheme = currentColorScheme();
    const std::vector<DirectorDecisions::Card> &open = m_state->decisions()->open();
    if (open.empty()) {
        m_empty = dockLabel(storyChatText("No decisions are waiting."), 12.5, m_content);
        m_empty->setObjectName(QStringLiteral("storyChatDock.empty"));
        setStoryChatTextColour(m_empty, secondaryColor(scheme));
        m_contentColumn->addWidget(m_empty);
    }
    // A card needs the answers object for its clicks, so none are made without it. An error is
    // still shown below, also when no decision is left open.
    if (m_answers) {
        for (const DirectorDecisions::Card &card : open)
            m_contentColumn->addWidget(new StoryChatDecisionCard(card, *m_state, *m_answers, m_content));
    }
    if (const std::optional<QString> &error = m_state->decisions()->error()) {
        m_decisionsError = dockLabel(*error, 11, m_content);
        m_decisionsError->setObjectName(QStringLiteral("storyChatDock.decisionsError"));
        m_decisionsError->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setStoryChatTextColour(m_decisionsError, namedColor(NamedColor::appCoral, scheme));
        m_contentColumn->addWidget(m_decisionsError);
    }
}

void StoryChatDock::rebuildHistory()
{
    // A value here means that there is an older part of the chat to load from.
    if (m_state->beforeID()) {
        m_earlier = new TessaryButton(ButtonKind::secondary, storyChatText("Earlier messages"), m_content);
        m_earlier->setObjectName(QStringLiteral("storyChatDock.earlier"));
        m_earlier->setEnabled(!m_state->busy());
        QPointer<StoryChatWorkspaceState> owner(m_state);
        connect(m_earlier, &QPushButton::clicked, this, [owner] {
            // The opening is looked up at the click, after the state is known to be there, and may
            // itself be null. The task is tied to it and not to this button, which a rebuild
            // replaces.
            if (StoryChatThreadOpening *opening = owner ? StoryChatThreadOpening::of(*owner) : nullptr)
                QCoro::connect(opening->loadEarlierMessages(), opening, [] {});
        });
        m_contentColumn->addWidget(m_earlier, 0, Qt::AlignLeft);
    }
    if (m_state->messages().empty()) {
        m_empty = dockLabel(storyChatText("No messages in this chat yet."), 12.5, m_content);
        m_empty->setObjectName(QStringLiteral("storyChatDock.empty"));
        setStoryChatTextColour(m_empty, secondaryColor(currentColorScheme()));
        m_contentColumn->addWidget(m_empty);
    }
    for (const StoryChatMessage &message : m_state->messages())
        m_contentColumn->addWidget(historyRow(message, *m_state, m_content));
    // A request in progress shows too: the text being sent and the director's reply as it is written.
    const std::optional<QString> thread = m_state->selected() ? std::optional(m_state->selected()->id) : std::nullopt;
    // The messages already in the state come first, so the pending ones always stand at the end.
    // The selected thread goes into the call along with the quoted one, and nothing is added when
    // it returns no message.
    const StoryChatSession &session = *m_state->session();
    if (const std::optional<PendingChatMessage> pending = storyChatPendingBubbleMessage(m_state->quotingMessage(),
            m_state->quotingThreadID(), session.pending(), session.error(), thread)) {
        StoryChatMessage sent;
        sent.id = pending->id.toString(QUuid::WithoutBraces);
        // This role is what historyRow tests to put the row at the trailing side; the reply's role
        // puts it at the leading one.
        sent.role = QStringLiteral("user");
        sent.content = pending->content;
        m_contentColumn->addWidget(historyRow(sent, *m_state, m_content));
        // Sits inside the pending branch, so a partial reply appears only below the message it
        // answers, and not before its first text has come.
        if (!session.partialText().isEmpty()) {
            StoryChatMessage reply;
            // Derived from the sent message's id, so the two rows have different ids and keep them
            // from one rebuild to the next while the same request is pending.
            reply.id = sent.id + QStringLiteral(".reply");
            reply.role = QStringLiteral("assistant");
            reply.content = session.partialText();
            m_contentColumn->addWidget(historyRow(reply, *m_state, m_content));
        }
    }
}

// Sets everything around the content from the current state, so it can be called at any time and
// in any number. The texts are set on each call, which is how a change of language reaches them.
void StoryChatDock::refreshChrome()
{
    if (!m_state)
        return;
    const std::optional<StoryChatDockPanel> panel = m_state->selected() ? m_state->dockPanel() : std::nullopt;
    const std::size_t open = m_state->decisions()->open().size();
    m_panel->setVisible(panel.has_value());
    // While the panel is closed the dock must not take Esc, although its banner or notice may have
    // the focus.
    m_closeAction->setEnabled(panel.has_value());
    const bool history = panel == StoryChatDockPanel::history;
    m_avatar->setVisible(history);
    if (history) {
        // Without a director the avatar gets "?" as its name and no picture. A missing workspace
        // hub costs the picture alone.
        const std::optional<AccountDirector> &agent = m_state->agent();
        const WorkspaceToolHub *hub = WorkspaceToolHub::of(m_state->model());
        m_avatar->setDirector(agent ? agent->name : QStringLiteral("?"),
            agent && hub ? hub->directorAvatarURL(agent->avatar) : std::nullopt, false);
        // A director with an empty name gets the plain title too, so "with" is not left dangling.
        m_title->setText(agent && !agent->name.isEmpty()
                ? mcp::fillFormat(storyChatText("Conversation with %@"), {agent->name})
                : storyChatText("Conversation"));
        m_hint->setText(mcp::fillFormat(storyChatText("%@ to close"),
            {QKeySequence(Qt::CTRL | Qt::Key_J).toString(QKeySequence::NativeText)}));
    } else {
        // Runs also with no panel open; the header is hidden then, and its texts do no harm.
        m_title->setText(decisionsCountText(open));
        m_hint->setText(mcp::fillFormat(storyChatText("%@ to close"),
            {QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText)}));
    }
    m_close->setToolTip(storyChatText("Close"));
    m_close->setAccessibleName(storyChatText("Close"));
    // The banner stays beside an open history, since that does not show the decisions. With 2 open
    // and the history showing it is visible; once the decisions panel opens it hides.
    m_banner->setVisible(m_state->selected() && panel != StoryChatDockPanel::decisions && open > 0);
    m_bannerText->setText(decisionsCountText(open));
    m_banner->setToolTip(storyChatText("Open the director's decisions"));
    m_banner->setAccessibleName(decisionsCountText(open));
    const std::optional<StoryChatSession::Answered> &answered = m_state->session()->answered();
    // The answer must belong to the selected thread, and the stage must be another than the idea,
    // where the chat itself is seen.
    const bool notice = answered && m_state->selected() && m_state->selected()->id == answered->threadID
        && m_state->navigationState()->stage() != StoryChatStage::idea;
    m_answered->setVisible(notice);
    if (notice) {
        m_answeredText->setText(answered->line.isEmpty()
                ? storyChatText("The director answered.")
                : mcp::fillFormat(storyChatText("The director answered: %@"), {answered->line}));
    }
    m_openAnswered->setText(storyChatText("Open chat"));
    m_closeAnswered->setToolTip(storyChatText("Close"));
    m_closeAnswered->setAccessibleName(storyChatText("Close"));
    m_sendCommand->setText(storyChatText("Send the director's next step"));
    m_sendCommand->setVisible(m_answers && m_answers->decisionCommand().has_value());
    // isHidden tells what was set on the part itself. isVisible would be false for them all while
    // the dock is hidden, and the dock could then not come back. This must follow the four
    // visibility settings above.
    setVisible(!m_panel->isHidden() || !m_banner->isHidden() || !m_sendCommand->isHidden() || !m_answered->isHidden());
    fitBody();
}

void StoryChatDock::fitBody()
{
    // A hidden panel takes no height, and the refresh that shows it again measures it.
    if (m_panel->isHidden())
        return;
    // The viewport may have no width yet before the first layout; at least 1 keeps the measurement
    // valid.
    const int width = std::max(1, m_scroll->viewport()->width());
    // Wrapped labels get taller as the width shrinks, so the column is asked for its height at
    // this width; the plain size hint serves when nothing in it wraps.
    const int wanted =
        m_contentColumn->hasHeightForWidth() ? m_contentColumn->totalHeightForWidth(width) : m_content->sizeHint().height();
    // The panel grows with its content up to the maximum, and beyond that the content scrolls. The
    // lower bound turns a wanted height of 0 into 1.
    m_scroll->setFixedHeight(std::clamp(wanted, 1, kMaximumBodyHeight));
}

void StoryChatDock::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    setStoryChatTextColour(m_title, primaryColor(scheme));
    setStoryChatTextColour(m_hint, secondaryColor(scheme));
    setStoryChatTextColour(m_bannerText, primaryColor(scheme));
    m_bannerDot->setPixmap(dotPixmap(6, namedColor(NamedColor::appCoral, scheme), devicePixelRatioF()));
    // When the symbol gives no picture the label keeps the pixmap it had.
    if (std::optional<QImage> chevron = symbolPicture(QStringLiteral("chevron.forward"), secondaryColor(scheme), 8))
        m_bannerChevron->setPixmap(QPixmap::fromImage(*chevron));
    if (std::optional<QImage> bubble = symbolPicture(QStringLiteral("bubble.left.and.bubble.right.fill"),
            namedColor(NamedColor::appCoral, scheme), 13))
        m_answeredGlyph->setPixmap(QPixmap::fromImage(*bubble));
    setStoryChatTextColour(m_answeredText, primaryColor(scheme));
    fillStoryChatBackground(m_answered, withOpacity(namedColor(NamedColor::appCoral, scheme), 0.10));
    // Cards and rows take their colours while they are built, so they have to be made again for
    // the new scheme; the widgets above last and are recoloured in place.
    scheduleRebuild();
}

void StoryChatDock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width wraps the labels differently, which changes the height the content wants.
    fitBody();
}

void StoryChatDock::changeEvent(QEvent *event)
{
    // Button and heading texts are translated when built, so a new language needs new cards and
    // rows; the refresh at the end of the rebuild renews the rest.
    if (event->type() == QEvent::LanguageChange)
        scheduleRebuild();
    QWidget::changeEvent(event);
}

} // namespace tessary
