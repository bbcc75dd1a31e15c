#include "Tessary/platform/pictures/HeifPicture.h"

#ifdef TESSARY_HAS_LIBHEIF
#include "Tessary/platform/MissingLibrary.h"

#include "lazy/tessary_platform_pictures_heif.h"

#include <libheif/heif.h>

#include <memory>
#endif

#include <array>

namespace tessary {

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

std::optional<QSize> heifPictureSize(const QByteArray &bytes)
{
    const std::optional<PrimaryPicture> picture = primaryPicture(bytes);
    if (!picture)
        return std::nullopt;
    const QSize size(heif_image_handle_get_width(picture->handle.get()),
                     heif_image_handle_get_height(picture->handle.get()));
    return size.isValid() && !size.isEmpty() ? std::optional(size) : std::nullopt;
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

std::optional<QSize> heifPictureSize(const QByteArray &)
{
    return std::nullopt;
}

std::optional<QImage> decodeHeifPicture(const QByteArray &)
{
    return std::nullopt;
}

#endif

} // namespace tessary
