/*
 * Shows one generation of the chat in a rounded box: the picture or clip, a moving backdrop while
 * it is made, or a failure, with a row of actions below when there is media. The constructor picks
 * the asset and the look once, then runs build, retranslate and restyle in that order. build makes
 * just the widgets this look needs, so later methods test the pointers. A download runs as a
 * coroutine that reports through m_saving, m_saved and m_downloadFailure, which refreshActions
 * turns into texts. Mouse events of the media arrive in eventFilter, which handles the menu,
 * dragging and the click on a picture.
 */
#include "Tessary/chat/ui/ChatGenerationFrame.h"

#include "Tessary/chat/core/StableIDs.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/mcp/MediaLinkRule.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/MagicBackdrop.h"
#include "Tessary/ui/RoundedClip.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/ToolbarGlyphButton.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessary::GeneralChat {

namespace {

constexpr int kBoxWidth = 420;
constexpr int kBoxHeight = 520;
constexpr qreal kCornerRadius = 12;

QString text(const char *key)
{
    return mcp::clientText(key);
}

// Keeps the order of the list: if the first link is not fetchable and the second is, the second is
// returned. An empty list gives nullopt.
std::optional<QUrl> firstFetchable(const std::vector<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (isFetchableMediaLink(url))
            return url;
    }
    return std::nullopt;
}

// The box: clipped to rounded corners and outlined with a faint line of the primary colour.
class MediaBox final : public RoundedClip {
public:
    explicit MediaBox(QWidget *parent) : RoundedClip(kCornerRadius, parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The outline is drawn by the frame above the contents (see Outline).
    }
};

// The 1-point outline over the box's contents.
class Outline final : public QWidget {
public:
    // The outline covers the whole box, so it lets mouse events through to the picture, player and
    // buttons beneath it.
    explicit Outline(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withOpacity(primaryColor(Appearance::instance().colorScheme()), 0.08), 1));
        painter.setBrush(Qt::NoBrush);
        // A 1-point pen is centred on its path. Moved in by half a point, the line of a 420 wide
        // box runs from 0.5 to 419.5 and stays inside the widget instead of losing half its width
        // at the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    }
};

// Labels paint with WindowText and buttons with ButtonText, so setting these roles together lets
// one helper serve both.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace

// Media comes before the state: "failed" with a usable link still shows the result, with the last
// flag set. Without an asset, "failed" or unusable media gives the failure look. A state not known
// here falls through to the creating look, where "generating" alone sets the middle flag.
GenerationFrameLook generationFrameLook(const QString &state, bool hasAsset, bool hasUnusableMedia)
{
    const bool failed = state == QLatin1String("failed");
    if (hasAsset)
        return {GenerationFrameContent::result, false, failed};
    if (failed || hasUnusableMedia)
        return {GenerationFrameContent::failure, false, true};
    return {GenerationFrameContent::creating, state == QLatin1String("generating"), false};
}

QSize generationBoxSize(const QString &aspect)
{
    const double ratio = aspectRatioValue(aspect).value_or(1.0);
    // Written as !(ratio > 0) so that NaN is caught as well; ratio <= 0 is false for NaN and would
    // let it through to the division.
    if (!(ratio > 0) || !std::isfinite(ratio))
        return {kBoxWidth, kBoxWidth};
    if (kBoxWidth / ratio > kBoxHeight)
        return {int(std::lround(kBoxHeight * ratio)), kBoxHeight};
    return {kBoxWidth, int(std::lround(kBoxWidth / ratio))};
}

QString generationElapsedText(const QDateTime &start, const QDateTime &now)
{
    const qint64 milliseconds = start.msecsTo(now);
    // A start later than now gives a negative difference and shows 0:00. There is no hours part:
    // 65000 ms gives 1:05 and 3725000 ms gives 62:05.
    const qint64 seconds = milliseconds < 1000 ? 0 : milliseconds / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

// The engine's name is left out when it is not known, so the caption is then "Creating… · 16:9"
// for a 16:9 shape.
QString generationCaption(const std::optional<QString> &providerName, const QString &aspect)
{
    QStringList parts{text("Creating…")};
    if (providerName)
        parts << *providerName;
    parts << aspect;
    return parts.join(QStringLiteral(" · "));
}

// The error's raw text goes through classifyFailureMessage, and its message is what the person
// reads; the general sentence stands in when the generation carries no error.
QString generationFailureText(const Generation &generation)
{
    if (generation.error)
        return classifyFailureMessage(*generation.error).message;
    return text("It did not work this time.");
}

GeneratedAsset generationAsset(const GenerationFrameInputs &inputs, const QUrl &url, MediaKind kind, const QDateTime &now)
{
    GeneratedAsset asset;
    asset.id = nameBasedUUID(url);
    asset.createdAt = now;
    // A link without an entry leaves remoteID empty. copyLink then copies the media's own address
    // and reports no share.
    if (const auto found = inputs.mediaIDs.constFind(url); found != inputs.mediaIDs.constEnd())
        asset.remoteID = *found;
    asset.kind = kind;
    const QString file = url.fileName();
    // Cuts the last extension: "clip.final.mp4" becomes "clip.final". Testing for a dot above 0
    // keeps a name such as ".mp4" whole, which would otherwise leave an empty title.
    const qsizetype dot = file.lastIndexOf(u'.');
    asset.title = dot > 0 ? file.left(dot) : file;
    asset.sourceURL = url;
    asset.providerName = inputs.providerName.value_or(QStringLiteral("Vemaris"));
    asset.prompt = inputs.prompt;
    asset.aspectRatio = inputs.aspect;
    return asset;
}

// Videos are tried first, so a generation with both a fetchable clip and a fetchable picture is
// shown as the clip.
std::optional<GeneratedAsset> generationFrameAsset(const GenerationFrameInputs &inputs, const QDateTime &now)
{
    if (const std::optional<QUrl> clip = firstFetchable(inputs.videos))
        return generationAsset(inputs, *clip, MediaKind::video, now);
    if (const std::optional<QUrl> picture = firstFetchable(inputs.images))
        return generationAsset(inputs, *picture, MediaKind::image, now);
    return std::nullopt;
}

ChatGenerationFrame::ChatGenerationFrame(GenerationFrameInputs inputs, ChatGenerationFrameServices services,
    QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_services(std::move(services))
{
    // These three services get a default here, so copyLink and sleeper can be used later without a
    // test. The others may stay empty and are tested where they are used.
    if (!m_services.sleeper)
        m_services.sleeper = std::make_shared<SystemSleeper>();
    if (!m_services.showInFolder) {
        m_services.showInFolder = [](const QString &path) {
            showInFolder(path, QDBusConnection::sessionBus(), [](const QUrl &url) { return QDesktopServices::openUrl(url); });
        };
    }
    if (!m_services.copyLink)
        m_services.copyLink = [](const QUrl &url) { QApplication::clipboard()->setText(url.toString()); };
    m_asset = generationFrameAsset(m_inputs, now());
    // True when links came but not one was fetchable. With both lists empty it is false, and the
    // state alone decides the look.
    const bool unusable = !m_asset && (!m_inputs.images.empty() || !m_inputs.videos.empty());
    m_look = generationFrameLook(m_inputs.generation.state, m_asset.has_value(), unusable);
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &ChatGenerationFrame::refreshElapsed);
    // The order matters: build makes the widgets, and retranslate and restyle then fill in the
    // texts and colours of those that exist.
    build();
    retranslate();
    restyle();
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &ChatGenerationFrame::restyle);
}

// runDownload holds its own share of this flag, so it can still read it after the frame is gone
// and stop before touching a member.
ChatGenerationFrame::~ChatGenerationFrame()
{
    *m_alive = false;
}

QDateTime ChatGenerationFrame::now() const
{
    return m_services.now ? m_services.now() : QDateTime::currentDateTimeUtc();
}

// Runs once, from the constructor. The box has a fixed size, so its direct children are placed by
// geometry and need no layout. They stack in the order they are made: backdrop, content, then the
// elapsed time, with the outline raised above them.
void ChatGenerationFrame::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    const QSize boxSize = generationBoxSize(m_inputs.aspect);
    m_box = new MediaBox(this);
    m_box->setObjectName(QStringLiteral("generationBox"));
    m_box->setFixedSize(boxSize);
    column->addWidget(m_box, 0, Qt::AlignLeft);

    m_backdrop = new MagicBackdrop(m_box);
    m_backdrop->setGeometry(m_box->rect());
    m_backdrop->setWorking(m_look.working);
    m_backdrop->setDimmed(m_look.dimmed);

    auto *content = new QWidget(m_box);
    content->setGeometry(m_box->rect());
    content->setAttribute(Qt::WA_TranslucentBackground);
    switch (m_look.content) {
    case GenerationFrameContent::creating: {
        auto *stack = new QVBoxLayout(content);
        stack->setContentsMargins(16, 0, 16, 0);
        stack->setSpacing(8);
        stack->addStretch();
        m_kindSymbol = new QLabel(content);
        m_kindSymbol->setAlignment(Qt::AlignCenter);
        stack->addWidget(m_kindSymbol);
        m_caption = new QLabel(content);
        m_caption->setObjectName(QStringLiteral("caption"));
        m_caption->setTextFormat(Qt::PlainText);
        m_caption->setAlignment(Qt::AlignCenter);
        m_caption->setWordWrap(true);
        m_caption->setFont(uiFont(12.5, QFont::Medium));
        stack->addWidget(m_caption);
        stack->addStretch();
        // Without a known start there is no time label, and showEvent then leaves the clock
        // stopped.
        if (m_inputs.startedAt) {
            m_elapsed = new QLabel(m_box);
            m_elapsed->setObjectName(QStringLiteral("elapsed"));
            m_elapsed->setTextFormat(Qt::PlainText);
            m_elapsed->setFont(monospaceFont(11));
            m_elapsed->setAlignment(Qt::AlignCenter);
            m_elapsed->setGeometry(0, boxSize.height() - 10 - 16, boxSize.width(), 16);
            refreshElapsed();
        }
        break;
    }
    case GenerationFrameContent::failure: {
        auto *stack = new QVBoxLayout(content);
        stack->setContentsMargins(18, 0, 18, 0);
        stack->setSpacing(10);
        stack->addStretch();
        m_failureSymbol = new QLabel(content);
        m_failureSymbol->setAlignment(Qt::AlignCenter);
        stack->addWidget(m_failureSymbol);
        m_failure = new QLabel(content);
        m_failure->setObjectName(QStringLiteral("failure"));
        m_failure->setTextFormat(Qt::PlainText);
        m_failure->setAlignment(Qt::AlignCenter);
        m_failure->setWordWrap(true);
        m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_failure->setFont(uiFont(12));
        // Room for four lines of text; what goes beyond that is cut off.
        m_failure->setMaximumHeight(QFontMetrics(m_failure->font()).lineSpacing() * 4 + 2);
        stack->addWidget(m_failure);
        if (m_services.retry) {
            m_retry = new TessaryButton(ButtonKind::secondary, content);
            m_retry->setFont(uiFont(13, QFont::Medium));
            connect(m_retry, &QPushButton::clicked, this, [this] {
                if (m_services.retry)
                    m_services.retry();
            });
            stack->addWidget(m_retry, 0, Qt::AlignHCenter);
        }
        stack->addStretch();
        break;
    }
    case GenerationFrameContent::result: {
        // m_asset holds a value here, because generationFrameLook gives the result look just when
        // there is an asset.
        if (m_asset->kind == MediaKind::video) {
            m_player = new TessaryVideoPlayer(*m_asset->sourceURL, TessaryVideoPlayerStyle::thumbnail, false, {},
                std::nullopt, content);
            m_player->setGeometry(content->rect());
            m_player->installEventFilter(this);
            // eventFilter does not open a clip on a click, so the player gets a button of its own
            // for that in the top right corner.
            m_openClip = new ToolbarGlyphButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), content);
            m_openClip->move(boxSize.width() - 6 - ToolbarGlyphButton::kSide, 6);
            connect(m_openClip, &QAbstractButton::clicked, this, [this] {
                if (m_services.open && m_asset)
                    m_services.open(*m_asset);
            });
            m_openButton = m_openClip;
        } else {
            // Decoded at no more than 1000 px; the backdrop shows through until the picture is there.
            m_picture = new CachedImageView(1000, content);
            m_picture->setContentMode(ImageContentMode::fill);
            m_picture->setPlaceholderColor(Qt::transparent);
            // Set before setURL below, so the pipeline is in place when the view learns what to
            // show.
            if (m_services.imagePipeline)
                m_picture->setPipeline(m_services.imagePipeline);
            m_picture->setGeometry(content->rect());
            m_picture->setCursor(Qt::PointingHandCursor);
            m_picture->installEventFilter(this);
            m_picture->setURL(m_asset->sourceURL);
            // Picture or button, this is the widget that retranslate gives the "Open" tooltip.
            m_openButton = m_picture;
        }
        break;
    }
    }
    auto *outline = new Outline(m_box);
    outline->setGeometry(m_box->rect());
    outline->raise();

    // The frames that wait or failed have no action row. m_actions stays null, and refreshActions
    // returns at once on that.
    if (!m_asset)
        return;
    m_actions = new QWidget(this);
    auto *actions = new QVBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    // Makes a button and adds it to the row, so the order of the calls below is the order on
    // screen.
    const auto button = [&](ButtonKind kind, const char *name) {
        auto *made = new TessaryButton(kind, m_actions);
        made->setObjectName(QString::fromLatin1(name));
        made->setFont(uiFont(11.5, QFont::DemiBold));
        made->setIconSize(QSize(11, 11));
        row->addWidget(made);
        return made;
    };
    m_downloadButton = button(ButtonKind::primary, "download");
    connect(m_downloadButton, &QPushButton::clicked, this, &ChatGenerationFrame::download);
    // Hidden rather than left out, because refreshActions uses this button without testing the
    // pointer.
    m_downloadButton->setVisible(bool(m_services.saveToDownloads));
    m_copyButton = button(ButtonKind::secondary, "copyLink");
    connect(m_copyButton, &QPushButton::clicked, this, &ChatGenerationFrame::copyLink);
    // Offered for pictures; for a clip m_animate stays null, as retranslate and restyle expect.
    if (m_asset->kind == MediaKind::image) {
        m_animate = button(ButtonKind::secondary, "animate");
        connect(m_animate, &QPushButton::clicked, this, [this] {
            if (m_services.animate && m_asset)
                m_services.animate(*m_asset);
        });
    }
    if (m_services.retry) {
        m_makeAnother = button(ButtonKind::secondary, "makeAnother");
        connect(m_makeAnother, &QPushButton::clicked, this, [this] {
            if (m_services.retry)
                m_services.retry();
        });
    }
    row->addStretch();
    actions->addLayout(row);

    // Holds the saved text, the dot and the folder button in one widget, so refreshActions can
    // show or hide them together.
    m_savedLine = new QWidget(m_actions);
    auto *saved = new QHBoxLayout(m_savedLine);
    saved->setContentsMargins(0, 0, 0, 0);
    saved->setSpacing(6);
    m_savedSymbol = new QLabel(m_savedLine);
    saved->addWidget(m_savedSymbol);
    m_savedLabel = new QLabel(m_savedLine);
    m_savedLabel->setTextFormat(Qt::PlainText);
    m_savedLabel->setFont(uiFont(11.5, QFont::Medium));
    saved->addWidget(m_savedLabel);
    m_dot = new QLabel(QStringLiteral("·"), m_savedLine);
    m_dot->setFont(uiFont(11.5, QFont::Medium));
    saved->addWidget(m_dot);
    auto *reveal = new QToolButton(m_savedLine);
    reveal->setAutoRaise(true);
    reveal->setFont(uiFont(11.5, QFont::Medium));
    reveal->setCursor(Qt::PointingHandCursor);
    connect(reveal, &QToolButton::clicked, this, [this] {
        if (m_saved && m_services.showInFolder)
            m_services.showInFolder(*m_saved);
    });
    m_showInFolder = reveal;
    saved->addWidget(reveal);
    saved->addStretch();
    actions->addWidget(m_savedLine);

    m_downloadFailureLabel = new QLabel(m_actions);
    m_downloadFailureLabel->setObjectName(QStringLiteral("downloadFailure"));
    m_downloadFailureLabel->setTextFormat(Qt::PlainText);
    m_downloadFailureLabel->setWordWrap(true);
    m_downloadFailureLabel->setFont(uiFont(11));
    actions->addWidget(m_downloadFailureLabel);
    column->addWidget(m_actions);
    // Hides the saved line and the failure label, which have nothing to say until a download ends.
    refreshActions();
}

// Called by the constructor and again on a language change, so texts that must follow the language
// are set here and not in build.
void ChatGenerationFrame::retranslate()
{
    if (m_caption)
        m_caption->setText(generationCaption(m_inputs.providerName, m_inputs.aspect));
    if (m_failure)
        m_failure->setText(generationFailureText(m_inputs.generation));
    if (m_retry)
        m_retry->setText(text("Retry"));
    if (m_openButton)
        m_openButton->setToolTip(text("Open"));
    if (m_copyButton) {
        m_copyButton->setText(text("Copy link"));
        m_copyButton->setAccessibleName(text("Copy link"));
        // The same two conditions copyLink uses to pick the page, a page address and a remote ID,
        // so the tooltip speaks of a page just when that link would be copied.
        const bool page = m_asset && m_asset->remoteID && m_services.pageURL && m_services.pageURL(*m_asset);
        m_copyButton->setToolTip(page ? text("A link to its page on Vemaris: whoever opens it can watch it, download "
                                             "it and make their own")
                                      : QString());
    }
    if (m_animate) {
        m_animate->setText(text("Animate"));
        m_animate->setAccessibleName(text("Animate"));
    }
    if (m_makeAnother) {
        m_makeAnother->setText(text("Make another"));
        m_makeAnother->setAccessibleName(text("Make another"));
    }
    if (m_showInFolder)
        m_showInFolder->setText(text("Show in Folder"));
    // The download texts depend on the state of the download as well as the language, so they are
    // left to refreshActions.
    refreshActions();
}

// Runs again when the colour scheme changes. Symbols are pixmaps with the tint drawn in, so they
// have to be made anew. The white of the creating look stays the same in both schemes, because it
// lies on the backdrop and not on the window.
void ChatGenerationFrame::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    const QColor white(Qt::white);
    if (m_kindSymbol) {
        const QString &kind = m_inputs.generation.kind;
        const QString symbol = kind == QLatin1String("video") ? QStringLiteral("film")
            : kind == QLatin1String("audio")                  ? QStringLiteral("waveform")
                                                               : QStringLiteral("photo");
        m_kindSymbol->setPixmap(symbolIcon(symbol, withOpacity(white, 0.9)).pixmap(26, 26));
        m_kindSymbol->setObjectName(symbol);
    }
    if (m_caption)
        setTextColor(m_caption, withOpacity(white, 0.92));
    if (m_elapsed)
        setTextColor(m_elapsed, withOpacity(white, 0.6));
    if (m_failureSymbol)
        m_failureSymbol->setPixmap(symbolIcon(QStringLiteral("exclamationmark.triangle"), secondaryColor(scheme)).pixmap(22, 22));
    if (m_failure)
        setTextColor(m_failure, secondaryColor(scheme));
    if (m_savedSymbol)
        m_savedSymbol->setPixmap(
            symbolIcon(QStringLiteral("checkmark.circle.fill"), namedColor(NamedColor::appMint, scheme)).pixmap(12, 12));
    if (m_dot)
        setTextColor(m_dot, secondaryColor(scheme));
    if (m_showInFolder)
        setTextColor(m_showInFolder, namedColor(NamedColor::appAccent, scheme));
    if (m_savedLabel)
        setTextColor(m_savedLabel, primaryColor(scheme));
    if (m_downloadFailureLabel)
        setTextColor(m_downloadFailureLabel, namedColor(NamedColor::appCoral, scheme));
    if (m_downloadButton)
        m_downloadButton->setIcon(symbolIcon(QStringLiteral("arrow.down.circle.fill")));
    if (m_copyButton)
        m_copyButton->setIcon(symbolIcon(QStringLiteral("link")));
    if (m_animate)
        m_animate->setIcon(symbolIcon(QStringLiteral("play.rectangle")));
    if (m_makeAnother)
        m_makeAnother->setIcon(symbolIcon(QStringLiteral("arrow.clockwise")));
}

void ChatGenerationFrame::refreshElapsed()
{
    // Called by the clock once a second, and by build and showEvent so the text is right without
    // waiting for a tick.
    if (m_elapsed && m_inputs.startedAt)
        m_elapsed->setText(generationElapsedText(*m_inputs.startedAt, now()));
}

// Sets the action row from m_saving, m_saved and m_downloadFailure. Code that changes one of these
// has to call it afterwards, or the row keeps its former text.
void ChatGenerationFrame::refreshActions()
{
    if (!m_actions)
        return;
    m_downloadButton->setText(m_saving ? text("Saving…") : text("Download"));
    m_downloadButton->setAccessibleName(m_downloadButton->text());
    m_downloadButton->setEnabled(!m_saving);
    m_savedLine->setVisible(m_saved.has_value());
    if (m_saved) {
        // Takes the name of the folder and not its path: /home/me/Downloads/cat.png gives
        // "Downloads".
        const QString folder = QFileInfo(QFileInfo(*m_saved).absolutePath()).fileName();
        m_savedLabel->setText(mcp::fillFormat(text("Saved to %@"), {folder}));
    }
    m_downloadFailureLabel->setVisible(m_downloadFailure.has_value());
    m_downloadFailureLabel->setText(m_downloadFailure.value_or(QString()));
    if (m_downloadFailure) {
        m_downloadFailureLabel->setMaximumHeight(QFontMetrics(m_downloadFailureLabel->font()).lineSpacing() * 3 + 2);
    }
}

void ChatGenerationFrame::download()
{
    // m_saving turns away a second call while a download runs, and also while the saved line of
    // the last one is still up.
    if (m_saving || !m_asset || !m_services.saveToDownloads)
        return;
    // The returned task is not kept. A QCoro coroutine starts at once and goes on after its task
    // object is gone, so the click handler returns at the first wait.
    runDownload(*m_asset);
}

// The asset is taken by value because the coroutine can outlast the frame and with it m_asset; a
// reference would be left dangling after the first wait.
QCoro::Task<> ChatGenerationFrame::runDownload(GeneratedAsset asset)
{
    // Copied while the frame surely exists. After each co_await this copy is read first, since
    // members may be gone by then.
    const std::shared_ptr<bool> alive = m_alive;
    m_saving = true;
    // A new attempt clears the failure of the last one, so the old message does not stand beside
    // "Saving…".
    m_downloadFailure.reset();
    refreshActions();
    GenerationDownload outcome;
    try {
        QCoro::Task<GenerationDownload> saving = m_services.saveToDownloads(asset);
        outcome = co_await saving;
    } catch (const std::exception &error) {
        // An exception ends up in the same field as a failure the service returns, so both are
        // shown by the same branch below.
        outcome.failure = QString::fromUtf8(error.what());
    }
    // The frame was destroyed during the wait, so nothing of it may be read or written from here
    // on.
    if (!*alive)
        co_return;
    if (outcome.path) {
        const QString path = *outcome.path;
        m_saved = path;
        refreshActions();
        // The line shows for a while; the button stays "Saving…" until it goes.
        const std::shared_ptr<Sleeper> sleeper = m_services.sleeper;
        // The local pointer keeps the sleeper alive through the wait even if the frame goes. A
        // wait that throws counts as over, so the button is still released below.
        try {
            QCoro::Task<> waiting = sleeper->sleepFor(kSavedLineTime);
            co_await waiting;
        } catch (...) {
        }
        if (!*alive)
            co_return;
        if (m_saved == path)
            m_saved.reset();
    } else {
        // An outcome with neither a path nor a failure text is treated as failed and gets the
        // general sentence.
        m_downloadFailure = outcome.failure.isEmpty() ? text("It did not work this time.") : outcome.failure;
    }
    // Reached after success and failure alike, and it lets the next download start. After a
    // success this comes once the saved line's time is up.
    m_saving = false;
    refreshActions();
}

void ChatGenerationFrame::copyLink()
{
    if (!m_asset)
        return;
    const std::optional<QUrl> page = m_services.pageURL ? m_services.pageURL(*m_asset) : std::nullopt;
    // Needs both values: the page is what gets copied, and the remote ID is what the share is
    // reported under. A page without an ID falls through to the media's own address.
    if (page && m_asset->remoteID) {
        m_services.copyLink(*page);
        if (m_services.reportShare)
            m_services.reportShare(*m_asset->remoteID);
        return;
    }
    // Without a page, the media's own address; nothing is reported.
    if (m_asset->sourceURL)
        m_services.copyLink(*m_asset->sourceURL);
}

void ChatGenerationFrame::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// The time is written before the clock starts, since the first tick comes a second later and the
// text may be old after a spell out of sight.
void ChatGenerationFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_elapsed) {
        refreshElapsed();
        m_clock.start();
    }
}

void ChatGenerationFrame::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // No ticks while the frame is hidden; stopping a timer that was not started does nothing.
    m_clock.stop();
}

// The menu can come back empty: without an asset, or for a picture when fileActions is missing or
// adds nothing. The caller has to check for that. A picture gets no "Open" entry here, as a click
// on it opens it.
QMenu *ChatGenerationFrame::makeMediaMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    if (!m_asset)
        return menu;
    if (m_asset->kind == MediaKind::video) {
        menu->addAction(text("Open"), this, [this] {
            if (m_services.open && m_asset)
                m_services.open(*m_asset);
        });
        menu->addSeparator();
    }
    if (m_services.fileActions)
        m_services.fileActions(menu, *m_asset);
    return menu;
}

bool ChatGenerationFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Just one of m_picture and m_player is built, so each pointer is tested before it is
    // compared.
    const bool media = m_asset && ((m_picture && watched == m_picture) || (m_player && watched == m_player));
    if (!media)
        return QWidget::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::ContextMenu: {
        QMenu *menu = makeMediaMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // WA_DeleteOnClose frees a menu when it closes, and an empty one is not shown and so does
        // not close. It is deleted here, and the event still counts as handled.
        if (menu->isEmpty()) {
            delete menu;
            return true;
        }
        // popup returns at once and the menu stays open; it frees itself when it closes.
        menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Notes where a left press began, for the drag and click tests below. The event then goes
        // on to the widget, so the player still gets its own presses.
        m_pressed = mouse->button() == Qt::LeftButton;
        m_pressedAt = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The media can be dragged out of the frame as a file.
        if (m_pressed && (mouse->buttons() & Qt::LeftButton) && m_services.beginDrag
            && (mouse->position().toPoint() - m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the drag begins, so further moves do not start a second one and the
            // release does not count as a click. If beginDrag returns false, the move goes on to
            // the widget.
            m_pressed = false;
            if (m_services.beginDrag(widget, *m_asset))
                return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A click is a left press followed by a left release with no drag between them. The flag
        // is read before the next line clears it.
        const bool click = m_pressed && mouse->button() == Qt::LeftButton;
        m_pressed = false;
        // A release outside the picture opens nothing, so a press can be taken back by moving off
        // it. For the player the release just goes on to the widget.
        if (watched == m_picture && click && m_picture->rect().contains(mouse->position().toPoint())
            && m_services.open) {
            m_services.open(*m_asset);
            return true;
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tessary::GeneralChat
