#include "Tessary/platform/pictures/PictureReader.h"

#include "Tessary/platform/pictures/HeifPicture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <optional>

namespace tessary {

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;

PictureRead refused(QString failure)
{
    return PictureRead{QImage(), std::move(failure)};
}

// Why a picture of this stored size is not read; empty when it is within the limits.
QString sizeRefusal(QSize stored, const PictureReadOptions &options)
{
    if (!stored.isValid())
        return {};
    const bool tooLong = options.largestSide > 0 && std::max(stored.width(), stored.height()) > options.largestSide;
    const bool tooHeavy = qint64(stored.width()) * stored.height() * 4 > options.allocationLimitMegabytes * kMegabyte;
    if (!tooLong && !tooHeavy)
        return {};
    return QStringLiteral("it is too large to use (%1 × %2)").arg(stored.width()).arg(stored.height());
}

// The size an upright picture is scaled down to; invalid when it fits as it is.
QSize fittedSize(QSize upright, QSize fit)
{
    if (!fit.isValid() || fit.isEmpty() || !upright.isValid()
        || (upright.width() <= fit.width() && upright.height() <= fit.height()))
        return {};
    return upright.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Why a HEIC or HEIF file's boxes refuse it (as PictureRead::failure), empty when its picture is within the limits:
// the boxes that describe it are read, never its picture data.
QString heifHeaderRefusal(QIODevice &device, const PictureReadOptions &options)
{
    if (device.isSequential()) {
        // A stream cannot be walked box by box: what it gives is held, up to the picture's own limit.
        const qint64 limit = options.allocationLimitMegabytes * kMegabyte;
        QBuffer held;
        held.setData(device.peek(limit + 1));
        if (held.size() > limit)
            return QStringLiteral("the file is too large");
        held.open(QIODevice::ReadOnly);
        return heifHeaderRefusal(held, options);
    }
    const HeifStatedSize stated = heifPictureSize(device);
    if (stated.cutShort)
        return QStringLiteral("it is cut short");
    return stated.size ? sizeRefusal(*stated.size, options) : QStringLiteral("its HEIC picture cannot be decoded");
}

PictureRead readHeif(QIODevice &device, const PictureReadOptions &options)
{
    if (const std::optional<QString> missing = missingHeifDecoder())
        return refused(*missing);
    if (!canDecodeHeifPictures())
        return refused(QStringLiteral("this build reads no HEIC pictures"));
    // Its boxes first: a picture too large to use is refused before its data is read.
    if (QString refusal = heifHeaderRefusal(device, options); !refusal.isEmpty())
        return refused(std::move(refusal));
    // The file holds the picture compressed: one larger than the picture's own limit is refused unread.
    const qint64 limit = options.allocationLimitMegabytes * kMegabyte;
    const QByteArray bytes = device.read(limit + 1);
    if (bytes.size() > limit)
        return refused(QStringLiteral("the file is too large"));
    std::optional<QImage> image = decodeHeifPicture(bytes);
    if (!image)
        return refused(QStringLiteral("its HEIC picture cannot be decoded"));
    if (const QSize fitted = fittedSize(image->size(), options.fit); fitted.isValid())
        *image = image->scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return PictureRead{std::move(*image), {}};
}

// Why a path is no file to read: it is missing or no regular file (a folder, a FIFO, a device); empty otherwise.
QString fileRefusal(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("the file does not exist");
    if (!info.isFile())
        return QStringLiteral("it is not a regular file");
    return {};
}

// A device read byte by byte at any offset, a block at a time; its position is put back when it is done with.
class BlockCursor {
public:
    explicit BlockCursor(QIODevice &device)
        : m_device(device)
        , m_size(device.size())
        , m_position(device.pos())
    {
    }
    ~BlockCursor() { m_device.seek(m_position); }
    BlockCursor(const BlockCursor &) = delete;
    BlockCursor &operator=(const BlockCursor &) = delete;

    [[nodiscard]] qint64 size() const { return m_size; }
    // The byte at `offset`, or -1 past the end (or where it cannot be read).
    int at(qint64 offset)
    {
        if (offset < 0 || offset >= m_size)
            return -1;
        if (offset < m_start || offset >= m_start + m_block.size()) {
            if (!m_device.seek(offset))
                return -1;
            m_block = m_device.read(kBlockBytes);
            m_start = offset;
            if (m_block.isEmpty())
                return -1;
        }
        return quint8(m_block[qsizetype(offset - m_start)]);
    }
    // The unsigned big-endian (or little-endian) number of `bytes` bytes at `offset`; none past the end.
    std::optional<quint64> number(qint64 offset, int bytes, bool bigEndian = true)
    {
        quint64 value = 0;
        for (int index = 0; index < bytes; ++index) {
            const int byte = at(offset + (bigEndian ? index : bytes - 1 - index));
            if (byte < 0)
                return std::nullopt;
            value = (value << 8) | quint64(byte);
        }
        return value;
    }

private:
    static constexpr qint64 kBlockBytes = 64 * 1024;
    QIODevice &m_device;
    qint64 m_size;
    qint64 m_position;
    qint64 m_start = 0;
    QByteArray m_block;
};

// Whether a PNG's chunks run whole to its end chunk: each chunk's stated length lies within the file.
bool pngIsWhole(BlockCursor &bytes)
{
    for (qint64 offset = 8;;) {
        const std::optional<quint64> length = bytes.number(offset, 4);
        if (!length || *length > 0x7fffffffu)
            return false;
        const bool end = bytes.number(offset + 4, 4) == quint64(0x49454e44u); // "IEND"
        offset += 12 + qint64(*length);
        if (offset > bytes.size())
            return false;
        if (end)
            return true;
    }
}

// Whether a JPEG's segments and the coded picture data after each scan run to its end marker.
bool jpegIsWhole(BlockCursor &bytes)
{
    for (qint64 offset = 2;;) {
        // A marker: 0xFF (any number of them), then its code.
        if (bytes.at(offset) != 0xff)
            return false;
        while (bytes.at(offset + 1) == 0xff)
            ++offset;
        const int marker = bytes.at(offset + 1);
        if (marker < 0)
            return false;
        if (marker == 0xd9) // the end of the picture
            return true;
        offset += 2;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue; // markers without a segment
        const std::optional<quint64> length = bytes.number(offset, 2);
        if (!length || *length < 2)
            return false;
        offset += qint64(*length);
        if (offset > bytes.size())
            return false;
        if (marker != 0xda)
            continue;
        // After a scan's header, its coded data up to the next marker (0xFF followed by neither 0 nor a restart).
        for (;; ++offset) {
            const int byte = bytes.at(offset);
            if (byte < 0)
                return false;
            if (byte != 0xff)
                continue;
            const int next = bytes.at(offset + 1);
            if (next < 0)
                return false;
            if (next == 0xff)
                continue; // a fill byte before the marker
            if (next != 0x00 && (next < 0xd0 || next > 0xd7))
                break;
            ++offset;
        }
    }
}

// Whether a WebP file holds all its container says it holds.
bool webpIsWhole(BlockCursor &bytes)
{
    const std::optional<quint64> length = bytes.number(4, 4, false);
    return length && 8 + qint64(*length) <= bytes.size();
}

// Why a picture the header took is not whole (as PictureRead::failure): PNG, JPEG and WebP are followed to their end
// without decoding a pixel (the other kinds are judged by their header alone); empty when it is whole.
QString endRefusal(QIODevice &device, const QByteArray &format)
{
    if (device.isSequential())
        return {};
    BlockCursor bytes(device);
    bool whole = true;
    if (format == "png")
        whole = pngIsWhole(bytes);
    else if (format == "jpeg" || format == "jpg")
        whole = jpegIsWhole(bytes);
    else if (format == "webp")
        whole = webpIsWhole(bytes);
    return whole ? QString() : QStringLiteral("it is cut short");
}

// Why a picture's header refuses it (as PictureRead::failure), empty when it is a picture within the limits and
// whole.
QString headerRefusal(QIODevice &device, const PictureReadOptions &options)
{
    const QByteArray head = device.peek(16);
    if (head.isEmpty())
        return device.errorString().isEmpty() || device.atEnd() ? QStringLiteral("the file is empty") : device.errorString();
    if (looksLikeHeifPicture(head)) {
        if (const std::optional<QString> missing = missingHeifDecoder())
            return *missing;
        if (!canDecodeHeifPictures())
            return QStringLiteral("this build reads no HEIC pictures");
        return heifHeaderRefusal(device, options);
    }
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return QStringLiteral("it is not a picture");
    // A header that states no size is none a reader decodes: a picture's signature over anything else.
    const QSize stated = reader.size();
    if (!stated.isValid())
        return QStringLiteral("it is not a picture");
    if (QString refusal = sizeRefusal(stated, options); !refusal.isEmpty())
        return refusal;
    return endRefusal(device, reader.format());
}

// A reader's phrase about a chosen file, as a sentence naming it: "it is …" takes the name, anything else follows
// "<name> could not be read: ".
QString chosenPictureSentence(const QString &fileName, const QString &refusal)
{
    if (refusal.startsWith(QLatin1String("it ")))
        return fileName + refusal.mid(2);
    return fileName + QStringLiteral(" could not be read: ") + refusal;
}

} // namespace

PictureRead readPicture(QIODevice &device, const PictureReadOptions &options)
{
    const QByteArray head = device.peek(16);
    if (head.isEmpty())
        return refused(device.errorString().isEmpty() || device.atEnd() ? QStringLiteral("the file is empty")
                                                                       : device.errorString());
    // Qt has no HEIF reader on this system: libheif reads those.
    if (looksLikeHeifPicture(head))
        return readHeif(device, options);
    QImageReader::setAllocationLimit(options.allocationLimitMegabytes);
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    const QSize stored = reader.size();
    if (QString refusal = sizeRefusal(stored, options); !refusal.isEmpty())
        return refused(std::move(refusal));
    if (stored.isValid()) {
        // The stored size is before the orientation; a quarter turn swaps what has to fit.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        QSize upright = stored;
        if (turned)
            upright.transpose();
        if (QSize fitted = fittedSize(upright, options.fit); fitted.isValid()) {
            if (turned)
                fitted.transpose();
            reader.setScaledSize(fitted);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        switch (reader.error()) {
        case QImageReader::UnsupportedFormatError:
            return refused(QStringLiteral("it is not a picture"));
        case QImageReader::InvalidDataError:
            return refused(QStringLiteral("the picture in it is damaged or cut short"));
        default:
            return refused(reader.errorString());
        }
    }
    return PictureRead{std::move(image), {}};
}

PictureRead readPictureFile(const QString &path, const PictureReadOptions &options)
{
    if (QString refusal = fileRefusal(path); !refusal.isEmpty())
        return refused(std::move(refusal));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(file.errorString());
    return readPicture(file, options);
}

QStringList readablePictureFileTypes()
{
    QStringList types;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        types.append(QString::fromLatin1(format).toLower());
    // libheif reads these (a build without it says so when one is chosen, rather than hiding them).
    types.append({QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("avif")});
    // TIFF's short name is as common as its long one.
    if (types.contains(QLatin1String("tiff")))
        types.append(QStringLiteral("tif"));
    types.removeDuplicates();
    return types;
}

std::optional<QString> chosenPictureRefusal(QIODevice &device, const QString &fileName)
{
    PictureReadOptions options;
    options.largestSide = kMaxPictureSide;
    options.allocationLimitMegabytes = kPictureAllocationLimitMegabytes;
    const QString refusal = headerRefusal(device, options);
    if (refusal.isEmpty())
        return std::nullopt;
    return chosenPictureSentence(fileName, refusal);
}

std::optional<QString> chosenPictureFileRefusal(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (QString refusal = fileRefusal(path); !refusal.isEmpty())
        return chosenPictureSentence(name, refusal);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return chosenPictureSentence(name, file.errorString());
    return chosenPictureRefusal(file, name);
}

} // namespace tessary
