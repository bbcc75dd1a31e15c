/*
 * Decides from a file's type whether and how it can be previewed, and shows it in a dialog. Video
 * and audio go straight to a player, while pictures, text and PDFs are read on a worker thread
 * behind a loading label. Each reader returns plain data, and the matching show method builds the
 * widget from it on the main thread. An empty m_path marks a dialog that has been closed, so a
 * result that arrives late is dropped.
 */
#include "Tessary/media/MediaPreviewDialog.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/platform/HelperProgram.h"
#include "Tessary/platform/pictures/PictureReader.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStringDecoder>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

namespace {

// Large enough for any photograph, small enough that a lying header cannot take the memory.
constexpr int kPictureAllocationLimitMB = 256;
// Both the dialog's usual size and the box that pictures are fitted into.
constexpr QSize kPreviewSize(720, 480);
// A longer text is cut here and still shown, whereas a PDF above kLargestDocument is not read at
// all.
constexpr qint64 kMostTextBytes = 400000;
constexpr qint64 kLargestDocument = 100LL * 1000 * 1000;
constexpr int kPdfPagesWidth = 680;
constexpr qsizetype kLongestFirstLine = 300;

// A descriptor of the regular file at `path`, opened without waiting (a FIFO would block an ordinary open); -1
// for anything else.
int openRegular(const QString &path, struct stat *status)
{
    // Close-on-exec keeps the descriptor from leaking into programs started meanwhile by other
    // threads.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    // Checked on the open descriptor and not on the path, so the file that was examined is the
    // file that gets read, even if the path is replaced in between.
    if (::fstat(descriptor, status) != 0 || !S_ISREG(status->st_mode)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Closes its descriptor on every way out of a reader. A copy would close the same number twice, so
// it stays a local that is never copied.
struct Descriptor {
    int value = -1;
    ~Descriptor()
    {
        if (value >= 0)
            ::close(value);
    }
};

} // namespace

// The order of the tests matters. An SVG is an image type that also inherits from text/plain
// through XML, so asking for text first would show its source instead of the picture.
std::optional<MediaPreviewKind> filePreviewKind(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct stat status {};
    // Comes before the type lookup, which may open the file to look at its content and could hang
    // on a FIFO.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QFileInfo(path), QMimeDatabase::MatchDefault);
    const QString name = type.name();
    if (type.inherits(QStringLiteral("application/pdf")))
        return MediaPreviewKind::pdf;
    if (name.startsWith(QLatin1String("image/")))
        return MediaPreviewKind::picture;
    if (name.startsWith(QLatin1String("video/")))
        return MediaPreviewKind::video;
    if (name.startsWith(QLatin1String("audio/")))
        return MediaPreviewKind::audio;
    if (type.inherits(QStringLiteral("text/plain")))
        return MediaPreviewKind::text;
    return std::nullopt;
}

// Narrows filePreviewKind to pictures, video and audio; text and PDF count as no preview here.
std::optional<MediaPreviewKind> mediaPreviewKind(const QString &path)
{
    const std::optional<MediaPreviewKind> kind = filePreviewKind(path);
    if (kind == MediaPreviewKind::text || kind == MediaPreviewKind::pdf)
        return std::nullopt;
    return kind;
}

// Returns nullopt only when the file cannot be opened or read. An empty file gives an empty
// string, which showText displays as an empty page.
std::optional<QString> readPreviewText(const QString &path)
{
    struct stat status {};
    const Descriptor file{openRegular(path, &status)};
    if (file.value < 0)
        return std::nullopt;
    // The size is a snapshot: bytes appended later are ignored, and a file that shrinks meanwhile
    // ends the loop through a read of 0.
    QByteArray bytes(qsizetype(std::min<qint64>(kMostTextBytes, std::max<qint64>(0, status.st_size))), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t read = ::read(file.value, bytes.data() + filled, size_t(bytes.size() - filled));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        filled += read;
    }
    bytes.truncate(filled);
    // A character cut by the limit is left out rather than shown as a replacement mark.
    if (filled == kMostTextBytes) {
        // Steps back over continuation bytes to the last lead byte and compares the length it
        // promises with what is there. If the 400,000 bytes end in E2 82, the lead sits at index
        // 399,998 and promises 3 bytes where only 2 remain, so the text is cut to 399,998 bytes. A
        // complete last character is kept.
        qsizetype start = bytes.size();
        while (start > 0 && start > bytes.size() - 4 && (uchar(bytes[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start > 0) {
            const uchar lead = uchar(bytes[start - 1]);
            const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (length > bytes.size() - (start - 1))
                bytes.truncate(start - 1);
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    return text;
}

// Asks the helper for an image of the pages first, and only if that yields no readable picture
// runs it again for text, of which the first non-blank line is kept. At most one of the two fields
// is therefore filled; both stay empty when the file is refused or both runs fail.
PdfPreview readPdfPreview(const QString &path, const QString &helper, int width)
{
    struct stat status {};
    const Descriptor file{openRegular(path, &status)};
    if (file.value < 0 || status.st_size > kLargestDocument)
        return {};
    PdfPreview preview;
    if (const std::optional<QByteArray> png = runHelperProgram(
            {helper, {QStringLiteral("--pages"), QString::number(width)}, file.value, kPdfHelperTimeout})) {
        QBuffer buffer;
        buffer.setData(*png);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        // The limit applies to the helper's output as well: an image above it reads as null and
        // leads to the text attempt.
        reader.setAllocationLimit(kPictureAllocationLimitMB);
        preview.pages = reader.read();
        if (!preview.pages.isNull())
            return preview;
    }
    if (const std::optional<QByteArray> text = runHelperProgram({helper, {}, file.value, kPdfHelperTimeout})) {
        const QStringList lines = QString::fromUtf8(*text).split(u'\n');
        for (const QString &line : lines) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty()) {
                preview.firstLine = trimmed.left(kLongestFirstLine);
                break;
            }
        }
    }
    return preview;
}

// Returns the picture no larger than the box with its proportions kept, or a null image on any
// failure. A 4000×3000 photograph in a 720×480 box becomes 640×480.
QImage readPreviewPicture(const QString &path, QSize box)
{
    if (box.isEmpty())
        return {};
    struct stat status {};
    const Descriptor descriptor{openRegular(path, &status)};
    if (descriptor.value < 0)
        return {};
    QFile file;
    // The descriptor stays owned by the Descriptor above, which is declared earlier and so closes
    // it after the QFile is gone.
    if (!file.open(descriptor.value, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    // The program's one picture reader: HEIC and HEIF as well as Qt's kinds, upright, fitted to the box.
    PictureReadOptions options;
    options.fit = box;
    options.allocationLimitMegabytes = kPictureAllocationLimitMB;
    QImage image = readPicture(file, options).image;
    if (image.isNull())
        return {};
    // A format that cannot decode at a smaller size gives the whole picture: scaled here, still off the main thread.
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Players are ready at once and return early, without a later ready() signal. The other kinds
// clear m_ready and report through ready() once their result or a message is in place.
MediaPreviewDialog::MediaPreviewDialog(const QString &path, MediaPreviewKind kind, QWidget *parent,
    MediaPreviewOptions options)
    : QDialog(parent)
    , m_path(path)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("preview.dialog"));
    setWindowTitle(QFileInfo(path).fileName());
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    switch (kind) {
    case MediaPreviewKind::picture:
        break;
    case MediaPreviewKind::video:
    case MediaPreviewKind::audio: {
        auto *player = new TessaryVideoPlayer(QUrl::fromLocalFile(path), TessaryVideoPlayer::Style::full, true, {},
            std::nullopt, this);
        m_content = player;
        m_layout->addWidget(player);
        resize(kind == MediaPreviewKind::audio ? QSize(kPreviewSize.width(), 160) : kPreviewSize);
        return;
    }
    case MediaPreviewKind::text:
    case MediaPreviewKind::pdf:
        break;
    }
    m_ready = false;
    m_loading = new QLabel(applicationText(QStringLiteral("Reading…")), this);
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setFont(uiFont(13));
    m_loading->setStyleSheet(textColorRule(secondaryColor(currentColorScheme())));
    m_layout->addWidget(m_loading);
    resize(kPreviewSize);
    if (kind == MediaPreviewKind::picture) {
        // The watcher is a child of the dialog, so deleting the dialog also drops the callback.
        // The worker may outlive both, which is why its function captures the path by value and
        // never touches the dialog.
        auto *watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            showPicture(watcher->result());
            watcher->deleteLater();
        });
        // Set after connecting, so that a reading that finishes quickly cannot signal before
        // anyone listens.
        watcher->setFuture(QtConcurrent::run([path] { return readPreviewPicture(path, kPreviewSize); }));
        return;
    }
    if (kind == MediaPreviewKind::text) {
        auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            showText(watcher->result());
            watcher->deleteLater();
        });
        watcher->setFuture(QtConcurrent::run([path] { return readPreviewText(path); }));
        return;
    }
    // An empty option means the helper program installed under its usual name.
    const QString helper = options.pdfHelper.isEmpty() ? helperProgramPath(kPdfHelperProgram) : options.pdfHelper;
    auto *watcher = new QFutureWatcher<PdfPreview>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        showPdf(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([path, helper] { return readPdfPreview(path, helper, kPdfPagesWidth); }));
}

void MediaPreviewDialog::showText(const std::optional<QString> &text)
{
    if (m_path.isEmpty())
        return;
    if (!text) {
        showMessage(applicationText(QStringLiteral("This file cannot be read.")));
        return;
    }
    auto *view = new QPlainTextEdit(this);
    view->setReadOnly(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setFont(monospaceFont(12));
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Set as plain text, so markup in the file is shown literally.
    view->setPlainText(*text);
    showContent(view);
}

void MediaPreviewDialog::showPicture(const QImage &picture)
{
    if (m_path.isEmpty())
        return;
    if (picture.isNull()) {
        showMessage(applicationText(QStringLiteral("This file cannot be read.")));
        return;
    }
    auto *label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    // The conversion to a pixmap waits until here because pixmaps belong to the GUI thread; the
    // worker delivers a QImage.
    label->setPixmap(QPixmap::fromImage(picture));
    showContent(label);
}

// Swaps the loading label for the finished widget. State is complete before ready() is emitted, so
// a slot may already rely on it.
void MediaPreviewDialog::showContent(QWidget *content)
{
    delete m_loading;
    m_loading = nullptr;
    m_content = content;
    m_layout->addWidget(content);
    m_ready = true;
    emit ready();
}

void MediaPreviewDialog::showPdf(const PdfPreview &preview)
{
    if (m_path.isEmpty())
        return;
    // Falls back in steps: the pages, then the document's first line, then a fixed sentence.
    if (preview.pages.isNull()) {
        showMessage(preview.firstLine.isEmpty() ? applicationText(QStringLiteral("This document cannot be shown.")) : preview.firstLine);
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAlignment(Qt::AlignHCenter);
    // Created without a parent because setWidget hands it to the scroll area.
    auto *pages = new QLabel;
    pages->setPixmap(QPixmap::fromImage(preview.pages));
    pages->setContentsMargins(0, 20, 0, 20);
    scroll->setWidget(pages);
    showContent(scroll);
}

// Turns the loading label itself into the content. Moving the pointer from m_loading to m_content
// leaves one owner, so unbind() deletes the label once.
void MediaPreviewDialog::showMessage(const QString &message)
{
    if (m_loading) {
        // The message can be a line taken from the document, which must not be interpreted as rich
        // text.
        m_loading->setTextFormat(Qt::PlainText);
        m_loading->setWordWrap(true);
        m_loading->setText(message);
        m_content = m_loading;
        m_loading = nullptr;
    }
    m_ready = true;
    emit ready();
}

// Can run more than once, since the pointers are nulled after deletion and deleting null does
// nothing.
void MediaPreviewDialog::unbind()
{
    // The player stops with its widget; a reading still on its way finds no dialog to show it in.
    delete m_content;
    m_content = nullptr;
    delete m_loading;
    m_loading = nullptr;
    // This is what the show methods test before they build anything.
    m_path.clear();
}

// Accepting, rejecting and closing a visible dialog all pass through here, so playback ends
// however it is dismissed.
void MediaPreviewDialog::done(int result)
{
    unbind();
    QDialog::done(result);
}

// Returns null when the file has no preview. Otherwise the dialog opens without blocking and
// deletes itself on closing, so the caller must not keep the bare pointer beyond that.
MediaPreviewDialog *MediaPreviewDialog::show(const QString &path, QWidget *parent, MediaPreviewOptions options)
{
    const auto kind = filePreviewKind(path);
    if (!kind)
        return nullptr;
    auto *dialog = new MediaPreviewDialog(path, *kind, parent, std::move(options));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace tessary
