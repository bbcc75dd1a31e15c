/*
 * Turns the loaded films and the text of a search field into a scrolling list of clickable rows,
 * and hands a chosen film to the callback given at construction. Typing, a change in the loaded
 * films, a new language or colour scheme and an accepted request for another page all lead to
 * rebuild(), which asks matches() for the two groups and lays the list out again. The rows are
 * made anew each time, while headings, messages and the button are made once and put back as
 * needed. Since rebuild() and retranslate() touch all these widgets, they may run only once the
 * constructor has created them.
 */
#include "Tessary/films/FilmPicker.h"

#include "Tessary/films/FilmRows.h"
#include "Tessary/films/FilmRules.h"
#include "Tessary/films/FilmsLoadFailure.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr int kRowHeight = 30;
constexpr int kSearchHeight = 30;

// The label comes back without text, colour or a place in a layout: retranslate() gives it the
// first two, and rebuild() places it when its group has films.
QLabel *groupHeading(QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont font = uiFont(10.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    label->setContentsMargins(9, 8, 9, 4);
    return label;
}

} // namespace

// A null model is accepted: the lists are then null too, matches() finds nothing and text()
// returns its keys unchanged.
FilmPicker::FilmPicker(AppModel *model, std::optional<QString> selectedID,
    std::function<void(const StoryChatConversation &film)> open, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_lists(model ? StoryChatLists::of(*model) : nullptr)
    , m_selectedID(std::move(selectedID))
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("FilmPicker"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);

    // The search field on a darker rounded ground, with its glass in front.
    m_searchRow = new QWidget(this);
    // The dot in this name has to be escaped in the style sheet of retranslate(), where a bare dot
    // would begin a class selector.
    m_searchRow->setObjectName(QStringLiteral("FilmPicker.searchRow"));
    m_searchRow->setAttribute(Qt::WA_StyledBackground);
    m_searchRow->setFixedHeight(kSearchHeight);
    auto *searchLine = new QHBoxLayout(m_searchRow);
    searchLine->setContentsMargins(9, 0, 6, 0);
    searchLine->setSpacing(6);
    auto *glass = new QLabel(m_searchRow);
    glass->setObjectName(QStringLiteral("FilmPicker.glass"));
    searchLine->addWidget(glass);
    m_search = new QLineEdit(m_searchRow);
    m_search->setObjectName(QStringLiteral("FilmPicker.search"));
    m_search->setFrame(false);
    m_search->setFont(uiFont(13));
    // Lets eventFilter() see the Down key before the line edit handles it.
    m_search->installEventFilter(this);
    searchLine->addWidget(m_search, 1);
    column->addWidget(m_searchRow);
    // Focus given to the picker itself lands in the search field.
    setFocusProxy(m_search);
    connect(m_search, &QLineEdit::textChanged, this, &FilmPicker::rebuild);
    connect(m_search, &QLineEdit::returnPressed, this, &FilmPicker::openFirst);

    m_scroll = makeVerticalScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("FilmPicker.scroll"));
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(m_scroll);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(1);
    m_recentHeading = groupHeading(content);
    m_recentHeading->setObjectName(QStringLiteral("FilmPicker.recent"));
    m_olderHeading = groupHeading(content);
    m_olderHeading->setObjectName(QStringLiteral("FilmPicker.older"));
    m_empty = new QLabel(content);
    m_empty->setObjectName(QStringLiteral("FilmPicker.empty"));
    m_empty->setFont(uiFont(11));
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(9, 8, 9, 8);
    m_more = new QPushButton(content);
    m_more->setObjectName(QStringLiteral("FilmPicker.more"));
    m_more->setFlat(true);
    m_more->setCursor(Qt::PointingHandCursor);
    m_more->setFont(uiFont(12, QFont::Medium));
    connect(m_more, &QPushButton::clicked, this, &FilmPicker::loadMore);
    m_failure = new QLabel(content);
    m_failure->setObjectName(QStringLiteral("FilmPicker.failure"));
    m_failure->setFont(uiFont(11));
    m_failure->setWordWrap(true);
    m_failure->setContentsMargins(9, 0, 9, 6);
    m_failure->hide();
    m_loadFailure = new FilmsLoadFailure(m_lists, [this](const char *key) { return text(key); }, content);
    // QScrollArea switches on the background fill of the widget it takes, so the fill can be
    // switched off only after this call.
    m_scroll->setWidget(content);
    // The popover's surface shows through (the scroll area fills what it is given).
    content->setAutoFillBackground(false);
    column->addWidget(m_scroll);

    if (m_lists)
        connect(m_lists, &StoryChatLists::storyChatFilmsChanged, this, &FilmPicker::rebuild);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &FilmPicker::retranslate);
    // Comes last because it writes to all the widgets above; it also does the first rebuild().
    retranslate();
}

QString FilmPicker::text(const QString &key) const
{
    return m_model ? m_model->localized(key) : key;
}

QString FilmPicker::text(const char *key) const
{
    return text(QString::fromUtf8(key));
}

StoryChatConversation::Matches FilmPicker::matches() const
{
    if (!m_lists)
        return {};
    // The model's clock decides the grouping, so the headings agree with the time the model goes
    // by; the system clock stands in when there is no model.
    const QDateTime now = m_model ? m_model->now() : QDateTime::currentDateTimeUtc();
    return StoryChatConversation::matching(m_lists->storyChatFilms(), m_search->text(), now);
}

// Works from a fresh matches() and not from the rows, so the choice fits the current query. With
// no match, or without a callback, nothing happens.
void FilmPicker::openFirst()
{
    if (const std::optional<StoryChatConversation> film = pickerReturnFilm(matches()); film && m_open)
        m_open(*film);
}

// A request is dropped while a load is running or when there is no next offset, so repeated clicks
// do not start a second load. An accepted one first clears the message left by the last failure.
void FilmPicker::loadMore()
{
    if (!m_lists || m_lists->storyChatFilmsLoading() || !m_lists->storyChatFilmsNextOffset())
        return;
    m_failure->hide();
    QPointer<StoryChatLists> lists = m_lists;
    // The load may outlast the picker, so the task holds guarded pointers and checks them again
    // after the wait instead of using `this`.
    QPointer<FilmPicker> self(this);
    m_moreSlot.start([lists, self](CancellationToken) -> QCoro::Task<> {
        if (!lists)
            co_return;
        try {
            QCoro::Task<> loading = lists->loadStoryChatFilms(true);
            co_await std::move(loading);
        } catch (...) {
            // The films already loaded stay; the button is offered again and says why nothing came.
            const QString message = actionFailureMessage(std::current_exception());
            // The picker may have been destroyed during the wait. An empty message leaves the line
            // hidden.
            if (self) {
                self->m_failure->setText(message);
                self->m_failure->setVisible(!message.isEmpty());
            }
        }
    });
    // Reads the loading state again, on which the enabled state of "More films" depends.
    rebuild();
}

// Serves both language and colour changes. The row dots and the empty text are set while the list
// is being built, which is why this has to end in rebuild().
void FilmPicker::retranslate()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // The field lies a level below the popover's own surface.
    m_searchRow->setStyleSheet(QStringLiteral("#FilmPicker\\.searchRow { background: %1; border-radius: 8px; }")
                                   .arg(namedColor(NamedColor::studioLevel1, scheme).name(QColor::HexArgb)));
    if (auto *glass = m_searchRow->findChild<QLabel *>(QStringLiteral("FilmPicker.glass")))
        glass->setPixmap(symbolIcon(QStringLiteral("magnifyingglass"), secondaryColor(scheme)).pixmap(13, 13));
    m_search->setPlaceholderText(text("Find a film"));
    m_search->setAccessibleName(text("Find a film"));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; %1 }").arg(textColorRule(primaryColor(scheme))));
    m_recentHeading->setText(text("This week").toUpper());
    m_olderHeading->setText(text("Earlier").toUpper());
    for (QLabel *label : {m_recentHeading, m_olderHeading, m_empty})
        label->setStyleSheet(textColorRule(secondaryColor(scheme)));
    m_failure->setStyleSheet(textColorRule(namedColor(NamedColor::appCoral, scheme)));
    m_more->setText(text("More films"));
    m_loadFailure->retranslate();
    // HexArgb keeps the alpha in the colour's name; a plain RGB name would drop it, and the
    // disabled text would lose its 0.4 opacity.
    m_more->setStyleSheet(QStringLiteral("QPushButton { %1 border: none; padding: 6px 9px; text-align: left; }"
                                         "QPushButton:disabled { color: %2; }")
                              .arg(textColorRule(namedColor(NamedColor::appAccent, scheme)),
                                  withOpacity(namedColor(NamedColor::appAccent, scheme), 0.4).name(QColor::HexArgb)));
    rebuild();
}

// Appends to the layout and to m_rows together, so the arrow keys, which walk m_rows, follow the
// order on screen.
void FilmPicker::addRow(const StoryChatConversation &film)
{
    auto *row = new FilmRowButton(FilmRowButton::Look{kRowHeight, 8}, m_list->parentWidget());
    row->setObjectName(QStringLiteral("FilmPicker.row"));
    row->setProperty("filmID", film.id);
    row->setTitle(film.project.title);
    row->setToolTip(film.project.title);
    row->setDot(filmStatusColor(filmStatus(film.project), Appearance::instance().colorScheme()));
    row->setTrailing(QString::number(film.project.sceneCount));
    // Without a selected ID the comparison is false for each film, and no row is marked.
    row->setSelected(m_selectedID == film.id);
    row->installEventFilter(this);
    // The film is captured by value because the groups it comes from are local to rebuild() and
    // gone by the time of a click.
    connect(row, &QAbstractButton::clicked, this, [this, film] {
        if (m_open)
            m_open(film);
    });
    m_list->addWidget(row);
    // A widget added under a shown parent would appear only after the event loop has turned.
    row->show();
    m_rows.push_back(row);
}

// Deleting a layout item leaves its widget alive, so the headings, labels and button can be added
// again below; the rows are removed separately.
void FilmPicker::rebuild()
{
    // Everything below the field is laid out afresh: the groups follow the films, the query and the time.
    while (QLayoutItem *item = m_list->takeAt(0))
        delete item;
    // A row may still be handling the click or key that led here, so it is hidden now and deleted
    // once the event loop gets to it.
    for (FilmRowButton *row : m_rows) {
        row->hide();
        row->deleteLater();
    }
    // Rows awaiting deletion must leave the vector at once, or eventFilter() could still move the
    // focus to them.
    m_rows.clear();

    const StoryChatConversation::Matches found = matches();
    m_recentHeading->setVisible(!found.recent.empty());
    if (!found.recent.empty()) {
        m_list->addWidget(m_recentHeading);
        for (const StoryChatConversation &film : found.recent)
            addRow(film);
    }
    m_olderHeading->setVisible(!found.older.empty());
    if (!found.older.empty()) {
        m_list->addWidget(m_olderHeading);
        for (const StoryChatConversation &film : found.older)
            addRow(film);
    }
    const bool morePages = m_lists && m_lists->storyChatFilmsNextOffset().has_value();
    const bool none = found.recent.empty() && found.older.empty();
    // Nothing to say before the first good read: a failed one has its own line, one under way comes shortly.
    const bool failed = FilmsLoadFailure::applies(m_lists);
    // A query counts once it holds more than spaces. Before any page was read, "cat" without a
    // match shows the empty text, while "  " shows nothing.
    const bool known = m_lists && (m_lists->storyChatFilmsRead() || !m_search->text().trimmed().isEmpty());
    // The failure line and the empty text exclude each other: with no rows, a failed read shows
    // the first, and otherwise the second appears if `known` holds.
    m_loadFailure->setVisible(none && failed);
    if (none && failed)
        m_list->addWidget(m_loadFailure);
    m_empty->setVisible(none && !failed && known);
    if (none && !failed && known) {
        m_empty->setText(text(pickerEmptyText(morePages)));
        m_list->addWidget(m_empty);
    }
    m_more->setVisible(morePages);
    m_more->setEnabled(!(m_lists && m_lists->storyChatFilmsLoading()));
    if (morePages)
        m_list->addWidget(m_more, 0, Qt::AlignLeft);
    // Added on each rebuild, with its visibility left to loadMore(); while hidden it takes no
    // room.
    m_list->addWidget(m_failure);
    m_list->addStretch(1);

    // The list is as tall as its content, up to its limit; the popover takes the picker's new size.
    QWidget *content = m_list->parentWidget();
    content->adjustSize();
    // A content height of 250 gives a list of 250; one of 700 is cut to 420 and scrolls.
    m_scroll->setFixedHeight(std::min(kListMaximumHeight, content->sizeHint().height()));
    adjustSize();
    // If the picker is itself the window, the adjustSize() above was enough. An enclosing window
    // is resized only when it is a popup, so an ordinary window keeps its size.
    if (QWidget *host = window(); host != this && host->windowFlags().testFlag(Qt::Popup))
        host->adjustSize();
}

void FilmPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_search->setFocus(Qt::PopupFocusReason);
}

// Installed on the search field and on each row. Returning true consumes the key; what is not
// handled here goes on to the base class and then to the widget.
bool FilmPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Up and Down walk the field and the rows; Return on a row chooses it.
    if (watched == m_search && key->key() == Qt::Key_Down && !m_rows.empty()) {
        m_rows.front()->setFocus(Qt::TabFocusReason);
        return true;
    }
    // The search field is not among the rows, so its other keys, and Down while there are no rows,
    // leave through the check below.
    const auto row = std::find(m_rows.begin(), m_rows.end(), watched);
    if (row == m_rows.end())
        return QWidget::eventFilter(watched, event);
    switch (key->key()) {
    // On the last row the focus stays put, yet the key is consumed so that the button's own arrow
    // handling does not move it elsewhere.
    case Qt::Key_Down:
        if (std::next(row) != m_rows.end())
            (*std::next(row))->setFocus(Qt::TabFocusReason);
        return true;
    // With rows A, B and C, Up goes from C to B to A and then back to the search field.
    case Qt::Key_Up:
        if (row == m_rows.begin())
            m_search->setFocus(Qt::TabFocusReason);
        else
            (*std::prev(row))->setFocus(Qt::TabFocusReason);
        return true;
    // Takes the same path as a mouse click. The callback may cause a rebuild that clears m_rows,
    // so `row` must not be used after the click.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        (*row)->click();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// Colour changes do not come through here; they arrive by the Appearance signal connected in the
// constructor.
void FilmPicker::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace tessary
