/*
 * Takes a local video from the file chooser or a drop, checks it, uploads it, and writes the
 * resulting address and the answers that depend on it into the wizard's state. Both routes end in
 * upload(), a coroutine that checks content type, then length, then sends the file through
 * replaceable services. m_uploading and m_uploaded decide which of three child widgets shows, so
 * code that changes either must call sync() afterwards. The model and the state are held by
 * QPointer and may disappear while a coroutine is suspended. Removal resets the address and an
 * automatic language, and the preview sheet plays the uploaded address.
 */
#include "Tessary/storyboard/ui/creation/NewStoryboardUploadSection.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardState.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardUploadRules.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailRules.h"
#include "Tessary/storyboard/ui/workspace/FinalVideoPanel.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Divider.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/PaintedMark.h"
#include "Tessary/ui/ShapePainting.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <qcoro/qcorofuture.h>

namespace tessary {

namespace {

QString uploadText(const char *english)
{
    // The English text is itself the lookup key, so changing a literal also changes which
    // translation is found. Decoding as UTF-8 keeps characters such as "…" and the emoji intact.
    return AppLanguage::localized(QString::fromUtf8(english));
}

QLabel *textLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    // File names and error texts pass through these labels; plain text keeps a name such as
    // "<b>clip</b>.mp4" from being rendered as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The empty state: the whole card is one button that opens the file chooser.
class CloneDropButton final : public QAbstractButton {
public:
    explicit CloneDropButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("cloneBrowse"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // The button has no text of its own, only child labels, so assistive tools need this name.
        setAccessibleName(uploadText("Drop a video to recreate with AI"));
    }

    // As high as its column needs at the width it is given (its texts wrap).
    [[nodiscard]] bool hasHeightForWidth() const override { return layout() != nullptr; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        // The layout is installed after construction, so the size functions need a fallback until
        // then.
        return layout() ? layout()->totalHeightForWidth(width) : 240;
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        if (!layout())
            return {400, 240};
        const QSize hint = layout()->totalSizeHint();
        // The height is asked for at the hinted width, because wrapped labels make the two depend
        // on each other.
        return {hint.width(), heightForWidth(hint.width())};
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return layout() ? QSize(layout()->totalMinimumSize().width(), heightForWidth(layout()->totalMinimumSize().width()))
                        : QSize(200, 240);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Only the focus ring is drawn here. The card's ground and border come from the section's
        // own paintEvent, and the texts are child widgets.
        paintFocusRing(this, QPen(withOpacity(StoryboardPalette::orange(), 0.8), 1.5), 4, 20);
    }
};

// The orange circle with the video symbol.
class CloneEmblem final : public PaintedMark {
public:
    explicit CloneEmblem(QWidget *parent)
        : PaintedMark(QSize(92, 92), parent)
    {
    }

protected:
    void paintMark(QPainter &painter) override
    {
        painter.setBrush(withOpacity(StoryboardPalette::orange(), 0.14));
        painter.drawEllipse(QRectF(rect()));
        // Insets of 28 on each side leave a 36 by 36 symbol centred in the 92 pixel circle.
        symbolIcon(QStringLiteral("video"), StoryboardPalette::orange()).paint(&painter, rect().adjusted(28, 28, -28, -28));
    }
};

} // namespace

// MARK: StoryboardMediaPreview

StoryboardMediaPreview::StoryboardMediaPreview(const StoryboardUploadedMedia &media,
    TessaryVideoPlayer::Services services, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mediaPreview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(18, 18, 18, 18);
    auto *name = textLabel(media.fileName, uiFont(15, QFont::DemiBold), this);
    name->setObjectName(QStringLiteral("mediaPreviewName"));
    head->addWidget(name, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("mediaPreviewClose"));
    close->setIcon(symbolIcon(QStringLiteral("xmark")));
    close->setAutoRaise(true);
    close->setAccessibleName(uploadText("Close"));
    close->setToolTip(uploadText("Close"));
    m_close = close;
    head->addWidget(close);
    column->addLayout(head);
    column->addWidget(makeDivider(this));
    // The player is given the remote address, so the preview shows the uploaded copy rather than
    // the local file.
    m_player = new TessaryVideoPlayer(media.remoteURL, TessaryVideoPlayer::Style::full, true, {}, std::nullopt, this,
        std::move(services));
    m_player->setMinimumSize(720, 440);
    column->addWidget(m_player, 1);
    // The view does not close anything itself; it emits finished() and openPreview() connects that
    // to the dialog.
    connect(close, &QAbstractButton::clicked, this, &StoryboardMediaPreview::finished);
}

// MARK: NewStoryboardUploadSection

NewStoryboardUploadSection::NewStoryboardUploadSection(AppModel &model, NewStoryboardState &state,
    StoryboardCreationField field, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_state(&state)
    , m_field(std::move(field))
{
    setObjectName(QStringLiteral("newStoryboardUpload"));
    // Without this, Qt delivers none of the drag and drop events handled below.
    setAcceptDrops(true);
    // The default services capture a guarded pointer, so one called after the model is gone finds
    // null instead of a dangling address.
    const QPointer<AppModel> held(&model);
    m_services.pick = [held]() -> QCoro::Task<std::optional<QString>> {
        const std::shared_ptr<FileChooser> chooser = held ? held->environment().fileChooser : nullptr;
        // With no chooser available the result is the same as a cancelled choice: nothing happens
        // and no error is shown.
        if (!chooser)
            co_return std::nullopt;
        FileChooserRequest request;
        request.message = uploadText("Choose a video to recreate with AI");
        request.fileTypes = chosenFileTypes(ChosenFileKind::video);
        co_return co_await chooser->openFile(request);
    };
    m_services.contentType = [](QString path) -> QCoro::Task<QString> {
        // The one gate of chosen files (the media reader's probe, off the main thread): a video's type, else none.
        const ChosenFileJudgement judged = co_await checkChosenFile(std::move(path), ChosenFileKind::video);
        // An empty type fails isVideoType, so a file the gate rejects ends up with the "not a
        // video" refusal in upload().
        co_return judged.file ? judged.file->mimeType : QString();
    };
    m_services.readLength = [](QUrl url) { return filmDuration(std::move(url)); };
    m_services.upload = [held](QString path, StoryboardCreationField upload) -> QCoro::Task<QUrl> {
        StoryboardEditing *editing = held ? StoryboardEditing::of(*held) : nullptr;
        // The exception is caught in upload(), which shows its text under the drop area like any
        // other upload failure.
        if (!editing)
            throw MCPClientError::transport(0, uploadText("Connect your Vemaris account"));
        co_return co_await editing->uploadReferenceFile(std::move(path), std::move(upload));
    };

    // One state shows at a time, and the section takes that state's height.
    auto *states = new QVBoxLayout(this);
    states->setContentsMargins(0, 0, 0, 0);
    states->setSpacing(0);

    // Uploading.
    m_uploadingRow = new QWidget(this);
    auto *uploadingLayout = new QHBoxLayout(m_uploadingRow);
    uploadingLayout->setContentsMargins(20, 20, 20, 20);
    uploadingLayout->setSpacing(10);
    auto *spinner = new SpinnerView([] { return StoryboardPalette::orange(); }, 0, m_uploadingRow);
    spinner->setFixedSize(16, 16);
    uploadingLayout->addWidget(spinner);
    uploadingLayout->addWidget(textLabel(uploadText("Uploading video…"), uiFont(13, QFont::DemiBold), m_uploadingRow));
    uploadingLayout->addStretch(1);
    states->addWidget(m_uploadingRow);

    // Empty: the whole card opens the chooser.
    m_browse = new CloneDropButton(this);
    auto *emptyColumn = new QVBoxLayout(m_browse);
    emptyColumn->setContentsMargins(20, 30, 20, 30);
    emptyColumn->setSpacing(14);
    emptyColumn->addWidget(new CloneEmblem(m_browse), 0, Qt::AlignHCenter);
    auto *title = textLabel(uploadText("Drop a video to recreate with AI"), uiFont(18, QFont::Bold), m_browse);
    title->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(title);
    auto *subtitle = textLabel(
        uploadText("AI breaks it into scenes, extracts characters, and lets you remix it in any style."), uiFont(13),
        m_browse);
    subtitle->setAlignment(Qt::AlignCenter);
    // Reserves room for two lines of text plus 4 pixels at the fixed width below.
    subtitle->setMinimumHeight(subtitle->fontMetrics().height() * 2 + 4);
    subtitle->setWordWrap(true);
    subtitle->setFixedWidth(460);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    emptyColumn->addWidget(subtitle, 0, Qt::AlignHCenter);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    auto *pill = textLabel(uploadText("Browse files"), uiFont(12, QFont::DemiBold), m_browse);
    pill->setObjectName(QStringLiteral("cloneBrowsePill"));
    pill->setContentsMargins(12, 6, 12, 6);
    pill->setStyleSheet(QStringLiteral("QLabel { %1 background: %2; border-radius: 12px; }")
                            .arg(textColorRule(StoryboardPalette::orange()),
                                withOpacity(StoryboardPalette::orange(), 0.14).name(QColor::HexArgb)));
    row->addWidget(pill);
    m_note = textLabel(cloneLimitNote(m_field.upload ? m_field.upload->maximumBytes : 0, AppLanguage::current()),
        uiFont(11), m_browse);
    m_note->setObjectName(QStringLiteral("cloneLimitNote"));
    m_note->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_note);
    row->addStretch(1);
    emptyColumn->addLayout(row);
    m_error = textLabel(QString(), uiFont(12), m_browse);
    m_error->setObjectName(QStringLiteral("cloneError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setFixedWidth(440);
    m_error->setStyleSheet(textColorRule(StoryboardPalette::red()));
    // The hidden flag doubles as the "no error" state that localError() reads, so the label has to
    // start hidden.
    m_error->hide();
    emptyColumn->addWidget(m_error, 0, Qt::AlignHCenter);
    // The labels would otherwise sit between the pointer and the button; letting mouse events
    // through makes the whole card react. The loop covers only labels that exist by now. The badge
    // made below sets the attribute itself, while the info mark goes without it so that it can
    // show its own tooltip.
    for (QLabel *label : m_browse->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *badge = textLabel(uploadText("AI Clone 🔥"), uiFont(11, QFont::Bold), m_browse);
    badge->setObjectName(QStringLiteral("cloneBadge"));
    badge->setContentsMargins(10, 5, 10, 5);
    badge->setStyleSheet(QStringLiteral("QLabel { %1 background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %2, "
                                        "stop:1 %3); border-radius: 11px; }")
                             .arg(textColorRule(primaryColor(ColorScheme::dark)),
                                 StoryboardPalette::violet().name(), StoryboardPalette::pink().name()));
    // The badge is in no layout, so it must be given its size here; resizeEvent later uses that
    // width to place it.
    badge->adjustSize();
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *info = new QLabel(m_browse);
    info->setObjectName(QStringLiteral("cloneHowItWorks"));
    info->setPixmap(symbolIcon(QStringLiteral("info.circle"), SymbolTone::secondary).pixmap(QSize(14, 14)));
    info->setToolTip(uploadText("How it works: 1. Upload a video. 2. AI splits it into scenes and finds the characters. "
                                "3. Pick a new style. 4. Vemaris writes the script to recreate it."));
    info->move(16, 16);
    states->addWidget(m_browse);
    connect(m_browse, &QAbstractButton::clicked, this, [this] {
        // The button is hidden in both these states, but a click can also be triggered from code
        // through browseButton().
        if (m_uploading || m_uploaded)
            return;
        const QPointer<NewStoryboardUploadSection> self(this);
        // The task works with its own copy of the function, so it need not reach into the section
        // to find it.
        auto pick = m_services.pick;
        m_work.start([self, pick](CancellationToken) -> QCoro::Task<> {
            if (!pick)
                co_return;
            const std::optional<QString> path = co_await pick();
            // The chooser may stay open for a long time, and the section can be destroyed
            // meanwhile. A cancelled choice carries no path and ends here, leaving any earlier
            // error in place.
            if (self && path)
                self->uploadVideo(*path);
        });
    });
    // The badge keeps to the top trailing corner (placed as the section is sized).
    badge->raise();
    // The badge has no member of its own; resizeEvent finds it again through this property, so the
    // name must match there.
    m_browse->setProperty("cloneBadge", QVariant::fromValue<QObject *>(badge));

    // Uploaded.
    m_uploadedRow = new QWidget(this);
    auto *uploadedLayout = new QHBoxLayout(m_uploadedRow);
    uploadedLayout->setContentsMargins(18, 18, 18, 18);
    uploadedLayout->setSpacing(12);
    auto *check = new QLabel(m_uploadedRow);
    check->setPixmap(symbolIcon(QStringLiteral("checkmark.circle.fill"), StoryboardPalette::orange()).pixmap(QSize(20, 20)));
    uploadedLayout->addWidget(check, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_fileName = textLabel(QString(), uiFont(13, QFont::DemiBold), m_uploadedRow);
    m_fileName->setObjectName(QStringLiteral("cloneFileName"));
    names->addWidget(m_fileName);
    auto *done = textLabel(uploadText("Video uploaded"), uiFont(11), m_uploadedRow);
    done->setForegroundRole(QPalette::PlaceholderText);
    names->addWidget(done);
    uploadedLayout->addLayout(names, 1);
    m_pill = textLabel(QString(), monospaceFont(11, QFont::DemiBold), m_uploadedRow);
    m_pill->setObjectName(QStringLiteral("cloneLength"));
    m_pill->setContentsMargins(7, 3, 7, 3);
    m_pill->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 9px; }")
                              .arg(withOpacity(StoryboardPalette::orange(), 0.15).name(QColor::HexArgb)));
    uploadedLayout->addWidget(m_pill, 0, Qt::AlignVCenter);
    m_preview = new TessaryButton(ButtonKind::quiet, uploadText("Preview"), m_uploadedRow);
    m_preview->setObjectName(QStringLiteral("clonePreview"));
    uploadedLayout->addWidget(m_preview);
    auto *remove = new QToolButton(m_uploadedRow);
    remove->setObjectName(QStringLiteral("cloneRemove"));
    remove->setText(uploadText("Remove"));
    remove->setAutoRaise(true);
    remove->setFont(uiFont(12, QFont::DemiBold));
    remove->setStyleSheet(QStringLiteral("QToolButton { %1 border: none; background: transparent; }")
                              .arg(textColorRule(StoryboardPalette::red())));
    m_remove = remove;
    uploadedLayout->addWidget(remove);
    states->addWidget(m_uploadedRow);
    connect(m_preview, &QAbstractButton::clicked, this, &NewStoryboardUploadSection::openPreview);
    connect(m_remove, &QAbstractButton::clicked, this, &NewStoryboardUploadSection::removeUploadedVideo);
    // All three state widgets exist by now, which sync() requires since it dereferences them
    // without checks.
    sync();
}

NewStoryboardUploadSection::~NewStoryboardUploadSection() = default;

std::optional<QString> NewStoryboardUploadSection::localError() const
{
    // isHidden() reports the label's own flag, whereas isVisible() would also be false whenever a
    // parent is off screen. An error therefore stays readable before the window is shown.
    if (m_error->isHidden())
        return std::nullopt;
    return m_error->text();
}

void NewStoryboardUploadSection::setLocalError(std::optional<QString> error)
{
    // No error both empties the text and hides the label, so an old message cannot linger.
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

void NewStoryboardUploadSection::uploadVideo(const QString &path)
{
    const QPointer<NewStoryboardUploadSection> self(this);
    // This returns without waiting for the upload to finish; the outcome appears later through
    // uploaded() or localError(). The path is captured by value because the caller's reference may
    // not last that long.
    m_work.start([self, path](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->upload(path);
    });
}

QCoro::Task<> NewStoryboardUploadSection::upload(QString path)
{
    // The coroutine is a member function, so after each co_await `this` may be gone. The guarded
    // pointer has to be tested before any member is touched, and a new await added here needs the
    // same test.
    const QPointer<NewStoryboardUploadSection> self(this);
    if (m_uploading || m_uploaded)
        co_return;
    // A new attempt starts clean, so a message from the previous file does not stay beside this
    // one.
    setLocalError(std::nullopt);
    // The content decides, not the name: a text file named "clip.mp4" never goes up.
    QString contentType;
    // Without this service the type stays empty, and the file is refused below as no video.
    if (m_services.contentType) {
        contentType = co_await m_services.contentType(path);
        if (!self)
            co_return;
    }
    std::optional<double> length;
    // The length is read only for videos. A NaN result turns into no length, which passes the
    // limit check and later hides the length pill.
    if (m_services.readLength && isVideoType(contentType)) {
        const double read = co_await m_services.readLength(QUrl::fromLocalFile(path));
        if (!self)
            co_return;
        length = usableCloneLength(read);
    }
    // A refusal leaves before any upload flag is set, so the wizard's state is untouched and the
    // drop area stays visible with the message.
    if (const std::optional<QString> refusal = cloneUploadRefusal(contentType, length)) {
        setLocalError(AppLanguage::localized(*refusal));
        co_return;
    }
    // The section's flag and the state's flag are raised together and must both be lowered on the
    // way out, whether the upload succeeds or fails.
    m_uploading = true;
    if (m_state)
        m_state->setUploading(true);
    sync();
    std::optional<QUrl> remote;
    std::optional<QString> failure;
    // The failure is kept as text instead of leaving the coroutine, so success and failure share
    // the cleanup below. Without the catch, the uploading state would never be cleared.
    try {
        remote = co_await m_services.upload(path, m_field);
    } catch (const std::exception &error) {
        failure = MCPClientError::messageOf(error);
    }
    if (!self)
        co_return;
    m_uploading = false;
    // On failure m_uploaded stays empty, so sync() brings back the drop area with the reason under
    // it. If the state has gone, a finished upload is not recorded either.
    if (!remote) {
        setLocalError(failure.value_or(uploadText("The video could not be uploaded.")));
    } else if (m_state) {
        // Only the last part of the path is kept for display: "/films/clip.mp4" becomes
        // "clip.mp4".
        m_uploaded = StoryboardUploadedMedia{m_field.id, QFileInfo(path).fileName(), *remote, length};
        JSONValue::Object answers = answersAfterUpload(m_state->answers(), m_state->fields(), m_field, *remote, length);
        // Only answers that differ are written, so unrelated fields get no needless setAnswer
        // call. The loop runs over a local copy, which the writes to the state cannot disturb.
        for (const auto &[key, value] : answers) {
            if (m_state->answer(key) != value)
                m_state->setAnswer(key, value);
        }
        m_state->setUploadedVideo(true);
    }
    // This comes after the answers and the uploaded flag, so the state leaves its uploading phase
    // with the new values already in place.
    if (m_state)
        m_state->setUploading(false);
    sync();
}

bool NewStoryboardUploadSection::acceptDrop(const QList<QUrl> &urls)
{
    // Only the first address counts. Dropping two local files uploads the first and ignores the
    // second, while a web address in first place refuses the whole drop.
    if (m_uploaded || m_uploading || urls.isEmpty() || !urls.front().isLocalFile())
        return false;
    uploadVideo(urls.front().toLocalFile());
    // True means the drop was taken, not that the file is acceptable; type and length are checked
    // later in upload().
    return true;
}

void NewStoryboardUploadSection::removeUploadedVideo()
{
    // Without the state the answers could not be reset, so the uploaded video is kept rather than
    // removed halfway.
    if (!m_state)
        return;
    m_uploaded.reset();
    bool languageReset = false;
    const JSONValue::Object answers = answersAfterRemoval(m_state->answers(), m_state->fields(), m_field, &languageReset);
    for (const auto &[key, value] : answers) {
        if (m_state->answer(key) != value)
            m_state->setAnswer(key, value);
    }
    // This must follow the loop above, which writes the field's default; done earlier, the
    // preferred language would be overwritten by it.
    if (languageReset) {
        if (const StoryboardCreationField *language = m_state->field(u"language"))
            m_state->selectPreferredLanguage(*language);
    }
    m_state->setUploadedVideo(false);
    sync();
}

void NewStoryboardUploadSection::openPreview()
{
    // One sheet at a time: a second request while one is open does nothing.
    if (!m_uploaded || m_previewSheet)
        return;
    auto *view = new StoryboardMediaPreview(*m_uploaded, m_services.player);
    auto *sheet = new SheetDialog(window(), view);
    // Closing deletes the dialog, which clears the guarded m_previewSheet and so allows the next
    // preview to open.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(view, &StoryboardMediaPreview::finished, sheet, &QDialog::accept);
    m_previewSheet = sheet;
    sheet->open();
}

void NewStoryboardUploadSection::sync()
{
    // The three conditions exclude one another and cover every combination, so exactly one widget
    // is left unhidden. Uploading takes precedence over an uploaded video.
    m_uploadingRow->setVisible(m_uploading);
    m_uploadedRow->setVisible(!m_uploading && m_uploaded.has_value());
    m_browse->setVisible(!m_uploading && !m_uploaded);
    if (m_uploaded) {
        m_fileName->setText(m_uploaded->fileName);
        // A video whose length could not be read shows no pill, rather than a misleading "0:00".
        m_pill->setVisible(m_uploaded->duration.has_value());
        if (m_uploaded->duration)
            m_pill->setText(clonePillText(*m_uploaded->duration));
        // The row takes its new texts' sizes now, not at the next turn of the event loop.
        m_uploadedRow->layout()->activate();
    }
    // The border's dashes depend on m_uploaded, so the section itself needs repainting, not just
    // its children.
    update();
}

void NewStoryboardUploadSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2 pixel pen is centred on the path, so a 1 pixel inset keeps the outer half of the
    // stroke from being cut off at the widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 24, 24);
    QLinearGradient ground(bounds.topLeft(), bounds.bottomRight());
    ground.setColorAt(0, withOpacity(StoryboardPalette::orange(), 0.07));
    ground.setColorAt(1, withOpacity(StoryboardPalette::pink(), 0.05));
    painter.fillPath(shape, ground);
    // The border strengthens while a file hovers over the section. Dash lengths count in pen
    // widths, so {4, 3} at width 2 means 8 pixel dashes and 6 pixel gaps, before the line caps. An
    // uploaded video gets a solid border.
    QPen border(withOpacity(StoryboardPalette::orange(), m_dropTargeted ? 0.8 : 0.3), 2);
    if (!m_uploaded)
        border.setDashPattern({4, 3});
    painter.setPen(border);
    painter.drawPath(shape);
}

void NewStoryboardUploadSection::resizeEvent(QResizeEvent *event)
{
    // The badge's position is in the button's coordinates but uses the section's width; the two
    // agree because the states layout has no margins. At a width of 500, a 90 pixel badge lands at
    // x = 396, leaving 14 pixels to the right.
    QWidget::resizeEvent(event);
    // The badge follows the card's width.
    if (auto *badge = qobject_cast<QWidget *>(m_browse->property("cloneBadge").value<QObject *>()))
        badge->move(width() - badge->width() - 14, 14);
}

void NewStoryboardUploadSection::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // These conditions mirror acceptDrop() and should change together with it. An enter event left
    // unaccepted means Qt sends no drop here, so the highlight appears only for something that can
    // be taken.
    if (!m_uploaded && !m_uploading && !urls.isEmpty() && urls.front().isLocalFile()) {
        m_dropTargeted = true;
        update();
        event->acceptProposedAction();
    }
}

void NewStoryboardUploadSection::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    // Covers a drag that moves away or is cancelled; dropEvent clears the flag for a completed
    // one.
    m_dropTargeted = false;
    update();
}

void NewStoryboardUploadSection::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the highlight has to be cleared here as well. It
    // happens before the drop is judged, so a refused one does not leave it on.
    m_dropTargeted = false;
    update();
    if (acceptDrop(event->mimeData()->urls()))
        event->acceptProposedAction();
}

} // namespace tessary
