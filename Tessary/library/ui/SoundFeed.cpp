/*
 * Lists the account's sounds up to a limit and plays them through one shared player. Signals from
 * the model and the sync lead to refresh(), which chooses between list, loading, failure and empty
 * state and reuses the rows of unchanged sounds. loadLibrary() starts a read, once per account
 * scope for each time the feed is shown unless a retry forces it. Rows pass clicks and keys to the
 * feed and get back through restyleRows() whether they are playing or failed, so the feed and its
 * player remain the source of that state.
 */
#include "Tessary/library/ui/SoundFeed.h"

#include "Tessary/generation/data/AssetTitles.h"
#include "Tessary/library/core/CreationGalleryRules.h"
#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/library/core/LibrarySync.h"
#include "Tessary/library/ui/AssetActions.h"
#include "Tessary/library/ui/WorkFeedParts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// The same key selects the items, the sync's loading and listed entries and the feed's texts, so
// they have to agree on it.
const QString kSoundKind = QStringLiteral("audio");

// Looked up at each call, so icons set by a later restyle follow the colour scheme of that moment.
QColor soundAccent()
{
    return namedColor(NamedColor::appCoral, Appearance::instance().colorScheme());
}

} // namespace

// --- The list

SoundFeed::Services SoundFeed::Services::program(const AppModel &model)
{
    // Playback is the one service filled in here. The feed copes with others being empty: without
    // openAsset, open() does nothing, and without loadLibrary the read goes to LibrarySync.
    Services services;
    services.playback = MusicPlayer::Services::program(model);
    return services;
}

SoundFeed::SoundFeed(AppModel &model, Services services, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_services(std::move(services))
    , m_player(new MusicPlayer(m_services.playback, this))
{
    // The player was built from m_services, not from the moved-from parameter, which requires
    // m_services to be declared before m_player.
    setObjectName(QStringLiteral("SoundFeed"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    workfeedparts::Header header = workfeedparts::makeHeader(model, QStringLiteral("SoundFeed"), this);
    m_title = header.title;
    m_seeAll = header.seeAll;
    column->addLayout(header.row);

    m_list = new QWidget(this);
    m_list->setObjectName(QStringLiteral("SoundFeed.list"));
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    column->addWidget(m_list);

    // Nothing known yet while the sounds are read.
    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("SoundFeed.loading"));
    auto *loading = new QHBoxLayout(m_loading);
    loading->setContentsMargins(0, 6, 0, 6);
    loading->setSpacing(8);
    auto *busy = new QProgressBar(m_loading);
    // An empty range turns the bar into a busy indicator, as the length of the read is not known.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(60, 4);
    loading->addWidget(busy, 0, Qt::AlignVCenter);
    m_loadingText = workfeedparts::textLabel(uiFont(12), true, m_loading);
    loading->addWidget(m_loadingText);
    loading->addStretch(1);
    column->addWidget(m_loading);

    // A read that brought nothing: say so, and offer it again.
    m_failure = new QWidget(this);
    m_failure->setObjectName(QStringLiteral("SoundFeed.failure"));
    auto *failure = new QHBoxLayout(m_failure);
    failure->setContentsMargins(0, 6, 0, 6);
    failure->setSpacing(10);
    m_failureText = workfeedparts::textLabel(uiFont(12), true, m_failure);
    m_failureText->setWordWrap(true);
    failure->addWidget(m_failureText, 1);
    auto *retry = new TessaryButton(ButtonKind::secondary, m_failure);
    retry->setLabelSize(12);
    m_retry = retry;
    m_retry->setObjectName(QStringLiteral("SoundFeed.retry"));
    // Passing true skips the scope check; the account has already been asked for once, so a plain
    // call would return without reading.
    connect(m_retry, &QPushButton::clicked, this, [this] { loadLibrary(true); });
    failure->addWidget(m_retry, 0, Qt::AlignVCenter);
    column->addWidget(m_failure);

    workfeedparts::EmptyState empty = workfeedparts::makeEmptyState(QStringLiteral("SoundFeed"), m_services.usePrompt, this);
    m_empty = empty.widget;
    m_emptyTitle = empty.title;
    m_emptyHint = empty.hint;
    m_samples = empty.samples;
    column->addWidget(m_empty);

    // A playback change alters how rows look but not which sounds are listed, so restyling is
    // enough.
    connect(m_player, &MusicPlayer::stateChanged, this, &SoundFeed::restyleRows);
    connect(m_player, &MusicPlayer::unplayable, this, [this] {
        // The sound cannot be played from anywhere: its row says so and the player lets it go.
        if (const std::optional<GeneratedAsset> &current = m_player->current())
            m_failed = current->id;
        // The id is taken from current() before this call, because afterwards the player no longer
        // names the sound whose row has to show the failure.
        m_player->close();
        restyleRows();
    });
    // A hidden feed starts no read here, since showEvent() does so later. For a visible one
    // loadLibrary(false) returns at once while the account scope is the same, so ordinary library
    // changes cost just the refresh.
    connect(&model.library(), &LibraryState::changed, this, [this] {
        // Another account signed in: its sounds are read again.
        if (isVisible())
            loadLibrary(false);
        refresh();
    });
    connect(&model.savedWork(), &SavedWork::changed, this, &SoundFeed::refresh);
    connect(&model, &AppModel::generationChanged, this, &SoundFeed::refresh);
    if (LibrarySync *sync = LibrarySync::of(model))
        connect(sync, &LibrarySync::libraryByKindChanged, this, &SoundFeed::refresh);
    retranslate();
    refresh();
}

SoundFeed::~SoundFeed() = default;

// Once the model is gone the key, which is the English wording, serves as the text.
QString SoundFeed::text(const QString &key) const
{
    return m_model ? m_model->localized(key) : key;
}

void SoundFeed::retranslate()
{
    m_title->setText(text(workfeed::feedTitle(kSoundKind)));
    m_seeAll->setText(text(QStringLiteral("See all in My work →")));
    m_loadingText->setText(text(QStringLiteral("Reading your sounds…")));
    m_failureText->setText(text(QStringLiteral("Your sounds could not be read.")));
    m_retry->setText(text(QStringLiteral("Try again")));
    m_emptyTitle->setText(text(workfeed::emptyText(kSoundKind)));
    // The second wording announces samples, so it is used only when there are chips to follow it.
    m_emptyHint->setText(text(m_samples.empty() ? QStringLiteral("What you make appears here.")
                                                : QStringLiteral("What you make appears here. Try one of these:")));
    for (QAbstractButton *chip : m_samples)
        chip->setToolTip(text(QStringLiteral("Put this into the field above")));
    for (auto &[id, row] : m_rowsByID)
        row->retranslate();
}

void SoundFeed::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// The order comes from m_items, because the map is sorted by id. An item without a row is skipped.
std::vector<SoundFeedRow *> SoundFeed::rows() const
{
    std::vector<SoundFeedRow *> ordered;
    for (const workfeed::Item &item : m_items) {
        if (auto found = m_rowsByID.find(item.asset.id); found != m_rowsByID.end())
            ordered.push_back(found->second);
    }
    return ordered;
}

SoundFeedRow *SoundFeed::row(const QUuid &id) const
{
    const auto found = m_rowsByID.find(id);
    return found == m_rowsByID.end() ? nullptr : found->second;
}

// Empty when nothing is playing. An empty optional equals no id, so callers can compare the result
// with an asset's id directly.
std::optional<QUuid> SoundFeed::playingID() const
{
    if (!m_player->playing() || !m_player->current())
        return std::nullopt;
    return m_player->current()->id;
}

void SoundFeed::togglePlayback(const GeneratedAsset &asset)
{
    // The decision rests on two facts: whether this very sound is playing now and whether it has
    // something to play.
    switch (soundfeed::press(playingID() == asset.id, soundfeed::isPlayable(asset))) {
    case soundfeed::Press::nothing:
        return;
    case soundfeed::Press::pause:
        // Pausing closes the player and keeps no position, which fits the rule below that a new
        // start plays from the beginning.
        m_player->close();
        return;
    case soundfeed::Press::start:
        break;
    }
    // A sound started again plays from its beginning.
    if (m_player->isCurrent(asset))
        m_player->close();
    // A new attempt clears the mark of this sound before playing, so an old error does not stay on
    // its row. A mark on another sound is left alone; m_failed holds one id at a time.
    if (m_failed == asset.id)
        m_failed.reset();
    m_player->play(asset);
    restyleRows();
}

void SoundFeed::open(const GeneratedAsset &asset)
{
    // Checked before the player is closed, so with nowhere to open the sound, the playback goes
    // on.
    if (!m_services.openAsset)
        return;
    // Where it opens plays it: the list's sound stops.
    m_player->close();
    m_services.openAsset(asset);
}

void SoundFeed::focusRow(const SoundFeedRow *from, int step)
{
    const std::vector<SoundFeedRow *> ordered = rows();
    const auto at = std::find(ordered.begin(), ordered.end(), from);
    if (at == ordered.end())
        return;
    // Signed arithmetic lets a step up from the first row give -1, which the range check rejects.
    // With three rows, a step down from index 2 gives 3 and is rejected as well, so the focus
    // stops at the ends and does not wrap.
    const qsizetype index = qsizetype(at - ordered.begin()) + step;
    if (index >= 0 && index < qsizetype(ordered.size()))
        ordered[std::size_t(index)]->setFocus(Qt::TabFocusReason);
}

void SoundFeed::refresh()
{
    if (!m_model)
        return;
    std::vector<workfeed::Item> items = creationgallery::items(kSoundKind, *m_model, soundfeed::kLimit);
    const LibrarySync *sync = LibrarySync::of(*m_model);
    const bool loading = sync && sync->libraryKindLoading().contains(kSoundKind);
    const bool listed = sync && sync->libraryByKind().contains(kSoundKind);
    // A failed read is not reported as an error. It is inferred from whether a read was asked for,
    // whether it is still under way and whether the kind has been listed; without a sync it does
    // not count as asked.
    m_shows = soundfeed::shows(qsizetype(items.size()), loading, soundfeed::loadFailed(m_asked && sync, loading, listed));
    // The four areas are tested against the same value, so no two of them are visible together.
    m_list->setVisible(m_shows == soundfeed::Shows::rows);
    m_loading->setVisible(m_shows == soundfeed::Shows::loading);
    m_failure->setVisible(m_shows == soundfeed::Shows::failed);
    m_empty->setVisible(m_shows == soundfeed::Shows::empty);
    // With unchanged items the rows stay untouched, which spares the layout and the focus.
    // Restyling still runs, because loading states, playback and the relative times may have moved
    // on. The size check makes sure that the rows really match the items.
    if (items == m_items && m_rowsByID.size() == m_items.size()) {
        restyleRows();
        return;
    }
    m_items = std::move(items);

    // A row is kept while its sound stays listed, so that the keyboard focus stays on it.
    while (m_rows->count() > 0)
        delete m_rows->takeAt(0);
    // Deleting a layout item leaves its widget alive, so the old rows still exist in m_rowsByID.
    // The loop moves the reusable ones to kept and adds rows to the layout in the new order.
    std::map<QUuid, SoundFeedRow *> kept;
    for (const workfeed::Item &item : m_items) {
        SoundFeedRow *row = nullptr;
        // The whole asset is compared, not just its id, since a row keeps the copy it was built
        // with. A sound with a changed title gets a new row, and its old one stays behind in
        // m_rowsByID to be removed.
        if (auto found = m_rowsByID.find(item.asset.id); found != m_rowsByID.end() && found->second->asset() == item.asset) {
            row = found->second;
            m_rowsByID.erase(found);
        } else {
            row = new SoundFeedRow(*this, item.asset, m_list);
        }
        kept[item.asset.id] = row;
        m_rows->addWidget(row);
    }
    // What is left here is no longer shown. Hiding takes effect at once, while the deletion waits
    // for the event loop, so a row is not destroyed while one of its own handlers is running.
    for (auto &[id, gone] : m_rowsByID) {
        gone->hide();
        gone->deleteLater();
    }
    // The new map has to be in place before the next check, which looks for the playing sound
    // among the listed rows.
    m_rowsByID = std::move(kept);
    // The sound playing that left the list stops.
    if (const std::optional<QUuid> playing = playingID(); playing && !m_rowsByID.contains(*playing))
        m_player->close();
    // New rows start as neither playing nor failed; this gives them their real state.
    restyleRows();
}

void SoundFeed::restyleRows()
{
    const std::optional<QUuid> playing = playingID();
    for (auto &[id, row] : m_rowsByID)
        row->setState(playing == id, m_failed == id);
}

void SoundFeed::loadLibrary(bool again)
{
    if (!m_model)
        return;
    const QString scope = workfeedparts::accountScope(*m_model);
    // A repeated call for the same account ends here, which lets the library's change signal call
    // this freely.
    if (!again && m_loadedScope == scope)
        return;
    // Stored before the read starts, so a change signal arriving during the read finds the scope
    // already taken and does not start another.
    m_loadedScope = scope;
    if (m_services.loadLibrary) {
        // Set before the call, so that a refresh triggered from within it already knows a read was
        // asked for. If neither a service nor a sync exists the flag is left as it was.
        m_asked = true;
        m_services.loadLibrary(kSoundKind);
    } else if (LibrarySync *sync = LibrarySync::of(*m_model)) {
        m_asked = true;
        // Guarded against a second read of the kind; it reports nothing and never throws.
        sync->loadLibrary(kSoundKind);
    }
    // Shows the loading state without waiting for a signal from the read.
    refresh();
}

void SoundFeed::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming on screen anew: the kind's sounds are read for the account shown.
    m_loadedScope.reset();
    // The scope was just cleared and matches no account, so this reads even though it does not
    // force it.
    loadLibrary(false);
}

void SoundFeed::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Leaving the screen stops the sound.
    m_player->close();
}

// --- One sound

SoundFeedRow::SoundFeedRow(SoundFeed &feed, GeneratedAsset asset, QWidget *parent)
    : QWidget(parent)
    , m_feed(feed)
    , m_asset(std::move(asset))
{
    setObjectName(QStringLiteral("SoundFeed.row.") + assetKey(m_asset));
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint the row when the pointer enters or leaves, which paintEvent() relies on for
    // its hover shade.
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(11);

    m_play = new QToolButton(this);
    m_play->setObjectName(QStringLiteral("SoundFeed.play"));
    m_play->setFixedSize(34, 34);
    m_play->setIconSize(QSize(12, 12));
    m_play->setCursor(Qt::PointingHandCursor);
    // The row takes the keyboard: Space plays.
    m_play->setFocusPolicy(Qt::NoFocus);
    // A radius of 17 is half the 34 px button, giving a circle. The colour is written with its
    // alpha (HexArgb), as the default name would drop the 0.14 opacity.
    m_play->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 17px; background: %1; }")
                              .arg(withOpacity(soundAccent(), 0.14).name(QColor::HexArgb)));
    connect(m_play, &QToolButton::clicked, this, [this] { m_feed.togglePlayback(m_asset); });
    row->addWidget(m_play, 0, Qt::AlignVCenter);

    m_wave = new QLabel(this);
    m_wave->setFixedSize(18, 18);
    row->addWidget(m_wave, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = workfeedparts::textLabel(uiFont(13, QFont::Medium), false, this);
    m_title->setObjectName(QStringLiteral("SoundFeed.rowTitle"));
    m_title->setMinimumWidth(40);
    // The title's own width is ignored in the layout, so a long title is cut to the room available
    // instead of widening the row.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_title);
    m_line = workfeedparts::textLabel(uiFont(11), true, this);
    m_line->setObjectName(QStringLiteral("SoundFeed.rowLine"));
    m_line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_line);
    row->addLayout(texts, 1);
    row->addSpacing(8);

    m_length = workfeedparts::textLabel(monospaceFont(11), true, this);
    m_length->setObjectName(QStringLiteral("SoundFeed.rowLength"));
    row->addWidget(m_length, 0, Qt::AlignVCenter);

    retranslate();
    setState(false, false);
}

QString SoundFeedRow::lineText() const
{
    return m_line->text();
}

QString SoundFeedRow::lengthText() const
{
    return m_length->text();
}

void SoundFeedRow::retranslate()
{
    // The full title is kept apart from the label, which may hold a shortened one. The tooltip
    // prefers the prompt and falls back to the title when the prompt is blank.
    m_fullTitle = displayTitle(m_asset);
    setToolTip(m_asset.prompt.trimmed().isEmpty() ? m_asset.title : m_asset.prompt);
    setAccessibleName(m_fullTitle);
    const QString length = soundfeed::lengthText(m_asset.duration);
    m_length->setText(length);
    m_length->setVisible(!length.isEmpty());
    // Called with the unchanged state because it also writes the translated tooltip and the line
    // under the title.
    setState(m_playing, m_failed);
    elideTitle();
}

void SoundFeedRow::setState(bool playing, bool failed)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // Worked out before the fields are overwritten. It governs just the repaint of the background;
    // icons, colours and the relative time are renewed at each call, so a call with the same state
    // still has an effect.
    const bool changed = playing != m_playing || failed != m_failed;
    m_playing = playing;
    m_failed = failed;
    const bool playable = soundfeed::isPlayable(m_asset);
    m_play->setEnabled(playable);
    m_play->setIcon(symbolIcon(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), soundAccent()));
    const QString tip = m_feed.text(playable ? (playing ? QStringLiteral("Pause") : QStringLiteral("Play"))
                                             : QStringLiteral("This sound has no file to play"));
    m_play->setToolTip(tip);
    m_play->setAccessibleName(tip);
    m_wave->setPixmap(symbolIcon(QStringLiteral("waveform"), playing ? soundAccent() : secondaryColor(scheme)).pixmap(18, 18));
    if (failed) {
        m_line->setText(m_feed.text(QStringLiteral("This sound could not be played.")));
        m_line->setStyleSheet(textColorRule(namedColor(NamedColor::systemRed, scheme)));
    } else {
        // The model's clock is used while the model exists, the system's otherwise.
        const AppModel *model = m_feed.model();
        m_line->setText(workfeed::relativeTime(m_asset.createdAt, model ? model->now() : QDateTime::currentDateTimeUtc()));
        m_line->setStyleSheet(textColorRule(secondaryColor(scheme)));
    }
    if (changed)
        update();
}

void SoundFeedRow::elideTitle()
{
    // Before the first layout the label may have no width, and the full title is set then. Cutting
    // starts from m_fullTitle, never from the label's text, so a wider row brings the missing
    // letters back.
    const int room = std::max(0, m_title->width());
    m_title->setText(room > 0 ? m_title->fontMetrics().elidedText(m_fullTitle, Qt::ElideRight, room) : m_fullTitle);
}

void SoundFeedRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elideTitle();
}

void SoundFeedRow::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The inset of 1 px leaves room for the focus ring: its pen is 2 px wide and centred on the
    // path, so half of it falls outside.
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    // Playing takes precedence over hovering, so the two shades do not add up.
    if (m_playing)
        painter.fillPath(shape, withOpacity(primaryColor(scheme), 0.06));
    else if (underMouse())
        painter.fillPath(shape, withOpacity(primaryColor(scheme), 0.03));
    if (hasFocus()) {
        painter.setPen(QPen(namedColor(NamedColor::appAccent, scheme), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
}

void SoundFeedRow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The focus ring is drawn in paintEvent(), so gaining or losing the focus has to ask for a
    // repaint.
    update();
}

void SoundFeedRow::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void SoundFeedRow::mousePressEvent(QMouseEvent *event)
{
    // Remembers where a drag could begin. Other buttons leave it unset, and the move handler then
    // starts nothing.
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void SoundFeedRow::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is the sum of both axes: with a start distance of 10, moving 6 px across and 4
    // px down is enough. Shorter moves still count as part of a click.
    if (m_pressAt && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - *m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag begins, so later moves of the same press cannot start a second
        // one.
        m_pressAt.reset();
        // The sound leaves as a file.
        beginAssetDrag(this, m_asset);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void SoundFeedRow::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressAt.reset();
    QWidget::mouseReleaseEvent(event);
}

void SoundFeedRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_feed.open(m_asset);
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void SoundFeedRow::keyPressEvent(QKeyEvent *event)
{
    // Handled keys return without the base class and so stay accepted, even when Up or Down finds
    // no further row. Everything else goes on to the default handling.
    switch (event->key()) {
    case Qt::Key_Space:
        m_feed.togglePlayback(m_asset);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_feed.open(m_asset);
        return;
    case Qt::Key_Up:
        m_feed.focusRow(this, -1);
        return;
    case Qt::Key_Down:
        m_feed.focusRow(this, 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SoundFeedRow::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu asked for by keyboard opens inside the row, 20 px from its left edge at half height,
    // since the pointer may be elsewhere.
    showMenu(event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(20, height() / 2)) : event->globalPos());
}

void SoundFeedRow::showMenu(const QPoint &globalPosition)
{
    AppModel *model = m_feed.model();
    if (!model)
        return;
    auto *menu = new QMenu(this);
    // popup() does not wait for a choice, so the menu lives on the heap and deletes itself when
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("SoundFeed.menu"));
    // The action runs after this method has returned. It therefore holds its own copy of the asset
    // and a pointer to the feed that becomes null if the feed is destroyed.
    const GeneratedAsset asset = m_asset;
    const QPointer<SoundFeed> feed(&m_feed);
    menu->addAction(m_feed.text(QStringLiteral("Open")), this, [feed, asset] {
        if (feed)
            feed->open(asset);
    })->setObjectName(QStringLiteral("SoundFeed.menu.open"));
    menu->addSeparator();
    addAssetFileActions(menu, asset, AssetActionServices::of(*model));
    menu->popup(globalPosition);
}

} // namespace tessary
