/*
 * Shows a music run as a progress card or a failure card, with the latest result's preview and
 * buttons below. The constructor builds the three parts once; refresh then derives their
 * visibility, words and enabled states whenever the run, the saved work or the library changes.
 * Between those signals a ticker rewrites the progress line, and only while the panel is visible.
 * The piece on show is held in m_shownResult, which the buttons, menu, drag and download all read.
 * The preview frame's input arrives through eventFilter, and a download is a coroutine that may
 * outlive the panel.
 */
#include "Tessary/create/screen/MusicRunPanel.h"

#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/RunningWorkViews.h"
#include "Tessary/library/core/AssetFileActions.h"
#include "Tessary/library/ui/AssetActions.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/MediaDownload.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/RoundedFill.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr double kPictureMaximum = 2048;

ColorScheme scheme()
{
    return Appearance::instance().colorScheme();
}

QLabel *label(qreal px, QFont::Weight weight, bool secondary, QWidget *parent)
{
    auto *made = new QLabel(parent);
    // The failure's text and detail go through these labels. With Qt's automatic format, words
    // that look like markup would be rendered as rich text instead of shown as they are.
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(true);
    made->setFont(uiFont(px, weight));
    if (secondary) {
        QPalette palette = made->palette();
        palette.setColor(QPalette::WindowText, secondaryColor(scheme()));
        made->setPalette(palette);
    }
    return made;
}

QWidget *panel(const char *name, QWidget *parent)
{
    // The colour is given as a function, so each call reads the scheme of that moment. The
    // palettes and pixmaps made in this file are instead fixed when they are built.
    auto *made = new RoundedFill([] { return namedColor(NamedColor::appCard, scheme()); }, 16, parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

// The symbol of a piece shown in its place: light, 34 px, in the secondary colour, on the popover surface.
QWidget *placeholderView(const QString &symbol, QWidget *parent)
{
    auto *made = new QLabel(parent);
    made->setObjectName(QStringLiteral("ResultPreview.placeholder"));
    made->setAlignment(Qt::AlignCenter);
    // A QLabel does not paint its Window colour by itself; without this the card colour set below
    // would not show.
    made->setAutoFillBackground(true);
    QPalette palette = made->palette();
    palette.setColor(QPalette::Window, namedColor(NamedColor::appCard, scheme()));
    made->setPalette(palette);
    made->setPixmap(symbolIcon(symbol, secondaryColor(scheme())).pixmap(34, 34));
    made->setMinimumHeight(220);
    return made;
}

// The button comes without words. Those made here get theirs in refresh, once there is a result to
// act on.
TessaryButton *actionButton(ButtonKind kind, const char *symbol, const char *name, QWidget *parent)
{
    auto *button = new TessaryButton(kind, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(uiFont(13, QFont::Medium));
    button->setIcon(symbolIcon(QString::fromLatin1(symbol)));
    return button;
}

} // namespace

// --- Preview

ResultPreview::ResultPreview(GeneratedAsset asset, QPointer<ImagePipeline> pipeline, QWidget *parent)
    : QWidget(parent)
    , m_asset(std::move(asset))
    , m_face(createresult::previewFace(m_asset))
{
    setObjectName(QStringLiteral("ResultPreview"));
    switch (m_face.kind) {
    case createresult::PreviewFace::Kind::picture: {
        // Local or remote, the picture is decoded off the main thread by the pipeline; a failure keeps the symbol.
        auto *picture = new CachedImageView(kPictureMaximum, this);
        picture->setPipeline(pipeline);
        picture->setContentMode(ImageContentMode::fit);
        picture->setPlaceholder(placeholderView(QStringLiteral("photo"), picture));
        picture->setURL(m_face.url);
        m_content = picture;
        break;
    }
    case createresult::PreviewFace::Kind::clip:
        // The clip kind has to come with a URL, because it is dereferenced here; the picture case
        // hands its own on as it is.
        m_content = new TessaryVideoPlayer(*m_face.url, TessaryVideoPlayerStyle::thumbnail, false, {}, std::nullopt, this);
        break;
    case createresult::PreviewFace::Kind::placeholder:
        m_placeholder = placeholderView(m_face.symbol, this);
        m_content = m_placeholder;
        break;
    }
    // Pictures and placeholders let the mouse through, so presses, moves and context menu requests
    // reach the panel's preview frame, where eventFilter turns them into a drag or a menu. A clip
    // keeps the mouse for its player.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents, m_face.kind != createresult::PreviewFace::Kind::clip);
}

// The content is in no layout, so it has to be given the full area by hand at every resize.
void ResultPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
}

// --- Panel

MusicRunPanel::Services MusicRunPanel::Services::program(const AppModel &model)
{
    // Only saving and revealing are filled in here. The pipeline, quickLook and showDetails stay
    // as Services leaves them, which is why the last two are tested before each call.
    Services services;
    // Copied out so that the saving function holds the folder itself and not a reference to the
    // model.
    const QString folder = model.environment().downloadsFolder;
    services.saveToDownloads = [folder](GeneratedAsset asset) { return AssetFileActions::saveToDownloads(std::move(asset), folder); };
    services.reveal = [](const QStringList &paths) {
        showInFolder(paths, QDBusConnection::sessionBus(), [](const QUrl &place) { return QDesktopServices::openUrl(place); });
    };
    return services;
}

MusicRunPanel::MusicRunPanel(AppModel &model, CreateControls *controls, Services services, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_controls(controls)
    , m_services(std::move(services))
    , m_ticker(this, [this] { refreshProgressText(); })
{
    // The three parts must be built before the first refresh, which uses their widgets without
    // testing them.
    setObjectName(QStringLiteral("MusicRunPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    buildProgress();
    buildFailure();
    buildResult();
    column->addWidget(m_progress);
    column->addWidget(m_failure);
    column->addWidget(m_result);

    // Several sources feed one slot because refresh works everything out afresh from the model: it
    // does not matter which signal came first, and an extra call changes nothing that is already
    // right.
    connect(&model, &AppModel::generationChanged, this, &MusicRunPanel::refresh);
    connect(&model.savedWork(), &SavedWork::changed, this, &MusicRunPanel::refresh);
    connect(&model.library(), &LibraryState::changed, this, &MusicRunPanel::refresh);
    if (GenerationRuns *runs = GenerationRuns::of(model))
        connect(runs, &GenerationRuns::createResultChanged, this, &MusicRunPanel::refresh);
    // The signals tell only of later changes, so the state at construction is taken over here.
    refresh();
}

MusicRunPanel::~MusicRunPanel() = default;

// The key is itself the English wording, so with the model gone the text is still readable.
QString MusicRunPanel::text(const QString &key) const
{
    return m_model ? m_model->localized(key) : key;
}

void MusicRunPanel::buildProgress()
{
    m_progress = panel("MusicRunPanel.progress", this);
    auto *row = new QHBoxLayout(m_progress);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(11);
    auto *spinner = new QLabel(m_progress);
    spinner->setObjectName(QStringLiteral("MusicRunPanel.spinner"));
    spinner->setPixmap(symbolIcon(QStringLiteral("arrow.clockwise"), namedColor(NamedColor::appAccent, scheme())).pixmap(16, 16));
    row->addWidget(spinner, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_progressText = label(13, QFont::Normal, false, m_progress);
    m_progressText->setObjectName(QStringLiteral("MusicRunPanel.progressText"));
    texts->addWidget(m_progressText);
    m_readyHint = label(11, QFont::Normal, true, m_progress);
    m_readyHint->setObjectName(QStringLiteral("MusicRunPanel.readyHint"));
    texts->addWidget(m_readyHint);
    // Dereferenced without a test: this runs only from the constructor, which has just set the
    // model.
    m_note = new NotificationsOffNote(*m_model, m_progress);
    m_note->layout()->setContentsMargins(0, 0, 0, 0);
    // Closing the note hides nothing by itself in this panel; the refresh asks
    // NotificationsOffNote::applies again and sets the visibility from the answer.
    connect(m_note, &NotificationsOffNote::closed, this, &MusicRunPanel::refresh);
    texts->addWidget(m_note);
    row->addLayout(texts, 1);
}

void MusicRunPanel::buildFailure()
{
    m_failure = panel("MusicRunPanel.failure", this);
    auto *column = new QVBoxLayout(m_failure);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(9);
    auto *first = new QHBoxLayout;
    first->setSpacing(9);
    auto *mark = new QLabel(m_failure);
    mark->setPixmap(symbolIcon(QStringLiteral("exclamationmark.triangle.fill"), namedColor(NamedColor::appCoral, scheme())).pixmap(12, 12));
    first->addWidget(mark, 0, Qt::AlignTop);
    m_failureText = label(13, QFont::Medium, false, m_failure);
    m_failureText->setObjectName(QStringLiteral("MusicRunPanel.failureText"));
    first->addWidget(m_failureText, 1);
    column->addLayout(first);
    m_failureDetail = label(11, QFont::Normal, true, m_failure);
    m_failureDetail->setObjectName(QStringLiteral("MusicRunPanel.failureDetail"));
    // Lets the person select the detail and copy it, by mouse or keyboard.
    m_failureDetail->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_failureDetail);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(9);
    m_failureAction = new TessaryButton(ButtonKind::primary, m_failure);
    m_failureAction->setObjectName(QStringLiteral("MusicRunPanel.failureAction"));
    // Its words come with the failure it mends; until then it is named for what it is.
    m_failureAction->setText(text(QStringLiteral("Fix the problem")));
    m_failureAction->setFont(uiFont(13, QFont::Medium));
    // The kind is read at the click and not captured, so one button serves whichever failure
    // refresh showed last. It is stored as a plain int and cast back to FailureAction here.
    connect(m_failureAction, &QPushButton::clicked, this, [this] {
        if (m_model && m_failureActionKind)
            performFailureAction(*m_model, FailureAction(*m_failureActionKind));
    });
    actions->addWidget(m_failureAction);
    actions->addStretch(1);
    column->addLayout(actions);
}

void MusicRunPanel::buildResult()
{
    m_result = new QWidget(this);
    m_result->setObjectName(QStringLiteral("MusicRunPanel.result"));
    auto *column = new QVBoxLayout(m_result);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_previewFrame = new QWidget(m_result);
    m_previewFrame->setObjectName(QStringLiteral("MusicRunPanel.previewFrame"));
    // Key presses reach eventFilter only while the frame has the focus; this lets it be taken by
    // Tab or by a click.
    m_previewFrame->setFocusPolicy(Qt::StrongFocus);
    // It takes the keyboard for the result's menu and shortcuts: a screen reader names the stop.
    m_previewFrame->setAccessibleName(text(QStringLiteral("Result")));
    // With this policy the request arrives as a ContextMenu event, which eventFilter answers with
    // the result's menu.
    m_previewFrame->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_previewFrame->installEventFilter(this);
    column->addWidget(m_previewFrame);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(9);
    m_download = actionButton(ButtonKind::primary, "arrow.down.to.line.compact", "MusicRunPanel.download", m_result);
    connect(m_download, &QPushButton::clicked, this, [this] { downloadResult(); });
    actions->addWidget(m_download);
    m_view = actionButton(ButtonKind::secondary, "eye", "MusicRunPanel.view", m_result);
    connect(m_view, &QPushButton::clicked, this, [this] {
        if (m_shownResult && m_services.showDetails)
            m_services.showDetails(*m_shownResult, this);
    });
    actions->addWidget(m_view);
    m_variant = actionButton(ButtonKind::secondary, "arrow.triangle.2.circlepath", "MusicRunPanel.variant", m_result);
    // Asked again at the click: the enabled state dates from the last refresh, and the controls
    // may have changed since.
    connect(m_variant, &QPushButton::clicked, this, [this] {
        if (m_controls && canSubmit(m_controls->buttonInputs()))
            m_controls->submit();
    });
    actions->addWidget(m_variant);
    m_library = actionButton(ButtonKind::quiet, "rectangle.stack", "MusicRunPanel.library", m_result);
    connect(m_library, &QPushButton::clicked, this, [this] {
        if (ShellRequests *shell = m_model ? ShellRequests::of(*m_model) : nullptr)
            shell->requestTool(AppTool::library);
    });
    actions->addWidget(m_library);
    actions->addStretch(1);
    column->addLayout(actions);
}

void MusicRunPanel::refresh()
{
    if (!m_model)
        return;
    AppModel &model = *m_model;
    const GenerationRuns *runs = GenerationRuns::of(model);
    // Only the Music page's own run: another page's, or the storyboard's, is not shown here as this one's.
    const GenerationState state
        = model.generationStateIsOfPage(CreationKind::music) ? model.generationState() : GenerationState::idle();
    // Every other page's run has been replaced by the idle state above, so both cards are judged
    // on the music run alone.
    const createresult::RunPanel shown = createresult::runPanel(state);

    m_progress->setVisible(shown == createresult::RunPanel::progress);
    // A hidden panel needs no ticking text. showEvent calls refresh again, so the ticker picks up
    // when the panel reappears during a run.
    m_ticker.setFollowing(shown == createresult::RunPanel::progress && isVisible());
    // This reads the model's own state and not the filtered one above. During another page's run
    // the text therefore changes too, but inside a card that is hidden.
    refreshProgressText();
    // Without a GenerationRuns the run counts as one that does not announce when it is ready.
    const std::optional<QString> hint = createresult::readyHint(model.draft().kind, runs && runs->announcesReady());
    m_readyHint->setText(hint ? text(*hint) : QString());
    // The hint sits inside the progress card, so it can be seen only while that card is shown,
    // whatever is set here.
    m_readyHint->setVisible(hint.has_value());
    m_note->setVisible(shown == createresult::RunPanel::progress && NotificationsOffNote::applies(model, true));

    m_failure->setVisible(shown == createresult::RunPanel::failure);
    if (shown == createresult::RunPanel::failure) {
        const RunLine line = runLine(createRunLineInputs(model, CreationKind::music, false));
        m_failureText->setText(line.text);
        m_failureDetail->setText(line.detail.value_or(QString()));
        m_failureDetail->setVisible(line.detail.has_value());
        // Set in step with the button's visibility below: a failure without an action clears the
        // kind and hides the button, so no earlier failure's action lingers.
        m_failureActionKind = line.action ? std::optional<int>(int(*line.action)) : std::nullopt;
        if (line.action) {
            m_failureAction->setKind(isPrimaryFailureAction(*line.action) ? ButtonKind::primary : ButtonKind::secondary);
            m_failureAction->setText(text(failureActionTitle(*line.action)));
        }
        m_failureAction->setVisible(line.action.has_value());
    }

    // The result shows with the run panel: after the run, until the next one starts.
    const std::optional<GeneratedAsset> result = runs
        ? createresult::createResult(false, runs->createResultID(), model.library().assets(), model.draft().kind)
        : std::nullopt;
    // Refresh runs for many unrelated changes. Rebuilding the preview only for a different result
    // keeps a picture from loading anew, or a clip from starting over, each time the library or
    // the saved work changes.
    if (result != m_shownResult) {
        m_shownResult = result;
        // Deleting a null pointer is allowed, as at the first result. The pointer is then cleared
        // because eventFilter tests it before placing the preview.
        delete m_preview;
        m_preview = nullptr;
        if (result) {
            m_preview = new ResultPreview(*result, m_services.pipeline, m_previewFrame);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            m_preview->show();
        }
    }
    m_result->setVisible(m_shownResult.has_value());
    if (m_shownResult) {
        const double ratio = createresult::resultAspectRatio(*m_shownResult);
        // Before the first layout the result may have next to no width; the floor keeps the height
        // from being worked out from that. A width of 100 counts as 320, one of 600 stays 600.
        const int width = std::max(m_result->width(), 320);
        m_previewFrame->setFixedHeight(createresult::previewHeight(ratio, width));
        const int frameHeight = m_previewFrame->height();
        const int fitted = std::min(width, int(frameHeight * ratio));
        // Placed here as well as in eventFilter: a new preview in a frame whose size has not
        // changed gets no Resize event, and would keep its initial geometry.
        m_preview->setGeometry((m_previewFrame->width() - fitted) / 2, 0, fitted, m_previewFrame->height());
        m_download->setText(text(m_downloading ? QStringLiteral("Downloading…") : QStringLiteral("Download")));
        m_download->setEnabled(!m_downloading);
        m_view->setText(text(QStringLiteral("View")));
        m_library->setText(text(QStringLiteral("Open in My work")));
        if (m_controls) {
            // Taken once, so that the button's title and its enabled state describe the same
            // inputs.
            const CreateButtonInputs inputs = m_controls->buttonInputs();
            m_variant->setText(anotherVariantTitle(inputs, [this](const QString &key) { return text(key); },
                model.environment().interfaceLanguage ? model.environment().interfaceLanguage() : QStringLiteral("en")));
            m_variant->setEnabled(canSubmit(inputs));
        } else {
            // Without controls there is nothing to submit, so the button goes away instead of
            // staying disabled.
            m_variant->hide();
        }
    }
}

// Called by refresh and by the ticker. The text depends on model.now(), so it can change while no
// signal is sent; this rewrites that one label without the cost of a full refresh.
void MusicRunPanel::refreshProgressText()
{
    if (!m_model)
        return;
    const AppModel &model = *m_model;
    const QString language = model.environment().interfaceLanguage ? model.environment().interfaceLanguage() : QStringLiteral("en");
    m_progressText->setText(createresult::progressText(model.generationState().text, model.savedWork().pendingGenerations(),
        model.draft().kind, model.now(), language));
}

// Changes that came while the panel was hidden left the ticker off, since refresh follows it only
// when visible. By the time this event arrives isVisible() is true, so the refresh can start it.
void MusicRunPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void MusicRunPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_ticker.setFollowing(false);
}

// Returning true ends the event here; what falls through to the base class still reaches the
// frame. Without a shown result nothing is intercepted.
bool MusicRunPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_previewFrame && m_shownResult) {
        switch (event->type()) {
        // A new width sends no model signal, so the preview is fitted here to the height the last
        // refresh set. With a frame 600 wide and 240 high and a ratio of 1.5, the fitted width is
        // 360 and the left edge 120. With a ratio of 3 the 720 is cut to 600 and the edge is 0.
        case QEvent::Resize:
            if (m_preview) {
                const double ratio = createresult::resultAspectRatio(*m_shownResult);
                const int fitted = std::min(m_previewFrame->width(), int(m_previewFrame->height() * ratio));
                m_preview->setGeometry((m_previewFrame->width() - fitted) / 2, 0, fitted, m_previewFrame->height());
            }
            break;
        case QEvent::ContextMenu:
            showResultMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Ctrl+Y must come with no other modifier, so Ctrl+Shift+Y is not taken, while Space
            // counts with any. The key is consumed even when there is no quickLook to call.
            if (key->matches(QKeySequence::Find) || (key->key() == Qt::Key_Y && key->modifiers() == Qt::ControlModifier)
                || key->key() == Qt::Key_Space) {
                if (m_services.quickLook)
                    m_services.quickLook(*m_shownResult, this);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress: {
            const auto *press = static_cast<QMouseEvent *>(event);
            // Only remembered, not consumed: whether this is a click or a drag is decided by the
            // moves that follow.
            if (press->button() == Qt::LeftButton)
                m_pressAt = press->position().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            const auto *move = static_cast<QMouseEvent *>(event);
            // The distance is the sum of both axes. With a start distance of 10, going from (20,
            // 20) to (26, 25) makes 11 and starts the drag, while (24, 25) makes 9 and does not.
            if (m_pressAt && (move->buttons() & Qt::LeftButton)
                && (move->position().toPoint() - *m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
                // Cleared before the drag begins, so further moves of the same press cannot start
                // a second one. A piece of unknown kind starts none, yet its move is consumed all
                // the same.
                m_pressAt.reset();
                if (m_shownResult->kind != MediaKind::unknown)
                    beginAssetDrag(m_previewFrame, *m_shownResult);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            m_pressAt.reset();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MusicRunPanel::showResultMenu(const QPoint &globalPosition)
{
    if (!m_model || !m_shownResult)
        return;
    auto *menu = new QMenu(this);
    // popup returns at once, so the menu cannot be a local object; it deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("MusicRunPanel.menu"));
    // The menu acts on the piece it was opened for, even if a refresh puts another result in place
    // while it is open.
    const GeneratedAsset asset = *m_shownResult;
    const QPointer<MusicRunPanel> self(this);
    QAction *look = menu->addAction(text(QStringLiteral("Preview")), this, [self, asset] {
        if (self && self->m_services.quickLook)
            self->m_services.quickLook(asset, self);
    });
    look->setObjectName(QStringLiteral("MusicRunPanel.menu.quickLook"));
    // Names in the menu the same keys that eventFilter takes while the frame has the focus.
    look->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    menu->addSeparator();
    addAssetFileActions(menu, asset, AssetActionServices::of(*m_model));
    menu->popup(globalPosition);
}

QCoro::Task<> MusicRunPanel::downloadResult()
{
    // A second call during a download ends here, so one panel saves one piece at a time.
    if (!m_shownResult || m_downloading || !m_services.saveToDownloads)
        co_return;
    // Whatever is needed after the wait is copied into the coroutine first, because the panel may
    // be destroyed or show another result meanwhile. The copied services also keep the saving
    // function alive while it runs.
    const QPointer<MusicRunPanel> self(this);
    const GeneratedAsset asset = *m_shownResult;
    const Services services = m_services;
    m_downloading = true;
    // Puts the waiting words on the button and disables it before the first suspension.
    refresh();
    // Stays empty when saving fails with an ordinary exception, which leads to the detail sheet
    // below instead of an error message.
    std::optional<QString> saved;
    try {
        auto saving = services.saveToDownloads(asset);
        saved = co_await std::move(saving);
    } catch (const CancellationError &) {
        co_return;
    } catch (const std::exception &) {
    }
    // Must come before any member is touched: after the wait, this may point to a destroyed panel.
    if (!self)
        co_return;
    m_downloading = false;
    // A saved file is revealed in its folder if that service is there. Without a path the sheet
    // opens for the piece that was asked for, not for the one now on show.
    if (saved) {
        if (services.reveal)
            services.reveal({*saved});
    } else if (services.showDetails) {
        // The detail sheet offers its own ways to save the piece.
        services.showDetails(asset, this);
    }
    // Gives the button its usual words back and enables it, now that the flag is down.
    refresh();
}

} // namespace tessary
