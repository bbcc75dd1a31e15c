/*
 * Turns configured or bundled JSON into a list of reels and shows them as a row of cards with
 * quietly looping previews. Reading is forgiving: an entry that can't be used is dropped and the
 * rest stay. The wall keeps its reels, cards, media buttons and loop players in parallel lists
 * with one index, which are rebuilt together when the reels change. Scrolling, window events and
 * the opening or closing of the film sheet lead to one routine that takes a fresh look at what can
 * be seen and then plays, pauses or tears down loops. A reel's idea is finally handed to the
 * directors' screen.
 */
#include "Tessary/create/home/HomeReels.h"

#include "Tessary/config/ConfigurationResources.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/directors/DirectorsHome.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/PlayerEngine.h"
#include "Tessary/media/StyleLoopPlayer.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace tessary {

namespace {

constexpr int kCardWidth = 186;
// The height of the picture button alone. The title and the button under it come on top of this,
// so the row is made taller than a card's picture.
constexpr int kCardHeight = 330;

// Reads a field as text whether the JSON holds a string, a number or a boolean. A missing key, a
// null, an array or an object gives none, which callers can tell apart from an empty string.
std::optional<QString> textOf(const JSONValue::Object &object, const char *key)
{
    const auto found = object.find(QString::fromLatin1(key));
    if (found == object.end())
        return std::nullopt;
    const JSONValue &value = found->second;
    if (!value.asString() && !value.asNumber() && !value.asBool())
        return std::nullopt;
    // Plain form: an id of 1234 stays "1234", never a number written for reading.
    return value.plainText();
}

// Gives a link only when the text parses strictly, its scheme is https in any letter case, and it
// names a host. Anything else counts as an absent link rather than an error, so a plain http
// poster leaves the reel without a poster but doesn't reject the reel by itself.
std::optional<QUrl> httpsLink(const JSONValue::Object &object, const char *key)
{
    const auto text = textOf(object, key);
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// A number, or a text that is wholly a decimal number (no blank before it), with its fraction dropped.
std::optional<qint64> wholeSeconds(const JSONValue::Object &object)
{
    const auto found = object.find(QStringLiteral("seconds"));
    if (found == object.end())
        return std::nullopt;
    std::optional<double> number;
    if (const auto value = found->second.asNumber()) {
        number = *value;
    } else if (const auto text = found->second.asString()) {
        bool ok = false;
        const double read = text->toDouble(&ok);
        if (ok && !text->isEmpty() && !text->front().isSpace() && !text->back().isSpace())
            number = read;
    }
    // Beyond what a length can be (or not finite): no length.
    if (!number || !std::isfinite(*number) || std::abs(*number) >= 9.0e15)
        return std::nullopt;
    // Rounds towards zero, so 12.9 gives 12 and -3.7 gives -3. The bound checked above keeps the
    // value well inside qint64; converting a double outside that range would be undefined.
    return qint64(std::trunc(*number));
}

// Keeps the order of the entries and skips those that don't read, so one bad entry never costs the
// others. Entries with the same id are all kept.
std::vector<HomeReel> readAll(const JSONValue::Array &elements)
{
    std::vector<HomeReel> reels;
    for (const JSONValue &element : elements) {
        if (auto reel = HomeReel::fromJSON(element))
            reels.push_back(std::move(*reel));
    }
    return reels;
}

} // namespace

// A reel needs a non-empty id and at least one of poster and loop, since a card has nothing to
// show otherwise; a full video alone is not enough. The other fields fall back: title and idea to
// empty text, the director to "default", video and seconds to none.
std::optional<HomeReel> HomeReel::fromJSON(const JSONValue &json)
{
    const auto *object = json.asObject();
    if (!object)
        return std::nullopt;
    HomeReel reel;
    const auto id = textOf(*object, "id");
    if (!id || id->isEmpty())
        return std::nullopt;
    reel.id = *id;
    reel.title = textOf(*object, "title").value_or(QString());
    reel.idea = textOf(*object, "idea").value_or(QString());
    reel.director = textOf(*object, "director").value_or(QStringLiteral("default"));
    reel.poster = httpsLink(*object, "poster");
    reel.loop = httpsLink(*object, "loop");
    reel.video = httpsLink(*object, "video");
    reel.seconds = wholeSeconds(*object);
    if (!reel.poster && !reel.loop)
        return std::nullopt;
    return reel;
}

// The configured list replaces the bundled one as a whole, and the two are never mixed. One
// readable entry out of five gives a wall of one reel; a missing value, a value that is no array,
// or an array with no readable entry gives the bundled reels.
std::vector<HomeReel> HomeReel::list(const std::optional<JSONValue> &configured)
{
    if (configured) {
        if (const auto *elements = configured->asArray()) {
            std::vector<HomeReel> reels = readAll(*elements);
            if (!reels.empty())
                return reels;
        }
    }
    return builtIn();
}

// Expects an object whose "reels" key holds an array. Bytes that don't parse, another root type or
// a missing key all end in an empty list.
std::vector<HomeReel> HomeReel::fromFile(QByteArrayView bytes)
{
    const auto document = JSONValue::tryParse(bytes);
    const auto *object = document ? document->asObject() : nullptr;
    if (!object)
        return {};
    const auto found = object->find(QStringLiteral("reels"));
    const auto *elements = found == object->end() ? nullptr : found->second.asArray();
    return elements ? readAll(*elements) : std::vector<HomeReel>{};
}

const std::vector<HomeReel> &HomeReel::builtIn()
{
    // Read once, on the first call, and kept for the life of the process; the returned reference
    // therefore stays valid. A failed open is kept as well, as an empty list, and is not tried
    // again. The resources have to be registered before the file is opened.
    static const std::vector<HomeReel> reels = [] {
        ensureConfigurationResources();
        QFile file(QStringLiteral(":/home_reels.json"));
        return file.open(QIODevice::ReadOnly) ? fromFile(file.readAll()) : std::vector<HomeReel>{};
    }();
    return reels;
}

// Hands out the playing places from the left until the limit is used up. With loops in view {yes,
// no, yes, yes} and a limit of 2 the answer is {yes, no, yes, no}. The answer is as long as the
// input, so callers can index both alike, and it is all false when the window is not active.
std::vector<bool> playingReelLoops(const std::vector<bool> &loopInView, bool windowActive, int limit)
{
    std::vector<bool> playing(loopInView.size(), false);
    int started = 0;
    for (std::size_t index = 0; windowActive && index < loopInView.size() && started < limit; ++index) {
        if (loopInView[index]) {
            playing[index] = true;
            ++started;
        }
    }
    return playing;
}

// The order of the tests matters. A wall that isn't shown within its window stops and gives up its
// decoders, even if the window is minimised too; a wall that is merely unwatched for now holds,
// which keeps players and their frames for a quick return.
ReelWallMotion reelWallMotion(const ReelWallSight &sight)
{
    if (!sight.wallShown)
        return ReelWallMotion::stop;
    if (!sight.windowShown || sight.minimised || !sight.exposed || !sight.active || sight.sheetOpen)
        return ReelWallMotion::hold;
    return ReelWallMotion::play;
}

// --- The wall

HomeReelWall::HomeReelWall(AppModel &model, std::function<void()> openFilms, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_openFilms(std::move(openFilms))
{
    setObjectName(QStringLiteral("HomeReelWall"));
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 18);
    column->setSpacing(12);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(3);
    auto *title = new QLabel(model.localized(QStringLiteral("Made with Vemaris")), this);
    title->setFont(uiFont(17, QFont::DemiBold));
    heading->addWidget(title);
    auto *subtitle = new QLabel(
        model.localized(QStringLiteral("Every one of these started as one line. Open one, then make your own.")), this);
    subtitle->setFont(uiFont(12.5));
    subtitle->setWordWrap(true);
    QPalette palette = subtitle->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(scheme));
    subtitle->setPalette(palette);
    heading->addWidget(subtitle);
    column->addLayout(heading);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("HomeReelWall.row"));
    scrollWithContent(*m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *host = new QWidget(m_scroll);
    host->setAutoFillBackground(false);
    m_row = new QHBoxLayout(host);
    m_row->setContentsMargins(0, 0, 0, 4);
    m_row->setSpacing(12);
    m_scroll->setWidget(host);
    // Adds up to 412: the picture, a gap of 8, 40 for the title, a gap of 8, 22 for the button and
    // the row's bottom margin of 4. The gaps and the margin repeat the values given to the card
    // and row layouts, so change them together; the row has no vertical scroll bar to reveal what
    // is cut off.
    m_scroll->setFixedHeight(kCardHeight + 8 + 40 + 8 + 22 + 4);
    column->addWidget(m_scroll);
    // Scrolling the row brings other cards into view: the loops follow.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { refreshPlaying(); });
    // Hidden until there are reels; rebuild() decides from then on.
    setVisible(false);
}

// An equal list changes nothing, so a repeated configuration leaves the cards alone and running
// loops aren't restarted.
void HomeReelWall::setReels(std::vector<HomeReel> reels)
{
    if (reels == m_reels)
        return;
    m_reels = std::move(reels);
    rebuild();
}

// Finds the button by its object name within the card, so the name given in rebuild() must match.
// An index out of range gives null.
QAbstractButton *HomeReelWall::makeButton(int index) const
{
    if (index < 0 || std::size_t(index) >= m_cards.size())
        return nullptr;
    return m_cards[std::size_t(index)]->findChild<QAbstractButton *>(QStringLiteral("HomeReelWall.make"));
}

QAbstractButton *HomeReelWall::openButton(int index) const
{
    if (index < 0 || std::size_t(index) >= m_cards.size())
        return nullptr;
    return m_cards[std::size_t(index)]->findChild<QAbstractButton *>(QStringLiteral("HomeReelWall.open"));
}

// Null also for a valid index whose loop has not been played yet, because players are made on
// demand.
StyleLoopPlayer *HomeReelWall::loopPlayer(int index) const
{
    if (index < 0 || std::size_t(index) >= m_loops.size())
        return nullptr;
    return m_loops[std::size_t(index)];
}

// Builds every card anew from m_reels. Deleting a card takes its button, poster and loop player
// with it, so the lists of pointers into the cards have to be emptied before anything reads them
// again.
void HomeReelWall::rebuild()
{
    for (QWidget *card : m_cards)
        delete card;
    m_cards.clear();
    m_media.clear();
    m_loops.clear();
    // The deleted cards have already left the layout; what remains is the stretch added at the end
    // of the last build. Without this, each rebuild would leave another stretch in front of the
    // new cards.
    while (QLayoutItem *item = m_row->takeAt(0))
        delete item;
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const TessaryRemoteConfiguration *configuration = m_model ? &m_model->configuration() : nullptr;
    for (std::size_t index = 0; index < m_reels.size(); ++index) {
        const HomeReel &reel = m_reels[index];
        auto *card = new QWidget(m_row->parentWidget());
        card->setObjectName(QStringLiteral("HomeReelWall.card"));
        card->setFixedWidth(kCardWidth);
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(0, 0, 0, 0);
        cardColumn->setSpacing(8);
        auto *media = new QToolButton(card);
        media->setObjectName(QStringLiteral("HomeReelWall.open"));
        media->setFixedSize(kCardWidth, kCardHeight);
        media->setToolTip(localizedText(reel.idea, configuration));
        media->setAccessibleName(localizedText(reel.title, configuration));
        // The dot in the object name is escaped because a style sheet selector would otherwise
        // read what follows it as a class name.
        media->setStyleSheet(QStringLiteral("QToolButton#HomeReelWall\\.open { background: %1; border: 1px solid %2; border-radius: 16px; }"
                                            "QToolButton#HomeReelWall\\.open:hover, QToolButton#HomeReelWall\\.open:focus { border: 1.5px solid %3; }")
                                 .arg(namedColor(NamedColor::appCard, scheme).name(QColor::HexArgb),
                                     withOpacity(primaryColor(scheme), 0.08).name(QColor::HexArgb),
                                     namedColor(NamedColor::appCoral, scheme).name(QColor::HexArgb)));
        auto *poster = new CachedImageView(540, media);
        // Inset by one pixel on each side, 184 by 328, so that the button's border stays visible
        // around the picture.
        poster->setGeometry(1, 1, kCardWidth - 2, kCardHeight - 2);
        // Lets clicks and hovering pass through the poster to the button beneath, which opens the
        // reel.
        poster->setAttribute(Qt::WA_TransparentForMouseEvents);
        poster->setPlaceholderColor(namedColor(NamedColor::appCard, scheme));
        poster->setURL(reel.poster);
        // The loop's player is made when the card may first play it (see refreshPlaying).
        m_media.push_back(media);
        // The empty place keeps m_loops in step with m_cards and m_reels, also for reels without a
        // loop.
        m_loops.push_back(nullptr);
        // The handlers capture the index, not the reel. It stays right because a change of m_reels
        // rebuilds all cards with their handlers.
        const int at = int(index);
        connect(media, &QToolButton::clicked, this, [this, at] { open(at); });
        cardColumn->addWidget(media);
        auto *title = new QLabel(localizedText(reel.title, configuration), card);
        title->setFont(uiFont(12.5, QFont::DemiBold));
        title->setWordWrap(true);
        title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 2 + 2);
        cardColumn->addWidget(title);
        auto *make = new QToolButton(card);
        make->setObjectName(QStringLiteral("HomeReelWall.make"));
        make->setAutoRaise(true);
        make->setFont(uiFont(11.5, QFont::DemiBold));
        make->setText(m_model ? m_model->localized(QStringLiteral("Make one like this")) + QStringLiteral("  →")
                              : QStringLiteral("Make one like this  →"));
        QPalette ink = make->palette();
        ink.setColor(QPalette::ButtonText, namedColor(NamedColor::appCoral, scheme));
        make->setPalette(ink);
        connect(make, &QToolButton::clicked, this, [this, at] {
            if (std::size_t(at) < m_reels.size())
                makeOneLikeThis(m_reels[std::size_t(at)]);
        });
        cardColumn->addWidget(make, 0, Qt::AlignLeft);
        cardColumn->addStretch(1);
        m_row->addWidget(card);
        m_cards.push_back(card);
    }
    m_row->addStretch(1);
    setVisible(!m_reels.empty());
    // Waits for the event loop, since the new cards have no final place until the layout has run
    // and their visible regions would mislead before that.
    QTimer::singleShot(0, this, [this] { refreshPlaying(); });
}

// Gathers the facts reelWallMotion() judges, without changing anything.
ReelWallSight HomeReelWall::sight() const
{
    QWidget *shown = window();
    const QWindow *surface = shown->windowHandle();
    ReelWallSight sight;
    // isVisibleTo() asks whether the wall would show if its window did. It stays true when only
    // the window is hidden, which leads to a hold, and turns false when the wall or a page around
    // it is hidden, which leads to a stop. A wall that is itself the window counts as not shown.
    sight.wallShown = shown != this && isVisibleTo(shown);
    sight.windowShown = shown->isVisible();
    sight.minimised = shown->windowState() & Qt::WindowMinimized;
    // There is no native surface until the window has been created, and that counts as not
    // exposed.
    sight.exposed = surface && surface->isExposed();
    sight.active = shown->isActiveWindow();
    sight.sheetOpen = bool(m_sheet);
    return sight;
}

// The one place that starts, pauses and tears down loops. It works from the present state alone,
// so it may be called at any time and repeatedly; a call too many changes nothing lasting.
void HomeReelWall::refreshPlaying()
{
    const ReelWallMotion motion = reelWallMotion(sight());
    if (motion == ReelWallMotion::hold) {
        // Nothing decoded while nobody watches; each loop goes on from its frame when the wall is seen again.
        for (StyleLoopPlayer *loop : m_loops)
            if (loop)
                loop->setPlaying(false);
        return;
    }
    // Only play and stop get this far. For stop the choice below comes out all false, so every
    // existing player is torn down.
    const bool active = motion == ReelWallMotion::play;
    std::vector<bool> inView;
    inView.reserve(m_cards.size());
    // In view: some of the card is left after every scroll area around it has clipped it.
    for (std::size_t index = 0; index < m_cards.size(); ++index)
        inView.push_back(m_reels[index].loop.has_value() && !m_cards[index]->visibleRegion().isEmpty());
    const std::vector<bool> playing = playingReelLoops(inView, active);
    for (std::size_t index = 0; index < m_loops.size(); ++index) {
        // A reference to the list's own entry, so that a player made below is stored in m_loops.
        StyleLoopPlayer *&loop = m_loops[index];
        if (playing[index]) {
            if (!loop) {
                // The media button becomes the parent and therefore owns the player, which goes
                // when the card is deleted.
                loop = new StyleLoopPlayer(*m_reels[index].loop, true, m_media[index], m_makeEngine);
                loop->setGeometry(1, 1, kCardWidth - 2, kCardHeight - 2);
                loop->show();
            } else if (!loop->engine()) {
                loop->setPlaying(true);
                // After a teardown the player has no engine, so it is given its link again; a
                // player that was only paused still has one and just needs to be told to play.
                loop->setURL(*m_reels[index].loop);
            } else {
                loop->setPlaying(true);
            }
        } else if (loop) {
            // Only the loops allowed to play keep a decoder; the others show their posters.
            loop->setPlaying(false);
            loop->tearDown();
        }
    }
}

// Serves both the card's button and the sheet's button. An open sheet is closed first, then the
// request is placed with the directors, and only then is the films screen opened, so the request
// is already there when it appears. Without a model nothing is requested or opened; without a
// directors' home the screen still opens.
void HomeReelWall::makeOneLikeThis(const HomeReel &reel)
{
    if (m_sheet)
        m_sheet->window()->close();
    if (!m_model)
        return;
    if (DirectorsHome *directors = DirectorsHome::of(*m_model)) {
        directors->requestDirector(reel.director, localizedText(reel.idea, &m_model->configuration()), reel.seconds,
            std::nullopt);
    }
    if (m_openFilms)
        m_openFilms();
}

// Shows one reel in a sheet with its film, its idea and the button to make another. A second call
// while a sheet is open does nothing.
void HomeReelWall::open(int index)
{
    if (index < 0 || std::size_t(index) >= m_reels.size() || m_sheet)
        return;
    // A copy, because the sheet's button uses the reel later and setReels() may have replaced the
    // list by then.
    const HomeReel reel = m_reels[std::size_t(index)];
    const TessaryRemoteConfiguration *configuration = m_model ? &m_model->configuration() : nullptr;
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("ReelPlayerSheet"));
    auto *row = new QHBoxLayout(view);
    row->setContentsMargins(22, 22, 22, 22);
    row->setSpacing(22);
    // The film with sound: its full clip, else its loop; a poster-only reel shows a black picture.
    const std::optional<QUrl> film = reel.video ? reel.video : reel.loop;
    QWidget *picture = nullptr;
    if (film) {
        picture = new TessaryVideoPlayer(*film, TessaryVideoPlayerStyle::full, true, {}, reel.poster, view);
    } else {
        picture = new QWidget(view);
        picture->setAutoFillBackground(true);
        QPalette black = picture->palette();
        black.setColor(QPalette::Window, Qt::black);
        picture->setPalette(black);
    }
    picture->setObjectName(QStringLiteral("ReelPlayerSheet.picture"));
    picture->setFixedSize(360, 640);
    row->addWidget(picture, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(14);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    auto *title = new QLabel(localizedText(reel.title, configuration), view);
    title->setFont(uiFont(20, QFont::DemiBold));
    title->setWordWrap(true);
    column->addWidget(title);
    auto *from = new QLabel(m_model ? m_model->localized(QStringLiteral("Made from one line:")) : QStringLiteral("Made from one line:"), view);
    from->setFont(uiFont(12, QFont::DemiBold));
    QPalette secondary = from->palette();
    secondary.setColor(QPalette::WindowText, secondaryColor(scheme));
    from->setPalette(secondary);
    column->addWidget(from);
    auto *idea = new QLabel(QStringLiteral("“") + localizedText(reel.idea, configuration) + QStringLiteral("”"), view);
    QFont italic = uiFont(14);
    italic.setItalic(true);
    idea->setFont(italic);
    idea->setWordWrap(true);
    column->addWidget(idea);
    auto *make = new TessaryButton(ButtonKind::primary,
        m_model ? m_model->localized(QStringLiteral("Make one like this")) : QStringLiteral("Make one like this"), view);
    make->setObjectName(QStringLiteral("ReelPlayerSheet.make"));
    make->setDefault(true);
    column->addWidget(make);
    auto *note = new QLabel(m_model ? m_model->localized(QStringLiteral(
                                          "A director writes it, films every scene and puts it together. The price is shown before anything is made."))
                                    : QString(),
        view);
    note->setFont(uiFont(11.5));
    note->setWordWrap(true);
    note->setPalette(secondary);
    column->addWidget(note);
    column->addStretch(1);
    auto *side = new QWidget(view);
    side->setFixedWidth(280);
    side->setLayout(column);
    row->addWidget(side, 0, Qt::AlignTop);

    auto *sheet = new SheetDialog(window(), view);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Has to be set before refreshPlaying() below, which reads it as an open sheet and pauses the
    // loops before the film's sheet opens.
    m_sheet = view;
    connect(make, &QPushButton::clicked, this, [this, reel] { makeOneLikeThis(reel); });
    // Closing the sheet ends the film and its sound (the player goes with it); the loops come back.
    connect(sheet, &QDialog::finished, this, [this] {
        // Emptied by hand, since the sheet is deleted on close but its content may still exist at
        // this moment; the wall would otherwise go on holding and refuse to open another reel.
        m_sheet.clear();
        QTimer::singleShot(0, this, [this] { refreshPlaying(); });
    });
    refreshPlaying();
    sheet->open();
}

// Watches two objects: the native surface, which alone receives expose events, and the top-level
// widget for activation, state and visibility. Events are only observed and passed on to the base
// class.
bool HomeReelWall::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedSurface && event->type() == QEvent::Expose)
        QTimer::singleShot(0, this, [this] { refreshPlaying(); });
    if (watched == m_watchedWindow) {
        switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::WindowStateChange:
        case QEvent::Hide:
        case QEvent::Show:
            // Put off to the next turn of the event loop, because a filter sees the event before
            // the window has handled it and its state could still be the old one.
            QTimer::singleShot(0, this, [this] { refreshPlaying(); });
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Moves the event filters to the window the wall now belongs to. The window and its surface are
// compared separately, since a wall can come under another window and the same window can get a
// new surface.
void HomeReelWall::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    if (QWindow *surface = window()->windowHandle(); surface != m_watchedSurface) {
        if (m_watchedSurface)
            m_watchedSurface->removeEventFilter(this);
        m_watchedSurface = surface;
        // The window may have no surface yet; the next show event looks again.
        if (surface)
            surface->installEventFilter(this);
    }
    refreshPlaying();
}

// Refreshing after the base call lets a wall hidden with its page release its decoders, while one
// hidden along with its whole window only pauses.
void HomeReelWall::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    refreshPlaying();
}

} // namespace tessary
