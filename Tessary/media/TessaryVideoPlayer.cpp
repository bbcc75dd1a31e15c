/*
 * Draws the video view and turns pointer, slider and button input into calls on its controller.
 * Both constructors create the controller and then run build, which makes the child widgets and
 * connects the signals. From then on, controller signals and the view's own flags (hovering,
 * scrubbing, started, sound) lead to refresh, which works out afresh what is hidden, which icons
 * and texts show and where the slider stands. Geometry is kept apart in layoutChildren, which runs
 * at the end of build, on a resize and on a change of style.
 */
#include "Tessary/media/TessaryVideoPlayer.h"

#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/ClipPoster.h"
#include "Tessary/media/VideoSurface.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QShowEvent>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace tessary {

namespace {

constexpr int kGradientHeight = 56;
constexpr int kBarHeight = 44;
constexpr int kButtonSide = 28;
constexpr int kGlyphSide = 12;
constexpr int kTimeMinimumWidth = 34;
constexpr int kBadgeHeight = 23;
constexpr int kBadgeInset = 8;

// The strip that darkens the picture towards the bar, and the bar's own backdrop with its hairline.
class ControlsBackdrop final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Expects the height layoutChildren gives it, 56 + 44 = 100 pixels: the gradient fills rows 0
    // to 55 and the bar the rest. Both reach the same alpha, int(255 * 0.84) = 214, so no step in
    // darkness shows where they meet.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, kGradientHeight);
        gradient.setColorAt(0, QColor(0, 0, 0, 0));
        // Clear down to 24% of the strip, about 13 of its 56 pixels, so the darkening begins below
        // the strip's upper edge.
        gradient.setColorAt(0.24, QColor(0, 0, 0, 0));
        gradient.setColorAt(1, QColor(0, 0, 0, int(255 * 0.84)));
        painter.fillRect(QRect(0, 0, width(), kGradientHeight), gradient);
        const QRect bar(0, kGradientHeight, width(), height() - kGradientHeight);
        painter.fillRect(bar, QColor(0, 0, 0, int(255 * 0.84)));
        painter.fillRect(QRect(0, kGradientHeight, width(), 1), QColor(255, 255, 255, int(255 * 0.07)));
    }
};

// Lets the mouse through, so the mark in the middle of a thumbnail does not take presses meant for
// what lies beneath it.
class PlayMark final : public QWidget {
public:
    explicit PlayMark(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(ClipPoster::kBadgeSide, ClipPoster::kBadgeSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        drawPlayBadge(painter, QRectF(rect()).center());
    }
};

// "Silent preview" with its muted-speaker glyph on a dark capsule.
class SilentPreviewBadge final : public QWidget {
public:
    explicit SilentPreviewBadge(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont badgeFont = font();
        badgeFont.setPixelSize(10);
        badgeFont.setWeight(QFont::DemiBold);
        setFont(badgeFont);
    }
    // The fixed size follows the text, and the badge is placed by its right edge, so its position
    // depends on the width set here.
    void setText(const QString &text)
    {
        m_text = text;
        setAccessibleName(text);
        setFixedSize(sizeHint());
        update();
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        // Padding on both sides, glyph and gap take 8 * 2 + 10 + 4 = 30 pixels; a text 60 pixels
        // wide gives a badge of 90 by 23.
        const int textWidth = QFontMetrics(font()).horizontalAdvance(m_text);
        return {kBadgePadding * 2 + kBadgeGlyph + kBadgeGap + textWidth, kBadgeHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.56)));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        const QColor ink(255, 255, 255, int(255 * 0.84));
        const QRect glyph(kBadgePadding, (height() - kBadgeGlyph) / 2, kBadgeGlyph, kBadgeGlyph);
        painter.drawPixmap(glyph, symbolIcon(QStringLiteral("speaker.slash.fill"), ink).pixmap(kBadgeGlyph, kBadgeGlyph));
        painter.setPen(ink);
        // The text begins at 8 + 10 + 4 = 22 pixels, just past the glyph and its gap, matching the
        // sum in sizeHint.
        painter.drawText(rect().adjusted(kBadgePadding + kBadgeGlyph + kBadgeGap, 0, -kBadgePadding, 0),
                         Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    static constexpr int kBadgePadding = 8;
    static constexpr int kBadgeGlyph = 10;
    static constexpr int kBadgeGap = 4;
    QString m_text;
};

QToolButton *controlButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(kButtonSide, kButtonSide);
    button->setIconSize(QSize(kGlyphSide, kGlyphSide));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 7px; background: transparent; }"
                                         "QToolButton:pressed { background: rgba(255, 255, 255, 41); }"));
    return button;
}

QLabel *timeLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    font.setStyleHint(QFont::Monospace);
    label->setFont(font);
    // While a time is narrower than this, its label keeps one width, so the slider beside it does
    // not shift as the digits change.
    label->setMinimumWidth(kTimeMinimumWidth);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 194);"));
    return label;
}

} // namespace

// As the width shrinks, the total time goes first (below 410), then the current time (330), mute
// (285) and full screen (235). At 300 without sound, mute and full screen remain, with the tight
// spacing of 7 and padding of 9; at 340 the current time is back and the spacing is 10.
ControlBarItems controlBarItems(double width, bool sound)
{
    ControlBarItems items;
    items.currentTime = width >= 330;
    items.duration = width >= 410;
    items.mute = width >= 285;
    items.fullScreen = !sound && width >= 235;
    items.spacing = width < 330 ? 7 : 10;
    items.padding = width < 330 ? 9 : 13;
    return items;
}

QString timeText(double seconds)
{
    // Must come before the cast below: converting an infinite or NaN value to an integer is
    // undefined.
    if (!std::isfinite(seconds))
        return QStringLiteral("0:00");
    // Rounds down, so a second counts only once it is complete: 59.9 gives "0:59" and 3725 gives
    // "1:02:05". A value such as -0.5 floors to -1 and is then raised to 0.
    const long long whole = std::max(0LL, static_cast<long long>(std::floor(seconds)));
    if (whole >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", whole / 3600, (whole / 60) % 60, whole % 60);
    return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

bool showsControls(bool hovering, bool playing, bool scrubbing)
{
    return hovering || !playing || scrubbing;
}

// The windows are copied into m_keep before the body moves the argument on to the controller. The
// view needs its own copy because showEvent hands it over again.
TessaryVideoPlayer::TessaryVideoPlayer(const QUrl &url, Style style, bool autoplay, QList<StoryboardCut> keep,
                                       std::optional<QUrl> poster, QWidget *parent, Services services)
    : QWidget(parent), m_style(style), m_keep(keep), m_poster(std::move(poster))
{
    m_controller = new TessaryVideoPlayerController(url, autoplay, std::move(keep), std::move(services), this);
    build();
}

TessaryVideoPlayer::TessaryVideoPlayer(PlayerEngine *player, Style style, QWidget *parent, Services services)
    : QWidget(parent), m_style(style)
{
    m_controller = new TessaryVideoPlayerController(player, std::move(services), this);
    build();
}

// Needs m_controller to be set already, since the sink, the signals and the first state all come
// from it. The children start without geometry; layoutChildren gives it to them at the end.
void TessaryVideoPlayer::build()
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    m_surface = new VideoSurface(this);
    // Taken once and never renewed: the controller changes the source of its player but does not
    // swap the player itself, so the sink stays the same one.
    m_surface->setVideoSink(m_controller->player()->videoSink());
    m_surface->setPassThrough(m_style == Style::thumbnail);
    // Frames that cannot be shown end the item as a failure, which the view then reports.
    connect(m_surface, &VideoSurface::framesUnreadable, this, [this] {
        if (PlayerEngine *player = m_controller->player())
            player->reportUnreadableFrames();
    });

    m_posterView = new CachedImageView(1024, this);
    m_posterView->setContentMode(ImageContentMode::fit);
    m_posterView->setPlaceholderColor(Qt::transparent);
    m_posterView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_posterView->setURL(m_poster);

    m_playMark = new PlayMark(this);
    m_badge = new SilentPreviewBadge(this);
    m_failure = new QLabel(this);
    m_failure->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_failure->setFont(uiFont(m_style == Style::thumbnail ? 11 : 13, QFont::Medium));
    m_failure->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 214); background: transparent;"));

    m_controls = new ControlsBackdrop(this);
    m_bar = new QWidget(m_controls);
    auto *row = new QHBoxLayout(m_bar);
    m_playButton = controlButton(m_bar);
    m_currentLabel = timeLabel(m_bar);
    m_slider = new QSlider(Qt::Horizontal, m_bar);
    m_slider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: rgba(255, 255, 255, 56); }"
                       "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %1; }"
                       "QSlider::handle:horizontal { width: 12px; height: 12px; margin: -4px 0; border-radius: 6px;"
                       " background: white; }")
            .arg(namedColor(NamedColor::appCoral).name()));
    m_durationLabel = timeLabel(m_bar);
    m_muteButton = controlButton(m_bar);
    m_fullScreenButton = controlButton(m_bar);
    row->addWidget(m_playButton);
    row->addWidget(m_currentLabel);
    row->addWidget(m_slider, 1);
    row->addWidget(m_durationLabel);
    row->addWidget(m_muteButton);
    row->addWidget(m_fullScreenButton);

    connect(m_playButton, &QToolButton::clicked, m_controller, &TessaryVideoPlayerController::togglePlayPause);
    connect(m_muteButton, &QToolButton::clicked, m_controller, &TessaryVideoPlayerController::toggleMute);
    connect(m_fullScreenButton, &QToolButton::clicked, this, &TessaryVideoPlayer::toggleFullScreen);
    // Starts from the controller's time, so the shown time does not jump between the press and the
    // first movement.
    connect(m_slider, &QSlider::sliderPressed, this, [this] {
        m_scrubPosition = m_controller->currentTime();
        m_scrubbing = true;
        refresh();
    });
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // The slider counts milliseconds: a value of 12500 is 12.5 seconds.
        m_scrubPosition = value / 1000.0;
        // A change that is no drag (a click on the track, a key) seeks at once; a drag seeks once, on release.
        if (!m_scrubbing)
            m_controller->seek(m_scrubPosition);
        refresh();
    });
    // The flag falls before the seek, so the refresh set off by the seek already reads the
    // controller's time and may move the slider again.
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        m_scrubbing = false;
        m_controller->seek(m_scrubPosition);
        refresh();
    });
    // Once m_started is true it stays so: the poster does not come back when the clip pauses or
    // returns to its start.
    connect(m_controller, &TessaryVideoPlayerController::playingChanged, this, [this] {
        if (m_controller->isPlaying())
            m_started = true;
        refresh();
    });
    connect(m_controller, &TessaryVideoPlayerController::currentTimeChanged, this, &TessaryVideoPlayer::refresh);
    connect(m_controller, &TessaryVideoPlayerController::durationChanged, this, &TessaryVideoPlayer::refresh);
    connect(m_controller, &TessaryVideoPlayerController::mutedChanged, this, &TessaryVideoPlayer::refresh);
    connect(m_controller, &TessaryVideoPlayerController::failedChanged, this, &TessaryVideoPlayer::refresh);
    // A caller's player may be running already, and an autoplaying one may have started inside the
    // controller's constructor, before the connection above existed; neither would be noticed
    // without this reading.
    m_started = m_controller->isPlaying();
    // The order matters: retranslate gives the badge its text and so its width, which
    // layoutChildren needs to align it on the right. The last refresh then works with the final
    // state.
    retranslate();
    layoutChildren();
    refresh();
}

// Sets the texts that do not depend on playback and leaves those for play, pause and mute to
// refresh. It also runs when the sound flag changes, because the accessible name of the whole view
// depends on that flag.
void TessaryVideoPlayer::retranslate()
{
    setAccessibleName(mediaText(m_sound ? playertexts::kSoundPlayer : playertexts::kVideoPlayer));
    m_slider->setAccessibleName(mediaText(playertexts::kPlaybackPosition));
    static_cast<SilentPreviewBadge *>(m_badge)->setText(mediaText(playertexts::kSilentPreview));
    m_fullScreenButton->setAccessibleName(mediaText(playertexts::kFullScreen));
    m_fullScreenButton->setToolTip(mediaText(playertexts::kFullScreen));
    m_failure->setText(mediaText(playertexts::kCannotPlay));
    refresh();
}

void TessaryVideoPlayer::setStyle(Style style)
{
    if (style == m_style)
        return;
    m_style = style;
    m_surface->setPassThrough(m_style == Style::thumbnail);
    m_failure->setFont(uiFont(m_style == Style::thumbnail ? 11 : 13, QFont::Medium));
    layoutChildren();
    refresh();
}

void TessaryVideoPlayer::setSound(bool sound)
{
    if (sound == m_sound)
        return;
    m_sound = sound;
    retranslate();
}

// Asks for the button's own hidden flag, not whether it is on screen, so the answer holds while
// the window is not shown. The other questions of this kind below work the same way.
bool TessaryVideoPlayer::fullScreenOffered() const
{
    return !m_fullScreenButton->isHidden();
}

// Kept here as well as in the controller, because showEvent passes the list on again.
void TessaryVideoPlayer::setKeep(QList<StoryboardCut> keep)
{
    m_keep = std::move(keep);
    m_controller->setKeep(m_keep);
}

void TessaryVideoPlayer::setPoster(const std::optional<QUrl> &poster)
{
    m_poster = poster;
    m_posterView->setURL(poster);
    refresh();
}

void TessaryVideoPlayer::setImagePipeline(ImagePipeline *pipeline)
{
    m_posterView->setPipeline(pipeline);
}

// During a drag the handle leads and the controller's time is ignored; no seek has happened yet,
// so the two may differ.
double TessaryVideoPlayer::shownTime() const
{
    return m_scrubbing ? m_scrubPosition : m_controller->currentTime();
}

QString TessaryVideoPlayer::currentTimeText() const
{
    return m_currentLabel->text();
}

bool TessaryVideoPlayer::posterShown() const
{
    return !m_posterView->isHidden();
}

bool TessaryVideoPlayer::controlsShown() const
{
    return !m_controls->isHidden();
}

bool TessaryVideoPlayer::silentPreviewBadgeShown() const
{
    return !m_badge->isHidden();
}

bool TessaryVideoPlayer::playMarkShown() const
{
    return !m_playMark->isHidden();
}

bool TessaryVideoPlayer::failureShown() const
{
    return !m_failure->isHidden();
}

QString TessaryVideoPlayer::failureText() const
{
    return m_failure->text();
}

// Works everything out from the current state and remembers nothing between calls, so a setter or
// signal may call it at any time once build has made the children.
void TessaryVideoPlayer::refresh()
{
    const bool playing = m_controller->isPlaying();
    m_posterView->setHidden(!m_poster || m_started);
    const bool thumbnail = m_style == Style::thumbnail;
    // Hovering alone is not enough: until the controller reports playback, a thumbnail under the
    // pointer still shows its play mark. Once the clip runs, the badge takes the mark's place, and
    // a failure hides the mark altogether.
    const bool previewing = thumbnail && m_hovering && playing;
    const bool failed = m_controller->hasFailed();
    m_failure->setHidden(!failed);
    m_badge->setHidden(!previewing);
    m_playMark->setHidden(!thumbnail || previewing || failed);
    // A sound has no picture to uncover: its bar stays.
    m_controls->setHidden(thumbnail || (!m_sound && !showsControls(m_hovering, playing, m_scrubbing)));

    // The bar is as wide as the view, so the view's width decides which items fit.
    const ControlBarItems items = controlBarItems(width(), m_sound);
    m_currentLabel->setVisible(items.currentTime);
    m_durationLabel->setVisible(items.duration);
    m_muteButton->setVisible(items.mute);
    m_fullScreenButton->setVisible(items.fullScreen);
    auto *row = static_cast<QHBoxLayout *>(m_bar->layout());
    row->setSpacing(items.spacing);
    row->setContentsMargins(items.padding, 0, items.padding, 0);

    const QColor glyph(255, 255, 255, int(255 * 0.92));
    m_playButton->setIcon(symbolIcon(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), glyph));
    const QString playText = mediaText(playing ? playertexts::kPause : playertexts::kPlay);
    m_playButton->setAccessibleName(playText);
    m_playButton->setToolTip(playText);
    const bool muted = m_controller->isMuted();
    m_muteButton->setIcon(
        symbolIcon(muted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill"), glyph));
    const QString muteText = mediaText(muted ? playertexts::kUnmute : playertexts::kMute);
    m_muteButton->setAccessibleName(muteText);
    m_muteButton->setToolTip(muteText);
    m_fullScreenButton->setIcon(symbolIcon(QStringLiteral("arrow.up.left.and.arrow.down.right"), glyph));

    const double shown = shownTime();
    const double duration = m_controller->duration();
    m_currentLabel->setText(timeText(shown));
    m_durationLabel->setText(timeText(duration));
    // In a drag neither range nor value is touched, or the next time report would pull the handle
    // out of the user's hand.
    if (!m_scrubbing) {
        // Without the blocker, setValue would emit valueChanged, whose handler takes a change
        // outside a drag for a wish to seek; playback would then seek to its own position at each
        // time report.
        const QSignalBlocker quiet(m_slider);
        // While the length is still 0 the range is 0 to 1000, so it is never empty. A clip of
        // 83.25 seconds gives 0 to 83250.
        m_slider->setRange(0, int(std::lround(std::max(duration, 1.0) * 1000)));
        // The cap of a million seconds makes at most 1,000,000,000 milliseconds, which still fits
        // an int.
        m_slider->setValue(int(std::lround(std::clamp(shown, 0.0, 1.0e6) * 1000)));
    }
    m_slider->setAccessibleDescription(timeText(shown) + QStringLiteral(" of ") + timeText(duration));
}

void TessaryVideoPlayer::layoutChildren()
{
    const QRect area = rect();
    m_surface->setGeometry(area);
    m_posterView->setGeometry(area);
    QRect mark(QPoint(), m_playMark->size());
    mark.moveCenter(area.center());
    m_playMark->setGeometry(mark);
    m_failure->setGeometry(area.adjusted(kBadgeInset, kBadgeInset, -kBadgeInset, -kBadgeInset));
    // QRect::right is the last pixel inside, hence the + 1. In a view 320 wide, a badge of 90
    // lands at 319 - 8 - 90 + 1 = 222 and leaves 8 pixels free on its right.
    m_badge->move(area.right() - kBadgeInset - m_badge->width() + 1, area.top() + kBadgeInset);
    const int controlsHeight = kGradientHeight + kBarHeight;
    // The strip sits on the bottom edge: in a view 180 high it begins at 80. In a view lower than
    // 100 the start is negative and the top of the gradient is cut off, while the bar keeps its
    // place.
    m_controls->setGeometry(0, height() - controlsHeight, width(), controlsHeight);
    m_bar->setGeometry(0, kGradientHeight, width(), kBarHeight);
    // Later calls land higher: the controls end on top, and the failure message covers the badge
    // and the mark. Surface and poster stay below them all.
    m_badge->raise();
    m_playMark->raise();
    m_failure->raise();
    m_controls->raise();
}

void TessaryVideoPlayer::toggleFullScreen()
{
    // Full screen applies to the whole top-level window that holds this view, not to the view
    // alone.
    QWidget *top = window();
    if (top == nullptr)
        return;
    if (top->isFullScreen())
        top->showNormal();
    else
        top->showFullScreen();
}

// In a thumbnail the pointer drives playback, with a preview starting on entry and ending on exit.
// In the full style it only decides whether the bar shows. An unchanged state returns early, so a
// preview is not started or stopped twice.
void TessaryVideoPlayer::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    if (m_style == Style::thumbnail) {
        if (hovering)
            m_controller->startPreview();
        else
            m_controller->stopPreview();
    }
    refresh();
}

void TessaryVideoPlayer::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void TessaryVideoPlayer::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void TessaryVideoPlayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Costs nothing when the list is unchanged, because the controller compares it with the one it
    // has and stops there.
    m_controller->setKeep(m_keep);
}

void TessaryVideoPlayer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised; playback
    // goes on then. Only a hide made by the program stops it.
    if (event->spontaneous())
        return;
    // The full style just pauses and keeps its position. A thumbnail ends its preview, which also
    // restores the mute state and returns to the start.
    if (m_style == Style::full) {
        if (PlayerEngine *player = m_controller->player())
            player->pause();
    } else
        m_controller->stopPreview();
}

void TessaryVideoPlayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
    // Needed after a resize because the set of bar items, their spacing and the padding depend on
    // the width.
    refresh();
    // The bar's items change with the width: place them now, not on the next pass of the event loop.
    m_bar->layout()->activate();
}

void TessaryVideoPlayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The black ground shows wherever the picture or the fitted poster leaves part of the view
    // uncovered.
    painter.fillRect(rect(), Qt::black);
}

} // namespace tessary
