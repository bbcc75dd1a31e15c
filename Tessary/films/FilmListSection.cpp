/*
 * Draws the rail's list of films: a heading that folds it, a busy line, a load failure, one row
 * per visible film and two buttons below. Nearly every change takes one path: StoryChatLists,
 * FilmShell, WindowMetrics or Appearance signals, and rebuild reads their current state and makes
 * the rows anew. Clicks on the heading and on "Hide from this list" only change FilmShell, whose
 * signals lead back to rebuild. The selection is the exception, as setSelectedID marks the
 * existing rows in place. Opening and browsing are left to the callbacks in Actions.
 */
#include "Tessary/films/FilmListSection.h"

#include "Tessary/films/FilmRows.h"
#include "Tessary/films/FilmRules.h"
#include "Tessary/films/FilmShell.h"
#include "Tessary/films/FilmsLoadFailure.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/ItemMenu.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TabPlace.h"
#include "Tessary/ui/WindowMetrics.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessary {

namespace {

constexpr int kHeadingHeight = 34;
constexpr int kDividerHeight = 13;
constexpr int kChevronSide = 10;

// Used by both sizeHint and paintEvent, so the measured width belongs to the word as it is drawn,
// letter spacing included.
QFont headingFont()
{
    QFont font = uiFont(10.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

// Only the label of the shortcut, in the platform's own notation; no key is bound here.
QString openFilmShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText);
}

} // namespace

FilmsHeading::FilmsHeading(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The colours are looked up in paintEvent, so a repaint is all a new colour scheme needs.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
}

void FilmsHeading::setCount(int count)
{
    m_count = count;
    update();
}

void FilmsHeading::setChevron(std::optional<bool> expanded)
{
    m_expanded = expanded;
    // Tests whether there is a chevron at all, not which way it points: a closed section, which
    // holds false, still gets the pointing hand.
    setCursor(expanded ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void FilmsHeading::setCompact(bool compact)
{
    m_compact = compact;
    // The fixed height follows the mode, 13 px as a divider and 34 px as a heading, and has to
    // change along with m_compact, which decides what paintEvent draws.
    setFixedHeight(compact ? kDividerHeight : kHeadingHeight);
    updateGeometry();
    update();
}

QSize FilmsHeading::sizeHint() const
{
    if (m_compact)
        return {16, kDividerHeight};
    const int word = QFontMetrics(headingFont()).horizontalAdvance(text().toUpper());
    // Left margin, word, 40 px for the count and gaps, chevron and right margin: a word 50 px wide
    // asks for 6 + 50 + 40 + 10 + 6 = 112 px.
    return {6 + word + 40 + kChevronSide + 6, kHeadingHeight};
}

void FilmsHeading::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainter painter(this);
    if (m_compact) {
        // A line 1 px high with 6 px above and below and 8 px at either side.
        painter.fillRect(QRect(8, (height() - 1) / 2, std::max(0, width() - 16), 1),
            namedColor(NamedColor::railLine, scheme));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The text sits low in the heading, like the other headings of the rail.
    // The word lines up with the rail's other headings, the count with the rows' counts.
    const QRect line(6, 12, std::max(0, width() - 6 - FilmRowButton::kPadding), height() - 18);
    const QColor secondary = secondaryColor(scheme);
    int right = line.right();
    if (m_expanded) {
        // QRect::right() is the last pixel inside, hence the + 1. With line.right() at 200 the
        // chevron covers 191 to 200 and the count ends at 185; without a chevron the count ends at
        // 200.
        const QRect chevron(right - kChevronSide + 1, line.center().y() - kChevronSide / 2, kChevronSide, kChevronSide);
        symbolIcon(*m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), secondary)
            .paint(&painter, chevron);
        right = chevron.left() - 6;
    }
    painter.setPen(secondary);
    painter.setFont(monospaceFont(10));
    const QString count = QString::number(m_count);
    painter.drawText(QRect(line.left(), line.top(), right - line.left() + 1, line.height()),
        Qt::AlignRight | Qt::AlignVCenter, count);
    painter.setFont(headingFont());
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, text().toUpper());
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(namedColor(NamedColor::appAccent, scheme), 0.7), 1));
        painter.setBrush(Qt::NoBrush);
        // The half pixels put the 1 px pen on whole pixels. The larger inset at the top keeps the
        // ring around the text, which sits low.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 6.5, -0.5, -0.5), 6, 6);
    }
}

FilmListSection::FilmListSection(AppModel *model, WindowMetrics *metrics, Options options, Actions actions,
    QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_lists(model ? StoryChatLists::of(*model) : nullptr)
    , m_shell(model ? FilmShell::of(*model) : nullptr)
    , m_metrics(metrics)
    , m_options(std::move(options))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("filmListSection"));
    // As tall as its rows: a taller place leaves the room below it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);

    m_heading = new FilmsHeading(this);
    m_heading->setObjectName(QStringLiteral("films.heading"));
    column->addWidget(m_heading);
    connect(m_heading, &QAbstractButton::clicked, this, [this] {
        // Only the shell's state is flipped. Its filmsOpenChanged signal then runs rebuild, which
        // shows or hides the body and turns the chevron.
        if (!m_options.alwaysOpen && m_shell)
            m_shell->setFilmsOpen(!m_shell->filmsOpen());
    });

    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(1);
    column->addWidget(m_body);

    m_loadingRow = new QWidget(m_body);
    m_loadingRow->setFixedHeight(28);
    auto *loadingLine = new QHBoxLayout(m_loadingRow);
    loadingLine->setContentsMargins(0, 0, 0, 0);
    m_loading = new FilmBusyIndicator(m_loadingRow);
    m_loading->setObjectName(QStringLiteral("films.loading"));
    loadingLine->addWidget(m_loading, 0, Qt::AlignCenter);
    body->addWidget(m_loadingRow);

    m_failure = new FilmsLoadFailure(m_lists, [this](const char *key) { return text(key); }, m_body);
    body->addWidget(m_failure);

    // This holder is what m_rowsLayout->parentWidget() returns in rebuild, where it becomes the
    // parent of each new row.
    auto *rows = new QWidget(m_body);
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(1);
    body->addWidget(rows);

    m_showHidden = new QPushButton(m_body);
    m_showHidden->setObjectName(QStringLiteral("films.showHidden"));
    m_showHidden->setFlat(true);
    m_showHidden->setCursor(Qt::PointingHandCursor);
    m_showHidden->setFont(uiFont(11));
    body->addWidget(m_showHidden, 0, Qt::AlignLeft);
    connect(m_showHidden, &QPushButton::clicked, this, [this] {
        if (m_shell)
            m_shell->showHiddenFilms();
    });

    m_browse = new FilmRowButton(FilmRowButton::Look{}, m_body);
    m_browse->setObjectName(QStringLiteral("films.browse"));
    m_browse->setTitleMuted(true);
    m_browse->setTrailing(openFilmShortcut());
    // Beside the rows' "Ctrl+0", a monospaced "Ctrl+O" would read as the same key.
    m_browse->setTrailingMonospaced(false);
    body->addWidget(m_browse);
    connect(m_browse, &QAbstractButton::clicked, this, [this] {
        if (m_actions.browse)
            m_actions.browse();
    });
    column->addStretch(1);

    // The sources may be null when there is no model, and then the section stays without films;
    // each connection is made only for a source that exists.
    if (m_lists)
        connect(m_lists, &StoryChatLists::storyChatFilmsChanged, this, &FilmListSection::rebuild);
    if (m_shell) {
        connect(m_shell, &FilmShell::hiddenFilmsChanged, this, &FilmListSection::rebuild);
        connect(m_shell, &FilmShell::filmsOpenChanged, this, &FilmListSection::rebuild);
    }
    if (m_metrics)
        connect(m_metrics, &WindowMetrics::widthClassChanged, this, &FilmListSection::rebuild);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &FilmListSection::rebuild);
    // Comes last because it sets texts on the children made above and then runs the first rebuild,
    // which uses them too.
    retranslate();
}

QString FilmListSection::text(const char *key) const
{
    // The keys are the English texts themselves, so they can be shown as they are without a model.
    // They are read as UTF-8 because some hold characters such as "…".
    const QString english = QString::fromUtf8(key);
    return m_model ? m_model->localized(english) : english;
}

bool FilmListSection::isOpen() const
{
    // Without a shell there is no stored open state, and the section counts as closed unless it is
    // always open.
    return m_options.alwaysOpen || (m_shell && m_shell->filmsOpen());
}

void FilmListSection::setSelectedID(std::optional<QString> id)
{
    m_options.selectedID = std::move(id);
    for (FilmRowButton *row : m_rows)
        row->setSelected(m_options.selectedID == row->property("filmID").toString());
}

void FilmListSection::hideFilm(const QString &filmID)
{
    // The row is not removed here: hiddenFilmsChanged leads to rebuild, which leaves the film out.
    if (m_shell)
        m_shell->hideFilm(filmID);
}

void FilmListSection::retranslate()
{
    m_heading->setText(text("Films"));
    m_heading->setAccessibleName(text("Films"));
    m_heading->setToolTip(text("Your films · scene by scene, with a director"));
    m_showHidden->setText(text("Show hidden films"));
    m_browse->setTitle(text("All films…"));
    m_failure->retranslate();
    m_browse->setToolTip(text("Browse every film") + QStringLiteral(" · ") + openFilmShortcut());
    // Menu texts are looked up when a menu opens; the other texts set above stay on widgets that
    // outlive a rebuild.
    rebuild();
}

void FilmListSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void FilmListSection::rebuild()
{
    m_compact = m_metrics && m_metrics->railCompact();
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // Gives the reference below a lasting empty list to bind to when there is no model, so the
    // film list itself need not be copied.
    static const std::vector<StoryChatConversation> none;
    const std::vector<StoryChatConversation> &films = m_lists ? m_lists->storyChatFilms() : none;
    const bool loading = m_lists && m_lists->storyChatFilmsLoading();
    const QSet<QString> hidden = m_shell ? m_shell->hiddenFilmIDs() : QSet<QString>();

    m_heading->setCompact(m_compact);
    // Counts the whole list, hidden films included: with five films of which two are hidden, the
    // heading says 5 above three rows.
    m_heading->setCount(int(films.size()));
    m_heading->setChevron(m_options.alwaysOpen ? std::nullopt : std::optional<bool>(isOpen()));
    // An always-open heading has nothing to do: it stays out of the keyboard's way.
    m_heading->setEnabled(!m_options.alwaysOpen);
    m_heading->setFocusPolicy(m_options.alwaysOpen ? Qt::NoFocus : Qt::StrongFocus);
    m_body->setVisible(isOpen());

    // Shown only for a first load. When films are already listed, a reload keeps them in view
    // without the busy line.
    m_loadingRow->setVisible(films.empty() && loading);
    m_failure->follow();

    // The rows go later: the one whose click or menu led here may still be in its own event.
    for (FilmRowButton *row : m_rows) {
        // Deletion waits for the event loop, so the old row is taken out of the layout and hidden
        // now; otherwise it would stand beside its replacement until then.
        m_rowsLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    // From here on m_rows holds only living rows of the current list, which setSelectedID and the
    // menu's check below rely on.
    m_rows.clear();
    for (const StoryChatConversation &film : visibleFilms(films, hidden)) {
        auto *row = new FilmRowButton(FilmRowButton::Look{}, m_rowsLayout->parentWidget());
        row->setObjectName(QStringLiteral("films.row"));
        // Kept on the row so that setSelectedID and the menu's check can find the film without a
        // second table.
        row->setProperty("filmID", film.id);
        row->setTitle(film.project.title);
        row->setToolTip(film.project.title);
        // The colour is fixed when the row is made, which is why a change of colour scheme has to
        // rebuild the rows.
        row->setDot(filmStatusColor(filmStatus(film.project), scheme));
        row->setTrailing(QString::number(film.project.sceneCount));
        row->setCompact(m_compact);
        row->setSelected(m_options.selectedID == film.id);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        // Captures the film by value: the click hands on the film as it was when the row was made,
        // whatever happened to the list since.
        connect(row, &QAbstractButton::clicked, this, [this, film] {
            if (m_actions.open)
                m_actions.open(film);
        });
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, id = film.id](const QPoint &at) {
            QMenu *menu = makeItemMenu(this, QStringLiteral("films.rowMenu"));
            QAction *hide = menu->addAction(text("Hide from this list"));
            hide->setObjectName(QStringLiteral("films.hide"));
            // Hiding rebuilds the rows, this one included: it waits until the menu's event is over, and does
            // nothing once the film left the list.
            const auto listed = [this, id]() -> std::optional<QString> {
                // Searches the rows of the moment, not those at the time the menu opened, so a
                // film that has left the list gives none.
                const bool held = std::any_of(m_rows.begin(), m_rows.end(),
                    [&](const FilmRowButton *each) { return each->property("filmID").toString() == id; });
                return held ? std::optional(id) : std::nullopt;
            };
            connect(hide, &QAction::triggered, this,
                forListedItem(this, listed, [this](const QString &filmID) { hideFilm(filmID); }));
            showItemMenu(menu, row->mapToGlobal(at));
        });
        m_rowsLayout->addWidget(row);
        // A widget added under a shown parent would appear only after the event loop has turned.
        row->show();
        m_rows.push_back(row);
    }

    // The rows made now are reached by Tab where they are drawn: before "Show hidden films" and "All films…".
    takeTabPlace(m_rowsLayout->parentWidget());
    // Depends on the hidden set and not on the rows, so the button is there even when every film
    // is hidden and no row is left.
    m_showHidden->setVisible(!m_compact && !hidden.isEmpty());
    // Set on each rebuild because the style sheet holds a fixed colour. HexArgb writes the alpha
    // part as well, so a partly transparent colour keeps its opacity.
    m_showHidden->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 9px; text-align: left; }")
                                    .arg(secondaryColor(scheme).name(QColor::HexArgb)));
    m_browse->setVisible(!m_compact);
}

} // namespace tessary
