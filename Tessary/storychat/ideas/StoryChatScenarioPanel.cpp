/*
 * Shows the script of one story-chat film: title, idea, facts and a card for each scene, with
 * buttons to refresh and to regenerate it. Data flows one way, from the StoryChatIdeaState to the
 * labels; the panel writes nothing back and hands clicks to the refresh and regenerate callbacks.
 * A project change rebuilds the cards and then updates the rest, while the state's other signals
 * update just the labels, visibility and buttons. Card texts and colours are fixed when a card is
 * built, so a change of language or colour scheme rebuilds the cards too.
 */
#include "Tessary/storychat/ideas/StoryChatScenarioPanel.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/ideas/StoryChatIdeaRules.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/ideas/StoryChatSceneText.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/RoundedFill.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

ColorScheme scheme()
{
    return Appearance::instance().colorScheme();
}

// Starts from the widget's current palette so that its other roles survive. The colour is a fixed
// value that does not follow the colour scheme, which is why restyle() has to set it again.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// Plain text format keeps film text containing markup such as "<b>" literal instead of letting
// QLabel detect and render it as rich text. Wrapping is on by default; callers that need a single
// line switch it off afterwards.
QLabel *label(QWidget *parent, qreal px, QFont::Weight weight = QFont::Normal, bool selectable = false)
{
    auto *made = new QLabel(parent);
    made->setFont(uiFont(px, weight));
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(true);
    if (selectable)
        made->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return made;
}

// A scene's card: on the surface colour in a rounded rectangle of radius 10.
class SceneCard final : public RoundedFill {
public:
    // The fill is passed as a function, so the scheme is looked up when the function runs and not
    // captured here.
    explicit SceneCard(QWidget *parent)
        : RoundedFill([] { return namedColor(NamedColor::appCard, scheme()); }, 10, parent)
    {
    }
};

} // namespace

// Builds the widgets once, connects the signals, then fills in texts, cards and colours. The state
// is held by reference and must outlive the panel.
StoryChatScenarioPanel::StoryChatScenarioPanel(StoryChatIdeaState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("scenarioPanel"));
    // Without this the Window colour set in restyle() would not be painted behind the panel.
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *headerIcon = new QLabel(this);
    headerIcon->setObjectName(QStringLiteral("scenarioPanel.headerIcon"));
    headerIcon->setFixedSize(16, 16);
    header->addWidget(headerIcon);
    m_header = label(this, 13, QFont::DemiBold);
    m_header->setWordWrap(false);
    header->addWidget(m_header);
    header->addStretch(1);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("scenarioPanel.refresh"));
    m_refresh->setAutoRaise(true);
    m_refresh->setFixedSize(32, 32);
    m_refresh->setIconSize(QSize(16, 16));
    m_refresh->setIcon(symbolIcon(QStringLiteral("arrow.clockwise"), SymbolTone::secondary));
    m_refresh->setCursor(Qt::PointingHandCursor);
    // The rule is evaluated again at the click, from the state as it is then, rather than trusting
    // the enabled look left by the last refreshView(). An unset callback makes the click do
    // nothing.
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (refresh && scenarioRefreshEnabled(IdeaPanelFlags::of(m_state)))
            refresh();
    });
    header->addWidget(m_refresh);
    column->addLayout(header);

    m_scroll = makeVerticalScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scenarioPanel.scroll"));
    auto *body = new QWidget;
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    m_title = label(body, 19, QFont::DemiBold, true);
    m_title->setObjectName(QStringLiteral("scenarioPanel.title"));
    stack->addWidget(m_title);
    auto *idea = new QVBoxLayout;
    idea->setSpacing(4);
    m_ideaCaption = label(body, 11);
    idea->addWidget(m_ideaCaption);
    m_idea = label(body, 12, QFont::Normal, true);
    m_idea->setObjectName(QStringLiteral("scenarioPanel.idea"));
    idea->addWidget(m_idea);
    stack->addLayout(idea);
    m_facts = label(body, 11);
    m_facts->setObjectName(QStringLiteral("scenarioPanel.facts"));
    stack->addWidget(m_facts);

    m_loading = new QWidget(body);
    m_loading->setObjectName(QStringLiteral("scenarioPanel.loading"));
    auto *loading = new QHBoxLayout(m_loading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(8);
    m_loadingBar = new QProgressBar(m_loading);
    // An equal minimum and maximum of 0 turn the bar into a busy indicator without a percentage.
    m_loadingBar->setRange(0, 0);
    m_loadingBar->setTextVisible(false);
    m_loadingBar->setFixedSize(48, 4);
    loading->addWidget(m_loadingBar);
    m_loadingText = label(m_loading, 12);
    m_loadingText->setWordWrap(false);
    loading->addWidget(m_loadingText, 1);
    stack->addWidget(m_loading);
    m_error = label(body, 11, QFont::Normal, true);
    m_error->setObjectName(QStringLiteral("scenarioPanel.error"));
    // An empty error still takes its line.
    m_error->setMinimumHeight(QFontMetrics(m_error->font()).height());
    stack->addWidget(m_error);
    m_noScript = label(body, 12);
    m_noScript->setObjectName(QStringLiteral("scenarioPanel.noScript"));
    stack->addWidget(m_noScript);
    // The cards get a layout of their own, placed before the stretch, so that rebuilding them
    // leaves the fixed labels above alone and a short script stays at the top.
    m_cardColumn = new QVBoxLayout;
    m_cardColumn->setSpacing(14);
    stack->addLayout(m_cardColumn);
    stack->addStretch(1);
    m_scroll->setWidget(body);
    // QScrollArea::setWidget() switches the body's background filling on, so this has to come
    // after it. With the body and the viewport both unfilled, the panel's own colour shows
    // through.
    body->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    m_regenerate = new TessaryButton(ButtonKind::secondary, this);
    m_regenerate->setObjectName(QStringLiteral("scenarioPanel.regenerate"));
    m_regenerate->setLabelSize(13);
    m_regenerate->setIcon(symbolIcon(QStringLiteral("arrow.clockwise")));
    m_regenerate->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_regenerate, &QPushButton::clicked, this, [this] {
        if (regenerate && scenarioRegenerateEnabled(m_busy, m_state.isReady(), m_state.hasUnsavedChanges()))
            regenerate();
    });
    column->addWidget(m_regenerate);
    m_note = label(this, 10);
    column->addWidget(m_note);

    // Scenes are part of the project, so this signal needs new cards; rebuildCards() ends in
    // refreshView(), which covers the labels as well.
    connect(&m_state, &StoryChatIdeaState::projectChanged, this, &StoryChatScenarioPanel::rebuildCards);
    for (auto signal : {&StoryChatIdeaState::settingsChanged, &StoryChatIdeaState::flagsChanged,
             &StoryChatIdeaState::errorChanged, &StoryChatIdeaState::pendingChanged})
        connect(&m_state, signal, this, &StoryChatScenarioPanel::refreshView);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &StoryChatScenarioPanel::restyle);
    // The cards do not exist yet here, so the refreshView() inside retranslate() runs with a scene
    // count of 0; the calls below bring it up to date.
    retranslate();
    rebuildCards();
    restyle();
}

// Busy affects the regenerate button alone; refreshing the script does not depend on it.
void StoryChatScenarioPanel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    refreshView();
}

QLabel *StoryChatScenarioPanel::cardHeading(QWidget *card)
{
    return card->findChild<QLabel *>(QStringLiteral("scenarioPanel.card.heading"));
}

// Null for a scene without a title, because rebuildCards() then creates no title label.
QLabel *StoryChatScenarioPanel::cardTitle(QWidget *card)
{
    return card->findChild<QLabel *>(QStringLiteral("scenarioPanel.card.title"));
}

QLabel *StoryChatScenarioPanel::cardSummary(QWidget *card)
{
    return card->findChild<QLabel *>(QStringLiteral("scenarioPanel.card.summary"));
}

// Replaces all cards instead of matching old ones to new scenes. Pointers to earlier cards or
// their labels are invalid after this call.
void StoryChatScenarioPanel::rebuildCards()
{
    // Deleting a widget also takes it out of its layout and deletes its labels. The list is
    // cleared straight after, so no dangling pointer is left for refreshView() to count.
    for (QWidget *card : m_cards)
        delete card;
    m_cards.clear();
    const JSONValue::Array scenes = m_state.scenes();
    const QLocale locale(AppLanguage::current());
    const ColorScheme colors = scheme();
    for (std::size_t index = 0; index < scenes.size(); ++index) {
        // The column is nested in the scroll body's layout, so its parent widget is that body,
        // which becomes the card's owner.
        auto *card = new SceneCard(m_cardColumn->parentWidget());
        card->setObjectName(QStringLiteral("scenarioPanel.card"));
        auto *stack = new QVBoxLayout(card);
        stack->setContentsMargins(12, 12, 12, 12);
        stack->setSpacing(6);
        QLabel *heading = label(card, 11);
        heading->setObjectName(QStringLiteral("scenarioPanel.card.heading"));
        // Numbers count from 1 in the digits of the app language's locale: the scene at index 0 is
        // headed "Scene 1".
        heading->setText(storyChatText("Scene %1").arg(locale.toString(qint64(index + 1))));
        setTextColor(heading, namedColor(NamedColor::appCoral));
        stack->addWidget(heading);
        if (const std::optional<QString> title = scenarioSceneTitle(scenes[index])) {
            QLabel *line = label(card, 13, QFont::Medium);
            line->setObjectName(QStringLiteral("scenarioPanel.card.title"));
            line->setText(*title);
            // A title that is present but empty still takes one line's height.
            line->setMinimumHeight(QFontMetrics(line->font()).height());
            setTextColor(line, primaryColor(colors));
            stack->addWidget(line);
        }
        QLabel *summary = label(card, 12, QFont::Normal, true);
        summary->setObjectName(QStringLiteral("scenarioPanel.card.summary"));
        summary->setText(storyChatSceneText(scenes[index]));
        setTextColor(summary, secondaryColor(colors));
        stack->addWidget(summary);
        m_cardColumn->addWidget(card);
        m_cards.push_back(card);
    }
    refreshView();
}

// Derives everything outside the cards from the state. It is safe to repeat, since it sets values
// and creates nothing.
void StoryChatScenarioPanel::refreshView()
{
    const IdeaPanelFlags flags = IdeaPanelFlags::of(m_state);
    const JSONValue::Object &project = m_state.project();
    // Counts the cards built, not the state's scenes, so the facts and messages agree with what is
    // on screen: three cards give 3 until rebuildCards() runs again.
    const qsizetype sceneCount = qsizetype(m_cards.size());
    m_title->setText(scenarioFilmTitle(project));
    const QString idea = scenarioIdea(project);
    m_ideaCaption->setVisible(!idea.isEmpty());
    m_idea->setVisible(!idea.isEmpty());
    m_idea->setText(idea);
    const QString facts = scenarioFactsText(project, sceneCount, flags.scriptLoading);
    m_facts->setText(facts);
    m_facts->setVisible(!facts.isEmpty());
    // A single value decides among the three, so at most one of the loading row, the error and the
    // no-script text is visible.
    const ScriptState script = scriptStateMessage(flags, sceneCount);
    m_loading->setVisible(script == ScriptState::loading);
    m_error->setVisible(script == ScriptState::error);
    m_error->setText(m_state.error().value_or(QString()));
    m_noScript->setVisible(script == ScriptState::noScript);
    m_refresh->setEnabled(scenarioRefreshEnabled(flags));
    m_regenerate->setEnabled(scenarioRegenerateEnabled(m_busy, m_state.isReady(), m_state.hasUnsavedChanges()));
    QWidget::update();
}

// Sets the fixed texts again; the closing refreshView() renews the facts, whose wording is
// composed there. Scene headings are left to rebuildCards().
void StoryChatScenarioPanel::retranslate()
{
    m_header->setText(storyChatText("Script"));
    m_refresh->setToolTip(storyChatText("Refresh script"));
    m_refresh->setAccessibleName(storyChatText("Refresh script"));
    m_ideaCaption->setText(storyChatText("Idea"));
    m_loadingText->setText(storyChatText("Loading script…"));
    m_noScript->setText(storyChatText("No script yet. Discuss your idea with the director in chat."));
    m_regenerate->setText(storyChatText("Regenerate script"));
    m_note->setText(
        storyChatText("Regeneration is a paid request to the director. You will be asked to confirm before sending."));
    refreshView();
}

// Palette colours and the icon pixmap are fixed values, so each is set again for the current
// scheme.
void StoryChatScenarioPanel::restyle()
{
    const ColorScheme colors = scheme();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, namedColor(NamedColor::appPanel, colors));
    setPalette(palette);
    const QColor secondary = secondaryColor(colors);
    for (QLabel *each : {m_ideaCaption, m_facts, m_noScript, m_note, m_loadingText})
        setTextColor(each, secondary);
    for (QLabel *each : {m_header, m_title, m_idea})
        setTextColor(each, primaryColor(colors));
    setTextColor(m_error, namedColor(NamedColor::appCoral));
    // The icon label has no member and is found by its object name; renaming it in the constructor
    // would leave the icon blank. The pixmap is rendered at the screen's pixel ratio to stay
    // sharp.
    if (auto *icon = findChild<QLabel *>(QStringLiteral("scenarioPanel.headerIcon")))
        icon->setPixmap(symbolIcon(QStringLiteral("doc.text"), primaryColor(colors)).pixmap(QSize(16, 16), devicePixelRatioF()));
    rebuildCards();
}

// Reacts to a language change alone. The palette changes made by restyle() also arrive here and
// must not trigger another rebuild.
void StoryChatScenarioPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        rebuildCards();
    }
    QWidget::changeEvent(event);
}

} // namespace tessary
