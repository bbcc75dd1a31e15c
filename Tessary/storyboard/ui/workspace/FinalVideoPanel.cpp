/*
 * Shows a storyboard's finished film as a card, the progress of its assembly, or nothing,
 * according to the inputs it holds. Inputs arrive through setInputs, called directly or by the
 * open storyboard's signals, and a change goes to rebuild, which picks the state and fills or
 * hides the two cards. The film card is made at the first film and refreshed in place afterwards,
 * so a playing film survives a new title or poster. The soundtrack button makes a round trip:
 * startSoundtrack locks it, the film's length is read off the main thread by default, and
 * finishSoundtrack picks the route and unlocks it. Language and colour changes come in through
 * retranslate and restyle, which do nothing until the film card exists.
 */
#include "Tessary/storyboard/ui/workspace/FinalVideoPanel.h"

#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/ClipPoster.h"
#include "Tessary/media/FrameGrabber.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/workspace/ExportPoller.h"
#include "Tessary/storyboard/ui/workspace/ExportProgressCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PaintedMark.h"
#include "Tessary/ui/Symbols.h"

#include <QFontMetricsF>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <cmath>
#include <limits>

namespace tessary {

namespace {

constexpr int kCardPadding = 20;
constexpr int kCardSpacing = 12;
constexpr qreal kCardRadius = 20;
// The pill's measures are used twice, by sizeHint to add up the width and by paintEvent to step
// from part to part. A new gap or part must go into both, or the title is cut off or sits off
// balance.
constexpr int kPillPadding = 12;
constexpr int kPillSpacing = 6;
constexpr int kPillIcon = 13;
constexpr int kSoundtrackHeight = 32;
constexpr int kLinkHeight = 30;
constexpr int kPlayCircle = 64;

// Looks the text up in the language current at the call, so a text set once stays in its old
// language until it is set again; retranslate does that for the card's titles.
QString localText(const char *key)
{
    return applicationText(QString::fromUtf8(key), AppLanguage::current());
}

// One source for the font, so that sizeHint measures the title with the same font that paintEvent
// draws it in.
QFont pillFont()
{
    return uiFont(12, QFont::DemiBold);
}

} // namespace

QCoro::Task<double> filmDuration(QUrl url)
{
    // The grabber is made, used and destroyed inside the worker, because opening and reading a
    // film can block and would freeze the window on the main thread.
    QFuture<double> reading = QtConcurrent::run([url] {
        // Nothing may leave the worker as an exception: QFuture would carry it over and throw it
        // again at the co_await, ending the caller's coroutine before it could unlock its button.
        // NaN stands for every failure instead.
        try {
            const mediacache::FrameGrabber grabber(url);
            return grabber.duration();
        } catch (...) {
            return std::numeric_limits<double>::quiet_NaN();
        }
    });
    const double duration = co_await reading;
    co_return duration;
}

// MARK: FinalVideoPillButton

FinalVideoPillButton::FinalVideoPillButton(QString symbol, int height, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(std::move(symbol))
    , m_height(height)
    , m_spinner(this)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(pillFont());
}

// The spinner takes room in front of the symbol, so a change of state alters the width as well as
// the picture; hence the new geometry besides the repaint. Setting the same state again does
// nothing.
void FinalVideoPillButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    m_spinner.setActive(busy);
    updateGeometry();
    update();
}

QSize FinalVideoPillButton::sizeHint() const
{
    // Padding on both sides, the symbol and the gap after it come to 24 + 13 + 6 = 43 px, and the
    // title's advance is added. A title of 100.2 px gives 143.2, rounded up to 144 so that its
    // last glyph is not clipped.
    const QFontMetricsF metrics(pillFont());
    qreal width = 2 * kPillPadding + kPillIcon + kPillSpacing + metrics.horizontalAdvance(text());
    if (m_busy)
        width += MiniSpinner::kSide + kPillSpacing;
    return QSize(int(std::ceil(width)), m_height);
}

void FinalVideoPillButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity holds for everything painted below, so the soundtrack button, disabled while it
    // measures, shows its spinner and title at half strength too.
    if (!isEnabled())
        painter.setOpacity(0.5);
    const ColorScheme colors = currentColorScheme();
    const QRectF bounds(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, withOpacity(primaryColor(colors), isDown() ? 0.12 : underMouse() ? 0.09 : 0.06));
    // x runs from left to right as the parts are drawn: the spinner if busy, then the symbol, then
    // the title in what is left. While busy, the symbol and title move right by exactly the amount
    // sizeHint adds.
    qreal x = kPillPadding;
    const qreal middle = bounds.height() / 2;
    if (m_busy) {
        m_spinner.paint(painter, QRectF(x, middle - MiniSpinner::kSide / 2.0, MiniSpinner::kSide, MiniSpinner::kSide),
            secondaryColor(colors));
        x += MiniSpinner::kSide + kPillSpacing;
    }
    const QPixmap icon = symbolIcon(m_symbol, primaryColor(colors)).pixmap(QSize(kPillIcon, kPillIcon), devicePixelRatioF());
    painter.drawPixmap(QPointF(x, middle - kPillIcon / 2.0), icon);
    x += kPillIcon + kPillSpacing;
    painter.setFont(pillFont());
    painter.setPen(primaryColor(colors));
    painter.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()), Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
        text());
}

// MARK: FinalFilmPoster

// The play mark over the poster: a circle of black at 55 % with the white play glyph, moved 2 px to the right.
class FinalFilmPoster::PlayCircle final : public PaintedMark {
public:
    explicit PlayCircle(QWidget *parent)
        : PaintedMark(QSize(kPlayCircle, kPlayCircle), parent)
    {
    }

protected:
    void paintMark(QPainter &painter) override
    {
        // The colours are taken from fixed schemes, not the current one, since the mark lies on a
        // picture and must look the same in light and dark mode.
        painter.setBrush(withOpacity(primaryColor(ColorScheme::light), 0.55));
        painter.drawEllipse(QRectF(rect()));
        constexpr int glyph = 24;
        const QPixmap play = symbolIcon(QStringLiteral("play.fill"), primaryColor(ColorScheme::dark))
                                 .pixmap(QSize(glyph, glyph), devicePixelRatioF());
        // The centred place for a 24 px glyph in the 64 px circle is 20, 20; the shift puts it at
        // 22, 20, because a triangle centred by its box looks too far left.
        painter.drawPixmap(QPointF((width() - glyph) / 2.0 + 2, (height() - glyph) / 2.0), play);
    }
};

// A poster picture wins over a poster clip; with neither, just the black ground is painted. The
// address and the playable flag are fixed for the widget's life, so setFilm makes a new poster
// when they change.
FinalFilmPoster::FinalFilmPoster(const std::optional<QUrl> &image, const std::optional<QUrl> &clip, bool playable,
    QWidget *parent)
    : QAbstractButton(parent)
    , m_playable(playable)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (image) {
        m_image = new CachedImageView(1024, this);
        m_image->setContentMode(ImageContentMode::fill);
        m_image->setPlaceholderColor(primaryColor(ColorScheme::light));
        m_image->setURL(image);
        // The picture covers the whole button; letting the mouse through it keeps presses,
        // hovering and the cursor with the button.
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else if (clip) {
        m_clip = new ClipPoster(this);
        m_clip->setURL(*clip);
        m_clip->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (playable) {
        m_circle = new PlayCircle(this);
        setCursor(Qt::PointingHandCursor);
        setToolTip(localText("Play the film"));
    } else {
        // A disabled button emits no clicked signal, so a film that cannot be played never asks
        // for the player.
        setEnabled(false);
    }
}

void FinalFilmPoster::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), primaryColor(ColorScheme::light));
}

// The children are in no layout, so their places are set here at every size. The circle is raised
// last to stay above the picture or clip frame.
void FinalFilmPoster::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    if (m_image)
        m_image->setGeometry(rect());
    if (m_clip)
        m_clip->setGeometry(rect());
    if (m_circle) {
        m_circle->move((width() - kPlayCircle) / 2, (height() - kPlayCircle) / 2);
        m_circle->raise();
    }
}

// MARK: FinalFilmPlayerArea

FinalFilmPlayerArea::FinalFilmPlayerArea(TessaryVideoPlayer::Services playerServices, QWidget *parent)
    : QWidget(parent)
    , m_playerServices(std::move(playerServices))
    , m_content(new QWidget(this))
{
    // Without this flag in the size policy, the card's layout would not ask heightForWidth, and
    // the area would not follow the 16:9 shape as the card gets wider.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
}

// The same address with a player keeps the player, even if the poster changed. The same address
// still on its poster is left alone if the poster is unchanged and gets a new one otherwise.
// Another address drops the player and starts from a poster again.
void FinalFilmPlayerArea::setFilm(const QUrl &url, const std::optional<QUrl> &posterImage,
    const std::optional<QUrl> &posterClip)
{
    const bool sameFilm = url == m_url && (m_poster || m_player);
    const bool samePoster = posterImage == m_posterImage && posterClip == m_posterClip;
    // Stored before the early return, so that the next call compares with the latest values even
    // when the widgets are kept.
    m_url = url;
    m_posterImage = posterImage;
    m_posterClip = posterClip;
    // A playing film keeps playing; only another film starts from its poster again.
    if (sameFilm && (m_player || samePoster))
        return;
    // Either pointer may be null here, as play clears the poster and a fresh area has neither;
    // deleting null does nothing. Deleting a widget also takes it out of the content's layout.
    delete m_player;
    m_player = nullptr;
    delete m_poster;
    m_poster = new FinalFilmPoster(posterImage, posterClip, isHTTPSAddress(url), m_content);
    m_content->layout()->addWidget(m_poster);
    connect(m_poster, &QAbstractButton::clicked, this, &FinalFilmPlayerArea::play);
    m_poster->show();
}

void FinalFilmPlayerArea::play()
{
    // A second press must not stack another player over the first, and the address is checked
    // again here so that the rule does not hang on the poster's disabled state alone.
    if (m_player || !isHTTPSAddress(m_url))
        return;
    m_player = new TessaryVideoPlayer(m_url, TessaryVideoPlayer::Style::full, true, {}, std::nullopt, m_content,
        m_playerServices);
    m_content->layout()->addWidget(m_player);
    m_player->show();
    // This runs inside the poster's own clicked signal, so deleting it at once would destroy the
    // sender while it is still on the stack. The pointer is cleared right away so that setFilm
    // cannot delete the poster a second time.
    if (m_poster)
        m_poster->deleteLater();
    m_poster = nullptr;
}

// A width of 640 gives 360. A width of 1000 gives 562.5, rounded to 563 and held to 500; from
// there on the film is narrower than the area, which filmRect works out.
int FinalFilmPlayerArea::heightForWidth(int width) const
{
    return std::min(kMaximumHeight, int(std::lround(width * 9.0 / 16.0)));
}

QSize FinalFilmPlayerArea::sizeHint() const
{
    return QSize(640, 360);
}

// Works back from the height to the width. An area of 1000 by 500 gives a film of 889 by 500: at x
// 0 when reading left to right, at 1000 - 889 = 111 when reading right to left. An area squeezed
// to 1000 by 300 gives 533 by 300. The film is never wider or higher than the area.
QRect FinalFilmPlayerArea::filmRect() const
{
    const int height = std::min(this->height(), heightForWidth(width()));
    const int filmWidth = std::min(width(), int(std::lround(height * 16.0 / 9.0)));
    const int x = layoutDirection() == Qt::RightToLeft ? width() - filmWidth : 0;
    return QRect(x, 0, filmWidth, height);
}

void FinalFilmPlayerArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Moves the content widget, not the poster or player: those fill it through its layout, so both
// get the same frame and corners.
void FinalFilmPlayerArea::place()
{
    const QRect film = filmRect();
    m_content->setGeometry(film);
    QPainterPath rounded;
    // The path starts at 0, 0 and not at the film's corner, because a mask is given in the
    // widget's own coordinates; in a right-to-left layout the film's x would otherwise cut away
    // part of it. The mask depends on the size, so it is made anew at every resize.
    rounded.addRoundedRect(QRectF(0, 0, film.width(), film.height()), kCornerRadius, kCornerRadius);
    m_content->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

// MARK: FinalVideoPanel

FinalVideoPanel::Services FinalVideoPanel::Services::program(AppModel &model)
{
    Services services;
    services.measureDuration = filmDuration;
    services.player = TessaryVideoPlayer::Services::program();
    services.download = MediaDownload::Settings::program(model.environment().fileChooser);
    // The services can outlive the projects object, so it is held weakly; once it is gone there is
    // no project page, and refreshFilmCard hides the links row.
    services.projectPage = [projects = QPointer<StoryboardProjects>(StoryboardProjects::of(model))](
                               const StoryboardProject &project) -> std::optional<QUrl> {
        return projects ? projects->webProjectURL(project) : std::nullopt;
    };
    services.openURL = [opener = model.environment().browserOpener](const QUrl &url) {
        return opener && opener->open(url);
    };
    return services;
}

FinalVideoPanel::FinalVideoPanel(AppModel &model, QWidget *parent)
    : FinalVideoPanel(model, Services::program(model), parent)
{
}

// The export card is built from the poller, so m_poller has to stay declared before m_exportCard:
// members are initialised in the order of their declaration. Both are children of the panel, which
// deletes them.
FinalVideoPanel::FinalVideoPanel(AppModel &model, Services services, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_services(std::move(services))
    , m_poller(new ExportPoller(model, this))
    , m_exportCard(new ExportProgressCard(*m_poller, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_exportCard);
    // The cards keep their own height; a taller panel leaves the room below them.
    layout->addStretch(1);
    m_exportCard->hide();
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &FinalVideoPanel::restyle);
    connect(&AppLanguageState::shared(), &AppLanguageState::languageChanged, this, &FinalVideoPanel::retranslate);
}

FinalVideoPanel::~FinalVideoPanel() = default;

// The first call goes through even when its inputs equal the default ones; after that, equal
// inputs cost nothing. The storyboard's signals can therefore fire often without touching the
// cards.
void FinalVideoPanel::setInputs(const FinalVideoInputs &inputs)
{
    if (m_hasInputs && inputs == m_inputs)
        return;
    m_inputs = inputs;
    m_hasInputs = true;
    rebuild();
}

// Without an open storyboard the default inputs are set, so the film of a closed one does not stay
// on show.
void FinalVideoPanel::followOpenStoryboard()
{
    StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (!projects)
        return;
    // The raw pointer is good for as long as the lambda can be called: the projects object is the
    // sender, and both connections end with it or with the panel. The direct call at the end fills
    // the panel at once rather than at the next signal.
    const auto follow = [this, projects] { setInputs(finalVideoInputs(*projects).value_or(FinalVideoInputs{})); };
    connect(projects, &StoryboardProjects::openStoryboardChanged, this, follow);
    connect(projects, &StoryboardProjects::projectsChanged, this, follow);
    follow();
}

// The film card is hidden, not deleted, in the other two states, so its parts and their pointers
// remain valid from the first film on. It is refreshed before it is shown, so that it does not
// come up with the previous film.
void FinalVideoPanel::rebuild()
{
    switch (state()) {
    case FinalVideoPanelState::film:
        m_exportCard->hide();
        if (!m_filmCard)
            buildFilmCard();
        refreshFilmCard();
        m_filmCard->show();
        break;
    case FinalVideoPanelState::exporting:
        if (m_filmCard)
            m_filmCard->hide();
        m_exportCard->setSubject(m_inputs.project.id, m_inputs.url, m_inputs.sceneCount);
        m_exportCard->show();
        break;
    case FinalVideoPanelState::empty:
        if (m_filmCard)
            m_filmCard->hide();
        m_exportCard->hide();
        break;
    }
}

// Runs once, at the first film. The download button is missing here because it needs an address
// and a file name; refreshFilmCard adds it. Texts and colours are left to retranslate at the end.
void FinalVideoPanel::buildFilmCard()
{
    m_filmCard = new StoryboardCardFrame(kCardRadius, this);
    // Index 0 puts the card above the export card and the stretch that the constructor added.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_filmCard);
    auto *column = new QVBoxLayout(m_filmCard);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(kCardSpacing);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    m_headingIcon = new QLabel(m_filmCard);
    m_headingIcon->setFixedSize(15, 15);
    m_heading = new QLabel(m_filmCard);
    m_heading->setFont(uiFont(15, QFont::Bold));
    heading->addWidget(m_headingIcon);
    heading->addWidget(m_heading);
    heading->addStretch(1);
    column->addLayout(heading);

    m_playerArea = new FinalFilmPlayerArea(m_services.player, m_filmCard);
    column->addWidget(m_playerArea);

    m_actions = new QWidget(m_filmCard);
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_soundtrack = new FinalVideoPillButton(QStringLiteral("music.note"), kSoundtrackHeight, m_actions);
    connect(m_soundtrack, &QAbstractButton::clicked, this, &FinalVideoPanel::startSoundtrack);
    actions->addWidget(m_soundtrack);
    actions->addStretch(1);
    column->addWidget(m_actions);

    m_links = new QWidget(m_filmCard);
    auto *links = new QHBoxLayout(m_links);
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(8);
    m_publish = new FinalVideoPillButton(QStringLiteral("paperplane"), kLinkHeight, m_links);
    m_subtitles = new FinalVideoPillButton(QStringLiteral("captions.bubble"), kLinkHeight, m_links);
    m_dub = new FinalVideoPillButton(QStringLiteral("person.wave.2"), kLinkHeight, m_links);
    for (FinalVideoPillButton *link : {m_publish, m_subtitles, m_dub})
        links->addWidget(link);
    links->addStretch(1);
    // The targets are read at the press, not captured now, because each refresh replaces them. The
    // publish address is a plain one and is wrapped to match the other two, which can be missing.
    connect(m_publish, &QAbstractButton::clicked, this, [this] {
        openLink(m_linkTargets ? std::optional<QUrl>(m_linkTargets->publish) : std::nullopt);
    });
    connect(m_subtitles, &QAbstractButton::clicked, this,
        [this] { openLink(m_linkTargets ? m_linkTargets->subtitles : std::nullopt); });
    connect(m_dub, &QAbstractButton::clicked, this, [this] { openLink(m_linkTargets ? m_linkTargets->dub : std::nullopt); });
    column->addWidget(m_links);

    m_note = new QLabel(m_filmCard);
    m_note->setFont(uiFont(11));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->hide();
    column->addWidget(m_note);
    retranslate();
}

// Brings the card in line with m_inputs, part by part. Each part decides for itself what to keep,
// so a new title replaces the download button but leaves a playing film alone.
void FinalVideoPanel::refreshFilmCard()
{
    if (!m_filmCard || !m_inputs.url)
        return;
    const QUrl film = *m_inputs.url;
    m_playerArea->setFilm(film, m_inputs.posterImage, m_inputs.posterClip);

    const QString name = suggestedFileName(m_inputs.title, QStringLiteral("mp4"));
    if (!m_download || m_downloadName != name || m_downloadURL != film) {
        // The button saves one address under one name: another film or title gets a new one.
        delete m_download;
        m_download = new DownloadFileButton(film, name, true, m_actions, m_services.download);
        m_downloadName = name;
        m_downloadURL = film;
        // Index 0 keeps the button in front of the soundtrack button, which was added to the row
        // when the card was built.
        static_cast<QHBoxLayout *>(m_actions->layout())->insertWidget(0, m_download);
    }

    // Without a model, its runs or a route function there is no music tool, and
    // soundtrackButtonShown decides with none.
    GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
    const std::optional<MCPTool> musicTool = runs && runs->musicRoute ? runs->musicRoute() : std::nullopt;
    m_soundtrack->setVisible(soundtrackButtonShown(musicTool, film));

    // No project page means no targets, and the whole row is hidden. The publish link has no
    // switch of its own, since its address exists whenever there are targets.
    m_linkTargets = finalVideoLinks(m_services.projectPage ? m_services.projectPage(m_inputs.project) : std::nullopt, film);
    m_links->setVisible(m_linkTargets.has_value());
    m_subtitles->setVisible(m_linkTargets && m_linkTargets->subtitles);
    m_dub->setVisible(m_linkTargets && m_linkTargets->dub);
    restyle();
}

void FinalVideoPanel::startSoundtrack()
{
    if (m_measuring || !m_inputs.url)
        return;
    // Set before the coroutine starts, so a further call while a reading is under way returns at
    // the check above. finishSoundtrack clears it.
    m_measuring = true;
    m_soundtrack->setBusy(true);
    m_soundtrack->setEnabled(false);
    // A note left by an earlier try would otherwise stand beside the running spinner.
    setNote(std::nullopt);
    std::function<QCoro::Task<double>(QUrl)> measure = m_services.measureDuration;
    if (!measure)
        measure = filmDuration;
    // The lambda captures nothing and takes parameters instead: parameters are copied into the
    // coroutine's frame, whereas captures would die with the lambda at the end of this statement,
    // before the reading is done. The weak pointer covers a panel closed meanwhile; the result is
    // then dropped.
    [](QPointer<FinalVideoPanel> self, std::function<QCoro::Task<double>(QUrl)> measure, QUrl url) -> QCoro::Task<> {
        const double duration = co_await measure(url);
        if (self)
            self->finishSoundtrack(duration);
    }(QPointer<FinalVideoPanel>(this), std::move(measure), *m_inputs.url);
}

void FinalVideoPanel::finishSoundtrack(double duration)
{
    // Looked up now rather than passed along, since the model may have gone during the reading. If
    // anything needed is missing, the route is skipped but the button is still unlocked below.
    GenerationRuns *runs = m_model ? GenerationRuns::of(*m_model) : nullptr;
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    if (runs && projects && m_inputs.url) {
        const SoundtrackRoute route = soundtrackRoute(duration, projects->storyboardScenes());
        switch (route.kind) {
        case SoundtrackRoute::Kind::wholeFilm:
            runs->makeSoundtrack(*m_inputs.url, m_inputs.title, m_inputs.posterImage);
            break;
        case SoundtrackRoute::Kind::frames:
            // Called just when the function is set. The logline goes along if there is a
            // storyboard snapshot, and none otherwise.
            if (runs->makeSoundtrackFromFrames) {
                const auto &snapshot = projects->storyboardSnapshot();
                runs->makeSoundtrackFromFrames(route.frames, m_inputs.title, snapshot ? snapshot->logline : std::nullopt);
            }
            break;
        case SoundtrackRoute::Kind::note:
            setNote(soundtrackNoteText(AppLanguage::current()));
            break;
        }
    }
    // Every route comes through here, so no outcome leaves the button disabled or the spinner
    // turning.
    m_measuring = false;
    if (m_soundtrack) {
        m_soundtrack->setBusy(false);
        m_soundtrack->setEnabled(true);
    }
}

void FinalVideoPanel::setNote(std::optional<QString> note)
{
    m_noteText = std::move(note);
    if (!m_note)
        return;
    m_note->setText(m_noteText.value_or(QString()));
    // Without a text the label is hidden, not just emptied, so that the column keeps no blank row
    // for it.
    m_note->setVisible(m_noteText.has_value());
}

// A missing target, an address the desktop browser is not meant for, or an unset openURL ends the
// press without a message.
void FinalVideoPanel::openLink(const std::optional<QUrl> &url)
{
    // Only the web: a project page from the configuration must not open a file or another program.
    if (!url || !opensInDesktopBrowser(*url) || !m_services.openURL)
        return;
    (void)m_services.openURL(*url);
}

// Called when the language changes and at the end of buildFilmCard, which relies on it for the
// first texts. A change that comes before the card exists needs no handling, as the card is built
// in the language of that time.
void FinalVideoPanel::retranslate()
{
    if (!m_filmCard)
        return;
    m_heading->setText(localText("Final Video"));
    m_soundtrack->setText(localText("Make a soundtrack"));
    m_soundtrack->setToolTip(localText("Open Music with this film as Inspo. Inspo takes a video up to 241 seconds."));
    m_publish->setText(localText("Publish to YouTube / Instagram"));
    m_subtitles->setText(localText("Add Subtitles"));
    m_dub->setText(localText("Replace voices"));
    for (FinalVideoPillButton *link : {m_publish, m_subtitles, m_dub}) {
        link->setToolTip(localText("Opens on the web"));
        // A pill's width follows from its title, so the row is told to ask for the size again.
        link->updateGeometry();
    }
    m_soundtrack->updateGeometry();
    restyle();
}

// Sets what was fixed under the old scheme: the icon's pixmap and the label colours. The pills
// read the current scheme whenever they paint, so the repaint at the end is enough for them.
void FinalVideoPanel::restyle()
{
    if (!m_filmCard)
        return;
    const ColorScheme colors = currentColorScheme();
    m_headingIcon->setPixmap(symbolIcon(QStringLiteral("film"), primaryColor(colors))
                                 .pixmap(QSize(15, 15), devicePixelRatioF()));
    setTextColor(m_heading, primaryColor(colors));
    setTextColor(m_note, StoryboardPalette::red());
    update();
}

} // namespace tessary
