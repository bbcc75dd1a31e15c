/*
 * Builds the home screen's horizontal shelves: tiles that loop a clip under the pointer, cards
 * that add words and perhaps an avatar, and the scrolling row that holds them. makeTrendCards and
 * makeDirectorCards return cards without a parent, and HomeShelf::setCards takes them over. Those
 * cards are lazy: a picture's address is set when loadWhenInView finds the card on the screen,
 * which is tried when the shelf scrolls, when the pointer enters, or when a caller asks. A trend's
 * caption also waits, until its first paint or until someone reads it.
 */
#include "Tessary/create/home/HomeShelves.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/directors/DirectorAvatarView.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/StyleLoopPlayer.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr int kPosterPixels = 700;
constexpr qreal kRadius = 14;

// Titles and captions come from data, so they are shown as plain text, markup and all. The label
// lets the mouse through, so a click on the words counts as a click on the card.
QLabel *textLabel(const QString &text, qreal px, QFont::Weight weight, bool secondary, QWidget *parent)
{
    auto *made = new QLabel(text, parent);
    made->setFont(uiFont(px, weight));
    made->setTextFormat(Qt::PlainText);
    made->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (secondary) {
        QPalette palette = made->palette();
        palette.setColor(QPalette::WindowText, secondaryColor(Appearance::instance().colorScheme()));
        made->setPalette(palette);
    }
    return made;
}

} // namespace

// The height is fixed at 220 and the width follows the aspect between 88 and 528: 16:9 gives 391,
// 0.5625 gives 124, and 3.0 is held at 2.4 and gives 528. Zero, negative and non-finite aspects
// get the narrowest tile, infinity included.
QSize shelfNaturalSize(double aspect)
{
    if (!std::isfinite(aspect) || aspect <= 0.4)
        return {88, 220};
    return {int(std::lround(std::min(aspect, 2.4) * 220)), 220};
}

std::optional<double> trendStartingPrice(const AppTrend &trend)
{
    // The default resolution's price wins even when another is lower: with prices of 40 and 60 and
    // the default at 60, the result is 60. If the default has no price, the lowest, 40, is taken;
    // an empty table gives none.
    if (const auto chosen = trend.prices.find(trend.defaultResolution); chosen != trend.prices.end())
        return chosen->second;
    if (trend.prices.empty())
        return std::nullopt;
    return std::min_element(trend.prices.begin(), trend.prices.end(),
        [](const auto &a, const auto &b) { return a.second < b.second; })->second;
}

QString photoCountText(qsizetype count, const std::function<QString(const QString &)> &tr)
{
    if (count == 1)
        return tr(QStringLiteral("1 photo"));
    return mcp::fillFormat(tr(QStringLiteral("%lld photos")), {QString::number(count)});
}

QString trendCardCaption(const AppTrend &trend, const QString &language, const std::function<QString(const QString &)> &tr)
{
    // At most two lines, which is the room a ShelfCard keeps for its caption; without a price the
    // photo count stands alone.
    QStringList lines;
    if (const std::optional<double> price = trendStartingPrice(trend))
        lines.append(mcp::fillFormat(tr(QStringLiteral("from %@ cr")), {formatCredits(*price, language)}));
    lines.append(photoCountText(trend.photoLabels.size(), tr));
    return lines.join(QLatin1Char('\n'));
}

// A director's own task comes first, locked or not. A locked one without a task stands for
// "default", and an unlocked one without a task gives none, which the caller has to handle.
std::optional<QString> directorShelfRequest(const AccountDirector &director)
{
    if (director.task)
        return director.task;
    if (director.locked)
        return QStringLiteral("default");
    return std::nullopt;
}

ShelfMedia::ShelfMedia(std::optional<QUrl> poster, std::optional<QUrl> loop, QSize size, QWidget *parent, bool lazy)
    : QWidget(parent)
    , m_posterURL(std::move(poster))
    , m_loop(std::move(loop))
    , m_poster(new CachedImageView(kPosterPixels, this))
{
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_poster->setPlaceholderColor(QColor(Qt::transparent));
    if (!lazy)
        m_poster->setURL(m_posterURL);
    // The size is fixed, so the rounded mask is made once; it also cuts the poster and the player,
    // which are child widgets.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), kRadius, kRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void ShelfMedia::loadWhenInView()
{
    if (m_posterURL && !m_poster->url() && isVisible() && !visibleRegion().isEmpty())
        m_poster->setURL(m_posterURL);
}

void ShelfMedia::setPlaying(bool playing)
{
    if (playing && m_loop && !m_player) {
        m_player = new StyleLoopPlayer(*m_loop, true, this);
        m_player->setGeometry(rect());
        m_player->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A child added to a widget already on the screen stays hidden until it is shown.
        m_player->show();
    } else if (!playing && m_player) {
        m_player->tearDown();
        m_player->deleteLater();
        m_player.clear();
    }
}

void ShelfMedia::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_poster->setGeometry(rect());
    if (m_player)
        m_player->setGeometry(rect());
}

// The wash lies under the poster, whose placeholder is transparent, so it shows until a picture
// covers it and stays when there is none.
void ShelfMedia::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wash(QPointF(0, 0), QPointF(width(), height()));
    wash.setColorAt(0, withOpacity(namedColor(NamedColor::appCoral, scheme), 0.22));
    wash.setColorAt(1, withOpacity(namedColor(NamedColor::appCoral, scheme), 0.18));
    painter.fillRect(rect(), wash);
}

ShelfCard::ShelfCard(std::optional<QUrl> poster, std::optional<QUrl> loop, QSize mediaSize, const QString &title,
    const QString &caption, QWidget *parent, bool lazy, std::optional<ShelfAvatar> avatar)
    : QAbstractButton(parent)
    , m_media(new ShelfMedia(std::move(poster), std::move(loop), mediaSize, this, lazy))
    , m_caption(textLabel(caption, 11, QFont::Normal, true, this))
    , m_avatarSource(std::move(avatar))
{
    setObjectName(QStringLiteral("ShelfCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(6);
    column->addWidget(m_media);
    // With an avatar, the title and the caption stand beside it in what is left of the media's width.
    const int textWidth = m_avatarSource ? mediaSize.width() - kAvatarSize - 8 : mediaSize.width();
    auto *text = new QVBoxLayout;
    text->setSpacing(m_avatarSource ? 1 : 6);
    QLabel *name = textLabel(title, 13, QFont::DemiBold, false, this);
    name->setFixedWidth(textWidth);
    // Cut with the label's own font metrics, so it has to come after the font is set; the
    // accessible name keeps the full title.
    name->setText(name->fontMetrics().elidedText(title, Qt::ElideRight, textWidth));
    text->addWidget(name);
    m_caption->setWordWrap(true);
    m_caption->setFixedWidth(textWidth);
    m_caption->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    if (m_avatarSource) {
        // At most two lines beside the avatar, and none for an empty caption.
        m_caption->setMaximumHeight(m_caption->fontMetrics().lineSpacing() * 2);
        m_caption->setVisible(!caption.isEmpty());
    } else {
        // Two lines of room always, so the cards of a row keep one height.
        m_caption->setFixedHeight(m_caption->fontMetrics().lineSpacing() * 2);
    }
    text->addWidget(m_caption);
    if (m_avatarSource) {
        m_avatar = new DirectorAvatarView(kAvatarSize, this);
        m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The initials (or the persona's picture) until the card is in view and its picture has loaded.
        m_avatar->setDirector(m_avatarSource->name, lazy ? std::nullopt : m_avatarSource->url, m_avatarSource->persona);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(m_avatar, 0, Qt::AlignVCenter);
        row->addLayout(text);
        column->addLayout(row);
    } else {
        column->addLayout(text);
    }
    column->addStretch(1);
}

void ShelfCard::loadWhenInView()
{
    m_media->loadWhenInView();
    if (m_avatar && m_avatarSource && m_avatarSource->url && !m_avatar->url() && isVisible()
        && !visibleRegion().isEmpty())
        m_avatar->setDirector(m_avatarSource->name, m_avatarSource->url, m_avatarSource->persona);
}

QString ShelfCard::caption() const
{
    makeCaption();
    return m_caption->text();
}

// Assistive technology may read a card that is not painted, so with it active the text is made at
// once. Otherwise the label's first paint triggers it, which needs a visible label: a card built
// with an avatar and an empty caption hides its label, gets no paint and would wait until
// caption() is called.
void ShelfCard::setCaptionWhenShown(std::function<QString()> caption)
{
    m_captionToMake = std::move(caption);
    if (QAccessible::isActive())
        makeCaption();
    else
        m_caption->installEventFilter(this);
}

void ShelfCard::makeCaption() const
{
    if (!m_captionToMake)
        return;
    // The function is moved out and the member emptied before it runs, so it runs once even if it
    // leads back here. The explicit nullptr is needed, as a moved-from std::function may still
    // hold something.
    const std::function<QString()> make = std::move(m_captionToMake);
    m_captionToMake = nullptr;
    m_caption->setText(make());
}

bool ShelfCard::eventFilter(QObject *watched, QEvent *event)
{
    // Made before the caption's first paint draws it.
    if (watched == m_caption && event->type() == QEvent::Paint) {
        // One paint is enough, so the filter goes first; the event is then passed on and the label
        // draws the new text.
        m_caption->removeEventFilter(this);
        makeCaption();
    }
    return QAbstractButton::eventFilter(watched, event);
}

void ShelfCard::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_media->setPlaying(hovered);
    update();
}

void ShelfCard::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    loadWhenInView();
    setHovered(true);
}

void ShelfCard::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void ShelfCard::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void ShelfCard::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

void ShelfCard::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    // The keyboard's place: a ring around the media tile.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(namedColor(NamedColor::appAccent, Appearance::instance().colorScheme()), 2));
    // One pixel outside the tile, because the card paints beneath its children and the tile would
    // cover a ring inside it. The radius grows by the same pixel, 14 to 15, to keep the curves
    // parallel.
    painter.drawRoundedRect(QRectF(m_media->geometry()).adjusted(-1, -1, 1, 1), kRadius + 1, kRadius + 1);
}

HomeShelf::HomeShelf(const QString &title, const QString &line, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(10);
    auto *header = new QVBoxLayout;
    header->setSpacing(2);
    header->addWidget(textLabel(title, 17, QFont::DemiBold, false, this));
    header->addWidget(textLabel(line, 12, QFont::Normal, true, this));
    column->addLayout(header);
    auto *scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->viewport()->setAutoFillBackground(false);
    m_row = new QWidget(scroller);
    m_row->setAutoFillBackground(false);
    m_cards = new QHBoxLayout(m_row);
    m_cards->setContentsMargins(0, 4, 0, 4);
    m_cards->setSpacing(14);
    m_cards->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroller->setWidget(m_row);
    // The sum is 286 pixels. The height is fixed and no vertical bar shows, so a card that grows
    // past it is partly out of sight.
    scroller->setFixedHeight(220 + 6 + 18 + 30 + 12);
    // A Tab stop on its way to the cards: named after its shelf.
    scroller->setAccessibleName(title);
    // The bar is hidden but still carries the scroll position, so its value changes tell when
    // other cards come into view.
    connect(scroller->horizontalScrollBar(), &QScrollBar::valueChanged, this, &HomeShelf::loadWhenInView);
    column->addWidget(scroller);
    hide();
}

void HomeShelf::setCards(std::vector<ShelfCard *> cards)
{
    // The old cards go before the list is read, so the list must hold new cards and not ones taken
    // from cards(). takeAt hands over the layout item, hence the delete; the widgets are hidden at
    // once because deleteLater acts later.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (ShelfCard *card : cards) {
        // The shelf owns the card from here. setParent hides a widget, so each is shown again
        // below.
        card->setParent(m_row);
        m_cards->addWidget(card, 0, Qt::AlignTop);
        card->show();
    }
    setVisible(!cards.empty());
}

void HomeShelf::loadWhenInView()
{
    for (ShelfCard *card : cards())
        card->loadWhenInView();
}

std::vector<ShelfCard *> HomeShelf::cards() const
{
    std::vector<ShelfCard *> found;
    for (int index = 0; index < m_cards->count(); ++index) {
        if (auto *card = qobject_cast<ShelfCard *>(m_cards->itemAt(index)->widget()))
            found.push_back(card);
    }
    return found;
}

std::vector<ShelfCard *> makeTrendCards(AppModel &model, const std::vector<AppTrend> &trends,
    const std::function<void(const AppTrend &)> &open)
{
    // Captions are made later, when the model may be gone, so it is held weakly and the
    // untranslated text stands in.
    const auto tr = [held = QPointer<AppModel>(&model)](const QString &text) {
        return held ? held->localized(text) : text;
    };
    std::vector<ShelfCard *> cards;
    for (const AppTrend &trend : trends) {
        auto *card = new ShelfCard(trend.previewPoster, trend.previewVideo, shelfNaturalSize(trend.previewAspect),
            trend.title, QString(), nullptr, true);
        // Most of a shelf's cards lie past its edge (and the shelf may lie below the first screen): their prices are
        // formatted as they come into view.
        card->setCaptionWhenShown([trend, tr] { return trendCardCaption(trend, AppLanguage::current(), tr); });
        card->setObjectName(QStringLiteral("HomeView.trend"));
        card->setToolTip(trend.tagline);
        // Copies of the callback and the trend are captured, since the card may outlive the vector
        // passed in.
        QObject::connect(card, &QAbstractButton::clicked, card, [open, trend] { open(trend); });
        cards.push_back(card);
    }
    return cards;
}

std::vector<ShelfCard *> makeDirectorCards(AppModel &model, const std::vector<AccountDirector> &directors,
    const std::function<void(const AccountDirector &)> &open)
{
    const WorkspaceToolHub *hub = WorkspaceToolHub::of(model);
    std::vector<ShelfCard *> cards;
    for (const AccountDirector &director : directors) {
        // A copy held for the whole pass, since example points into it.
        const std::optional<AgentShowcase> showcase = director.resolvedShowcase();
        const AgentShowcase::Example *example =
            showcase && !showcase->examples.empty() ? &showcase->examples.front() : nullptr;
        // The tile tries the first example's poster, then the portrait, then the account's avatar;
        // with none of them the wash stays.
        std::optional<QUrl> poster = example ? example->posterURL : std::nullopt;
        if (!poster && showcase)
            poster = showcase->portraitURL;
        const std::optional<QUrl> avatarURL = hub ? hub->directorAvatarURL(director.avatar) : std::nullopt;
        if (!poster)
            poster = avatarURL;
        // The small avatar prefers the portrait. The persona flag uses the same test as the
        // "default" case of directorShelfRequest: locked and without a task.
        ShelfAvatar avatar{director.name, showcase && showcase->portraitURL ? showcase->portraitURL : avatarURL,
            director.locked && !director.task};
        auto *card = new ShelfCard(poster, example ? example->videoURL : std::nullopt, QSize(196, 220), director.name,
            showcase ? showcase->tagline : QString(), nullptr, true, std::move(avatar));
        card->setObjectName(QStringLiteral("HomeView.director"));
        card->setToolTip(mcp::fillFormat(model.localized(QStringLiteral("Start a film with %@")), {director.name}));
        QObject::connect(card, &QAbstractButton::clicked, card, [open, director] { open(director); });
        cards.push_back(card);
    }
    return cards;
}

} // namespace tessary
