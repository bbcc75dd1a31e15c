/*
 * Builds the menus, button groups and drags through which a generated piece is saved, revealed,
 * copied or shared. AssetActionServices::of() binds the model's facilities into a bundle of hooks,
 * and menus and views pass copies of it to coroutines that do the work after the click. Those
 * coroutines own their arguments and reach widgets through QPointer, since a view may be gone when
 * an await ends. AssetFileActionsView replaces the failure hook with its own and counts running
 * saves, while AssetPrimaryActions runs one download at a time and tracks its result itself.
 */
#include "Tessary/library/ui/AssetActions.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/media/LocalMediaFiles.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QClipboard>
#include <QCursor>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDrag>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QToolTip>
#include <QVBoxLayout>

#include <chrono>

namespace tessary {

namespace {

using namespace std::chrono_literals;
namespace Actions = AssetFileActions;

constexpr auto kSavedRowTime = 6s;
// The object name by which AssetActionServices::of() finds its network manager on the model again.
constexpr char kShareNetworkName[] = "tessary.assetShareNotices";

QString text(const char *key)
{
    return applicationText(QString::fromUtf8(key));
}

QString downloadsFolderOf(const AssetActionServices &services)
{
    // Without settings an empty in-memory store stands in; the temporary lives until the end of
    // the full expression, long enough for the folder to be read.
    return services.settings ? Actions::downloadsFolder(*services.settings) : Actions::downloadsFolder(*std::make_unique<MemoryDefaults>());
}

void showFailure(const AssetActionServices &services, const QString &message)
{
    if (services.showFailure)
        services.showFailure(message);
}

// The actions below run after the menu that started them closed: each holds its own copies.

// `working` hears when a copy starts (true) and when the action ended (false).
QCoro::Task<> saveToDownloadsAndReveal(GeneratedAsset asset, AssetActionServices services,
    std::function<void(bool)> working = {})
{
    if (working)
        working(true);
    // Everything thrown is caught here, so the closing working(false) is reached and a caller that
    // counts calls gets back to where it was.
    try {
        auto saving = Actions::saveToDownloads(std::move(asset), downloadsFolderOf(services));
        const QString path = co_await saving;
        if (services.showInFolder)
            services.showInFolder({path});
    } catch (...) {
        showFailure(services, mediaFileFailureText(std::current_exception()));
    }
    if (working)
        working(false);
}

QCoro::Task<> saveAs(GeneratedAsset asset, AssetActionServices services, std::function<void(bool)> working = {})
{
    // Without a chooser there is nowhere to save to, and nothing happens.
    if (!services.fileChooser)
        co_return;
    FileChooserRequest request;
    request.startFolder = downloadsFolderOf(services);
    request.canCreateFolders = true;
    // The name and extension are read now, because the piece is moved away once a path is chosen.
    request.suggestedName = Actions::downloadFileName(asset);
    request.fileTypes = {asset.fileExtension()};
    auto choosing = services.fileChooser->saveFile(request);
    const std::optional<QString> chosen = co_await choosing;
    // A cancelled dialog ends before working(true), so the hook hears either both calls or
    // neither.
    if (!chosen || chosen->isEmpty())
        co_return;
    if (working)
        working(true);
    try {
        auto saving = Actions::saveCopy(std::move(asset), *chosen);
        co_await saving;
    } catch (...) {
        showFailure(services, mediaFileFailureText(std::current_exception()));
    }
    if (working)
        working(false);
}

QCoro::Task<> reveal(GeneratedAsset asset, AssetActionServices services)
{
    // A file already on disk is taken as it is; only when there is none does the piece get
    // fetched.
    std::optional<QUrl> file = existingLocalMediaFile(asset);
    if (!file) {
        try {
            auto fetching = localMediaFile(std::move(asset));
            file = co_await fetching;
        } catch (...) {
            // A piece that cannot be had shows nothing.
        }
    }
    // After a failed fetch `file` is still empty, so the action ends here without a message.
    if (file && file->isLocalFile() && services.showInFolder)
        services.showInFolder({file->toLocalFile()});
}

QCoro::Task<> copyFile(GeneratedAsset asset, AssetActionServices services)
{
    try {
        auto fetching = localMediaFile(std::move(asset));
        const QUrl file = co_await fetching;
        // The clipboard is touched only once the file is there, so a failed fetch leaves its
        // former content in place.
        if (file.isLocalFile())
            QGuiApplication::clipboard()->setMimeData(Actions::copiedFileMimeData(file.toLocalFile()));
    } catch (...) {
        showFailure(services, mediaFileFailureText(std::current_exception()));
    }
}

void copyLink(const GeneratedAsset &asset, const AssetActionServices &services)
{
    const QString domain = services.siteDomain ? services.siteDomain() : QString();
    // The domain may be an empty string; when no page address comes of it, the clipboard stays as
    // it was and nothing is reported.
    const std::optional<QUrl> page = Actions::publicPageURL(asset, domain);
    if (!page)
        return;
    QGuiApplication::clipboard()->setText(page->toString());
    // Told only now that a link was really handed on.
    if (services.network)
        Actions::reportShared(asset.remoteID, domain, *services.network);
}

void fillShareMenu(QMenu *menu, const GeneratedAsset &asset, const AssetActionServices &services, bool withReveal)
{
    // Runs again at each opening of the menu, so the former entries have to go first or they would
    // pile up.
    menu->clear();
    const QString domain = services.siteDomain ? services.siteDomain() : QString();
    // The link entry is left out altogether when the piece has no public page.
    if (const std::optional<QUrl> page = Actions::publicPageURL(asset, domain)) {
        QAction *link = menu->addAction(text(assetactiontexts::kCopyLink), [asset, services] { copyLink(asset, services); });
        link->setToolTip(page->toString());
    }
    menu->addAction(text(assetactiontexts::kCopyFile), [asset, services] { copyFile(asset, services); });
    if (withReveal)
        menu->addAction(text(assetactiontexts::kShowInFolder), [asset, services] { reveal(asset, services); });
}

QMenu *makeShareMenu(const GeneratedAsset &asset, const AssetActionServices &services, QWidget *parent, bool withReveal)
{
    // Null stands for "nothing to share": callers leave out the submenu or the button, or hide it.
    if (asset.kind == MediaKind::unknown)
        return nullptr;
    auto *menu = new QMenu(text(assetactiontexts::kShare), parent);
    fillShareMenu(menu, asset, services, withReveal);
    // The page link follows the site domain in use at each opening.
    QObject::connect(menu, &QMenu::aboutToShow, menu,
        [menu, asset, services, withReveal] { fillShareMenu(menu, asset, services, withReveal); });
    return menu;
}

} // namespace

// The hooks are copied into menus and coroutines that can outlive what they act on, so those that
// reach the model, its runs or its music operations hold a QPointer and do nothing, or answer
// none, once the object is gone.
AssetActionServices AssetActionServices::of(AppModel &model)
{
    const AppEnvironment &environment = model.environment();
    AssetActionServices services;
    services.settings = environment.standardDefaults;
    services.fileChooser = environment.fileChooser;
    services.sleeper = environment.sleeper;
    // Keeps the domain object rather than its present value, so each call reads the domain in use
    // at that moment.
    services.siteDomain = [domain = environment.siteDomain] { return domain ? domain->current() : QString(); };
    // Looks among the model's direct children by name first, so that repeated calls for one model
    // can share a manager.
    auto *network = model.findChild<QNetworkAccessManager *>(QLatin1String(kShareNetworkName), Qt::FindDirectChildrenOnly);
    if (!network && environment.makeNetworkAccess) {
        network = environment.makeNetworkAccess(&model);
        network->setObjectName(QLatin1String(kShareNetworkName));
    }
    services.network = network;
    services.showInFolder = [](const QStringList &paths) {
        tessary::showInFolder(paths, QDBusConnection::sessionBus(), [](const QUrl &folder) { return QDesktopServices::openUrl(folder); });
    };
    services.musicTool = [operations = QPointer<MusicOperations>(MusicOperations::of(model))]() -> std::optional<MCPTool> {
        return operations ? operations->musicRoute() : std::nullopt;
    };
    services.makeSoundtrack = [runs = QPointer<GenerationRuns>(GenerationRuns::of(model))](
                                  const QUrl &video, const QString &title, const std::optional<QUrl> &preview) {
        if (runs)
            runs->makeSoundtrack(video, title, preview);
    };
    // The default place for failures is the model's activity text; a view with a failure line of
    // its own puts another hook here.
    services.showFailure = [target = QPointer<AppModel>(&model)](const QString &message) {
        if (target)
            target->setActivityText(message);
    };
    return services;
}

QMenu *makeAssetShareMenu(const GeneratedAsset &asset, const AssetActionServices &services, QWidget *parent)
{
    return makeShareMenu(asset, services, parent, true);
}

void addAssetFileActions(QMenu *menu, const GeneratedAsset &asset, const AssetActionServices &services)
{
    // "Show in Folder" follows as an entry of its own.
    if (QMenu *share = makeShareMenu(asset, services, menu, false))
        menu->addMenu(share);
    // The label shows only the last part of the path: "/data/Downloads" gives "Downloads". The
    // label is fixed when the menu is built, while the action reads the folder again when it runs.
    const QString folderName = QFileInfo(downloadsFolderOf(services)).fileName();
    menu->addAction(text(assetactiontexts::kSaveTo).arg(folderName),
        [asset, services] { saveToDownloadsAndReveal(asset, services); });
    QAction *saveAsAction = menu->addAction(text(assetactiontexts::kSaveAs), [asset, services] { saveAs(asset, services); });
    saveAsAction->setShortcut(QKeySequence::Save);
    // The music route is asked when the menu is built, so the soundtrack entry reflects the route
    // known at that time.
    const std::optional<MCPTool> musicTool = services.musicTool ? services.musicTool() : std::nullopt;
    if (const std::optional<QUrl> video = Actions::soundtrackSource(asset, musicTool)) {
        // The video address is captured by value with the piece; an untitled piece goes by the
        // video's file name, such as "clip.mp4".
        menu->addAction(text(assetactiontexts::kMakeSoundtrack), [asset, services, video = *video] {
            if (services.makeSoundtrack)
                services.makeSoundtrack(video, asset.title.isEmpty() ? video.fileName() : asset.title, asset.thumbnailURL);
        });
    }
    menu->addAction(text(assetactiontexts::kShowInFolder), [asset, services] { reveal(asset, services); });
}

// Returns false only when the piece has nothing to drag; true means a drag was run, whether or not
// it was dropped anywhere. `exec`, when given, runs in place of Qt's own drag loop.
bool beginAssetDrag(QWidget *source, const GeneratedAsset &asset,
    std::function<Qt::DropAction(QDrag *drag, Qt::DropActions actions)> exec)
{
    // Looks on disk only, since a drag has to start at once and cannot wait for a download.
    const std::optional<QUrl> local = existingLocalMediaFile(asset);
    QMimeData *data = Actions::dragMimeData(asset, local);
    if (!data)
        return false;
    if (!local) {
        // Nothing can promise a file that is not there yet: fetch it for the next drag, and say so.
        [](GeneratedAsset piece) -> QCoro::Task<> {
            // The piece is a parameter because the coroutine frame keeps parameters, while a
            // capture would be gone with the lambda object at the end of the statement. A failed
            // fetch stays silent; another drag tries again.
            try {
                auto fetching = localMediaFile(std::move(piece));
                (void)co_await fetching;
            } catch (...) {
            }
        }(asset);
        QToolTip::showText(QCursor::pos(), text(assetactiontexts::kDownloadingDragAgain), source);
    }
    // The source is the drag's parent, and the drag takes ownership of the mime data once it is
    // set.
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    // Only a copy: a target must never move the program's own file away. A drag has no form without a loop of its
    // own (the desktop runs it until the drop), and its source may go meanwhile, the drag with it.
    const QPointer<QDrag> held(drag);
    if (exec)
        (void)exec(drag, Qt::CopyAction);
    else
        (void)drag->exec(Qt::CopyAction);
    // Empty when the source was deleted during the drag and took the drag along.
    if (held)
        held->deleteLater();
    return true;
}

// The outer layout holds two lasting parts: m_column, whose buttons and layout rebuild() replaces,
// and the failure line below it, which survives a rebuild.
AssetFileActionsView::AssetFileActionsView(GeneratedAsset asset, AssetActionServices services, Form form, QWidget *parent)
    : QWidget(parent)
    , m_asset(std::move(asset))
    , m_services(std::move(services))
    , m_form(form)
    , m_column(new QWidget(this))
    , m_failureText(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_column);
    m_failureText->setFont(uiFont(11));
    m_failureText->setWordWrap(true);
    layout->addWidget(m_failureText);
    rebuild();
}

void AssetFileActionsView::setAsset(GeneratedAsset asset)
{
    // The ids are compared before the new piece is moved in. A failure belongs to one piece, so it
    // stays when the same piece comes back with fresh data.
    if (asset.id != m_asset.id)
        m_failure.reset();
    m_asset = std::move(asset);
    // The buttons hold copies of the piece they were made for, so new data needs new buttons.
    rebuild();
}

AssetActionServices AssetFileActionsView::reportingServices()
{
    AssetActionServices services = m_services;
    // Sends failures to this view's own line instead of the services' usual place. A save may end
    // after the view is gone, in which case the message is dropped.
    services.showFailure = [self = QPointer<AssetFileActionsView>(this)](const QString &message) {
        if (!self)
            return;
        self->m_failure = message;
        self->refresh();
    };
    return services;
}

std::function<void(bool)> AssetFileActionsView::workingHook()
{
    // A count rather than a flag, because saves can overlap: a Save As dialog does not count until
    // a path is chosen, so another save can start meanwhile. The count then goes 0, 1, 2, 1, 0,
    // and only the last step enables the buttons.
    return [self = QPointer<AssetFileActionsView>(this)](bool working) {
        if (!self)
            return;
        self->m_working += working ? 1 : -1;
        self->refresh();
    };
}

void AssetFileActionsView::rebuild()
{
    // Share menus are children of m_column, not of their button, so deleting the button would
    // leave them behind.
    for (TessaryButton *button : m_buttons) {
        if (button->menu())
            button->menu()->deleteLater();
    }
    qDeleteAll(m_buttons);
    m_buttons.clear();
    // A widget holds one layout at a time, so the old one has to go before the new one is
    // installed. On the first call there is none, and deleting null does nothing.
    delete m_column->layout();
    QBoxLayout *layout = m_form == Form::rail ? static_cast<QBoxLayout *>(new QVBoxLayout(m_column))
                                              : static_cast<QBoxLayout *>(new QHBoxLayout(m_column));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // A rail button shows its title, an icon button has it as a tooltip; both give it as
    // accessible name. The connection ends with this view, so `run` may use `this`.
    const auto add = [&](const char *title, const char *symbol, std::function<void()> run) {
        auto *button = new TessaryButton(m_form == Form::rail ? ButtonKind::secondary : ButtonKind::compactIcon, m_column);
        button->setIcon(symbolIcon(QString::fromLatin1(symbol), primaryColor(scheme)));
        const QString shown = text(title);
        if (m_form == Form::rail)
            button->setText(shown);
        else
            button->setToolTip(shown);
        button->setAccessibleName(shown);
        connect(button, &QPushButton::clicked, this, std::move(run));
        layout->addWidget(button);
        m_buttons.append(button);
        return button;
    };
    const GeneratedAsset asset = m_asset;
    // The hooks are made at the click, so each save gets its own pair bound to this view.
    const auto saveAsRun = [this, asset] { saveAs(asset, reportingServices(), workingHook()); };
    if (m_form == Form::icons) {
        TessaryButton *saveAsButton = add(assetactiontexts::kSaveAs, "square.and.arrow.down", saveAsRun);
        saveAsButton->setShortcut(QKeySequence::Save);
        // Takes the plain services because reveal() reports neither failure nor progress.
        add(assetactiontexts::kShowInFolder, "folder", [this, asset] { reveal(asset, m_services); });
    } else {
        if (QMenu *share = makeShareMenu(asset, m_services, m_column, false)) {
            // The click does nothing itself: a button with a menu opens it when pressed.
            TessaryButton *shareButton = add(assetactiontexts::kShare, "square.and.arrow.up", [] {});
            shareButton->setMenu(share);
        }
        const QString folderName = QFileInfo(downloadsFolderOf(m_services)).fileName();
        TessaryButton *saveTo = add(assetactiontexts::kSaveTo, "square.and.arrow.down",
            [this, asset] { saveToDownloadsAndReveal(asset, reportingServices(), workingHook()); });
        // add() set the title with its placeholder still in it, so both the text and the
        // accessible name are replaced by the filled-in one.
        saveTo->setText(text(assetactiontexts::kSaveTo).arg(folderName));
        saveTo->setAccessibleName(saveTo->text());
        add(assetactiontexts::kSaveAs, "square.and.arrow.down", saveAsRun)->setShortcut(QKeySequence::Save);
        const std::optional<MCPTool> musicTool = m_services.musicTool ? m_services.musicTool() : std::nullopt;
        if (const std::optional<QUrl> video = AssetFileActions::soundtrackSource(asset, musicTool)) {
            add(assetactiontexts::kMakeSoundtrack, "music.note", [this, asset, video = *video] {
                if (m_services.makeSoundtrack)
                    m_services.makeSoundtrack(video, asset.title.isEmpty() ? video.fileName() : asset.title, asset.thumbnailURL);
            });
        }
        add(assetactiontexts::kShowInFolder, "folder", [this, asset] { reveal(asset, m_services); });
    }
    // Takes up the spare height, so that the buttons stay together at the top.
    if (m_form == Form::rail)
        layout->addStretch(1);
    // A rebuild can come in the middle of a save; this disables the new buttons too while
    // m_working is above 0.
    refresh();
}

void AssetFileActionsView::refresh()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    for (TessaryButton *button : m_buttons)
        button->setEnabled(m_working == 0);
    // Only the label's palette changes, so the event goes to the label and not to this view, where
    // it would start another rebuild.
    QPalette warning = m_failureText->palette();
    warning.setColor(QPalette::WindowText, namedColor(NamedColor::studioRed, scheme));
    m_failureText->setPalette(warning);
    m_failureText->setVisible(m_failure.has_value());
    m_failureText->setText(m_failure.value_or(QString()));
}

void AssetFileActionsView::changeEvent(QEvent *event)
{
    // Titles and icon colours are fixed when a button is made, so a new language or palette needs
    // new buttons.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        rebuild();
    QWidget::changeEvent(event);
}

AssetPrimaryActions::AssetPrimaryActions(GeneratedAsset asset, AssetActionServices services, QWidget *parent)
    : QWidget(parent)
    , m_asset(std::move(asset))
    , m_services(std::move(services))
    , m_download(new TessaryButton(ButtonKind::primary, this))
    , m_share(new TessaryButton(ButtonKind::secondary, this))
    , m_savedRow(new QWidget(this))
    , m_savedText(new QLabel(m_savedRow))
    , m_reveal(new TessaryButton(ButtonKind::quiet, m_savedRow))
    , m_failureText(new QLabel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Equal stretch splits the row in halves; when the share button is hidden, the download button
    // has the whole row.
    buttons->addWidget(m_download, 1);
    buttons->addWidget(m_share, 1);
    column->addLayout(buttons);

    auto *savedLayout = new QHBoxLayout(m_savedRow);
    savedLayout->setContentsMargins(0, 0, 0, 0);
    savedLayout->setSpacing(6);
    m_check = new QLabel(m_savedRow);
    m_dot = new QLabel(QStringLiteral("·"), m_savedRow);
    m_savedText->setFont(uiFont(11.5, QFont::Medium));
    m_reveal->setLabelSize(11.5);
    savedLayout->addWidget(m_check);
    savedLayout->addWidget(m_savedText);
    savedLayout->addWidget(m_dot);
    savedLayout->addWidget(m_reveal);
    savedLayout->addStretch(1);
    column->addWidget(m_savedRow);

    m_failureText->setFont(uiFont(11));
    m_failureText->setWordWrap(true);
    column->addWidget(m_failureText);

    connect(m_download, &QPushButton::clicked, this, &AssetPrimaryActions::download);
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        if (m_saved && m_services.showInFolder)
            m_services.showInFolder({*m_saved});
    });
    // These come last because they use the widgets made above, the check mark and the dot
    // included. retranslate() ends in refresh(), which sets the first visible state.
    rebuildShareMenu();
    restyle();
    retranslate();
}

// Icons are drawn in a fixed colour and the labels have palettes of their own, so both are set
// again when the palette changes.
void AssetPrimaryActions::restyle()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    m_download->setIcon(symbolIcon(QStringLiteral("square.and.arrow.down"), QColor(Qt::white)));
    m_share->setIcon(symbolIcon(QStringLiteral("square.and.arrow.up"), primaryColor(scheme)));
    m_check->setPixmap(symbolIcon(QStringLiteral("checkmark.circle"), namedColor(NamedColor::appMint, scheme)).pixmap(14, 14));
    QPalette secondary = m_dot->palette();
    secondary.setColor(QPalette::WindowText, secondaryColor(scheme));
    m_dot->setPalette(secondary);
    QPalette warning = m_failureText->palette();
    warning.setColor(QPalette::WindowText, namedColor(NamedColor::studioRed, scheme));
    m_failureText->setPalette(warning);
    QPalette coral = m_reveal->palette();
    coral.setColor(QPalette::ButtonText, namedColor(NamedColor::appCoral, scheme));
    m_reveal->setPalette(coral);
}

void AssetPrimaryActions::setAsset(GeneratedAsset asset)
{
    // Compared before the move overwrites the old id. The saved path and the failure are about the
    // former piece; m_saving is left alone, as a running download clears it when it ends.
    const bool another = asset.id != m_asset.id;
    m_asset = std::move(asset);
    if (another) {
        m_saved.reset();
        m_failure.reset();
    }
    rebuildShareMenu();
    retranslate();
}

void AssetPrimaryActions::rebuildShareMenu()
{
    // Deleted later rather than at once, so that a menu still handling an event can finish.
    if (m_shareMenu)
        m_shareMenu->deleteLater();
    m_shareMenu = makeAssetShareMenu(m_asset, m_services, this);
    // A piece of unknown kind gives a null menu, which takes the old one off the button before the
    // button is hidden.
    m_share->setMenu(m_shareMenu);
    m_share->setVisible(m_shareMenu != nullptr);
}

void AssetPrimaryActions::download()
{
    // One download at a time, even if download() is reached while the button is disabled.
    if (m_saving)
        return;
    runDownload(QPointer<AssetPrimaryActions>(this), m_asset, m_services);
}

QCoro::Task<> AssetPrimaryActions::runDownload(QPointer<AssetPrimaryActions> self, GeneratedAsset asset,
    AssetActionServices services)
{
    // The part before the first await runs within the call from download(), so `self` is surely
    // there. After each await it has to be tested again.
    self->m_saving = true;
    self->m_failure.reset();
    self->refresh();
    std::optional<QString> written;
    try {
        // The piece is copied rather than moved, because its id is compared after the await.
        auto saving = AssetFileActions::saveToDownloads(asset, downloadsFolderOf(services));
        written = co_await saving;
    } catch (...) {
        // The view may show another piece by now, and a failure of the former one would be
        // misleading there.
        if (self && self->m_asset.id == asset.id)
            self->m_failure = mediaFileFailureText(std::current_exception());
    }
    if (!self)
        co_return;
    // `written` stays empty after a failure, which skips the saved row and its wait and goes
    // straight to the reset.
    if (written) {
        if (self->m_asset.id == asset.id)
            self->m_saved = written;
        self->refresh();
        if (services.sleeper) {
            // A wait that ends by an exception counts as over, so the reset below is still
            // reached.
            try {
                auto holding = services.sleeper->sleepFor(kSavedRowTime);
                co_await holding;
            } catch (...) {
            }
        }
        if (!self)
            co_return;
        // Clears only the path this download set: when setAsset() emptied it during the wait,
        // there is nothing to take back.
        if (self->m_saved == written)
            self->m_saved.reset();
    }
    self->m_saving = false;
    self->refresh();
}

void AssetPrimaryActions::changeEvent(QEvent *event)
{
    // Each event redoes only what depends on it: texts for the language, colours for the palette.
    // No widget is made anew, so a running download keeps its row.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

void AssetPrimaryActions::retranslate()
{
    m_share->setText(text(assetactiontexts::kShare));
    m_reveal->setText(text(assetactiontexts::kShowInFolder));
    const QString domain = m_services.siteDomain ? m_services.siteDomain() : QString();
    // The share tip appears only when the piece has a public page under the present domain;
    // otherwise an empty string removes it.
    const bool hasPage = AssetFileActions::publicPageURL(m_asset, domain).has_value();
    m_share->setToolTip(hasPage ? text(assetactiontexts::kShareTip) : QString());
    refresh();
}

// Brings the widgets in line with m_saving, m_saved and m_failure; whoever changes one of these
// has to call it afterwards.
void AssetPrimaryActions::refresh()
{
    m_download->setText(text(m_saving ? assetactiontexts::kSaving : assetactiontexts::kDownload));
    m_download->setEnabled(!m_saving);
    m_savedRow->setVisible(m_saved.has_value());
    // Names the folder, not the file: "/data/Downloads/clip.png" gives "/data/Downloads", and its
    // last part, "Downloads", is shown.
    if (m_saved)
        m_savedText->setText(text(assetactiontexts::kSavedTo).arg(QFileInfo(QFileInfo(*m_saved).absolutePath()).fileName()));
    m_failureText->setVisible(m_failure.has_value());
    m_failureText->setText(m_failure.value_or(QString()));
}

} // namespace tessary
