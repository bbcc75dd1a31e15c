#include "Tessary/platform/pictures/HeifPicture.h"

#ifdef TESSARY_HAS_LIBHEIF
#include "Tessary/platform/MissingLibrary.h"

#include "lazy/tessary_platform_pictures_heif.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#endif

#include <QScopeGuard>

#include <array>
#include <vector>

namespace tessary {

namespace {

// One top-level box a HEIF file's picture is described by: where it lies in the file, and its length.
struct HeifBox {
    qint64 offset = 0;
    qint64 length = 0;
};

// The boxes that describe the file's pictures (the file type and the metadata), in the file's order; the picture data
// and anything else are left where they lie. Empty when the boxes cannot be walked; cut short when one runs past the
// end of the file.
struct HeifDescription {
    std::vector<HeifBox> boxes;
    qint64 length = 0;
    bool cutShort = false;
    bool readable = false;
};

quint64 bigEndian(const QByteArray &bytes, int from, int count)
{
    quint64 value = 0;
    for (int index = 0; index < count; ++index)
        value = (value << 8) | quint8(bytes[from + index]);
    return value;
}

HeifDescription describedBoxes(QIODevice &device, qint64 start)
{
    HeifDescription description;
    const qint64 end = device.size() - start;
    qint64 at = 0;
    // A box the picture is made of that runs past the end of the file: the rest of it is missing.
    const auto essential = [](const QByteArray &type) { return type == "ftyp" || type == "meta" || type == "mdat"; };
    // Fewer bytes than a box header at the end are no box: what came before them is the file.
    while (end - at >= 8) {
        const qint64 left = end - at;
        if (!device.seek(start + at))
            return description;
        const QByteArray header = device.read(16);
        if (header.size() < 8)
            return description;
        quint64 size = bigEndian(header, 0, 4);
        const QByteArray type = header.mid(4, 4);
        qint64 headerLength = 8;
        if (size == 1) {
            // A 64-bit size follows the type.
            if (header.size() < 16) {
                description.cutShort = essential(type);
                break;
            }
            size = bigEndian(header, 8, 8);
            headerLength = 16;
        } else if (size == 0) {
            // The last box, to the end of the file.
            size = quint64(left);
        }
        if (size < quint64(headerLength))
            return description;
        // Another box that runs past the end is no box: the walk ends with what was found before it.
        if (size > quint64(left)) {
            if (essential(type)) {
                description.cutShort = true;
                return description;
            }
            break;
        }
        if (type == "ftyp" || type == "meta") {
            description.boxes.push_back(HeifBox{at, qint64(size)});
            description.length += qint64(size);
            if (description.length > kLargestHeifDescription)
                return description;
        }
        at += qint64(size);
    }
    description.readable = !description.boxes.empty();
    return description;
}

} // namespace

bool looksLikeHeifPicture(const QByteArray &head)
{
    // The box size (4 bytes), "ftyp", then the major brand.
    if (head.size() < 12 || head.mid(4, 4) != QByteArrayLiteral("ftyp"))
        return false;
    static constexpr std::array<const char *, 10> brands
        = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis"};
    const QByteArray major = head.mid(8, 4);
    for (const char *brand : brands) {
        if (major == brand)
            return true;
    }
    return false;
}

#ifdef TESSARY_HAS_LIBHEIF

namespace {

struct HeifDeleter {
    void operator()(heif_context *context) const { heif_context_free(context); }
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image *image) const { heif_image_release(image); }
};
template<typename T>
using HeifPointer = std::unique_ptr<T, HeifDeleter>;

} // namespace

bool canDecodeHeifPictures()
{
    return tessary_lazy_tessary_platform_pictures_heif_missing() == nullptr;
}

std::optional<QString> missingHeifDecoder()
{
    return missingLibraryMessage(QStringLiteral("Reading HEIC pictures"),
                                 tessary_lazy_tessary_platform_pictures_heif_missing());
}

namespace {

struct PrimaryPicture {
    HeifPointer<heif_context> context;
    HeifPointer<heif_image_handle> handle;
};

// The file's primary picture, its boxes read; the bytes must outlive it (nothing is copied).
std::optional<PrimaryPicture> primaryPicture(const QByteArray &bytes)
{
    if (!canDecodeHeifPictures() || bytes.isEmpty())
        return std::nullopt;
    PrimaryPicture picture;
    picture.context.reset(heif_context_alloc());
    if (!picture.context)
        return std::nullopt;
    if (heif_context_read_from_memory_without_copy(picture.context.get(), bytes.constData(), size_t(bytes.size()),
                                                   nullptr)
            .code
        != heif_error_Ok)
        return std::nullopt;
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(picture.context.get(), &rawHandle).code != heif_error_Ok)
        return std::nullopt;
    picture.handle.reset(rawHandle);
    return picture;
}

} // namespace

namespace {

// libheif's reader over the describing boxes of a file laid end to end, read from the device as libheif asks: what
// lies beyond them (the picture data) is beyond the end of what it reads.
struct DescriptionReader {
    QIODevice *device = nullptr;
    qint64 start = 0;
    const HeifDescription *description = nullptr;
    qint64 position = 0;

    static DescriptionReader &of(void *userdata) { return *static_cast<DescriptionReader *>(userdata); }

    static int64_t getPosition(void *userdata) { return of(userdata).position; }

    static int read(void *data, size_t size, void *userdata)
    {
        DescriptionReader &reader = of(userdata);
        auto *out = static_cast<char *>(data);
        qint64 wanted = qint64(size);
        qint64 boxStart = 0;
        for (const HeifBox &box : reader.description->boxes) {
            if (wanted == 0)
                break;
            const qint64 boxEnd = boxStart + box.length;
            if (reader.position < boxEnd) {
                const qint64 within = reader.position - boxStart;
                const qint64 count = std::min(wanted, box.length - within);
                if (!reader.device->seek(reader.start + box.offset + within)
                    || reader.device->read(out, count) != count)
                    return 1;
                out += count;
                wanted -= count;
                reader.position += count;
            }
            boxStart = boxEnd;
        }
        return wanted == 0 ? 0 : 1;
    }

    static int seek(int64_t position, void *userdata)
    {
        DescriptionReader &reader = of(userdata);
        if (position < 0 || position > reader.description->length)
            return 1;
        reader.position = position;
        return 0;
    }

    static heif_reader_grow_status waitForFileSize(int64_t targetSize, void *userdata)
    {
        return targetSize <= of(userdata).description->length ? heif_reader_grow_status_size_reached
                                                              : heif_reader_grow_status_size_beyond_eof;
    }
};

} // namespace

HeifStatedSize heifPictureSize(QIODevice &device)
{
    HeifStatedSize stated;
    if (!canDecodeHeifPictures() || device.isSequential())
        return stated;
    const qint64 start = device.pos();
    // The device is left where it was.
    const auto rewind = qScopeGuard([&device, start] { device.seek(start); });
    const HeifDescription description = describedBoxes(device, start);
    stated.cutShort = description.cutShort;
    if (description.cutShort || !description.readable)
        return stated;
    DescriptionReader state{&device, start, &description, 0};
    heif_reader reader{};
    reader.reader_api_version = 1;
    reader.get_position = &DescriptionReader::getPosition;
    reader.read = &DescriptionReader::read;
    reader.seek = &DescriptionReader::seek;
    reader.wait_for_file_size = &DescriptionReader::waitForFileSize;
    HeifPointer<heif_context> context(heif_context_alloc());
    if (!context)
        return stated;
    const heif_error opened = heif_context_read_from_reader(context.get(), &reader, &state, nullptr);
    // This libheif ends its opening by reading every item's data (to attach metadata to its pictures), which lies
    // beyond the boxes offered: that end of data comes after the pictures and their sizes are read.
    if (opened.code != heif_error_Ok
        && !(opened.code == heif_error_Invalid_input && opened.subcode == heif_suberror_End_of_data))
        return stated;
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
        return stated;
    const HeifPointer<heif_image_handle> handle(rawHandle);
    const QSize size(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
    if (size.isValid() && !size.isEmpty())
        stated.size = size;
    return stated;
}

std::optional<QImage> decodeHeifPicture(const QByteArray &bytes)
{
    const std::optional<PrimaryPicture> picture = primaryPicture(bytes);
    if (!picture)
        return std::nullopt;
    const HeifPointer<heif_image_handle> &handle = picture->handle;
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code
        != heif_error_Ok)
        return std::nullopt;
    HeifPointer<heif_image> image(rawImage);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0 || stride < width * 3)
        return std::nullopt;
    // A deep copy: the plane belongs to the decoded picture, which goes at the end of this function.
    return QImage(plane, width, height, stride, QImage::Format_RGB888).copy();
}

#else

bool canDecodeHeifPictures()
{
    return false;
}

std::optional<QString> missingHeifDecoder()
{
    return std::nullopt;
}

HeifStatedSize heifPictureSize(QIODevice &device)
{
    HeifStatedSize stated;
    if (device.isSequential())
        return stated;
    const qint64 start = device.pos();
    stated.cutShort = describedBoxes(device, start).cutShort;
    device.seek(start);
    return stated;
}

std::optional<QImage> decodeHeifPicture(const QByteArray &)
{
    return std::nullopt;
}

#endif

} // namespace tessary
