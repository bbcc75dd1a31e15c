/*
 * Shows one piece in full: its picture, video or sound on the left, and on the right a panel with
 * its title, prompt, facts and actions. The panel reaches the rest of the program only through a
 * bundle of callbacks, each checked before use, so a view works with some left empty. Pictures
 * start loading when the preview is first shown, and a sound is fetched on the first click on
 * Play. Fetching a sound and saving a copy are coroutines that can outlive the widget, so each
 * holds a guarded pointer and tests it after waiting, before touching a member.
 */
#include "Tessary/library/ui/AssetDetailView.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/data/AssetTitles.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/library/core/AssetDetail.h"
#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/media/ClipCache.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ControlName.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/VerticalScrollArea.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QApplication>
#include <QAudioOutput>
#include <QClipboard>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessary {

namespace {

// With side margins of 24 the panel's texts get 318 - 48 = 270 pixels.
constexpr int kPanelWidth = 318;
// The preview's ground: near black in both appearances.
const QColor kPreviewGround = QColor::fromRgbF(0.025f, 0.025f, 0.028f);

QLabel *panelLabel(const QString &text, qreal size, QFont::Weight weight, QWidget *parent)
{
    return plainWrappedLabel(text, size, parent, weight);
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    // HexArgb keeps the alpha in the colour's name; the default form of name() drops it and the
    // line would be drawn at full strength.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(withOpacity(tertiaryColor(currentColorScheme()), 0.5).name(QColor::HexArgb)));
    return line;
}

// The glyph stands in for a piece until its picture is there. The switch has no default, so a new
// kind can draw a compiler warning; a value matching no returning case gets the sparkles.
QString symbolFor(MediaKind kind)
{
    switch (kind) {
    case MediaKind::image:
        return QStringLiteral("photo");
    case MediaKind::video:
        return QStringLiteral("play.rectangle.fill");
    case MediaKind::audio:
        return QStringLiteral("waveform.path");
    case MediaKind::unknown:
        break;
    }
    return QStringLiteral("sparkles");
}

} // namespace

// --- Services

AssetDetailServices AssetDetailServices::of(AppModel &model)
{
    // Neither `close` nor `copyText` is set here. Copying a prompt then goes to the clipboard, and
    // the Close button does nothing until the owner fills in `close`.
    AssetDetailServices services;
    const AppEnvironment &environment = model.environment();
    services.fileChooser = environment.fileChooser;
    // The standard settings win and the environment's other settings are the fallback. Both can be
    // null, which is why the callbacks below test `settings` before reading it; their shared
    // pointer keeps the settings alive as long as the callbacks.
    const std::shared_ptr<Defaults> settings = environment.standardDefaults ? environment.standardDefaults : environment.defaults;
    services.downloadsFolder = [settings] { return settings ? AssetFileActions::downloadsFolder(*settings) : QString(); };
    // The data root and the environment's downloads folder are copied now, but the list is built
    // at each call, so it takes in the downloads folder the settings give at that moment. A data
    // root of "/data" and a bundle id of "app" add "/data/app". reveal() passes this list on to
    // decide whether a local file may be shown.
    services.revealFolders = [settings, dataRoot = environment.dataRoot, downloads = environment.downloadsFolder] {
        QStringList folders{AppInfo::current().cacheDirectory(), downloads};
        if (!dataRoot.isEmpty())
            folders.append(QDir(dataRoot).filePath(AppInfo::current().bundleId));
        if (settings)
            folders.append(AssetFileActions::downloadsFolder(*settings));
        return folders;
    };
    services.showInFolder = [](const QString &path) {
        tessary::showInFolder(path, QDBusConnection::sessionBus(), [](const QUrl &folder) { return QDesktopServices::openUrl(folder); });
    };
    services.openInBrowser = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    // The callbacks can be called after the model is gone, so they hold a guarded pointer: handing
    // over a prompt then does nothing, and a text comes back as its own key.
    const QPointer<AppModel> owner(&model);
    services.reusePrompt = [owner](const QString &prompt, MediaKind kind) {
        GenerationRuns *runs = owner ? GenerationRuns::of(*owner) : nullptr;
        if (!runs)
            return;
        // The kind of the piece picks the kind of creation the prompt is handed to; a sound goes
        // to music. A piece of unknown kind hands over nothing.
        switch (kind) {
        case MediaKind::image:
            runs->handOverPrompt(prompt, CreationKind::image);
            break;
        case MediaKind::video:
            runs->handOverPrompt(prompt, CreationKind::video);
            break;
        case MediaKind::audio:
            runs->handOverPrompt(prompt, CreationKind::music);
            break;
        case MediaKind::unknown:
            break;
        }
    };
    services.localized = [owner](const QString &key) { return owner ? owner->localized(key) : key; };
    // Asked at each call rather than stored; without a language function the answer is "en".
    services.language = [language = environment.interfaceLanguage] { return language ? language() : QStringLiteral("en"); };
    return services;
}

// --- AssetDetailPreview

AssetDetailPreview::AssetDetailPreview(GeneratedAsset asset, QWidget *parent)
    : QWidget(parent), m_asset(std::move(asset)), m_symbol(symbolFor(m_asset.kind))
{
    setObjectName(QStringLiteral("asset.detail.preview"));
    setMinimumSize(320, 320);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    const std::optional<QUrl> url = AssetDetail::previewURL(m_asset);
    // The player brings its own picture, so the symbol is cleared and paintEvent draws just the
    // ground behind it. A video without an address fails this test, gets no player and keeps its
    // symbol.
    if (m_asset.kind == MediaKind::video && url) {
        auto *player = new TessaryVideoPlayer(*url, TessaryVideoPlayerStyle::full, false, {}, m_asset.thumbnailURL, this);
        player->setObjectName(QStringLiteral("asset.detail.video"));
        layout->addWidget(player);
        m_symbol.clear();
    } else if (m_asset.kind == MediaKind::audio) {
        layout->addStretch(1);
        // Under the sound's glyph, which is drawn above the middle.
        layout->addSpacing(120);
        // The play button and the failure label are made for sounds alone. togglePlayback,
        // startPlayback, setPlaying and showUnplayable use them without a null check, so they must
        // not be reached for another kind.
        m_play = new QToolButton(this);
        m_play->setObjectName(QStringLiteral("asset.detail.play"));
        m_play->setAutoRaise(true);
        m_play->setFixedSize(48, 48);
        m_play->setIconSize(QSize(28, 28));
        m_play->setIcon(symbolIcon(QStringLiteral("play.fill"), QColor(Qt::white)));
        m_play->setCursor(Qt::PointingHandCursor);
        setControlName(*m_play, applicationText(QStringLiteral("Play")));
        connect(m_play, &QToolButton::clicked, this, &AssetDetailPreview::togglePlayback);
        layout->addWidget(m_play, 0, Qt::AlignHCenter);
        m_failure = new QLabel(this);
        m_failure->setObjectName(QStringLiteral("asset.detail.playFailure"));
        m_failure->setAlignment(Qt::AlignHCenter);
        m_failure->setWordWrap(true);
        m_failure->setFont(uiFont(12));
        // On the preview's ground, dark in both appearances.
        m_failure->setStyleSheet(textColorRule(namedColor(NamedColor::studioText2, ColorScheme::dark)));
        m_failure->hide();
        layout->addWidget(m_failure);
        layout->addStretch(1);
    }
}

AssetDetailPreview::~AssetDetailPreview()
{
    // Stopped while this object is still whole, so that a signal sent by the stop finds the
    // members alive. The player is a child and is deleted later by the base class.
    if (m_player)
        m_player->stop();
}

void AssetDetailPreview::setPipeline(ImagePipeline *pipeline)
{
    // The first show starts both loads, so a pipeline meant for them has to be set before the
    // widget is shown.
    m_small.setPipeline(pipeline);
    m_large.setPipeline(pipeline);
}

void AssetDetailPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again; `m_started` keeps the loads to one
    // round. It is set before the address is looked up, so a piece without one is not tried again
    // either.
    if (m_started || m_asset.kind != MediaKind::image)
        return;
    m_started = true;
    const std::optional<QUrl> url = AssetDetail::previewURL(m_asset);
    if (!url)
        return;
    // Decoded off the main thread at bounded sizes, a local file too: the small picture first, then the full one.
    const QPointer<AssetDetailPreview> self(this);
    if (const std::optional<QUrl> loading = AssetDetail::loadingPictureURL(m_asset)) {
        // The two loads may finish in either order. A small picture that arrives after the full
        // one is dropped, or it would replace the sharp picture with a coarse one.
        m_small.start(*loading, 640, [self](std::optional<QImage> image) {
            if (self && image && !self->m_full) {
                self->m_picture = QPixmap::fromImage(*image);
                self->update();
            }
        });
    }
    // When the full picture fails, a small one already shown stays, since paintEvent looks at the
    // picture before the symbol. The warning triangle appears only while there is no picture at
    // all.
    m_large.start(*url, 2048, [self](std::optional<QImage> image) {
        if (!self)
            return;
        if (image) {
            self->m_small.cancel();
            self->m_picture = QPixmap::fromImage(*image);
            self->m_full = true;
        } else {
            self->m_failed = true;
        }
        self->update();
    });
}

QUrl AssetDetailPreview::playerSource() const
{
    return m_player ? m_player->source() : QUrl();
}

// Traced for a remote sound: the first click sets the wish to play and starts the fetch; a second
// click during the fetch only takes the wish back; the copy then arrives and stays silent; a third
// click plays it. After a failure there is no player, so the next click fetches again.
void AssetDetailPreview::togglePlayback()
{
    const std::optional<QUrl> url = AssetDetail::previewURL(m_asset);
    if (!url)
        return;
    // While the copy is fetched only the wish changes; the copy plays when it arrives, if still wished.
    if (m_player && !m_fetching) {
        if (m_playing)
            m_player->pause();
        else
            m_player->play();
    }
    // The wish has to change before startPlayback runs. For a local file that coroutine goes
    // through without waiting, reads `m_playing` at its end, and may set it back on a failure.
    setPlaying(!m_playing);
    if (!m_player && !m_fetching)
        startPlayback(*url);
}

// The address is taken by value, because the coroutine goes on after togglePlayback has returned
// and its own copy is gone.
QCoro::Task<> AssetDetailPreview::startPlayback(QUrl url)
{
    const QPointer<AssetDetailPreview> self(this);
    m_fetching = true;
    m_failure->hide();
    std::optional<QUrl> copy;
    if (url.isLocalFile()) {
        copy = url;
    } else {
        // `localCopy`, when set, takes the place of the shared clip cache.
        auto copying = localCopy ? localCopy(url) : ClipCache::shared().localFile(url);
        copy = co_await copying;
        if (!self)
            co_return;
    }
    // Cleared before both ways out, since a flag left standing would keep later clicks from
    // starting or controlling playback.
    m_fetching = false;
    if (!copy || !copy->isLocalFile()) {
        showUnplayable();
        co_return;
    }
    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(this);
    m_player->setAudioOutput(m_output);
    // One bad file can be reported both as an error and as invalid media. showUnplayable takes a
    // second report, because the player pointer is null by then.
    connect(m_player, &QMediaPlayer::errorOccurred, this, &AssetDetailPreview::showUnplayable);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia)
            showUnplayable();
        else if (status == QMediaPlayer::EndOfMedia)
            setPlaying(false);
    });
    // Set after the connections, so that an error raised while the source is opened is not missed.
    m_player->setSource(*copy);
    if (m_playing)
        m_player->play();
}

void AssetDetailPreview::showUnplayable()
{
    if (m_player) {
        m_player->stop();
        // This can run inside a signal of the player itself, so the player is deleted from the
        // event loop and not while it is still sending. The null pointer lets the next click start
        // over.
        m_player->deleteLater();
        m_player = nullptr;
    }
    setPlaying(false);
    m_failure->setText(applicationText(QStringLiteral("This sound could not be played.")));
    m_failure->show();
}

void AssetDetailPreview::setPlaying(bool playing)
{
    m_playing = playing;
    // Icon and name tell what the next click does, not the present state: the pause sign while
    // playing, the play sign otherwise.
    m_play->setIcon(symbolIcon(m_playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), QColor(Qt::white)));
    setControlName(*m_play, applicationText(m_playing ? QStringLiteral("Pause") : QStringLiteral("Play")));
}

// The first match wins: a sound's gradient, then a loaded picture, then the symbol. For a video
// with a player nothing follows the ground.
void AssetDetailPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), kPreviewGround);
    // The same margin of 28 as the layout's, so painted content and child widgets share one area.
    const QRectF area = QRectF(rect()).adjusted(28, 28, -28, -28);
    if (m_asset.kind == MediaKind::audio) {
        // The sound's ground: the accent at 75 % into a deep violet, in a rounded rectangle.
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        gradient.setColorAt(0, withOpacity(namedColor(NamedColor::appCoral, ColorScheme::dark), 0.75));
        gradient.setColorAt(1, QColor::fromRgbF(0.08f, 0.04f, 0.14f));
        QPainterPath shape;
        shape.addRoundedRect(area, 18, 18);
        painter.fillPath(shape, gradient);
        // The glyph is 72 high with its centre 48 above the middle, so it runs from 84 to 12 above
        // it and leaves the middle free for the button below.
        const QRectF glyph(area.center().x() - 36, area.center().y() - 36 - 48, 72, 72);
        symbolIcon(QStringLiteral("waveform.path"), QColor(Qt::white)).paint(&painter, glyph.toRect());
        return;
    }
    if (!m_picture.isNull()) {
        QSizeF size = m_picture.size();
        // Fits the picture into the area whole, enlarging a small one too. A picture of 1600 x 900
        // in an area of 800 x 800 becomes 800 x 450, with 175 free above and below.
        size.scale(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
            size.height());
        painter.drawPixmap(target, m_picture, QRectF(m_picture.rect()));
        return;
    }
    if (m_symbol.isEmpty())
        return;
    const QString symbol = m_failed ? QStringLiteral("exclamationmark.triangle") : m_symbol;
    const QRectF glyph(area.center().x() - 24, area.center().y() - 24, 48, 48);
    symbolIcon(symbol, QColor::fromRgbF(1, 1, 1, 0.55f)).paint(&painter, glyph.toRect());
}

// --- AssetDetailView

AssetDetailView::AssetDetailView(GeneratedAsset asset, AssetDetailServices services, QWidget *parent)
    : QWidget(parent), m_asset(std::move(asset)), m_services(std::move(services))
{
    setObjectName(QStringLiteral("asset.detail"));
    // At the least width the preview gets 860 - 318 - 1 = 541 pixels, more than its own minimum of
    // 320.
    setMinimumSize(860, 560);
    resize(1000, 680);
    const ColorScheme scheme = currentColorScheme();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_preview = new AssetDetailPreview(m_asset, this);
    row->addWidget(m_preview, 1);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::VLine);
    rule->setFixedWidth(1);
    rule->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(withOpacity(tertiaryColor(scheme), 0.5).name(QColor::HexArgb)));
    row->addWidget(rule);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("asset.detail.panel"));
    panel->setFixedWidth(kPanelWidth);
    panel->setAutoFillBackground(true);
    QPalette ground = panel->palette();
    ground.setColor(QPalette::Window, withOpacity(namedColor(NamedColor::appPanel, scheme), 0.74));
    panel->setPalette(ground);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    row->addWidget(panel);

    // Header: the title and its line, Close.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(5);
    QLabel *title = panelLabel(displayTitle(m_asset), 22, QFont::Medium, panel);
    title->setObjectName(QStringLiteral("asset.detail.title"));
    // Room for two lines and a little slack; a longer title is cut off instead of pushing the
    // panel down.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
    titles->addWidget(title);
    QString made = text("%@ created with %@");
    // Each replace takes the first placeholder still left, so the kind fills the first and the
    // provider the second. A translated text must keep both, in this order.
    made.replace(made.indexOf(QStringLiteral("%@")), 2, AssetDetail::kindWord(m_asset.kind));
    made.replace(made.indexOf(QStringLiteral("%@")), 2, m_asset.providerName);
    QLabel *line = panelLabel(made, 12, QFont::Normal, panel);
    line->setStyleSheet(textColorRule(secondaryColor(scheme)));
    titles->addWidget(line);
    header->addLayout(titles, 1);
    auto *close = new TessaryButton(ButtonKind::compactIcon, panel);
    close->setObjectName(QStringLiteral("asset.detail.close"));
    close->setIcon(symbolIcon(QStringLiteral("xmark")));
    close->setToolTip(text("Close"));
    close->setAccessibleName(text("Close"));
    // The view does not close itself: the owner decides what closing means. Reuse prompt and
    // Escape end in the same callback.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_services.close)
            m_services.close();
    });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addSpacing(22);
    column->addWidget(divider(panel));
    column->addSpacing(22);

    // The prompt with Copy.
    auto *promptHead = new QHBoxLayout;
    promptHead->addWidget(panelLabel(text("Prompt"), 12, QFont::DemiBold, panel));
    promptHead->addStretch(1);
    auto *copy = new QToolButton(panel);
    copy->setObjectName(QStringLiteral("asset.detail.copyPrompt"));
    copy->setAutoRaise(true);
    copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    copy->setIcon(symbolIcon(QStringLiteral("doc.on.doc"), SymbolTone::secondary));
    copy->setText(text("Copy"));
    copy->setFont(uiFont(11, QFont::Medium));
    copy->setCursor(Qt::PointingHandCursor);
    connect(copy, &QToolButton::clicked, this, &AssetDetailView::copyPrompt);
    promptHead->addWidget(copy);
    column->addLayout(promptHead);
    column->addSpacing(10);
    auto *promptScroll = makeVerticalScrollArea(panel);
    // A long prompt scrolls within this height, so the facts and buttons below keep their place.
    promptScroll->setMaximumHeight(190);
    QLabel *prompt = panelLabel(m_asset.prompt, 13, QFont::Normal, promptScroll);
    prompt->setObjectName(QStringLiteral("asset.detail.prompt"));
    prompt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    promptScroll->setWidget(prompt);
    // Both fills are turned off after setWidget, which switches the label's fill on; done earlier,
    // the label would cover the panel's tint again.
    promptScroll->viewport()->setAutoFillBackground(false);
    prompt->setAutoFillBackground(false);
    column->addWidget(promptScroll);
    column->addSpacing(22);
    column->addWidget(divider(panel));
    column->addSpacing(22);

    // The facts.
    auto *facts = new QGridLayout;
    facts->setHorizontalSpacing(12);
    facts->setVerticalSpacing(10);
    int at = 0;
    for (const auto &[label, value] : AssetDetail::facts(m_asset, m_services.language ? m_services.language() : QString())) {
        QLabel *name = panelLabel(label, 11, QFont::Medium, panel);
        // Names stay on one line while values wrap in the second column, which takes the spare
        // width.
        name->setWordWrap(false);
        name->setStyleSheet(textColorRule(secondaryColor(scheme)));
        QLabel *shown = panelLabel(value, 11, QFont::Medium, panel);
        shown->setObjectName(QStringLiteral("asset.detail.fact.") + label);
        shown->setAlignment(Qt::AlignRight | Qt::AlignTop);
        facts->addWidget(name, at, 0, Qt::AlignLeft | Qt::AlignTop);
        facts->addWidget(shown, at, 1);
        ++at;
    }
    facts->setColumnStretch(1, 1);
    column->addLayout(facts);
    column->addStretch(1);
    column->addSpacing(24);

    m_message = panelLabel(QString(), 11, QFont::Medium, panel);
    m_message->setObjectName(QStringLiteral("asset.detail.message"));
    m_message->hide();
    column->addWidget(m_message);
    column->addSpacing(10);

    // The buttons.
    m_download = new TessaryButton(ButtonKind::primary, text("Download"), panel);
    m_download->setObjectName(QStringLiteral("asset.detail.download"));
    m_download->setIcon(symbolIcon(QStringLiteral("arrow.down.to.line.compact")));
    // A piece without a media address cannot be saved; download() tests the same address again
    // before it opens the chooser.
    m_download->setEnabled(AssetDetail::mediaURL(m_asset).has_value());
    connect(m_download, &QAbstractButton::clicked, this, &AssetDetailView::download);
    column->addWidget(m_download);
    column->addSpacing(9);
    auto *reuse = new TessaryButton(ButtonKind::secondary, text("Reuse prompt"), panel);
    reuse->setObjectName(QStringLiteral("asset.detail.reuse"));
    reuse->setIcon(symbolIcon(QStringLiteral("arrow.uturn.backward")));
    connect(reuse, &QAbstractButton::clicked, this, &AssetDetailView::reusePrompt);
    column->addWidget(reuse);
    // The button exists only when there is something to reveal, so `m_reveal` is not assigned
    // otherwise. Its wording follows the address: a local file is shown in its folder, another
    // address is opened.
    if (const std::optional<QUrl> source = AssetDetail::revealURL(m_asset)) {
        column->addSpacing(9);
        const bool file = source->isLocalFile();
        m_reveal = new TessaryButton(ButtonKind::quiet, file ? text("Show in Folder") : text("Open original"), panel);
        m_reveal->setObjectName(QStringLiteral("asset.detail.reveal"));
        m_reveal->setIcon(symbolIcon(file ? QStringLiteral("folder") : QStringLiteral("globe")));
        connect(m_reveal, &QAbstractButton::clicked, this, &AssetDetailView::reveal);
        column->addWidget(m_reveal);
    }
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape counts only while the focus is in this view or a child of it, so it does not take the
    // key from the rest of the window. It clicks Close, so both take the same path.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, close, &QAbstractButton::click);
}

QString AssetDetailView::text(const char *key) const
{
    const QString raw = QString::fromUtf8(key);
    return m_services.localized ? m_services.localized(raw) : raw;
}

void AssetDetailView::setMessage(const std::optional<QString> &message)
{
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
    const ColorScheme scheme = currentColorScheme();
    // The colour hangs on the exact text: "Saved" is mint and the rest coral. The word passed by
    // saveDownload must stay equal to this one. No message hides the label.
    const bool saved = message == QStringLiteral("Saved");
    m_message->setStyleSheet(textColorRule(namedColor(saved ? NamedColor::appMint : NamedColor::appCoral, scheme)));
}

void AssetDetailView::copyPrompt()
{
    if (m_services.copyText)
        m_services.copyText(m_asset.prompt);
    else
        QApplication::clipboard()->setText(m_asset.prompt);
    setMessage(QStringLiteral("Prompt copied"));
}

void AssetDetailView::reusePrompt()
{
    if (m_services.reusePrompt)
        m_services.reusePrompt(m_asset.prompt, m_asset.kind);
    // Closing comes last, after the prompt and kind have been read, because the callback may end
    // this view.
    if (m_services.close)
        m_services.close();
}

void AssetDetailView::download()
{
    if (!AssetDetail::mediaURL(m_asset) || m_exporting || !m_services.fileChooser)
        return;
    FileChooserRequest request;
    request.canCreateFolders = true;
    request.suggestedName = AssetDetail::suggestedName(m_asset);
    request.startFolder = m_services.downloadsFolder ? m_services.downloadsFolder() : QString();
    // The chooser is captured as a shared pointer and the request by value, so both last while the
    // dialog is open, whatever happens to the services.
    m_saving.start([this, chooser = m_services.fileChooser, request](CancellationToken token) -> QCoro::Task<> {
        const std::optional<QString> destination = co_await chooser->saveFile(request);
        // Cancellation is tested before the view is used again. Without a destination the button
        // and the message stay as they were.
        if (token.isCancelled() || !destination)
            co_return;
        co_await saveDownload(*destination);
    });
}

QCoro::Task<> AssetDetailView::saveDownload(QString destination)
{
    const QPointer<AssetDetailView> self(this);
    // Set until the copy ends, so that download() refuses a second save meanwhile, even when it is
    // not called through the disabled button.
    m_exporting = true;
    m_download->setEnabled(false);
    m_download->setText(text("Downloading"));
    setMessage(std::nullopt);
    // The copy is written beside the destination and renamed over it: a failure leaves no partial file there.
    bool saved = true;
    try {
        // A failed copy arrives as an exception. It is caught here so that the lines below still
        // run and give the button back.
        co_await AssetFileActions::saveCopy(m_asset, destination);
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "a download of a piece failed:" << error.what();
        saved = false;
    }
    // The copy can end after the view is gone; the log line above uses no member, but everything
    // below does.
    if (!self)
        co_return;
    m_exporting = false;
    m_download->setEnabled(true);
    m_download->setText(text("Download"));
    setMessage(saved ? QStringLiteral("Saved") : QStringLiteral("Download failed"));
}

void AssetDetailView::reveal()
{
    const std::optional<QUrl> url = AssetDetail::revealURL(m_asset);
    if (!url)
        return;
    const QStringList folders = m_services.revealFolders ? m_services.revealFolders() : QStringList();
    // revealAction makes the choice from the address and the allowed folders; with no folder
    // callback the list is empty. Each outcome is then left to its own callback, if set.
    switch (AssetDetail::revealAction(*url, folders)) {
    case AssetDetail::RevealAction::showInFolder:
        if (m_services.showInFolder)
            m_services.showInFolder(url->toLocalFile());
        break;
    case AssetDetail::RevealAction::openInBrowser:
        if (m_services.openInBrowser)
            m_services.openInBrowser(*url);
        break;
    case AssetDetail::RevealAction::nothing:
        // Just the scheme is logged, so the path or address itself stays out of the log.
        qCWarning(lcUi) << "not revealing a piece's address outside the program's folders or the web:" << url->scheme();
        break;
    }
}

} // namespace tessary
