/*
 * Shows the palette's rows under a search field and opens the chosen one. Typing, a model change
 * and a language change all end in rebuild(), which asks paletteRows for the rows, replaces every
 * row button, reapplies the highlight and fits the height. The buttons in the layout stand in the
 * same order as m_rows, so one index serves both the highlight and the row that Return opens.
 * Model changes pass through scheduleRefresh(), which gathers them into one read of the sources.
 * The keyboard stays in the search field throughout, and an event filter there turns the arrows
 * into highlight moves.
 */
#include "Tessary/app/CommandPaletteView.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PalettePanel.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

namespace tessary {

namespace {

// Used for the layout and again in rebuild()'s height sum, so the two agree.
constexpr int kRowSpacing = 1;
constexpr int kListPadding = 6;

// One row: symbol, title, detail; a soft fill under the pointer or while pressed.
class PaletteRowButton final : public QAbstractButton {
public:
    PaletteRowButton(const PaletteRow &row, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(row.symbol)
        , m_title(row.title)
        , m_detail(row.detail)
    {
        // The row's ID, such as "film." followed by the film's ID, becomes the object name by
        // which a button can be found.
        setObjectName(row.id);
        setFixedHeight(CommandPaletteView::kRowHeight);
        // Hover tracking makes Qt repaint the button as the pointer enters and leaves; paintEvent
        // reads underMouse() and would otherwise show an old state.
        setAttribute(Qt::WA_Hover);
        // A click must not take the focus from the search field, or typing and the arrows would
        // stop working.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(row.title);
    }

    void setHighlighted(bool highlighted)
    {
        // highlight() calls this on every button for each move, so only the buttons whose state
        // changes are repainted.
        if (m_highlighted == highlighted)
            return;
        m_highlighted = highlighted;
        update();
    }

protected:
    // Lays the row out from the right: the detail takes its width first and the title gets what is
    // left. In a row 520 px wide the fill spans 6 to 514 and the content 20 to 500.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF fill = QRectF(rect()).adjusted(6, 0, -6, 0);
        if (m_highlighted || underMouse() || isDown()) {
            QPainterPath shape;
            shape.addRoundedRect(fill, 7, 7);
            painter.fillPath(shape, withOpacity(primaryColor(Appearance::instance().colorScheme()), 0.07));
        }
        const QColor secondary = secondaryColor(Appearance::instance().colorScheme());
        const QRectF content = fill.adjusted(14, 0, -14, 0);
        const QPixmap glyph = symbolIcon(m_symbol, secondary).pixmap(QSize(12, 12), devicePixelRatioF());
        painter.drawPixmap(QPointF(content.left() + 3, content.center().y() - 6), glyph);

        painter.setFont(uiFont(10.5));
        const QFontMetricsF detailMetrics(painter.font());
        // The detail may take at most half of the content, 240 px of 480, and is elided beyond
        // that, so a long one cannot push the title out.
        const qreal detailWidth = std::min(detailMetrics.horizontalAdvance(m_detail), content.width() / 2);
        const QRectF detailRect(content.right() - detailWidth, content.top(), detailWidth, content.height());
        painter.setPen(secondary);
        painter.drawText(detailRect, Qt::AlignVCenter | Qt::AlignRight,
            detailMetrics.elidedText(m_detail, Qt::ElideRight, detailWidth));

        painter.setFont(uiFont(13));
        // The title starts 28 px into the content, past the symbol, and ends 8 px before the
        // detail. With a detail of 240 px that is 48 to 252, or 204 px. The lower bound of 0 keeps
        // a very narrow row from giving a negative width.
        const QRectF titleRect(content.left() + 18 + 10, content.top(),
            std::max<qreal>(0, detailRect.left() - 8 - (content.left() + 28)), content.height());
        painter.setPen(primaryColor(Appearance::instance().colorScheme()));
        painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetricsF(painter.font()).elidedText(m_title, Qt::ElideRight, titleRect.width()));
    }

private:
    QString m_symbol;
    QString m_title;
    QString m_detail;
    bool m_highlighted = false;
};

} // namespace

// The sources passed in are shown at once; followModel() later replaces them with the model's own.
// The view therefore also works with fixed sources and no model.
CommandPaletteView::CommandPaletteView(PaletteSources sources, ShellRequests *requests, const RootActions &actions,
    QWidget *parent)
    : QFrame(parent)
    , m_sources(std::move(sources))
    , m_requests(requests)
    , m_actions(actions)
    , m_search(new QLineEdit(this))
    , m_list(new QScrollArea(this))
    , m_listContent(new QWidget)
    , m_listLayout(new QVBoxLayout(m_listContent))
    , m_nothing(new QLabel(this))
{
    setObjectName(QStringLiteral("commandPalette"));
    setFixedWidth(kWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QWidget(this);
    header->setFixedHeight(kHeaderHeight);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 0, 16, 0);
    headerLayout->setSpacing(9);
    auto *magnifier = new QLabel(header);
    followColorScheme(magnifier, [magnifier](ColorScheme scheme) {
        magnifier->setPixmap(symbolIcon(QStringLiteral("magnifyingglass"), secondaryColor(scheme)).pixmap(13, 13));
    });
    headerLayout->addWidget(magnifier);
    m_search->setObjectName(QStringLiteral("palette.search"));
    m_search->setFrame(false);
    m_search->setFont(uiFont(15));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setStyleSheet(QStringLiteral("background: transparent;"));
    headerLayout->addWidget(m_search, 1);
    // Whoever focuses the palette (the panel as it opens) puts the keys in its field.
    setFocusProxy(m_search);
    layout->addWidget(header);
    layout->addWidget(makeDivider(this));

    m_listLayout->setContentsMargins(0, kListPadding, 0, kListPadding);
    m_listLayout->setSpacing(kRowSpacing);
    // The scroll area takes ownership of the content widget, which was created without a parent.
    m_list->setWidget(m_listContent);
    m_list->setWidgetResizable(true);
    // The field keeps the keyboard (the arrows move the highlight): the list is no stop of its own.
    scrollWithContent(*m_list);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_listContent->setAutoFillBackground(false);
    layout->addWidget(m_list);
    m_nothing->setObjectName(QStringLiteral("palette.nothing"));
    m_nothing->setFont(uiFont(12));
    m_nothing->setAlignment(Qt::AlignCenter);
    m_nothing->setContentsMargins(0, 22, 0, 22);
    m_nothing->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_nothing);

    connect(m_search, &QLineEdit::textChanged, this, [this] {
        // Reset before rebuild(), which reapplies whatever index is stored here.
        m_highlighted = 0;
        rebuild();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // Without rows there is no index and Return does nothing.
        if (const std::optional<qsizetype> index = highlighted())
            open(m_rows[static_cast<std::size_t>(*index)]);
    });
    // The filter sees a key press before the field does, which lets the arrows be taken from it.
    m_search->installEventFilter(this);
    retranslate();
    rebuild();
}

// Null only clears the stored model: the sources already held stay and the rows remain as they
// are.
void CommandPaletteView::followModel(AppModel *model)
{
    m_model = model;
    if (!model)
        return;
    m_sources = PaletteSources::from(*model);
    rebuild();
    connect(model, &AppModel::configurationChanged, this, &CommandPaletteView::scheduleRefresh);
    connect(&model->library(), &LibraryState::changed, this, &CommandPaletteView::scheduleRefresh);
    if (StoryChatLists *lists = StoryChatLists::of(*model))
        connect(lists, &StoryChatLists::storyChatFilmsChanged, this, &CommandPaletteView::scheduleRefresh);
    if (StoryboardProjects *projects = StoryboardProjects::of(*model)) {
        connect(projects, &StoryboardProjects::projectsChanged, this, &CommandPaletteView::scheduleRefresh);
        connect(projects, &StoryboardProjects::openStoryboardChanged, this, &CommandPaletteView::scheduleRefresh);
        // The storyboards are read when a screen first needs them: a person who finds one before ever opening the
        // storyboards screen has the list read now (not again while it is read, nor after it failed, which the
        // storyboards screen shows and retries). A film opened first is listed alone, and its own read is no read of
        // the list: the list is still unread.
        const StoryboardWorkspaceState::Case state = projects->storyboardState().which;
        if (!projects->storyboardProjectsRead() && !projects->storyboardProjectsReading()
            && state != StoryboardWorkspaceState::Case::failed && projects->currentStoryboardWorkspace())
            projects->loadStoryboardProjects();
    }
    if (m_requests)
        connect(m_requests, &ShellRequests::currentFilmChanged, this, &CommandPaletteView::scheduleRefresh);
}

void CommandPaletteView::scheduleRefresh()
{
    // Several changes in a row read the sources once.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    // The zero delay runs this once control is back in the event loop, after the code that sent
    // the changes has finished. With this view as the context, the call is dropped if the view is
    // deleted first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the sources are read, so a change arriving during the read schedules
        // another refresh instead of being lost.
        m_refreshScheduled = false;
        // The model may have been deleted since the refresh was scheduled; the last sources then
        // stay.
        if (!m_model)
            return;
        m_sources = PaletteSources::from(*m_model);
        rebuild();
    });
}

QList<QWidget *> CommandPaletteView::rowWidgets() const
{
    QList<QWidget *> widgets;
    // Goes by layout position, which is the order rebuild() added the buttons in, so an index here
    // is also an index into m_rows.
    for (int index = 0; index < m_listLayout->count(); ++index) {
        if (QWidget *widget = m_listLayout->itemAt(index)->widget())
            widgets.append(widget);
    }
    return widgets;
}

std::optional<qsizetype> CommandPaletteView::highlighted() const
{
    if (m_rows.empty())
        return std::nullopt;
    // Clamped on reading as well, so the index fits m_rows even if the stored one does not: a
    // stored 5 with 3 rows gives 2.
    return std::clamp<qsizetype>(m_highlighted, 0, static_cast<qsizetype>(m_rows.size()) - 1);
}

// Clamping makes the highlight stop at the ends: Up on the first row asks for -1 and gets 0. With
// no rows the stored index is left alone, so a refresh that brings rows back returns to the same
// place.
void CommandPaletteView::highlight(qsizetype index)
{
    const QList<QWidget *> widgets = rowWidgets();
    if (widgets.isEmpty())
        return;
    m_highlighted = std::clamp<qsizetype>(index, 0, widgets.size() - 1);
    // The cast relies on rebuild() being the one place that fills this layout, with
    // PaletteRowButton alone.
    for (qsizetype at = 0; at < widgets.size(); ++at)
        static_cast<PaletteRowButton *>(widgets[at])->setHighlighted(at == m_highlighted);
    // The vertical margin equals the list's padding, so the first and last rows scroll into view
    // together with the space beyond them.
    m_list->ensureWidgetVisible(widgets[m_highlighted], 0, kListPadding);
}

bool CommandPaletteView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Arrows on the numeric keypad carry KeypadModifier and count as plain arrows. With Shift,
        // Ctrl or Alt the key goes on to the field, where Shift+Up, for one, belongs to text
        // editing.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
                highlight(m_highlighted + (key->key() == Qt::Key_Down ? 1 : -1));
                // Returning true keeps the key from the field.
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

bool CommandPaletteView::showsNothingFound() const
{
    // isHidden() tells whether the label itself was hidden by rebuild(), so the answer holds even
    // while the palette is not on screen, when isVisible() would be false.
    return !m_nothing->isHidden();
}

// Sets the fixed texts of the field and the empty label. The texts inside the rows come from
// paletteRows, so a language change needs rebuild() as well.
void CommandPaletteView::retranslate()
{
    const auto text = [this](const char *key) {
        const QString english = QString::fromUtf8(key);
        return m_sources.localized ? m_sources.localized(english) : english;
    };
    m_search->setPlaceholderText(text("Find a film, a piece of work or a tool"));
    m_search->setAccessibleName(text("Find a film, a piece of work or a tool"));
    m_nothing->setText(text("Nothing with this name"));
}

void CommandPaletteView::rebuild()
{
    m_rows = paletteRows(m_search->text(), m_sources);
    // takeAt() hands over the layout item but not the widget in it, so both are deleted. Deleting
    // the buttons at once, not later, leaves rowWidgets() with the new ones alone.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const PaletteRow &row : m_rows) {
        auto *button = new PaletteRowButton(row, m_listContent);
        // The row is captured by value because the next rebuild() replaces m_rows, and a reference
        // into it would dangle.
        connect(button, &QAbstractButton::clicked, this, [this, row] { open(row); });
        m_listLayout->addWidget(button);
    }
    const bool empty = m_rows.empty();
    // A refresh while open keeps the highlighted place; a new search starts again at the first row.
    highlight(m_highlighted);
    m_list->setHidden(empty);
    m_nothing->setHidden(!empty);
    // Each row adds 33 px, less the gap after the last, plus 12 px of padding. Three rows give 3 *
    // 33 - 1 + 12 = 110; ten give 341, just over the 340 px limit, so the list scrolls from ten
    // rows on.
    const int content = static_cast<int>(m_rows.size()) * (kRowHeight + kRowSpacing) - kRowSpacing + 2 * kListPadding;
    m_list->setFixedHeight(empty ? 0 : std::min(content, kListMaximumHeight));
    updateGeometry();
    // Resizes to sizeHint(), which reads the list's height, so this must follow setFixedHeight().
    adjustSize();
}

QSize CommandPaletteView::sizeHint() const
{
    // The extra pixel is for the divider under the header.
    int height = kHeaderHeight + 1;
    height += m_rows.empty() ? m_nothing->sizeHint().height() : m_list->height();
    return {kWidth, height};
}

void CommandPaletteView::open(const PaletteRow &row)
{
    // Closed first, so the palette is gone when what it opens is shown. The actions are copied: the close may
    // delete this view.
    const RootActions actions = m_actions;
    // Becomes null if closing the palette also destroys the requests object, and the storyboard
    // case checks it.
    const QPointer<ShellRequests> requests = m_requests;
    if (actions.closePalette)
        actions.closePalette();
    // Each case reads the variant alternative that paletteRows stored for that kind; a row with a
    // mismatched kind and item would make std::get throw. An action that is not set is skipped.
    switch (row.kind) {
    case PaletteRow::Kind::film:
        if (actions.openFilm)
            actions.openFilm(std::get<StoryChatConversation>(row.item));
        return;
    case PaletteRow::Kind::storyboard:
        if (requests)
            requests->setProjectViewRequest(ProjectViewRequest{ProjectView::storyboard, std::get<StoryboardProject>(row.item)});
        return;
    case PaletteRow::Kind::scene:
        if (actions.openScene)
            actions.openScene(std::get<StoryboardScene>(row.item));
        return;
    case PaletteRow::Kind::tool:
        if (actions.openTool)
            actions.openTool(std::get<AppTool>(row.item));
        return;
    case PaletteRow::Kind::asset:
        if (actions.openAsset)
            actions.openAsset(std::get<GeneratedAsset>(row.item));
        return;
    }
}

void CommandPaletteView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half pixel inset centres the 1 px outline on whole pixels, which keeps it sharp and
    // inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), PalettePanel::kCornerRadius,
        PalettePanel::kCornerRadius);
    painter.fillPath(shape, namedColor(NamedColor::studioLevel2));
    painter.setPen(QPen(withOpacity(primaryColor(Appearance::instance().colorScheme()), 0.1), 1));
    painter.drawPath(shape);
}

void CommandPaletteView::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Done on each show, so a palette that is hidden and shown again is ready for typing.
    m_search->setFocus(Qt::PopupFocusReason);
}

void CommandPaletteView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The rows' fixed texts ("Film", "My work", the destinations) are looked up as the rows are made.
        rebuild();
    }
    QFrame::changeEvent(event);
}

} // namespace tessary
