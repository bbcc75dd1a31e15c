/*
 * Plays one scene's clip with its voice. The sheet builds two engines, gives them to a
 * NarrationPreviewPlayers it owns, and checks both addresses in its constructor; showEvent then
 * starts playback at most once, while hiding, closing or destroying the sheet stops it. With a
 * clip, a timer drives tick, which hands the clip's time and the speaking flag to
 * narrationPreviewTick and carries its answer out on both engines. Refused addresses and engine
 * failures end up in m_failure, and retranslate puts it on screen.
 */
#include "Tessary/narration/NarrationPreviewSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/media/ClipCache.h"
#include "Tessary/media/PlayerEngine.h"
#include "Tessary/media/QtPlayerEngine.h"
#include "Tessary/media/VideoSurface.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace tessary {

namespace {

// The English wording itself is the lookup key, so rewording a literal here also changes what is
// looked up.
QString text(const char *key)
{
    return AppLanguage::localized(QString::fromUtf8(key));
}

} // namespace

// Takes ownership of both engines, which must not be null: the other methods use them unchecked.
// The timer is only set up here; start sets it going.
NarrationPreviewPlayers::NarrationPreviewPlayers(std::unique_ptr<PlayerEngine> video, std::unique_ptr<PlayerEngine> audio,
    QObject *parent)
    : QObject(parent)
    , m_video(std::move(video))
    , m_audio(std::move(audio))
{
    m_timer.setInterval(kTickMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &NarrationPreviewPlayers::tick);
}

NarrationPreviewPlayers::~NarrationPreviewPlayers()
{
    // The engines are members and still exist while this body runs, so they can be paused here.
    stop();
}

void NarrationPreviewPlayers::start(const QUrl &video, const QUrl &voice, const NarrationPreviewTake &take, double volume)
{
    m_take = take;
    // Cleared so that the first tick sees a silent voice and can bring it in, even after an
    // earlier run ended while speaking.
    m_speaking = false;
    m_video->setSource(video);
    m_audio->setSource(voice);
    // The voice's level is set once for the whole run; the ticks change only the clip's.
    m_audio->setVolume(narrationVoiceVolume(volume));
    m_video->setVolume(1.0);
    m_timer.start();
    // Only the clip is played here. The voice stays silent until a tick answers with playVoiceAt.
    m_video->play();
}

void NarrationPreviewPlayers::startVoice(const QUrl &voice, double volume)
{
    // Ticks left over from an earlier start would judge the voice by the clip's time and could
    // pause it. With no tick to do so, the speaking flag is set by hand.
    m_timer.stop();
    m_speaking = true;
    m_audio->setSource(voice);
    m_audio->setVolume(narrationVoiceVolume(volume));
    m_audio->setPosition(0);
    m_audio->play();
}

void NarrationPreviewPlayers::tick()
{
    const double duration = m_video->duration();
    // A length that is not finite, zero or negative counts as unknown: NaN or 0 gives nullopt, 8.0
    // gives 8.0.
    const std::optional<double> known = std::isfinite(duration) && duration > 0 ? std::optional<double>(duration)
                                                                                : std::nullopt;
    const NarrationPreviewTick step = narrationPreviewTick(m_take, m_video->position(), known, m_speaking);
    // Kept for the next tick, which needs it to tell a voice that has to come in from one already
    // running.
    m_speaking = step.speaking;
    if (step.playVoiceAt) {
        // Placed before it is played, so nothing is heard from the old position. A start wins over
        // a pause if a step should carry both.
        m_audio->setPosition(*step.playVoiceAt);
        m_audio->play();
    } else if (step.pauseVoice) {
        m_audio->pause();
    }
    m_video->setVolume(step.clipVolume);
    // Comes after the step's own volume on purpose: the full level set here replaces it, so a clip
    // that starts over does not begin at the level of its last moment.
    if (step.loop) {
        m_video->setPosition(0);
        m_video->setVolume(1.0);
        m_video->play();
    }
}

void NarrationPreviewPlayers::stop()
{
    // The timer goes first, as a later tick could start either player again. Calling this
    // repeatedly is harmless: it pauses what is already paused.
    m_timer.stop();
    m_video->pause();
    m_audio->pause();
    m_speaking = false;
}

NarrationPreviewSheet::Services NarrationPreviewSheet::Services::program()
{
    Services services;
    services.makeClipEngine = [] { return std::make_unique<QtPlayerEngine>(); };
    services.makeVoiceEngine = [] { return std::make_unique<QtPlayerEngine>(nullptr, QtPlayerEngine::Content::soundOnly); };
    services.localURL = [](const QUrl &url) { return ClipCache::localClipURL(url); };
    // Read once, when the services are built, and then used for both address checks of the sheet.
    services.clipsFolder = ClipCache::programSettings().folder;
    return services;
}

NarrationPreviewSheet::NarrationPreviewSheet(NarrationPreviewRequest request, Services services,
    std::function<void()> close, QWidget *parent)
    : QWidget(parent)
    , m_request(std::move(request))
    , m_services(std::move(services))
    , m_closeRequest(std::move(close))
{
    setObjectName(QStringLiteral("NarrationPreviewSheet"));
    setFixedWidth(640);
    // An empty factory falls back to the Qt engine, so a caller can replace one engine and leave
    // the other out.
    std::unique_ptr<PlayerEngine> clip = m_services.makeClipEngine ? m_services.makeClipEngine()
                                                                   : std::make_unique<QtPlayerEngine>();
    std::unique_ptr<PlayerEngine> voice = m_services.makeVoiceEngine
        ? m_services.makeVoiceEngine()
        : std::make_unique<QtPlayerEngine>(nullptr, QtPlayerEngine::Content::soundOnly);
    // A child of the sheet: Qt deletes it after the sheet's own destructor body, so that body may
    // still call stop on it.
    m_players = new NarrationPreviewPlayers(std::move(clip), std::move(voice), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setFont(uiFont(15, QFont::DemiBold));
    header->addWidget(m_title, 1);
    m_close = new TessaryButton(ButtonKind::compactIcon, this);
    m_close->setObjectName(QStringLiteral("NarrationPreviewSheet.close"));
    m_close->setIcon(symbolIcon(QStringLiteral("xmark")));
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        // Playback stops before the request goes out, because the callback may end the sheet;
        // nothing of the sheet is used after it.
        m_players->stop();
        if (m_closeRequest)
            m_closeRequest();
    });
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_surface = new VideoSurface(this);
    m_surface->setMinimumSize(480, 300);
    m_surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_surface->setVideoSink(m_players->video().videoSink());
    // Without a shot there is nothing to show: the take is only heard.
    m_surface->setVisible(m_request.video.has_value());
    column->addWidget(m_surface, 1);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("NarrationPreviewSheet.caption"));
    m_caption->setFont(uiFont(11));
    column->addWidget(m_caption);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("NarrationPreviewSheet.message"));
    m_message->setFont(uiFont(11));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_message);

    // Only secure web addresses and the program's own copies of clips are opened.
    if (m_request.video)
        m_video = narrationPlayableURL(*m_request.video, m_services.clipsFolder);
    m_voice = narrationPlayableURL(m_request.voice, m_services.clipsFolder);
    // An empty m_video means either no shot or a refused address, and m_request.video tells the
    // two apart. With both addresses refused, only the clip is named.
    if (m_request.video && !m_video)
        m_failure = text("The clip's address is not a secure web address: it is not played.");
    else if (!m_voice)
        m_failure = text("The take's address is not a secure web address: it is not played.");
    connect(&m_players->video(), &PlayerEngine::failed, this,
        [this] { showFailure(text("The clip could not be played.")); });
    connect(&m_players->audio(), &PlayerEngine::failed, this,
        [this] { showFailure(text("The take could not be played.")); });
    // The labels' style sheets carry colours of the present scheme, so they have to be written
    // again when it changes.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &NarrationPreviewSheet::retranslate);
    retranslate();
}

NarrationPreviewSheet::~NarrationPreviewSheet()
{
    m_players->stop();
}

// Starts the players on the first show only. A refused clip address holds back the take as well:
// the voice alone is for scenes that have no clip at all.
void NarrationPreviewSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started || (m_request.video && !m_video) || !m_voice)
        return;
    m_started = true;
    // Local files are opened as they are, and so is everything when no localURL service was given.
    const auto open = [this](const QUrl &url) {
        return m_services.localURL && !url.isLocalFile() ? m_services.localURL(url) : url;
    };
    if (m_video)
        m_players->start(open(*m_video), open(*m_voice), m_request.take, m_request.volume);
    else
        m_players->startVoice(open(*m_voice), m_request.volume);
}

void NarrationPreviewSheet::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_players->stop();
}

void NarrationPreviewSheet::showFailure(const QString &failure)
{
    // The first failure stays. If the clip fails and then the take, the message still names the
    // clip.
    if (!m_failure)
        m_failure = failure;
    retranslate();
}

void NarrationPreviewSheet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Writes every text and colour again from the request, the scheme and m_failure. The constructor
// calls it last because it needs all the labels to exist.
void NarrationPreviewSheet::retranslate()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // The caption rules get the lookup as a function, so they can build from English wording and
    // still answer in the user's language.
    const auto looked = [](const QString &english) { return AppLanguage::localized(english); };
    m_title->setText(m_request.video ? text("Clip with its voice") : text("The take"));
    setWindowTitle(m_title->text());
    m_close->setToolTip(text("Close"));
    m_close->setAccessibleName(text("Close"));
    m_caption->setText(m_request.video
            ? narrationPreviewCaption(m_request.volume, m_request.take.duck, m_request.take.offset, looked)
            : narrationVoiceAloneCaption(m_request.volume, looked));
    m_caption->setStyleSheet(textColorRule(secondaryColor(scheme)));
    m_message->setStyleSheet(textColorRule(namedColor(NamedColor::appCoral, scheme)));
    m_message->setVisible(m_failure.has_value());
    m_message->setText(m_failure.value_or(QString()));
}

} // namespace tessary
