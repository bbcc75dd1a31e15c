/*
 * Decodes the primary picture of HEIC or HEIF bytes through libheif, or stands in for that when
 * the build has no libheif. TESSARY_HAS_LIBHEIF chooses between two sets of the same three
 * functions, so callers need no condition of their own. With libheif compiled in, the library can
 * still be absent at run time, which is why decoding begins by asking canDecodeHeifPictures.
 */
#include "Tessary/storyboard/editing/HeifPicture.h"

#ifdef TESSARY_HAS_LIBHEIF
#include "Tessary/platform/MissingLibrary.h"

#include "lazy/tessary_storyboard_editing_heif.h"

#include <libheif/heif.h>

#include <memory>
#endif

namespace tessary {

#ifdef TESSARY_HAS_LIBHEIF

namespace {

// One overload per libheif type lets HeifPointer release each with its own function; unique_ptr
// never calls the deleter for null.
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
    return tessary_lazy_tessary_storyboard_editing_heif_missing() == nullptr;
}

std::optional<QString> missingHeifDecoder()
{
    return missingLibraryMessage(QStringLiteral("Reading HEIC pictures"),
                                 tessary_lazy_tessary_storyboard_editing_heif_missing());
}

std::optional<QImage> decodeHeifPicture(const QByteArray &bytes)
{
    if (!canDecodeHeifPictures())
        return std::nullopt;
    // Declared before the handle and the image, so it is destroyed after them on every return
    // path.
    HeifPointer<heif_context> context(heif_context_alloc());
    if (!context || bytes.isEmpty())
        return std::nullopt;
    // The bytes outlive the context: nothing is copied.
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr).code
        != heif_error_Ok)
        return std::nullopt;
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return std::nullopt;
    HeifPointer<heif_image_handle> handle(rawHandle);
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code
        != heif_error_Ok)
        return std::nullopt;
    HeifPointer<heif_image> image(rawImage);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    // A row needs three bytes per pixel, so width 100 needs a stride of at least 300; a larger
    // stride is row padding, which QImage skips.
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
    // None here does not mean that pictures can be decoded; canDecodeHeifPictures tells that.
    return std::nullopt;
}

std::optional<QImage> decodeHeifPicture(const QByteArray &)
{
    return std::nullopt;
}

#endif

} // namespace tessary
