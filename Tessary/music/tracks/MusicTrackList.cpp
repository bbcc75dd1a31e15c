/*
 * Draws the list of generated tracks with its header and turns clicks on its rows into playback,
 * ratings, downloads, sharing and requests for further actions. Changes in the library or the
 * connections queue a rebuild, which groups the tracks of the current filter into songs with their
 * variants and makes new rows when what they show has changed; player and rating changes refresh
 * the standing rows in place. Rows keep no state of their own beyond their track: their buttons
 * and menus call back into the list, which holds the filter, the chosen variants and the running
 * request. Texts and colours are fixed when a row is made, so a new language or colour scheme must
 * clear the remembered snapshot before rebuilding.
 */
#include "Tessary/music/tracks/MusicTrackList.h"

#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/music/tracks/MusicActionPricing.h"
#include "Tessary/music/tracks/MusicCoverView.h"
#include "Tessary/music/tracks/MusicLibraryLoad.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicPlayer.h"
#include "Tessary/music/tracks/MusicTrackTexts.h"
#include "Tessary/music/tracks/MusicVoiceCreation.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/ExclusiveChoice.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/ItemMenu.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/OneLineLabel.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr int kCoverSide = 52;
// Fixed for every row, even one whose action area stays empty, so the rating and share columns
// line up down the list.
constexpr int kActionAreaWidth = 96;
constexpr int kChipSide = 20;
constexpr int kRatingSymbol = 12;

const ExclusiveChoice::Kind kTakeChoice{"music.takes", "Music › My tracks: a song's takes, “1” and “2”"};
const ExclusiveChoice::Kind kFilterChoice{"music.trackFilter", "Music › My tracks: “Songs” or “Sounds”"};

// Gives the colour as #AARRGGBB, the form style sheets read with alpha first: black at alpha 153
// becomes "#99000000". The plain QColor::name() would drop the alpha and make the faint
// backgrounds solid.
QString rgba(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

// A label holding a symbol drawn at `side` in `color` (for the labels of the program's menus).
QLabel *symbolLabel(const QString &symbol, int side, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(symbolIcon(symbol, color).pixmap(side, side));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The play or pause glyph over a row's cover, the dimming of the current track and the length badge.
class CoverOverlay final : public QWidget {
public:
    using QWidget::QWidget;

    // Only stores the state and asks for a repaint; the drawing itself happens later in
    // paintEvent, so several calls in a row cost one paint.
    void setState(bool current, bool playing, std::optional<double> duration)
    {
        m_current = current;
        m_playing = playing;
        m_duration = duration;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        // The clip keeps the dimming and the badge inside rounded corners; without it the dark
        // fill would show square corners over the cover.
        clip.addRoundedRect(QRectF(rect()), 9, 9);
        painter.setClipPath(clip);
        if (m_current)
            painter.fillRect(rect(), QColor(0, 0, 0, 89));
        // Pause appears only when the track is both current and playing. A current but paused
        // track keeps its dimming and shows the play glyph again, since a press then resumes it.
        const QPixmap glyph = symbolIcon(m_current && m_playing ? QStringLiteral("pause.fill")
                                                                 : QStringLiteral("play.fill"),
            Qt::white)
                                  .pixmap(13, 13);
        // Centred by whole-number division: for a cover 52 wide, (52 - 13) / 2 gives 19.
        painter.drawPixmap(QRect(QPoint((width() - 13) / 2, (height() - 13) / 2), QSize(13, 13)), glyph);
        if (m_duration) {
            const QString time = formatTrackTime(*m_duration);
            const QFont font = monospaceFont(10);
            painter.setFont(font);
            const QFontMetrics metrics(font);
            // Six extra pixels of width leave three on either side of the text, and the badge then
            // sits two pixels from the right and bottom edges. With text 24 wide on a 52 wide
            // cover, the badge is 30 wide and starts at x = 52 - 30 - 2 = 20.
            const QRect text(0, 0, metrics.horizontalAdvance(time) + 6, metrics.height());
            const QRect badge = text.translated(width() - text.width() - 2, height() - text.height() - 2);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 153));
            painter.drawRoundedRect(badge, 3, 3);
            painter.setPen(Qt::white);
            painter.drawText(badge, Qt::AlignCenter, time);
        }
    }

private:
    bool m_current = false;
    bool m_playing = false;
    std::optional<double> m_duration;
};

// The cover as a button: pressing it plays, pauses or resumes the track.
class CoverButton final : public QAbstractButton {
public:
    explicit CoverButton(const GeneratedAsset &track, QWidget *parent)
        : QAbstractButton(parent)
        , m_cover(new MusicCoverView(MusicCover{track, kCoverSide}, this))
        , m_overlay(new CoverOverlay(this))
    {
        setFixedSize(kCoverSide, kCoverSide);
        setCursor(Qt::PointingHandCursor);
        // The cover and overlay fill the button, so they must let the mouse through; otherwise
        // they would take the press and the button would not emit clicked.
        m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        // No layout manages the overlay. The fixed size set above already applies, so rect() is 52
        // by 52 here and stays right.
        m_overlay->setGeometry(rect());
        m_overlay->raise();
    }

    [[nodiscard]] CoverOverlay *overlay() const { return m_overlay; }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so it must be defined; the two children do
    // the drawing.
    void paintEvent(QPaintEvent *) override {}

private:
    MusicCoverView *m_cover;
    CoverOverlay *m_overlay;
};

} // namespace

// One row: the shown variant of a group, with its cover, titles, chips, rating, share and action menus.
class MusicTrackRow final : public QWidget {
public:
    // Expects a group that is not empty and a shown index inside it, as both are used here
    // unchecked. The track is read from m_group because the parameter has already been moved from.
    MusicTrackRow(MusicTrackList &list, std::vector<GeneratedAsset> group, int shown, QWidget *parent)
        : QWidget(parent)
        , m_list(list)
        , m_group(std::move(group))
        , m_shown(shown)
        , m_track(m_group[size_t(shown)])
    {
        // Named after the first track of the group, not the shown one, so the row keeps its name
        // when another variant is chosen.
        setObjectName(QStringLiteral("MusicTrackList.row.") + ratingKey(m_group.front()));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(11);

        m_cover = new CoverButton(m_track, this);
        m_cover->setObjectName(QStringLiteral("MusicTrackRow.cover"));
        // Nothing is redrawn here: the player announces its new state with stateChanged, and the
        // list then refreshes its rows.
        QObject::connect(m_cover, &QAbstractButton::clicked, this, [this] { m_list.player().play(m_track); });
        row->addWidget(m_cover);

        row->addWidget(titleColumn(), 1);
        row->addSpacing(6);

        // A song with a single take has nothing to choose between, so it gets no chips.
        if (m_group.size() >= 2)
            row->addWidget(chips());
        m_like = ratingButton(1, QStringLiteral("MusicTrackRow.like"));
        m_dislike = ratingButton(-1, QStringLiteral("MusicTrackRow.dislike"));
        row->addWidget(m_like);
        row->addWidget(m_dislike);
        if (shareLink(m_track))
            row->addWidget(shareMenu());
        row->addWidget(actionArea());

        // DefaultContextMenu brings right clicks to contextMenuEvent; NoContextMenu leaves them to
        // the parent widget. Tracks that do not come from the service have no such menu.
        if (isServiceTrack(m_track))
            setContextMenuPolicy(Qt::DefaultContextMenu);
        else
            setContextMenuPolicy(Qt::NoContextMenu);
        // Comes last because it writes to the cover and to both rating buttons, which must exist
        // by now.
        refresh();
    }

    [[nodiscard]] const GeneratedAsset &track() const { return m_track; }

    // Follows the player and the ratings.
    void refresh()
    {
        const MusicPlayer &player = m_list.player();
        const bool current = player.isCurrent(m_track);
        // The player may be playing some other track, so its playing state counts only when this
        // row's track is the current one.
        const bool playing = current && player.playing();
        m_current = current;
        m_cover->overlay()->setState(current, playing, m_track.duration);
        setControlName(*m_cover, m_list.text(playing ? QStringLiteral("Pause") : QStringLiteral("Play")));
        // A track without a rating gives an empty optional, which equals neither 1 nor -1, so both
        // thumbs are drawn unfilled.
        const std::optional<int> rating = m_list.rating(m_track);
        styleRating(m_like, QStringLiteral("hand.thumbsup"), rating == 1);
        styleRating(m_dislike, QStringLiteral("hand.thumbsdown"), rating == -1);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_current)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(primaryColor(currentColorScheme()), 0.06));
        painter.drawRoundedRect(QRectF(rect()), 11, 11);
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (!isServiceTrack(m_track))
            return;
        // The rows are made again when the tracks change (a song finishing): the menu is the list's, and a choice
        // acts on the track only while the list still holds it.
        MusicTrackList *list = &m_list;
        QMenu *menu = makeItemMenu(list, QStringLiteral("MusicTrackRow.contextMenu"));
        // Looks the track up again by its id at the moment it is called. Because tracks() follows
        // the filter, a song also stops being held when the list has switched to sounds while the
        // menu was open.
        const auto listed = [list, id = m_track.id]() -> std::optional<QUuid> {
            const std::vector<GeneratedAsset> tracks = list->tracks();
            const bool held = std::any_of(tracks.begin(), tracks.end(), [&](const GeneratedAsset &each) { return each.id == id; });
            return held ? std::optional(id) : std::nullopt;
        };
        // Turns the flat item list into submenus: an item with a section opens one, the items
        // after it join it, and a divider returns to the top level. Remix, Edit and Download items
        // followed by a voice item with a divider thus give three submenus, a separator and one
        // plain entry.
        QMenu *submenu = nullptr;
        for (const PopoverMenuItem &item : m_list.trackMenuItems(m_track)) {
            if (item.section) {
                submenu = menu->addMenu(*item.section);
            } else if (item.divider) {
                submenu = nullptr;
                menu->addSeparator();
            }
            QAction *action = (submenu ? submenu : menu)->addAction(item.title);
            action->setEnabled(!item.disabled);
            // An item without an action is still listed, but choosing it does nothing.
            if (item.action)
                QObject::connect(action, &QAction::triggered, list,
                    forListedItem(list, listed, [run = item.action](const QUuid &) { run(); }));
        }
        showItemMenu(menu, event->globalPos());
    }

private:
    // Builds two lines: the title with an optional version badge, and the prompt with an optional
    // instrumental mark. Colours and texts are read once here, so a change of either needs a new
    // row.
    QWidget *titleColumn()
    {
        auto *column = new QWidget(this);
        auto *lines = new QVBoxLayout(column);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(3);

        auto *first = new QHBoxLayout();
        first->setSpacing(6);
        auto *title = new OneLineLabel(trackTitle(m_track), column);
        title->setObjectName(QStringLiteral("MusicTrackRow.title"));
        title->setFont(uiFont(13, QFont::DemiBold));
        // The badge follows the title; a long title gives way (it ends in "…") before the row grows.
        title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        title->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(primaryColor(currentColorScheme()))));
        first->addWidget(title);
        if (const std::optional<QString> version = musicVersionLabel(m_track)) {
            auto *badge = new QLabel(version->toUpper(), column);
            badge->setObjectName(QStringLiteral("MusicTrackRow.version"));
            // The label text comes from the track, so it is shown as written and not taken for
            // rich text.
            badge->setTextFormat(Qt::PlainText);
            badge->setFont(uiFont(10, QFont::Bold));
            badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px;"
                                                " padding: 1px 5px; }")
                                     .arg(rgba(primaryColor(currentColorScheme())),
                                         rgba(withOpacity(primaryColor(currentColorScheme()), 0.08))));
            first->addWidget(badge, 0);
        }
        // Takes up the spare width, which keeps the badge next to a short title instead of at the
        // far edge.
        first->addStretch(1);
        lines->addLayout(first);

        auto *second = new QHBoxLayout();
        second->setSpacing(4);
        if (isInstrumental(m_track)) {
            QLabel *piano = symbolLabel(QStringLiteral("pianokeys"), 9, secondaryColor(currentColorScheme()), column);
            piano->setObjectName(QStringLiteral("MusicTrackRow.instrumental"));
            piano->setToolTip(m_list.text(QStringLiteral("Instrumental")));
            second->addWidget(piano);
        }
        auto *prompt = new OneLineLabel(promptLine(m_track), column);
        prompt->setObjectName(QStringLiteral("MusicTrackRow.prompt"));
        prompt->setFont(uiFont(11));
        prompt->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(secondaryColor(currentColorScheme()))));
        second->addWidget(prompt, 1);
        lines->addLayout(second);
        return column;
    }

    QWidget *chips()
    {
        auto *box = new QWidget(this);
        box->setObjectName(QStringLiteral("MusicTrackRow.chips"));
        box->setToolTip(m_list.text(QStringLiteral("Two variants of the same song")));
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(2);
        // The chosen variant is stored under the id of the group's first track, the same key
        // rebuild() looks up. Using the shown track's id would lose the choice on the next
        // rebuild.
        const QUuid groupID = m_group.front().id;
        // The take shown is the one chosen: drawn so, and checked to a screen reader.
        auto *takes = new ExclusiveChoice(kTakeChoice, box);
        // Choices count from 0 and labels from 1: the chip marked "2" has the id 1, which is the
        // index into the group.
        for (int index = 0; index < int(m_group.size()); ++index) {
            auto *chip = new QToolButton(box);
            chip->setObjectName(QStringLiteral("MusicTrackRow.chip%1").arg(index + 1));
            chip->setText(QString::number(index + 1));
            chip->setFixedSize(kChipSide, kChipSide);
            chip->setFont(monospaceFont(10, QFont::DemiBold));
            chip->setCursor(Qt::PointingHandCursor);
            chip->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 5px; color: %1;"
                                               " background: transparent; }"
                                               " QToolButton:checked { color: %2; background: %3; }")
                                    .arg(rgba(secondaryColor(currentColorScheme())), rgba(primaryColor(currentColorScheme())),
                                        rgba(withOpacity(primaryColor(currentColorScheme()), 0.10))));
            takes->addChoice(chip, index);
            line->addWidget(chip);
        }
        takes->show(m_shown);
        MusicTrackList *list = &m_list;
        // The handler holds the list and the group id by value and not the row, because the choice
        // leads to this row being replaced. chooseVariant only queues that rebuild, so the chip is
        // still alive while its own signal runs.
        QObject::connect(takes, &ExclusiveChoice::chose, list, [list, groupID](int index) { list->chooseVariant(groupID, index); });
        return box;
    }

    // Makes one thumb: value is 1 for liking and -1 for disliking. The button gets no icon here;
    // refresh() sets it through styleRating().
    QToolButton *ratingButton(int value, const QString &name)
    {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(kRatingSymbol, kRatingSymbol));
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 3px; }"));
        setControlName(*button, m_list.text(value > 0 ? QStringLiteral("I like it") : QStringLiteral("Not for me")));
        MusicTrackList *list = &m_list;
        const GeneratedAsset track = m_track;
        QObject::connect(button, &QToolButton::clicked, list, [list, value, track] { list->setRating(value, track); });
        return button;
    }

    // The filled drawing of a symbol has the same name with ".fill" added, so "hand.thumbsup"
    // becomes "hand.thumbsup.fill" when on. The state is also kept as the property "on", where it
    // can be read without looking at the icon.
    static void styleRating(QToolButton *button, const QString &symbol, bool on)
    {
        button->setIcon(symbolIcon(on ? symbol + QStringLiteral(".fill") : symbol,
            on ? namedColor(NamedColor::appCoral, currentColorScheme()) : secondaryColor(currentColorScheme())));
        button->setProperty("on", on);
    }

    QWidget *shareMenu()
    {
        MusicTrackList *list = &m_list;
        const GeneratedAsset track = m_track;
        // The item builder and the actions capture the list and a copy of the track, not the row,
        // so they do not depend on the row that made them.
        auto *menu = new PopoverMenu(
            [list, track] {
                PopoverMenuItem copy;
                copy.title = list->text(QStringLiteral("Copy link"));
                copy.action = [list, track] { list->copyLink(track); };
                PopoverMenuItem open;
                open.title = list->text(QStringLiteral("Open in browser"));
                const std::optional<QUrl> link = shareLink(track);
                // Copying works for any share link, while opening also needs one that
                // opensInBrowser accepts. MusicTrackList::openInBrowser repeats the test before
                // acting.
                open.disabled = !link || !opensInBrowser(*link);
                open.action = [list, track] { list->openInBrowser(track); };
                return QList<PopoverMenuItem>{copy, open};
            },
            symbolLabel(QStringLiteral("square.and.arrow.up"), 12, secondaryColor(currentColorScheme()), nullptr), this);
        menu->setObjectName(QStringLiteral("MusicTrackRow.share"));
        setControlName(*menu, m_list.text(QStringLiteral("Share")));
        menu->setFixedSize(24, 24);
        return menu;
    }

    QWidget *actionArea()
    {
        auto *area = new QWidget(this);
        area->setObjectName(QStringLiteral("MusicTrackRow.actions"));
        area->setFixedWidth(kActionAreaWidth);
        auto *line = new QHBoxLayout(area);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addStretch(1);
        // Other tracks have no menus here but still return the area, empty and at full width, to
        // hold the column.
        if (!isServiceTrack(m_track))
            return area;
        MusicTrackList *list = &m_list;
        const GeneratedAsset track = m_track;
        if (isSong(m_track)) {
            auto *label = new QLabel(m_list.text(QStringLiteral("Remix")));
            label->setFont(uiFont(11, QFont::DemiBold));
            label->setAlignment(Qt::AlignCenter);
            label->setFixedHeight(24);
            label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px;"
                                                " padding: 0 9px; }")
                                     .arg(rgba(primaryColor(currentColorScheme())),
                                         rgba(withOpacity(primaryColor(currentColorScheme()), 0.07))));
            auto *remix = new PopoverMenu(
                [list, track] {
                    QList<PopoverMenuItem> items;
                    for (const MusicTrackAction action : remixActions()) {
                        // Three cases: an available action is offered, an unavailable one that is
                        // still listed appears disabled, and one that is neither is left out.
                        const bool available = list->isActionAvailable(action);
                        if (!available && !list->isActionListed(action))
                            continue;
                        PopoverMenuItem item;
                        item.title = list->actionTitle(action);
                        item.disabled = !available;
                        item.action = [list, track, action] { list->chooseAction(track, action); };
                        items.append(item);
                    }
                    return items;
                },
                label, area);
            remix->setObjectName(QStringLiteral("MusicTrackRow.remix"));
            remix->setAccessibleName(label->text());
            remix->setEnabled(std::any_of(remixActions().begin(), remixActions().end(),
                [list](MusicTrackAction action) { return list->isActionAvailable(action); }));
            line->addWidget(remix);
        }
        // Uses the same trackMenuItems() as the context menu, so both offer the same entries for a
        // track.
        auto *more = new PopoverMenu([list, track] { return list->trackMenuItems(track); },
            symbolLabel(QStringLiteral("ellipsis"), 13, primaryColor(currentColorScheme()), nullptr), area);
        more->setObjectName(QStringLiteral("MusicTrackRow.more"));
        setControlName(*more, m_list.text(QStringLiteral("More")));
        more->setFixedSize(26, 24);
        line->addWidget(more);
        return area;
    }

    // The row sits inside the list's m_rowsBox, so the list it refers to is also the widget that
    // owns it.
    MusicTrackList &m_list;
    // Must stay declared before m_track, which is initialised from it; members are initialised in
    // the order of declaration.
    std::vector<GeneratedAsset> m_group;
    int m_shown;
    GeneratedAsset m_track;
    CoverButton *m_cover = nullptr;
    QToolButton *m_like = nullptr;
    QToolButton *m_dislike = nullptr;
    // Set by refresh() and read by paintEvent, so painting does not have to ask the player.
    bool m_current = false;
};

// Fills the services from the application's environment. The list copes with missing ones: without
// ratings nothing is rated, without a browser openInBrowser() returns false, and without copyText
// copyLink() does nothing.
MusicTrackList::Services MusicTrackList::Services::program(const AppModel &model)
{
    Services services;
    services.download = MediaDownload::Settings::program(model.environment().fileChooser);
    services.ratings = model.environment().standardDefaults;
    services.browser = model.environment().browserOpener;
    services.copyText = [](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    return services;
}

MusicTrackList::MusicTrackList(AppModel &model, MusicPlayer &player, Services services, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_player(&player)
    , m_services(std::move(services))
    , m_download(new MediaDownload(m_services.download, this))
{
    setObjectName(QStringLiteral("MusicTrackList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *header = new QHBoxLayout();
    header->setSpacing(10);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("MusicTrackList.title"));
    m_title->setFont(uiFont(15, QFont::DemiBold));
    header->addWidget(m_title);

    auto *segments = new QWidget(this);
    segments->setObjectName(QStringLiteral("MusicTrackList.filter"));
    auto *segmentLine = new QHBoxLayout(segments);
    segmentLine->setContentsMargins(2, 2, 2, 2);
    segmentLine->setSpacing(2);
    m_filterChoice = new ExclusiveChoice(kFilterChoice, segments);
    m_songs = new QPushButton(segments);
    m_songs->setObjectName(QStringLiteral("MusicTrackList.songs"));
    m_sounds = new QPushButton(segments);
    m_sounds->setObjectName(QStringLiteral("MusicTrackList.sounds"));
    for (QPushButton *segment : {m_songs, m_sounds}) {
        segment->setFont(uiFont(12, QFont::Medium));
        segment->setCursor(Qt::PointingHandCursor);
        segment->setFixedHeight(24);
        segmentLine->addWidget(segment);
    }
    // The choice ids are the filter's enum values, which lets the handler below cast the id
    // straight back to a MusicTrackFilter.
    m_filterChoice->addChoice(m_songs, int(MusicTrackFilter::songs));
    m_filterChoice->addChoice(m_sounds, int(MusicTrackFilter::sounds));
    m_filterChoice->show(int(MusicTrackFilter::songs));
    connect(m_filterChoice, &ExclusiveChoice::chose, this, [this](int id) { setFilter(MusicTrackFilter(id)); });
    header->addWidget(segments);
    header->addStretch(1);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("MusicTrackList.progress"));
    // Progress arrives as a fraction and the bar takes whole numbers, so it counts in thousandths;
    // refreshHeader() does the conversion.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(80, 6);
    header->addWidget(m_progress);
    m_showInFolder = new QPushButton(this);
    m_showInFolder->setObjectName(QStringLiteral("MusicTrackList.showInFolder"));
    m_showInFolder->setFlat(true);
    m_showInFolder->setFont(uiFont(11, QFont::DemiBold));
    m_showInFolder->setCursor(Qt::PointingHandCursor);
    connect(m_showInFolder, &QPushButton::clicked, m_download, &MediaDownload::revealInFolder);
    header->addWidget(m_showInFolder);
    m_spinner = new QProgressBar(this);
    m_spinner->setObjectName(QStringLiteral("MusicTrackList.loading"));
    // A range with equal ends of 0 makes QProgressBar show a busy animation instead of a share
    // done.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(28, 6);
    header->addWidget(m_spinner);
    column->addLayout(header);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("MusicTrackList.error"));
    m_error->setFont(uiFont(11));
    m_error->setWordWrap(true);
    // Error texts may carry characters such as angle brackets, so they are shown literally.
    m_error->setTextFormat(Qt::PlainText);
    column->addWidget(m_error);

    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("MusicTrackList.empty"));
    m_empty->setFont(uiFont(12));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(160);
    column->addWidget(m_empty);

    m_rowsBox = new QWidget(this);
    m_rowsBox->setObjectName(QStringLiteral("MusicTrackList.rows"));
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    column->addWidget(m_rowsBox);
    // Takes the spare height, so a few rows stay at the top instead of spreading out.
    column->addStretch(1);

    connect(&model.library(), &LibraryState::changed, this, &MusicTrackList::scheduleRebuild);
    // Without provider connections the list still works and simply follows the library alone.
    if (ProviderConnections *connections = ProviderConnections::of(model)) {
        connect(connections, &ProviderConnections::serverInfoChanged, this, &MusicTrackList::scheduleRebuild);
        connect(connections, &ProviderConnections::connectionsChanged, this, &MusicTrackList::scheduleRebuild);
    }
    // The player does not change which rows exist, so they are only refreshed; a rebuild on each
    // change of playback would needlessly replace them.
    connect(&player, &MusicPlayer::stateChanged, this, [this] {
        for (MusicTrackRow *row : m_rowWidgets)
            row->refresh();
    });
    connect(m_download, &MediaDownload::changed, this, &MusicTrackList::refreshHeader);
    // Rows have their colours fixed in style sheets and icons, so they must be made again.
    // Clearing the snapshot is what forces this, since the tracks themselves are unchanged and
    // rebuild() would otherwise keep the old rows.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] {
        restyle();
        m_shownGroups.clear();
        rebuild();
    });
    restyle();
    retranslate();
    rebuild();
}

// The voice sheet is opened on window(), not on this list, so it is closed here while the list's
// members still exist.
MusicTrackList::~MusicTrackList()
{
    closeSheet();
}

// The key is itself the English wording, so without a model the list still shows readable text
// such as "Songs".
QString MusicTrackList::text(const QString &key) const
{
    return m_model ? m_model->localized(key) : key;
}

void MusicTrackList::retranslate()
{
    m_title->setText(text(QStringLiteral("My tracks")));
    m_songs->setText(text(QStringLiteral("Songs")));
    m_sounds->setText(text(QStringLiteral("Sounds")));
    m_showInFolder->setText(text(QStringLiteral("Show in Folder")));
    // Titles, tool tips and button texts are set when a row is made, so the snapshot is cleared to
    // have rebuild() replace the rows with translated ones.
    m_shownGroups.clear();
    refreshHeader();
    rebuild();
}

// Covers the fixed parts only: header, error, empty text and filter. The rows take their colours
// when they are made, so a scheme change needs a rebuild after this call.
void MusicTrackList::restyle()
{
    const ColorScheme appearance = currentColorScheme();
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(primaryColor(appearance))));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(namedColor(NamedColor::appCoral, appearance))));
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(secondaryColor(appearance))));
    m_showInFolder->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; background: transparent; }")
                                      .arg(rgba(namedColor(NamedColor::appCoral, appearance))));
    const QString segment = QStringLiteral(
        "QPushButton { border: none; border-radius: 6px; padding: 0 12px; color: %1; background: transparent; }"
        " QPushButton:checked { color: %2; background: %3; }")
                                .arg(rgba(secondaryColor(appearance)), rgba(primaryColor(appearance)),
                                    rgba(namedColor(NamedColor::appFieldRaised, appearance)));
    m_songs->setStyleSheet(segment);
    m_sounds->setStyleSheet(segment);
    // The object name contains a dot, which a selector would read as the start of a class name, so
    // it is escaped. Selecting by name also keeps this background off the two buttons inside.
    m_songs->parentWidget()->setStyleSheet(QStringLiteral("#MusicTrackList\\.filter { background: %1;"
                                                          " border-radius: 8px; }")
                                               .arg(rgba(namedColor(NamedColor::appField, appearance))));
    // Has the plain widget paint the background given in its style sheet.
    m_songs->parentWidget()->setAttribute(Qt::WA_StyledBackground);
}

void MusicTrackList::setFilter(MusicTrackFilter filter)
{
    // Set before the comparison so that a call from code moves the visible segment too, and a
    // repeated value still leaves the right segment checked.
    m_filterChoice->show(int(filter));
    if (filter == m_filter)
        return;
    m_filter = filter;
    scheduleRebuild();
}

// Works out the filtered list anew on each call and returns it by value, so callers may keep it
// while the library changes. It is empty when there is no model or no music operations.
std::vector<GeneratedAsset> MusicTrackList::tracks() const
{
    const MusicOperations *music = m_model ? MusicOperations::of(*m_model) : nullptr;
    return music ? filteredTracks(music->audioAssets(), m_filter) : std::vector<GeneratedAsset>{};
}

bool MusicTrackList::isActionAvailable(MusicTrackAction action) const
{
    const MusicOperations *music = m_model ? MusicOperations::of(*m_model) : nullptr;
    // The namespace is spelled out because the member of the same name hides the free function
    // inside this class.
    return music && tessary::isActionAvailable(action, music->musicActionPrices(), music->musicActionTool());
}

bool MusicTrackList::isActionListed(MusicTrackAction action) const
{
    const MusicOperations *music = m_model ? MusicOperations::of(*m_model) : nullptr;
    return music && tessary::isActionListed(action, music->musicActionTool());
}

QString MusicTrackList::actionTitle(MusicTrackAction action) const
{
    const MusicOperations *music = m_model ? MusicOperations::of(*m_model) : nullptr;
    const std::map<QString, double> prices = music ? music->musicActionPrices() : std::map<QString, double>{};
    return tessary::actionTitle(action, prices, AppLanguage::current(),
        [this](const QString &key) { return text(key); });
}

// Builds the entries in the order Remix, Edit, Download, voice, marking sections and dividers on
// the items themselves. The menus that show them decide how to draw those marks.
QList<PopoverMenuItem> MusicTrackList::trackMenuItems(const GeneratedAsset &track) const
{
    const MusicOperations *music = m_model ? MusicOperations::of(*m_model) : nullptr;
    const MusicTrackMenu menu = musicTrackMenu(track,
        [this](MusicTrackAction action) { return isActionAvailable(action); },
        [this](MusicTrackAction action) { return isActionListed(action); },
        music && music->serviceHasTool(QString::fromLatin1(kMusicVoiceCreateTool)));
    // The actions may be called after the list is gone, so they hold a guarded pointer and check
    // it. The cast is needed because this method is const while the actions call methods that
    // change the list.
    const QPointer<MusicTrackList> self(const_cast<MusicTrackList *>(this));
    QList<PopoverMenuItem> items;
    // Puts the heading on the first item only. An empty action list adds nothing, so no heading
    // appears without entries under it.
    const auto actionItems = [&](const std::vector<MusicMenuAction> &actions, const QString &heading) {
        for (size_t index = 0; index < actions.size(); ++index) {
            PopoverMenuItem item;
            item.title = actionTitle(actions[index].action);
            item.disabled = !actions[index].enabled;
            if (index == 0 && !heading.isEmpty())
                item.section = heading;
            item.action = [self, track, action = actions[index].action] {
                if (self)
                    self->chooseAction(track, action);
            };
            items.append(item);
        }
    };
    actionItems(menu.remix, text(QStringLiteral("Remix")));
    actionItems(menu.edit, text(QStringLiteral("Edit")));
    // Remembers where the downloads begin. With two remix items and one edit item it is 3, so the
    // Download heading later goes on items[3], whether that is MP3 or the first download action.
    // If nothing was added the size is still 3 and no heading is set.
    const qsizetype downloads = items.size();
    if (menu.mp3) {
        PopoverMenuItem mp3;
        mp3.title = text(QStringLiteral("MP3"));
        mp3.action = [self, track, from = *menu.mp3] {
            // The returned task is dropped on purpose: a QCoro task starts running at once and
            // carries on without its handle. Progress and errors come back through
            // MediaDownload::changed.
            if (self)
                (void)self->saveMP3(track, from);
        };
        items.append(mp3);
    }
    // The downloads follow MP3 under one heading.
    actionItems(menu.download, QString());
    if (items.size() > downloads)
        items[downloads].section = text(QStringLiteral("Download"));
    if (menu.createVoice) {
        PopoverMenuItem voice;
        voice.title = text(QStringLiteral("Create Voice from this track"));
        // A divider makes sense only below other entries. In the context menu it also ends the
        // Download submenu, which puts this item at the top level.
        voice.divider = !items.isEmpty();
        voice.action = [self, track] {
            if (self)
                self->chooseVoiceFrom(track);
        };
        items.append(voice);
    }
    return items;
}

// Reads and decodes the stored string on each call, so it reflects the latest write without a
// cache to keep in step. No store and no entry for the track both give an empty result.
std::optional<int> MusicTrackList::rating(const GeneratedAsset &track) const
{
    if (!m_services.ratings)
        return std::nullopt;
    const QString stored = m_services.ratings->string(QString::fromLatin1(kMusicRatingsKey));
    const std::map<QString, int> ratings = decodeRatings(stored);
    const auto found = ratings.find(ratingKey(track));
    return found == ratings.end() ? std::nullopt : std::optional<int>(found->second);
}

void MusicTrackList::setRating(int value, const GeneratedAsset &track)
{
    if (!m_services.ratings)
        return;
    const QString key = QString::fromLatin1(kMusicRatingsKey);
    // One stored string holds the ratings of all tracks, so it is read, changed for this track's
    // key and written back whole. This must come before the refresh, because the rows read their
    // rating from the store.
    m_services.ratings->setValue(key, toggledRatings(m_services.ratings->string(key), ratingKey(track), value));
    for (MusicTrackRow *row : m_rowWidgets)
        row->refresh();
    Q_EMIT ratingsChanged();
}

void MusicTrackList::chooseVariant(const QUuid &groupID, int index)
{
    // An unset group also reads as 0, so contains() is what separates a first choice of 0, which
    // is recorded, from pressing the same chip twice, which is ignored.
    if (m_variant.value(groupID, 0) == index && m_variant.contains(groupID))
        return;
    m_variant.insert(groupID, index);
    scheduleRebuild();
}

// Records the request, then raises it in MusicOperations and waits for it to be lowered.
// runningChanged is emitted once at the start and once when the request ends; without music
// operations nothing happens at all.
void MusicTrackList::chooseAction(const GeneratedAsset &track, MusicTrackAction action)
{
    MusicOperations *music = m_model ? MusicOperations::of(*m_model) : nullptr;
    if (!music)
        return;
    m_running = std::make_pair(track, action);
    Q_EMIT runningChanged();
    // The shell shows the action's sheet while the request stands; its close lowers it.
    music->setShowingAction(MusicOperations::ShowingAction{track, action, tracks()});
    const QPointer<MusicTrackList> self(this);
    // This object lives only for the connection below: deleting it when the request ends also
    // removes the handler. As a child of the list it goes with the list if that is destroyed
    // first.
    auto *watch = new QObject(this);
    connect(music, &MusicOperations::showingActionChanged, watch, [self, watch, music] {
        // A change to another request also arrives here; only an empty one means the action has
        // ended.
        if (music->showingAction())
            return;
        watch->deleteLater();
        // If a second action was chosen while the first still stood, two watchers see the end. The
        // first clears m_running and the second then finds it empty, so the signal is not sent
        // twice.
        if (self && self->m_running) {
            self->m_running.reset();
            Q_EMIT self->runningChanged();
        }
    });
}

void MusicTrackList::chooseVoiceFrom(const GeneratedAsset &track)
{
    // An earlier sheet closes first: its close would otherwise end the new request.
    closeSheet();
    // The request is recorded and announced even without a model, in which case no sheet opens and
    // it stays standing.
    m_voiceFrom = track;
    Q_EMIT voiceFromChanged();
    if (!m_model)
        return;
    const QPointer<MusicTrackList> self(this);
    // The closing handler checks both the list and the request, so a close that comes when the
    // request has already ended sends no further signal.
    m_sheet = openVoiceCreationSheet(window(), *m_model, track, this, [self] {
        if (self && self->m_voiceFrom) {
            self->m_voiceFrom.reset();
            Q_EMIT self->voiceFromChanged();
        }
    });
}

void MusicTrackList::closeSheet()
{
    if (m_sheet) {
        SheetDialog *sheet = m_sheet;
        // Cleared before reject(), so a call back into closeSheet() during the close finds no
        // sheet and returns.
        m_sheet = nullptr;
        // Cuts the sheet's signals to this list first, so that rejecting it does not report back
        // through them.
        sheet->disconnect(this);
        sheet->reject();
    }
}

// Takes the track and the address by value because the coroutine outlives its caller: it may be
// suspended at co_await long after the menu item that started it is gone.
QCoro::Task<> MusicTrackList::saveMP3(GeneratedAsset track, QUrl from)
{
    // An address that opensInBrowser refuses ends the save here, before any panel is shown and
    // without an error in the header.
    if (!opensInBrowser(from))
        co_return;
    co_await m_download->saveWithPanel(from, mp3FileName(track));
}

// Copies the link fully encoded, so a space in it stays "%20" and the pasted text remains one
// unbroken address. Without a share link the clipboard is left as it was.
void MusicTrackList::copyLink(const GeneratedAsset &track) const
{
    if (const std::optional<QUrl> link = shareLink(track); link && m_services.copyText)
        m_services.copyText(link->toString(QUrl::FullyEncoded));
}

// Returns false when there is no link, the link is not accepted or there is no browser service;
// otherwise passes on what the browser service reports.
bool MusicTrackList::openInBrowser(const GeneratedAsset &track) const
{
    const std::optional<QUrl> link = shareLink(track);
    if (!link || !opensInBrowser(*link) || !m_services.browser)
        return false;
    return m_services.browser->open(*link);
}

void MusicTrackList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The library is loaded on the first showing, not on construction, and later showings do not
    // repeat it. The flag is set before the load so that another show event during it cannot start
    // a second one.
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        loadLibrary();
    }
}

void MusicTrackList::loadLibrary()
{
    ProviderConnections *connections = m_model ? ProviderConnections::of(*m_model) : nullptr;
    if (!connections || !connections->refreshRemoteLibrary)
        return;
    loadRemoteLibraryInBackground(*connections);
    // The spinner follows libraryIsLoading(), so the header is read again right after the load has
    // been started.
    refreshHeader();
}

void MusicTrackList::scheduleRebuild()
{
    // After the click or the signal that asked for it has finished with the rows it came from.
    m_queuedRebuild.schedule();
}

// Gathers everything the rows depend on, compares it with what they were last built from, and
// replaces them only on a difference. Anything new that a row fixes at construction must join this
// comparison or clear m_shownGroups, or old rows will stay.
void MusicTrackList::rebuild()
{
    refreshHeader();
    const MusicOperations *music = m_model ? MusicOperations::of(*m_model) : nullptr;
    std::vector<std::vector<GeneratedAsset>> groups = musicVariantGroups(tracks());
    std::map<QString, double> prices = music ? music->musicActionPrices() : std::map<QString, double>{};
    std::optional<MCPTool> actionTool = music ? music->musicActionTool() : std::nullopt;
    const bool voiceTool = music && music->serviceHasTool(QString::fromLatin1(kMusicVoiceCreateTool));
    // The chosen variants take part: a shown variant is part of what the rows show.
    std::vector<GeneratedAsset> shown;
    // Picks the track each group shows, from the stored choice or 0 if there is none.
    // shownVariantIndex also gets the group's size, since the stored choice may date from when the
    // group had other members.
    for (const auto &group : groups)
        shown.push_back(group[size_t(shownVariantIndex(int(group.size()), m_variant.value(group.front().id, 0)))]);
    // The shown tracks go in as one extra last entry, so groups A and B become {A, B, {shown of A,
    // shown of B}} and a single comparison covers both. The entry is added even when there are no
    // tracks, so the result is never empty and always differs from a cleared snapshot.
    groups.push_back(shown);
    // Prices and tools count as well, because they decide the menu titles and whether Remix is
    // enabled. When nothing differs the rows stay, and only their playing state and rating are
    // brought up to date.
    if (groups == m_shownGroups && prices == m_shownPrices && actionTool == m_shownActionTool
        && voiceTool == m_shownVoiceTool) {
        for (MusicTrackRow *row : m_rowWidgets)
            row->refresh();
        return;
    }
    m_shownGroups = groups;
    // The snapshot keeps the extra entry, but the local copy drops it again so that the loop below
    // does not make a row from it.
    groups.pop_back();
    m_shownPrices = std::move(prices);
    m_shownActionTool = std::move(actionTool);
    m_shownVoiceTool = voiceTool;

    // Old rows are hidden and taken out of the layout now but deleted later, from the event loop,
    // as one of them may still be handling an event. Removing a widget from a layout does not hide
    // it, so both steps are needed.
    for (MusicTrackRow *row : m_rowWidgets) {
        row->hide();
        m_rows->removeWidget(row);
        row->deleteLater();
    }
    // The pointers must go at once, or the refresh loops would reach rows that are waiting to be
    // deleted.
    m_rowWidgets.clear();
    for (const auto &group : groups) {
        const QUuid groupID = group.front().id;
        // The same computation as for the snapshot, so the row shows exactly the variant that was
        // compared.
        const int index = shownVariantIndex(int(group.size()), m_variant.value(groupID, 0));
        auto *row = new MusicTrackRow(*this, group, index, m_rowsBox);
        m_rows->addWidget(row);
        m_rowWidgets.push_back(row);
    }
    // Called a second time because the empty text depends on m_rowWidgets, which has only now been
    // filled.
    refreshHeader();
}

// Sets every header part from the current state and keeps nothing between calls, so it can be
// called at any time after construction of the widgets.
void MusicTrackList::refreshHeader()
{
    const std::optional<double> &progress = m_download->progress();
    m_progress->setVisible(progress.has_value());
    // Turns the fraction into thousandths for the bar: 0.4567 becomes 456.7 and is rounded to 457.
    if (progress)
        m_progress->setValue(int(std::lround(*progress * 1000)));
    // The folder button waits until no download is running, even if an earlier one has left a
    // saved file.
    m_showInFolder->setVisible(!progress && m_download->saved().has_value());
    m_error->setText(m_download->error().value_or(QString()));
    m_error->setVisible(m_download->error().has_value());

    const bool loading = m_model && m_model->library().libraryIsLoading();
    m_spinner->setVisible(loading);
    // Both must be empty. Between a library change and the queued rebuild the two can disagree,
    // and this keeps the empty text from showing while rows still stand or are about to come.
    const bool empty = m_rowWidgets.empty() && tracks().empty();
    m_empty->setText(text(m_filter == MusicTrackFilter::songs ? QStringLiteral("Your songs appear here.")
                                                              : QStringLiteral("Your sounds appear here.")));
    // While the library is loading the spinner stands in for this text, since an empty list is not
    // yet known to be the final result.
    m_empty->setVisible(empty && !loading);
    m_rowsBox->setVisible(!empty);
}

} // namespace tessary
