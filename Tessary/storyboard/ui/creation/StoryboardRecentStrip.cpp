/*
 * Builds a sideways-scrolling row of project cards with a heading and status lines, and the two
 * sheets that rename a project or make a translated copy of it. The strip owns a
 * StoryboardRecentState and its cards hold a reference to it: presses and menu items call the
 * state, and its changed signal brings control back to the strip's sync(), which redraws from what
 * the state then holds. The sheets open and close through the state too, by way of its renaming
 * and translating optionals. Each sheet has a state object of its own and follows the same round
 * of call, changed and sync(). Asynchronous work reaches the states through QPointers or with the
 * widget as context, because the widgets may be gone before it ends.
 */
#include "Tessary/storyboard/ui/creation/StoryboardRecentStrip.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/data/FilmLanguage.h"
#include "Tessary/storyboard/ui/creation/StoryboardRecentRules.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/storyboard/ui/workspace/StoryboardStatusPill.h"
#include "Tessary/storyboard/ui/workspace/StoryboardWorkspaceRules.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/PaintedMark.h"
#include "Tessary/ui/PaintedWidget.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/TessaryStyle.h"
#include "Tessary/ui/ToolbarGlyphButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr int kCardWidth = 160;
constexpr int kCardPadding = 8;
constexpr int kThumbnailHeight = 100;
constexpr qreal kCardRadius = 14;

// The language is read at the moment of the call, so a widget that stores the result keeps that
// wording until its text is set again.
QString uiText(const QString &english)
{
    return applicationText(english, AppLanguage::current());
}

// The literals hold characters outside ASCII, such as "…" and curly quotes, so the bytes are
// decoded as UTF-8 before the lookup.
QString uiText(const char *english)
{
    return uiText(QString::fromUtf8(english));
}

// Plain text is forced because these labels show project titles and failure messages: with
// QLabel's automatic detection, a title such as "<b>One</b>" would be taken as markup and lose its
// tags.
QLabel *plainLabel(qreal size, QWidget *parent, int weight = QFont::Normal)
{
    auto *label = new QLabel(parent);
    label->setFont(uiFont(size, QFont::Weight(weight)));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The ground behind a card's picture: coral at 28 % to violet at 22 % from the top left, the film symbol in white
// at 70 % in the middle.
QWidget *thumbnailGround()
{
    // The widget is made without a parent; the card hands it to the thumbnail as its placeholder.
    // The painting function captures nothing and measures the widget it is given, so it fits
    // whatever size that has.
    return new PaintedWidget([](QPainter &painter, const QWidget &ground) {
        const QRect rect = ground.rect();
        QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
        gradient.setColorAt(0, withOpacity(StoryboardPalette::coral(), 0.28));
        gradient.setColorAt(1, withOpacity(StoryboardPalette::violet(), 0.22));
        painter.fillRect(rect, gradient);
        // The symbol is asked for in device pixels and drawn into a 26 px logical square, so at a
        // pixel ratio of 2 a size of 52 fills the square without being enlarged. The offset of 13
        // is half of 26, which centres it. With no symbol, the gradient stands alone.
        if (const std::optional<QImage> symbol = symbolPicture(QStringLiteral("film.stack"),
                withOpacity(Qt::white, 0.7), 26 * int(ground.devicePixelRatioF())))
            painter.drawImage(
                QRectF(QPointF(ground.width() / 2.0 - 13, ground.height() / 2.0 - 13), QSizeF(26, 26)), *symbol);
    });
}

// The menu's face: "…" in white on a dark circle, 24 px.
class EllipsisFace final : public PaintedMark {
public:
    explicit EllipsisFace(QWidget *parent)
        : PaintedMark(QSize(24, 24), parent)
    {
    }

protected:
    void paintMark(QPainter &painter) override
    {
        painter.setBrush(withOpacity(Qt::black, 0.55));
        painter.drawEllipse(rect());
        // The 12 px symbol sits 6 px in from each side of the 24 px circle, (24 - 12) / 2. If
        // there is no symbol, the dark circle is still drawn.
        if (const std::optional<QImage> symbol
            = symbolPicture(QStringLiteral("ellipsis"), Qt::white, 12 * int(devicePixelRatioF())))
            painter.drawImage(QRectF(6, 6, 12, 12), *symbol);
    }
};

} // namespace

// --- StoryboardRecentCard ---

StoryboardRecentCard::StoryboardRecentCard(StoryboardRecentState &state, StoryboardProject project, QWidget *parent)
    : QAbstractButton(parent)
    , m_state(state)
    , m_project(std::move(project))
{
    setObjectName(QStringLiteral("storyboardRecentCard"));
    // The width is fixed, while the height comes from the content; sizeHint() reports it and the
    // strip sizes its row by it.
    setFixedWidth(kCardWidth);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(7);

    m_thumbnail = new CachedImageView(320, this);
    m_thumbnail->setFixedHeight(kThumbnailHeight);
    m_thumbnail->setContentMode(ImageContentMode::fill);
    m_thumbnail->setPlaceholder(thumbnailGround());
    // Mouse events pass through the picture, and through the spinner inside it, to the card, so a
    // press on the picture counts as a press on the button.
    m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_thumbnail);
    m_spinner = new SpinnerView([] { return QColor(Qt::white); }, 0, m_thumbnail);
    m_spinner->setFixedSize(18, 18);
    // An explicit hide keeps the spinner from appearing when its parent is shown; setCopying()
    // alone brings it up.
    m_spinner->hide();

    m_title = plainLabel(12.5, this, QFont::Bold);
    m_title->setWordWrap(true);
    // Room for two lines of the title: with a line spacing of 16 px the limit is 34 px. A longer
    // title is cut off here, and the tooltip set in refresh() carries it in full.
    m_title->setMaximumHeight(QFontMetrics(m_title->font()).lineSpacing() * 2 + 2);
    column->addWidget(m_title);

    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    m_scenes = plainLabel(10.5, this);
    m_scenes->setForegroundRole(QPalette::PlaceholderText);
    line->addWidget(m_scenes);
    line->addStretch(1);
    m_status = new StoryboardStatusPill(QString(), this);
    line->addWidget(m_status);
    column->addLayout(line);

    m_date = plainLabel(10, this);
    m_date->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_date);
    // Takes up spare height below the date, so the content stays at the top when the card is
    // taller than it needs, for example with the date hidden.
    column->addStretch(1);
    for (QWidget *child : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_scenes),
             static_cast<QWidget *>(m_status), static_cast<QWidget *>(m_date)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The menu receives a function instead of a finished list, so a call to it reads the project
    // and the copying state as they are then. The menu is not in the column layout; resizeEvent()
    // places it over the picture.
    m_menu = new PopoverMenu([this] { return menuItems(); }, new EllipsisFace(nullptr), this);
    m_menu->setObjectName(QStringLiteral("storyboardRecentMenu"));
    setControlName(*m_menu, uiText("More"));
    // Nothing has to happen here when the opening ends, hence the empty callback; the card is its
    // context, so the callback is tied to the card's lifetime.
    connect(this, &QAbstractButton::clicked, this, [this] {
        QCoro::connect(m_state.open(m_project), this, [] {});
    });
    // Runs last, since it writes to the child widgets created above.
    refresh();
}

// The strip calls this for a kept card on every sync, so an equal project returns early and leaves
// the widgets untouched.
void StoryboardRecentCard::setProject(StoryboardProject project)
{
    if (project == m_project)
        return;
    m_project = std::move(project);
    refresh();
}

void StoryboardRecentCard::refresh()
{
    m_thumbnail->setURL(m_project.thumbnailURL);
    m_title->setText(m_project.title);
    setToolTip(m_project.title);
    setAccessibleName(m_project.title);
    // The template is translated with "%lld" still in it and the number goes in afterwards,
    // because the lookup key must be the fixed text. A count of 1 gives "1 scene"; 0 and 3 give "0
    // scenes" and "3 scenes".
    m_scenes->setText(uiText(m_project.sceneCount == 1 ? "%lld scene" : "%lld scenes")
                          .replace(QStringLiteral("%lld"), QString::number(m_project.sceneCount)));
    m_status->setStatus(m_project.status);
    // The age is measured from now in UTC. When there is none to show, the label is hidden, so it
    // takes no room in the column.
    const std::optional<QString> age
        = storyboardRelativeDate(m_project.updatedAt, QDateTime::currentDateTimeUtc(), AppLanguage::current());
    m_date->setText(age.value_or(QString()));
    m_date->setVisible(age.has_value());
    // The state's duplicating value is an optional id: when it is empty the comparison is false,
    // and the spinner stays off.
    setCopying(m_state.duplicating() == m_project.id);
}

void StoryboardRecentCard::setCopying(bool copying)
{
    // No layout manages the spinner, so it is centred by hand on each call. In a laid-out card the
    // picture is 144 px wide (160 less 8 on either side), which puts the 18 px spinner at x 63 and
    // y 41.
    m_spinner->move((m_thumbnail->width() - m_spinner->width()) / 2, (kThumbnailHeight - m_spinner->height()) / 2);
    m_spinner->setVisible(copying);
}

bool StoryboardRecentCard::copying() const
{
    // isHidden() reports the spinner's own flag. isVisible() would also be false whenever the card
    // or the strip is off screen, even with a copy under way.
    return !m_spinner->isHidden();
}

QList<PopoverMenuItem> StoryboardRecentCard::menuItems() const
{
    // The actions outlive this call and hold the state by reference, so the state has to outlive
    // the menu. In the strip, it is a child of the same widget that holds the cards.
    StoryboardRecentState &state = m_state;
    // A copy, so an item acts on the project the menu was built for, even if the card has since
    // been given another version or been removed.
    const StoryboardProject project = m_project;
    const QPointer<const StoryboardRecentCard> self(this);
    QList<PopoverMenuItem> items;
    PopoverMenuItem rename;
    rename.title = uiText("Rename…");
    rename.action = [&state, project] { state.setRenaming(project); };
    items << rename;
    PopoverMenuItem duplicate;
    duplicate.title = uiText("Duplicate");
    // The state holds a single id for the copy under way, so while one project is being copied,
    // this item is disabled whichever card's menu is built.
    duplicate.disabled = state.duplicating().has_value();
    // The card is the context for the end of the copying, so nothing is started once the card is
    // gone. The const_cast is there because this method is const, while the context has to be a
    // non-const object.
    duplicate.action = [&state, project, self] {
        if (self)
            QCoro::connect(state.duplicate(project), const_cast<StoryboardRecentCard *>(self.data()), [] {});
    };
    items << duplicate;
    PopoverMenuItem translate;
    translate.title = uiText("Duplicate & Translate…");
    // Just records the project in the state. The strip's sheet binding sees the change and opens
    // the sheet, as it does for Rename.
    translate.action = [&state, project] { state.setTranslating(project); };
    items << translate;
    PopoverMenuItem hide;
    hide.title = uiText("Hide from this list");
    hide.divider = true;
    hide.action = [&state, project] { state.hide(project); };
    items << hide;
    return items;
}

QSize StoryboardRecentCard::sizeHint() const
{
    // The strip takes the largest of these heights for its row, so the figure must cover the whole
    // column of content.
    return QSize(kCardWidth, layout()->sizeHint().height());
}

void StoryboardRecentCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    paintStoryboardCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, scheme);
    if (hasFocus()) {
        painter.setPen(QPen(namedColor(NamedColor::appAccent, scheme), 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 px wide and centred on its path, so an inset of 1 px puts the ring on the
        // outermost 2 px of the card, without being clipped at the edge.
        painter.drawPath(storyboardCardShape(QRectF(rect()).adjusted(1, 1, -1, -1), kCardRadius));
    }
}

void StoryboardRecentCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // The menu stands at the top right, 12 px in.
    m_menu->resize(24, 24);
    // In a 160 px card the menu's left edge is at 160 - 12 - 24 = 124.
    m_menu->move(width() - 12 - m_menu->width(), 12);
    // The menu overlaps the picture, which is a sibling widget, so it has to be on top to be seen
    // and pressed.
    m_menu->raise();
}

void StoryboardRecentCard::contextMenuEvent(QContextMenuEvent *event)
{
    // Opens the same popover as the "…" button. Accepting the event keeps it from going on to the
    // parent widgets.
    m_menu->setOpen(true);
    event->accept();
}

// --- StoryboardRecentStrip ---

StoryboardRecentStrip::StoryboardRecentStrip(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_state(new StoryboardRecentState(model, this))
{
    setObjectName(QStringLiteral("storyboardRecentStrip"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    m_headIcon = new QLabel(this);
    m_headIcon->setFixedSize(16, 16);
    head->addWidget(m_headIcon);
    m_heading = plainLabel(15, this, QFont::Bold);
    m_heading->setObjectName(QStringLiteral("storyboardRecentHeading"));
    head->addWidget(m_heading);
    head->addStretch(1);
    auto *showHidden = new TessaryButton(ButtonKind::quiet, this);
    showHidden->setObjectName(QStringLiteral("storyboardShowHidden"));
    showHidden->setFont(uiFont(11));
    m_showHidden = showHidden;
    head->addWidget(m_showHidden);
    m_refresh = new ToolbarGlyphButton(QStringLiteral("arrow.clockwise"), this);
    m_refresh->setObjectName(QStringLiteral("storyboardRecentRefresh"));
    head->addWidget(m_refresh);
    column->addLayout(head);

    m_loading = new SpinnerView([this] { return secondaryColor(colorSchemeOf(this)); }, 0, this);
    m_loading->setFixedSize(20, 20);
    column->addWidget(m_loading, 0, Qt::AlignHCenter);
    m_bodyText = plainLabel(12, this);
    m_bodyText->setObjectName(QStringLiteral("storyboardRecentBody"));
    m_bodyText->setWordWrap(true);
    // Lets the user select a failure message and copy it.
    m_bodyText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_bodyText);

    m_row = makeVerticalScrollArea(this);
    m_row->setObjectName(QStringLiteral("storyboardRecentRow"));
    // The content runs sideways and sync() fixes the row's height to fit the tallest card, so
    // there is nothing to scroll vertically.
    m_row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_row->viewport()->setAutoFillBackground(false);
    // Made without a parent; setWidget() below gives it to the scroll area, which then owns it.
    m_rowContent = new QWidget;
    m_rowContent->setAutoFillBackground(false);
    m_rowLayout = new QHBoxLayout(m_rowContent);
    m_rowLayout->setContentsMargins(0, 4, 0, 4);
    m_rowLayout->setSpacing(12);
    m_rowLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Marks the end of the loaded cards: once it scrolls into view, pageIfInView() asks for the
    // next page. sync() inserts the cards from position 0, so this element and the stretch stay
    // behind them.
    m_paging = new QWidget(m_rowContent);
    m_paging->setObjectName(QStringLiteral("storyboardRecentPaging"));
    m_paging->setFixedSize(120, 170);
    m_paging->setAccessibleName(uiText("Loading more films"));
    auto *pagingSpinner = new SpinnerView([this] { return secondaryColor(colorSchemeOf(this)); }, 0, m_paging);
    // Centres the 20 px spinner in the 120 by 170 element: (120 - 20) / 2 = 50 and (170 - 20) / 2
    // = 75.
    pagingSpinner->setGeometry(50, 75, 20, 20);
    m_rowLayout->addWidget(m_paging);
    m_rowLayout->addStretch(1);
    m_row->setWidget(m_rowContent);
    column->addWidget(m_row);

    m_failure = plainLabel(12, this);
    m_failure->setObjectName(QStringLiteral("storyboardRecentFailure"));
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(m_failure, StoryboardPalette::red());
    column->addWidget(m_failure);
    m_connect = new TessaryButton(ButtonKind::secondary, this);
    m_connect->setObjectName(QStringLiteral("storyboardRecentConnect"));
    column->addWidget(m_connect, 0, Qt::AlignLeft);

    connect(m_showHidden, &QAbstractButton::clicked, m_state, &StoryboardRecentState::showHidden);
    connect(m_connect, &QAbstractButton::clicked, m_state, &StoryboardRecentState::askToConnect);
    // Connect goes once the chosen service is connected again.
    connect(&model, &AppModel::connectionStatusChanged, this, &StoryboardRecentStrip::sync);
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { QCoro::connect(m_state->refresh(), this, [] {}); });
    // Scrolling changes the bar's value. New cards or a resized window may change only its range,
    // and that can bring the paging element into view without any scrolling, so both signals are
    // needed.
    connect(m_row->horizontalScrollBar(), &QScrollBar::valueChanged, this, &StoryboardRecentStrip::pageIfInView);
    connect(m_row->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &StoryboardRecentStrip::pageIfInView);
    connect(m_state, &StoryboardRecentState::changed, this, &StoryboardRecentStrip::sync);

    // The sheet bindings keep the functions below and may call them late, so these hold weak
    // pointers and test them on each use.
    const QPointer<StoryboardRecentState> state(m_state);
    const QPointer<AppModel> held(&model);
    // The flag pairs a test of the state's optional with a reset of it, and the binding reads it
    // again on changed. The last function builds the sheet and returns null if the optional was
    // cleared in the meantime.
    m_renameSheet = SheetBinding::bind(this, m_state, &StoryboardRecentState::changed,
        SheetBinding::Flag{[state] { return state && state->renaming().has_value(); },
            [state] {
                if (state)
                    state->setRenaming(std::nullopt);
            }},
        [state, held]() -> QWidget * {
            if (!state || !held || !state->renaming())
                return nullptr;
            // The sheet takes its project by value, so later changes to the list do not alter an
            // open sheet. Its close function clears the same optional as the flag does, so both
            // ways out end in the same state.
            return new StoryboardRenameSheet(*held, *state->renaming(), [state] {
                if (state)
                    state->setRenaming(std::nullopt);
            });
        });
    // Works as the rename binding does, on an optional of its own.
    m_translateSheet = SheetBinding::bind(this, m_state, &StoryboardRecentState::changed,
        SheetBinding::Flag{[state] { return state && state->translating().has_value(); },
            [state] {
                if (state)
                    state->setTranslating(std::nullopt);
            }},
        [state, held]() -> QWidget * {
            if (!state || !held || !state->translating())
                return nullptr;
            return new StoryboardTranslateSheet(*held, *state->translating(), [state] {
                if (state)
                    state->setTranslating(std::nullopt);
            });
        });
    sync();
}

QString StoryboardRecentStrip::text(const char *english) const
{
    const QString key = QString::fromUtf8(english);
    // Without a model the English key itself is shown.
    return m_model ? m_model->localized(key) : key;
}

// Walks the layout because m_cards is sorted by project id, not by place in the row. The cast
// skips the paging element and the stretch, whose item has no widget.
std::vector<StoryboardRecentCard *> StoryboardRecentStrip::cards() const
{
    std::vector<StoryboardRecentCard *> ordered;
    for (int index = 0; index < m_rowLayout->count(); ++index) {
        if (auto *card = qobject_cast<StoryboardRecentCard *>(m_rowLayout->itemAt(index)->widget()))
            ordered.push_back(card);
    }
    return ordered;
}

// Returns null for a project that is not listed, which includes a hidden one.
StoryboardRecentCard *StoryboardRecentStrip::card(const QString &projectID) const
{
    const auto found = m_cards.find(projectID);
    return found == m_cards.end() ? nullptr : found->second;
}

// Brings the whole strip in line with the state. It can run at any time and any number of times:
// on the state's changed signal, on a change of connection and on a change of language.
void StoryboardRecentStrip::sync()
{
    const std::vector<StoryboardProject> visible = m_state->visibleProjects();
    const bool hiddenSome = !m_state->hiddenIDs().isEmpty();
    m_headIcon->setPixmap(symbolIcon(QStringLiteral("clock.arrow.circlepath"), StoryboardPalette::coral()).pixmap(16, 16));
    // Counts the listed projects, so hidden ones are left out of the number.
    m_heading->setText(text("Recent Storyboards (%lld)").replace(QStringLiteral("%lld"), QString::number(visible.size())));
    m_showHidden->setText(text("Show hidden"));
    m_showHidden->setVisible(hiddenSome);
    setControlName(*m_refresh, text("Refresh"));

    // The body: the first case that applies.
    const bool loading = m_state->loadingFirst();
    // A failure from an earlier read is left out while the first page loads, so the spinner does
    // not share the space with an old message.
    const std::optional<QString> listFailure = loading ? std::nullopt : m_state->listFailure();
    m_loading->setVisible(loading);
    // Exactly one of spinner, row and body text shows. Loading gives the spinner; otherwise a
    // failure gives the text even if projects are listed; with no failure, an empty list gives the
    // text and any other list the row.
    m_row->setVisible(!loading && !listFailure && !visible.empty());
    m_bodyText->setVisible(!loading && (listFailure || visible.empty()));
    if (listFailure) {
        m_bodyText->setText(*listFailure);
        setTextColor(m_bodyText, StoryboardPalette::red());
    } else {
        m_bodyText->setText(text("Your storyboards appear here."));
        m_bodyText->setForegroundRole(QPalette::PlaceholderText);
        // Drops a palette set on the label earlier, so the red of a past failure does not carry
        // over to the empty-list text.
        m_bodyText->setPalette(QPalette());
    }
    // A copy's failure, else a read that failed over the films listed before (with nothing listed, the body says it).
    const std::optional<QString> failure = m_state->failure() ? m_state->failure() : m_state->readFailure();
    m_failure->setText(failure.value_or(QString()));
    m_failure->setVisible(failure.has_value());
    m_connect->setText(text("Connect"));
    setControlName(*m_connect, text("Connect"));
    m_connect->setVisible(!loading && m_state->offersConnect());

    // The cards in the list's order; a card keeps its widget while its project is listed.
    std::map<QString, StoryboardRecentCard *> kept;
    // A card found again is taken out of m_cards, so what is left there after the loop belongs to
    // projects no longer listed. With cards A, B and C and a new list of B and D, B is kept, D is
    // made, and A and C go. Ids must differ within the list, as the map has one card per id.
    for (const StoryboardProject &project : visible) {
        StoryboardRecentCard *card = nullptr;
        if (const auto found = m_cards.find(project.id); found != m_cards.end()) {
            card = found->second;
            m_cards.erase(found);
            card->setProject(project);
        } else {
            card = new StoryboardRecentCard(*m_state, project, m_rowContent);
        }
        // Needed in addition to setProject(), which returns early for an unchanged project, while
        // the copying state changes independently of the project.
        card->setCopying(m_state->duplicating() == project.id);
        kept.emplace(project.id, card);
    }
    // Deletion waits for the event loop because sync() can be reached from a card's own menu
    // action, such as hiding it, while that card's code is still running.
    for (auto &[id, card] : m_cards)
        card->deleteLater();
    m_cards = std::move(kept);
    int position = 0;
    for (const StoryboardProject &project : visible) {
        StoryboardRecentCard *card = m_cards.at(project.id);
        // After each turn, places 0 to position hold the right cards, so a card already in place
        // is not moved. Cards awaiting deletion are still in the layout and get pushed behind the
        // listed ones: from A, B, C with only B listed, the order becomes B, A, C. A new card has
        // index -1 and is therefore inserted.
        if (m_rowLayout->indexOf(card) != position) {
            m_rowLayout->removeWidget(card);
            m_rowLayout->insertWidget(position, card);
        }
        ++position;
    }
    m_paging->setVisible(m_state->hasMore());
    // The lower bound is the paging element's 170 px plus the row's margins of 4 px above and
    // below. A card 190 px high raises the row to 198.
    int rowHeight = 170 + 8;
    for (const auto &[id, card] : m_cards)
        rowHeight = std::max(rowHeight, card->sizeHint().height() + 8);
    m_row->setFixedHeight(rowHeight);
    const qsizetype listed = qsizetype(visible.size());
    // A changed count may put the paging element in view, so that is checked, but queued, because
    // new cards get their places only when the layout runs. A sync with the same count asks for
    // nothing, so a read that adds no card does not start another from here. The count starts at
    // -1, so even an empty first list counts as a change.
    if (listed != m_listedCount) {
        m_listedCount = listed;
        QMetaObject::invokeMethod(this, &StoryboardRecentStrip::pageIfInView, Qt::QueuedConnection);
    }
}

void StoryboardRecentStrip::pageIfInView()
{
    // No page is fetched for a strip that is not shown, for a list without further pages, or while
    // a page is already on its way.
    if (!isVisible() || m_paging->isHidden() || m_state->loadingMore())
        return;
    // The visible part in the content's own coordinates, which the paging element's geometry uses
    // too. Scrolled to 300 with a viewport 600 wide, it spans x 300 to 899: an element starting at
    // 850 triggers the next page, one at 950 does not.
    const QRect seen(QPoint(m_row->horizontalScrollBar()->value(), 0), m_row->viewport()->size());
    if (seen.intersects(m_paging->geometry()))
        QCoro::connect(m_state->loadMore(), this, [] {});
}

void StoryboardRecentStrip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored, and need no new load.
    if (event->spontaneous())
        return;
    const QPointer<StoryboardRecentState> state(m_state);
    m_firstLoad.start([state](CancellationToken) -> QCoro::Task<> {
        if (state)
            co_await state->loadIfUnread();
    });
    // A check made while the strip was hidden ended early in pageIfInView(), and being shown need
    // not move the scroll bar, so the check is made again here.
    QMetaObject::invokeMethod(this, &StoryboardRecentStrip::pageIfInView, Qt::QueuedConnection);
}

void StoryboardRecentStrip::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
}

void StoryboardRecentStrip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The heading, the buttons' names and the empty-list text are all set in sync(), so running it
    // again puts them in the new language.
    if (event->type() == QEvent::LanguageChange)
        sync();
}

// --- StoryboardRenameSheet ---

StoryboardRenameSheet::StoryboardRenameSheet(AppModel &model, StoryboardProject project, std::function<void()> close,
    QWidget *parent)
    : QWidget(parent)
    , m_state(new StoryboardRenameState(model, std::move(project), this))
    , m_close(std::move(close))
{
    setObjectName(QStringLiteral("storyboardRenameSheet"));
    setFixedWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    auto *title = plainLabel(17, this, QFont::Bold);
    title->setText(uiText("Rename Storyboard"));
    column->addWidget(title);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("storyboardRenameField"));
    m_field->setPlaceholderText(uiText("Title"));
    // Filled before textChanged is connected, so the starting text is not reported back to the
    // state as an edit.
    m_field->setText(m_state->title());
    column->addWidget(m_field);
    m_error = plainLabel(11, this);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(m_error, StoryboardPalette::red());
    column->addWidget(m_error);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new TessaryButton(ButtonKind::secondary, uiText("Cancel"), this);
    cancel->setObjectName(QStringLiteral("storyboardRenameCancel"));
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    m_busy = new SpinnerView([this] { return secondaryColor(colorSchemeOf(this)); }, 0, this);
    m_busy->setFixedSize(16, 16);
    buttons->addWidget(m_busy);
    m_save = new TessaryButton(ButtonKind::primary, uiText("Save"), this);
    m_save->setObjectName(QStringLiteral("storyboardRenameSave"));
    m_save->setDefault(true);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // The title follows the field however its text came (typed, or put there by a screen reader or dictation).
    connect(m_field, &QLineEdit::textChanged, m_state, [this](const QString &text) { m_state->setTitle(text); });
    connect(m_field, &QLineEdit::returnPressed, this, &StoryboardRenameSheet::save);
    connect(m_save, &QAbstractButton::clicked, this, &StoryboardRenameSheet::save);
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a sheet made without a close function simply
        // does nothing here.
        if (m_close)
            m_close();
    });
    connect(m_state, &StoryboardRenameState::changed, this, &StoryboardRenameSheet::sync);
    sync();
}

// Leaves the field alone: typing changes the state, which can lead back here, and writing the text
// again would move the cursor while the user types.
void StoryboardRenameSheet::sync()
{
    m_save->setEnabled(m_state->canSave());
    m_busy->setVisible(m_state->busy());
    m_error->setText(m_state->error().value_or(QString()));
    m_error->setVisible(m_state->error().has_value());
}

void StoryboardRenameSheet::save()
{
    // Return in the field gets here without going through the button, so a disabled Save does not
    // stop it; the condition is tested again.
    if (!m_state->canSave())
        return;
    const QPointer<StoryboardRenameState> state(m_state);
    m_saving.start(
        [state](CancellationToken) -> QCoro::Task<bool> {
            // With the state gone the result is false, and the sheet is not asked to close.
            if (!state)
                co_return false;
            const bool saved = co_await state->save();
            co_return saved;
        },
        [this](bool saved) {
            // The sheet closes on success alone. After a failure it stays open with the typed
            // title, and sync() shows the state's error.
            if (saved && m_close)
                m_close();
        });
}

// --- StoryboardTranslateSheet ---

StoryboardTranslateSheet::StoryboardTranslateSheet(AppModel &model, StoryboardProject project,
    std::function<void()> close, QWidget *parent)
    : QWidget(parent)
    , m_state(new StoryboardTranslateState(model, std::move(project), this))
    , m_close(std::move(close))
    , m_credits(Credits::of(model))
{
    setObjectName(QStringLiteral("storyboardTranslateSheet"));
    setFixedWidth(440);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    auto *title = plainLabel(17, this, QFont::Bold);
    title->setText(uiText("Duplicate & Translate"));
    column->addWidget(title);
    auto *subtitle = plainLabel(12, this);
    subtitle->setWordWrap(true);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    // The title goes in after the translation lookup, and replace() does not scan inserted text
    // again, so a title that itself contains "%@" stays as it is.
    subtitle->setText(uiText("A copy of “%@” with the script translated.").replace(QStringLiteral("%@"),
        m_state->project().title));
    column->addWidget(subtitle);

    auto *picker = new QHBoxLayout;
    auto *pickerLabel = plainLabel(12, this);
    pickerLabel->setText(uiText("Language"));
    picker->addWidget(pickerLabel);
    m_languages = new QComboBox(this);
    m_languages->setObjectName(QStringLiteral("storyboardTranslateLanguage"));
    const QList<FilmLanguage> languages = m_state->languages();
    // The visible text is the flag and the name, while the code is stored as the item's data. The
    // code is what findData() searches and what goes back to the state.
    for (const FilmLanguage &language : languages)
        m_languages->addItem(languageFlag(language.code) + u' ' + FilmLanguage::name(language), language.code);
    // The first language is Spanish, listed or not.
    if (m_languages->findData(m_state->language()) < 0)
        m_languages->insertItem(0, languageFlag(m_state->language()) + u' ' + FilmLanguage::name({m_state->language(), {}}),
            m_state->language());
    // Set before the change signal is connected, so filling the picker does not count as the
    // user's choice.
    m_languages->setCurrentIndex(m_languages->findData(m_state->language()));
    pickerLabel->setBuddy(m_languages);
    picker->addWidget(m_languages, 1);
    column->addLayout(picker);

    m_price = plainLabel(12, this, QFont::DemiBold);
    m_price->setObjectName(QStringLiteral("storyboardTranslatePrice"));
    m_price->setWordWrap(true);
    column->addWidget(m_price);
    m_usually = plainLabel(11, this);
    // A held translation's line is a sentence: it wraps within the sheet's width.
    m_usually->setWordWrap(true);
    m_usually->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_usually);
    m_error = plainLabel(11, this);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(m_error, StoryboardPalette::red());
    column->addWidget(m_error);
    m_getCredits = billingview::getCreditsButton(m_credits, AppLanguage::current(), this);
    column->addWidget(m_getCredits, 0, Qt::AlignLeft);
    m_done = plainLabel(11, this);
    m_done->setWordWrap(true);
    // The text is set once; sync() just shows or hides it.
    m_done->setText(QStringLiteral("✓ ") + uiText("The translated copy is being made. It appears in the list when ready."));
    setTextColor(m_done, QColor::fromRgbF(0.49f, 0.88f, 0.76f));
    column->addWidget(m_done);

    auto *buttons = new QHBoxLayout;
    m_cancel = new TessaryButton(ButtonKind::secondary, uiText("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("storyboardTranslateCancel"));
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_busy = new SpinnerView([this] { return secondaryColor(colorSchemeOf(this)); }, 0, this);
    m_busy->setFixedSize(16, 16);
    buttons->addWidget(m_busy);
    m_translate = new TessaryButton(ButtonKind::primary, uiText("Translate"), this);
    m_translate->setObjectName(QStringLiteral("storyboardTranslateButton"));
    m_translate->setDefault(true);
    buttons->addWidget(m_translate);
    column->addLayout(buttons);

    connect(m_languages, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The picker reports -1 when nothing is selected, and there is no code to pass on then.
        if (index >= 0)
            m_state->setLanguage(m_languages->itemData(index).toString());
    });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_close)
            m_close();
    });
    connect(m_translate, &QAbstractButton::clicked, this, &StoryboardTranslateSheet::askToConfirm);
    connect(m_state, &StoryboardTranslateState::changed, this, &StoryboardTranslateSheet::sync);
    sync();
}

void StoryboardTranslateSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The price is asked for when the sheet is first shown, so a sheet that is built but never
    // shown requests nothing. The flag keeps a later hide and show from quoting again; a change of
    // language goes through setLanguage().
    if (event->spontaneous() || m_quotedOnce)
        return;
    m_quotedOnce = true;
    const QPointer<StoryboardTranslateState> state(m_state);
    m_quoting.start([state](CancellationToken) -> QCoro::Task<> {
        if (state)
            co_await state->quote();
    });
}

void StoryboardTranslateSheet::sync()
{
    // May be null, so the uses below test it first; a default price stands in when there is no
    // operation.
    const ScenePaidAction *operation = m_state->operation();
    const QString language = AppLanguage::current();
    const ScenePaidAction::Price price = operation ? operation->price() : ScenePaidAction::Price{};
    // A price quoted for another language than the one chosen is not shown as this one's.
    const bool current = m_state->quotedLanguage() == m_state->language();
    const QString priceText = current ? translatePriceText(price, language) : QString();
    m_price->setText(priceText);
    m_price->setVisible(!priceText.isEmpty());
    if (price.kind == ScenePaidAction::Price::Kind::unavailable)
        setTextColor(m_price, StoryboardPalette::red());
    else
        m_price->setPalette(QPalette());
    // The sheet follows a held translation's language, and says that it was sent before.
    if (const int index = m_languages->findData(m_state->language()); index >= 0 && index != m_languages->currentIndex()) {
        // The state already has this language. Without the blocker, moving the picker would call
        // setLanguage() again as if the user had chosen it.
        const QSignalBlocker quiet(m_languages);
        m_languages->setCurrentIndex(index);
    }
    // Holds only if the lost translation is for the language now chosen; with another language
    // picked, the sentence about the earlier request would not apply.
    const bool heldHere = operation && operation->lost() && m_state->heldLanguage() == m_state->language();
    // Named as the picker names it, never by its bare tag ("es-ES").
    QString heldLabel = FilmLanguage::name({m_state->language(), {}});
    for (const FilmLanguage &offered : m_state->languages()) {
        if (offered.code == m_state->language())
            heldLabel = FilmLanguage::name(offered);
    }
    // The lost request comes first; otherwise the usual amount is shown, provided the quote is for
    // the chosen language. If neither applies, the text is empty and the line is hidden.
    const QString usually = heldHere
        ? uiText("The translation into %@ was sent before and its answer was lost.").replace(QStringLiteral("%@"), heldLabel)
        : current && operation ? translateUsuallyText(price, operation->usuallyUpTo(), language)
                               : QString();
    m_usually->setText(usually);
    m_usually->setVisible(!usually.isEmpty());
    const std::optional<QString> error = operation ? operation->error() : std::nullopt;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_getCredits->setVisible(billingview::offersGetCredits(m_credits, error));
    const bool complete = operation && operation->complete();
    m_done->setVisible(complete);
    // Turns both while the action runs and while a price is still loading.
    m_busy->setVisible((operation && operation->busy()) || price.kind == ScenePaidAction::Price::Kind::loading);
    // Only the wording changes: the button calls the same close function before and after
    // completion.
    m_cancel->setText(complete ? uiText("Close") : uiText("Cancel"));
    // Uses the same value that askToConfirm() tests, so the button is enabled just when a press
    // would lead somewhere.
    m_translate->setEnabled(m_state->confirmableCredits().has_value());
    // A held translation whose answer was lost: the button asks for it again as it went.
    m_translate->setText(operation && operation->lost() ? uiText("Check again") : uiText("Translate"));
}

void StoryboardTranslateSheet::askToConfirm()
{
    // This method is public and can be called without the button, so it makes its own check that
    // there is an amount to confirm.
    const std::optional<double> credits = m_state->confirmableCredits();
    if (!credits)
        return;
    const QPointer<StoryboardTranslateState> state(m_state);
    // Fixed before the dialog opens: what runs is the amount the user saw on the button, even if
    // the state receives a new price while the dialog is up.
    const double amount = *credits;
    // Shared by the direct path and the dialog. It captures by value because open() returns at
    // once, and this method's locals are gone by the time Confirm is pressed.
    const auto run = [this, state, amount] {
        m_running.start([state, amount](CancellationToken) -> QCoro::Task<> {
            if (state)
                co_await state->confirm(amount);
        });
    };
    // Check again: the held request as it was confirmed, nothing new to ask.
    if (m_state->operation() && m_state->operation()->lost()) {
        run();
        return;
    }
    auto *dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("storyboardTranslateConfirm"));
    // The dialog is opened without waiting for it, so it deletes itself on closing; as a child of
    // the sheet it also goes if the sheet goes first.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setIcon(QMessageBox::Question);
    dialog->setText(uiText("Translate a copy?"));
    QPushButton *confirm = dialog->addButton(uiText("Confirm · %@ cr").replace(QStringLiteral("%@"),
        paidPriceText(PaidCallQuote{*credits, std::nullopt, std::nullopt}, AppLanguage::current())), QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("storyboardTranslateConfirmButton"));
    dialog->addButton(uiText("Cancel"), QMessageBox::RejectRole);
    // Only Confirm is connected, so Cancel or Escape closes the dialog without running anything.
    // With the sheet as context, the connection ends when the sheet is destroyed.
    connect(confirm, &QPushButton::clicked, this, run);
    dialog->open();
}

} // namespace tessary
