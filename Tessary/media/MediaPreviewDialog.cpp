#include "Tessary/media/MediaPreviewDialog.h"

#include "Tessary/media/TessaryVideoPlayer.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QUrl>
#include <QVBoxLayout>

namespace tessary {

namespace {

// Large enough for any photograph, small enough that a lying header cannot take the memory.
constexpr int kPictureAllocationLimitMB = 256;
constexpr QSize kPreviewSize(720, 480);

} // namespace

std::optional<MediaPreviewKind> mediaPreviewKind(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return std::nullopt;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchDefault);
    const QString name = type.name();
    if (name.startsWith(QLatin1String("image/")))
        return MediaPreviewKind::picture;
    if (name.startsWith(QLatin1String("video/")))
        return MediaPreviewKind::video;
    if (name.startsWith(QLatin1String("audio/")))
        return MediaPreviewKind::audio;
    return std::nullopt;
}

MediaPreviewDialog::MediaPreviewDialog(const QString &path, MediaPreviewKind kind, QWidget *parent)
    : QDialog(parent)
    , m_path(path)
    , m_kind(kind)
{
    setWindowTitle(QFileInfo(path).fileName());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (kind == MediaPreviewKind::picture) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        reader.setAllocationLimit(kPictureAllocationLimitMB);
        const QImage image = reader.read();
        auto *label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        if (!image.isNull()) {
            const QImage shown = image.size().boundedTo(kPreviewSize) == image.size()
                ? image
                : image.scaled(kPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            label->setPixmap(QPixmap::fromImage(shown));
        }
        layout->addWidget(label);
        resize(image.isNull() ? kPreviewSize : image.size().boundedTo(kPreviewSize));
        return;
    }
    auto *player = new TessaryVideoPlayer(QUrl::fromLocalFile(path), TessaryVideoPlayer::Style::full, true, {},
        std::nullopt, this);
    layout->addWidget(player);
    resize(kind == MediaPreviewKind::audio ? QSize(kPreviewSize.width(), 160) : kPreviewSize);
}

MediaPreviewDialog *MediaPreviewDialog::show(const QString &path, QWidget *parent)
{
    const auto kind = mediaPreviewKind(path);
    if (!kind)
        return nullptr;
    auto *dialog = new MediaPreviewDialog(path, *kind, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace tessary
