/*
 * Shows the state of a player it does not own and turns clicks and slider moves into calls on it.
 * Control runs in a circle: a button or the slider calls the player, the player emits stateChanged
 * or timeChanged, and followState or followTime then redraws the widgets, so the click handlers
 * leave the widgets alone. A flag held while the code moves the slider keeps that redraw from
 * coming back as a seek. The player is held by a QPointer, which turns null when the player is
 * destroyed, and the slots check it before use.
 */
#include "Tessary/music/tracks/MusicPlayerBar.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/music/tracks/MusicCoverView.h"
#include "Tessary/music/tracks/MusicPlayer.h"
#include "Tessary/music/tracks/MusicTrackTexts.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr int kCoverSide = 40;
constexpr int kTitlesWidth = 190;
constexpr int kPlaySide = 34;
constexpr int kPlaySymbol = 15;
constexpr int kCloseSymbol = 10;

// The slider counts milliseconds.
int sliderUnits(double seconds)
{
    // Rounding rather than truncating keeps the trip through seconds stable: a handle at 12345
    // seeks to 12.345 s, and that time maps back to 12345 even if the product lands a hair below
    // it. Negative times become 0.
    return int(std::lround(std::max(0.0, seconds) * 1000));
}

// Keeps the alpha channel, as #AARRGGBB, which a plain name() would drop; the translucent button
// background depends on it.
QString rgba(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

} // namespace

// The child widgets get the bar as parent, so Qt deletes them with it. The cover starts from an
// empty asset, which followState replaces once there is a current track.
MusicPlayerBar::MusicPlayerBar(MusicPlayer &player, QWidget *parent)
    : QWidget(parent)
    , m_player(&player)
    , m_cover(new MusicCoverView(MusicCover{GeneratedAsset{}, kCoverSide}, this))
    , m_title(new QLabel(this))
    , m_version(new QLabel(this))
    , m_playPause(new QToolButton(this))
    , m_elapsed(new QLabel(this))
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_total(new QLabel(this))
    , m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("MusicPlayerBar"));
    m_cover->setObjectName(QStringLiteral("MusicPlayerBar.cover"));
    m_title->setObjectName(QStringLiteral("MusicPlayerBar.title"));
    m_version->setObjectName(QStringLiteral("MusicPlayerBar.version"));
    m_playPause->setObjectName(QStringLiteral("MusicPlayerBar.playPause"));
    m_elapsed->setObjectName(QStringLiteral("MusicPlayerBar.elapsed"));
    m_slider->setObjectName(QStringLiteral("MusicPlayerBar.slider"));
    m_total->setObjectName(QStringLiteral("MusicPlayerBar.total"));
    m_close->setObjectName(QStringLiteral("MusicPlayerBar.close"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addWidget(m_cover);

    auto *titles = new QWidget(this);
    // A fixed width keeps the controls to the right in place when titles of different length
    // follow each other.
    titles->setFixedWidth(kTitlesWidth);
    auto *column = new QVBoxLayout(titles);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_title->setFont(uiFont(12, QFont::DemiBold));
    // Plain text stops QLabel from reading a title that contains tags as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_version->setFont(uiFont(10));
    m_version->setTextFormat(Qt::PlainText);
    column->addStretch(1);
    column->addWidget(m_title);
    column->addWidget(m_version);
    column->addStretch(1);
    row->addWidget(titles);

    m_playPause->setFixedSize(kPlaySide, kPlaySide);
    m_playPause->setIconSize(QSize(kPlaySymbol, kPlaySymbol));
    m_playPause->setAutoRaise(true);
    m_playPause->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_playPause);

    m_elapsed->setFont(monospaceFont(10));
    m_total->setFont(monospaceFont(10));
    row->addWidget(m_elapsed);
    m_slider->setMinimumWidth(80);
    m_slider->setAttribute(Qt::WA_MacSmallSize);
    // The slider alone has a stretch factor, so it takes up the width the other parts leave.
    row->addWidget(m_slider, 1);
    row->addWidget(m_total);

    m_close->setIconSize(QSize(kCloseSymbol, kCloseSymbol));
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_close);

    connect(m_playPause, &QToolButton::clicked, this, [this] {
        if (m_player)
            m_player->toggle();
    });
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_player)
            m_player->close();
    });
    // Fires for drags, clicks and keys alike, and also for changes made by followTime, which the
    // flag filters out.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_settingSlider && m_player)
            m_player->seek(value / 1000.0);
    });
    connect(&player, &MusicPlayer::stateChanged, this, &MusicPlayerBar::followState);
    connect(&player, &MusicPlayer::timeChanged, this, &MusicPlayerBar::followTime);
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &MusicPlayerBar::restyle);
    restyle();
    followState();
    // Needed even after followState, which returns early without a track and so would leave the
    // buttons and slider without names.
    retranslate();
}

// Also the one place that sets the title text, so followState relies on it to show a new track.
// The button's name follows the playing state, which is why it is renewed on each state change
// too.
void MusicPlayerBar::retranslate()
{
    const bool playing = m_player && m_player->playing();
    setControlName(*m_playPause, AppLanguage::localized(playing ? QStringLiteral("Pause") : QStringLiteral("Play")));
    setControlName(*m_close, AppLanguage::localized(QStringLiteral("Close the player")));
    m_slider->setAccessibleName(AppLanguage::localized(QStringLiteral("Position")));
    if (m_player && m_player->current())
        m_title->setText(trackTitle(*m_player->current()));
}

void MusicPlayerBar::followState()
{
    const std::optional<GeneratedAsset> current = m_player ? m_player->current() : std::nullopt;
    // Without a track the bar hides and keeps its old contents, which are replaced before they
    // matter again.
    setVisible(current.has_value());
    if (!current)
        return;
    m_cover->setCover(MusicCover{*current, kCoverSide});
    const std::optional<QString> version = musicVersionLabel(*current);
    m_version->setText(version.value_or(QString()));
    m_version->setVisible(version.has_value());
    const bool playing = m_player->playing();
    m_playPause->setIcon(symbolIcon(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")));
    retranslate();
    followTime();
}

void MusicPlayerBar::followTime()
{
    if (!m_player)
        return;
    // An unknown length is 0; the floor of one second keeps the range from collapsing to a single
    // point. The label below still shows the real length.
    const double upper = std::max(m_player->duration(), 1.0);
    m_elapsed->setText(formatTrackTime(m_player->time()));
    m_total->setText(formatTrackTime(m_player->duration()));
    // The person's drag is not pulled back by the ticks while the handle is held.
    if (m_slider->isSliderDown())
        return;
    // Both calls can emit valueChanged: if the handle is at 180000 and the range shrinks to
    // 120000, Qt clamps the value, and without the flag that would seek to 120 s. With a length of
    // 200.5 s and a time of 50.25 s the range is 0 to 200500 and the value 50250.
    m_settingSlider = true;
    m_slider->setRange(0, sliderUnits(upper));
    m_slider->setValue(sliderUnits(std::min(m_player->time(), upper)));
    m_settingSlider = false;
}

// Style sheets hold fixed colours, so they are built again for each colour scheme; paintEvent
// reads the scheme itself and just needs the update.
void MusicPlayerBar::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(primaryColor(scheme))));
    const QString secondary = QStringLiteral("color: %1;").arg(rgba(secondaryColor(scheme)));
    m_version->setStyleSheet(secondary);
    m_elapsed->setStyleSheet(secondary);
    m_total->setStyleSheet(secondary);
    m_playPause->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; background: %2; }")
                                   .arg(kPlaySide / 2)
                                   .arg(rgba(withOpacity(primaryColor(scheme), 0.08))));
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_close->setIcon(symbolIcon(QStringLiteral("xmark")));
    followState();
    update();
}

void MusicPlayerBar::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    QPainter painter(this);
    painter.fillRect(rect(), namedColor(NamedColor::appPanel, scheme));
    // Drawn after the panel fill, which would otherwise cover this one-pixel line along the top
    // edge.
    painter.fillRect(QRect(0, 0, width(), 1), withOpacity(primaryColor(scheme), 0.12));
}

} // namespace tessary
