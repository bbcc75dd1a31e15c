/*
 * Judges a chosen picture by its header, without decoding pixels. readPictureFileHeader opens a
 * path, makes sure it is a regular file and passes it to readPictureHeader, which sorts the
 * content into the three kinds. pictureRefusal then turns that kind into the sentence to show, or
 * none.
 */
#include "Tessary/storyboard/editing/PictureFileCheck.h"

#include "Tessary/config/LocalizedText.h"

#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

namespace {

// HEIC and HEIF pictures are ISO media files whose first box names one of these brands; Qt has no reader for them
// (the upload decodes them itself).
bool isHeifHeader(const QByteArray &head)
{
    // Bytes 4 to 7 hold the box type and 8 to 11 the major brand, hence the twelve bytes;
    // compatible brands further on are not looked at.
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    static const QByteArrayList brands{"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"};
    return brands.contains(head.mid(8, 4));
}

// The side limit alone is not enough: 16384 × 16384 passes it but needs 1024 MB at four bytes a
// pixel, while 16384 × 8192 needs exactly 512 MB and fits.
bool fitsDecoding(const QSize &size)
{
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return false;
    return qint64(size.width()) * size.height() * 4 <= qint64(kPictureAllocationLimitMegabytes) * 1024 * 1024;
}

} // namespace

PictureHeader readPictureHeader(QIODevice &device)
{
    // Peeking leaves the device where it stood, so the image reader below still sees the first
    // bytes.
    if (isHeifHeader(device.peek(12)))
        return {PictureHeader::Kind::picture, QSize()};
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return {};
    const QSize size = reader.size();
    // QSize counts a zero side as valid, so it is refused here. An invalid size means the format
    // did not tell it, and goes on as a picture without a size.
    if (size.isValid() && (size.width() <= 0 || size.height() <= 0))
        return {};
    if (size.isValid() && !fitsDecoding(size))
        return {PictureHeader::Kind::tooLarge, size};
    return {PictureHeader::Kind::picture, size.isValid() ? size : QSize()};
}

PictureHeader readPictureFileHeader(const QString &path)
{
    // Opened without waiting: opening a pipe for reading would otherwise block until something writes to it.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return {};
    }
    QFile file;
    // On success the QFile owns the descriptor and closes it; until then each early return has to
    // close it.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return {};
    }
    return readPictureHeader(file);
}

std::optional<QString> pictureRefusal(const PictureHeader &header, const QString &fileName)
{
    switch (header.kind) {
    case PictureHeader::Kind::picture:
        return std::nullopt;
    case PictureHeader::Kind::notAPicture:
        return applicationText(QStringLiteral("%1 is not a picture")).arg(fileName);
    case PictureHeader::Kind::tooLarge:
        // One arg call fills all three places at once, so a "%2" inside the file name is not
        // replaced.
        return applicationText(QStringLiteral("%1 is too large to use (%2 × %3)"))
            .arg(fileName, QString::number(header.size.width()), QString::number(header.size.height()));
    }
    return std::nullopt;
}

} // namespace tessary
