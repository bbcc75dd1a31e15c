/*
 * Turns one decoded video frame into a QImage by mapping its planes into memory, letting
 * libswscale convert them to 32-bit RGB, and then applying the frame's flips and rotation. The
 * entry point at the end rejects bad sizes and unknown pixel formats before it maps anything. Raw
 * layouts go through convertPlanes, while JPEG frames are decoded by QImage instead. Each failure
 * ends in an empty optional, and the mapping and the scaler are released by their owners on every
 * return. No state is kept between calls.
 */
#include "Tessary/media/VideoFrameImage.h"

#include <QTransform>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <array>
#include <memory>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace tessary {

namespace {

// Bounds the work and the arithmetic: at this side a 32-bit line takes 16384 × 4 = 65536 bytes and
// the whole picture 1 GiB, so line lengths stay far inside an int.
constexpr int kMaxFrameSide = 16'384;

// Lets a unique_ptr own the scaler, so the early returns of convertPlanes free it too.
struct ScalerCloser {
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};

// FFmpeg's name for the frame's layout, and whether the first two chroma planes come swapped (YV12).
struct Layout {
    // Staying at NONE is the sign that the pixel format has no raw conversion.
    AVPixelFormat format = AV_PIX_FMT_NONE;
    bool swapsChroma = false;
    // Chooses between an ARGB32 and an RGB32 result in convertPlanes.
    bool hasAlpha = false;
};

// Translates Qt's pixel format into FFmpeg's. Formats with an unused X byte map to FFmpeg's 0
// variants and keep hasAlpha false, so XRGB8888 becomes 0RGB and ends as an opaque picture. JPEG
// also falls to the default, which is why videoFrameImage tests for it separately.
Layout layoutOf(QVideoFrameFormat::PixelFormat format)
{
    using F = QVideoFrameFormat;
    switch (format) {
    case F::Format_ARGB8888:
    case F::Format_ARGB8888_Premultiplied:
        return {AV_PIX_FMT_ARGB, false, true};
    case F::Format_XRGB8888:
        return {AV_PIX_FMT_0RGB};
    case F::Format_BGRA8888:
    case F::Format_BGRA8888_Premultiplied:
        return {AV_PIX_FMT_BGRA, false, true};
    case F::Format_BGRX8888:
        return {AV_PIX_FMT_BGR0};
    case F::Format_ABGR8888:
        return {AV_PIX_FMT_ABGR, false, true};
    case F::Format_XBGR8888:
        return {AV_PIX_FMT_0BGR};
    case F::Format_RGBA8888:
        return {AV_PIX_FMT_RGBA, false, true};
    case F::Format_RGBX8888:
        return {AV_PIX_FMT_RGB0};
    case F::Format_YUV420P:
        return {AV_PIX_FMT_YUV420P};
    // YV12 stores V before U; apart from that it is YUV420P, so exchanging two plane pointers
    // replaces a format of its own.
    case F::Format_YV12:
        return {AV_PIX_FMT_YUV420P, true};
    case F::Format_YUV422P:
        return {AV_PIX_FMT_YUV422P};
    case F::Format_UYVY:
        return {AV_PIX_FMT_UYVY422};
    case F::Format_YUYV:
        return {AV_PIX_FMT_YUYV422};
    case F::Format_NV12:
        return {AV_PIX_FMT_NV12};
    case F::Format_NV21:
        return {AV_PIX_FMT_NV21};
    case F::Format_Y8:
        return {AV_PIX_FMT_GRAY8};
    case F::Format_Y16:
        return {AV_PIX_FMT_GRAY16LE};
    case F::Format_P010:
        return {AV_PIX_FMT_P010LE};
    case F::Format_P016:
        return {AV_PIX_FMT_P016LE};
    case F::Format_YUV420P10:
        return {AV_PIX_FMT_YUV420P10LE};
    default:
        return {};
    }
}

// Tells which formats need a YCbCr matrix and range. A YUV format added to layoutOf must be added
// here as well, or the scaler converts it with its default coefficients, whatever the frame says.
bool isYUV(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_UYVY422:
    case AV_PIX_FMT_YUYV422:
    case AV_PIX_FMT_NV12:
    case AV_PIX_FMT_NV21:
    case AV_PIX_FMT_P010LE:
    case AV_PIX_FMT_P016LE:
    case AV_PIX_FMT_YUV420P10LE:
        return true;
    default:
        return false;
    }
}

// The YCbCr matrix and range the frame says it uses; unsaid ones are those of ordinary video (BT.601 below HD,
// BT.709 from HD on, limited range).
void applyColorDetails(SwsContext *scaler, const QVideoFrameFormat &format, int height)
{
    // The guess from the height stands unless the frame names one of the three matrices below: 576
    // lines give BT.601, 720 give BT.709.
    int matrix = height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT601:
        matrix = SWS_CS_ITU601;
        break;
    case QVideoFrameFormat::ColorSpace_BT709:
        matrix = SWS_CS_ITU709;
        break;
    case QVideoFrameFormat::ColorSpace_BT2020:
        matrix = SWS_CS_BT2020;
        break;
    default:
        break;
    }
    const int fullRange = format.colorRange() == QVideoFrameFormat::ColorRange_Full ? 1 : 0;
    const int *coefficients = sws_getCoefficients(matrix);
    // Brightness 0, contrast and saturation 1 (16.16 fixed point); the output is full-range RGB.
    sws_setColorspaceDetails(scaler, coefficients, fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                             1 << 16);
}

// Unmaps on every way out.
class MappedFrame {
public:
    // Takes its own handle because map() is not const; copies of a QVideoFrame share one buffer,
    // so no pixels are copied.
    explicit MappedFrame(QVideoFrame frame) : m_frame(std::move(frame))
    {
        m_mapped = m_frame.map(QVideoFrame::ReadOnly);
    }
    ~MappedFrame()
    {
        // Only a successful map may be paired with an unmap.
        if (m_mapped)
            m_frame.unmap();
    }
    // A copy would unmap the same mapping a second time.
    MappedFrame(const MappedFrame &) = delete;
    MappedFrame &operator=(const MappedFrame &) = delete;
    [[nodiscard]] bool isMapped() const { return m_mapped; }
    [[nodiscard]] QVideoFrame &frame() { return m_frame; }

private:
    QVideoFrame m_frame;
    bool m_mapped = false;
};

// Expects a mapped frame whose size has been checked and a layout other than NONE. The result owns
// its pixels, so it outlives the mapping.
std::optional<QImage> convertPlanes(QVideoFrame &frame, const Layout &layout)
{
    const int width = frame.width();
    const int height = frame.height();
    const int planeCount = frame.planeCount();
    if (planeCount < 1 || planeCount > 4)
        return std::nullopt;
    // Entries beyond the frame's planes stay null with stride 0, since the scaler is handed arrays
    // of four.
    std::array<const uint8_t *, 4> planes{};
    std::array<int, 4> strides{};
    for (int plane = 0; plane < planeCount; ++plane) {
        planes[size_t(plane)] = frame.bits(plane);
        strides[size_t(plane)] = frame.bytesPerLine(plane);
        if (planes[size_t(plane)] == nullptr || strides[size_t(plane)] <= 0)
            return std::nullopt;
    }
    // A frame whose first plane holds fewer lines than it claims would make the scaler read past its end.
    const int firstPlaneBytes = frame.mappedBytes(0);
    // The last line may lack its padding, hence height - 1: with a stride of 1920 and 1080 lines
    // at least 1920 × 1079 = 2071680 bytes must be there. The product is taken in 64 bits, and a
    // reported size of 0 skips the test.
    if (firstPlaneBytes > 0 && qint64(firstPlaneBytes) < qint64(strides[0]) * (height - 1))
        return std::nullopt;
    if (layout.swapsChroma && planeCount >= 3)
        std::swap(planes[1], planes[2]);

    const QImage::Format target = layout.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    QImage image(width, height, target);
    // QImage reports a failed allocation by being null.
    if (image.isNull())
        return std::nullopt;
    // AV_PIX_FMT_RGB32 is 0xAARRGGBB in the machine's byte order, which is what QImage's 32-bit formats hold.
    std::unique_ptr<SwsContext, ScalerCloser> scaler(sws_getContext(width, height, layout.format, width, height,
                                                                    AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr,
                                                                    nullptr));
    if (!scaler)
        return std::nullopt;
    if (isYUV(layout.format))
        applyColorDetails(scaler.get(), frame.surfaceFormat(), height);
    uint8_t *destination[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int destinationStrides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    // The scaler returns the number of lines written; any other count means the picture is
    // incomplete.
    if (sws_scale(scaler.get(), planes.data(), strides.data(), 0, height, destination, destinationStrides) != height)
        return std::nullopt;
    return image;
}

} // namespace

std::optional<QImage> videoFrameImage(const QVideoFrame &source)
{
    if (!source.isValid())
        return std::nullopt;
    const int width = source.width();
    const int height = source.height();
    if (width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide)
        return std::nullopt;
    const QVideoFrameFormat::PixelFormat pixelFormat = source.pixelFormat();
    const Layout layout = layoutOf(pixelFormat);
    // JPEG has no raw layout but is let through to its own branch below.
    if (layout.format == AV_PIX_FMT_NONE && pixelFormat != QVideoFrameFormat::Format_Jpeg)
        return std::nullopt;

    // Must live until the conversion is done, because the plane pointers are valid only while the
    // frame is mapped.
    MappedFrame mapped(source);
    if (!mapped.isMapped())
        return std::nullopt;
    std::optional<QImage> image;
    if (pixelFormat == QVideoFrameFormat::Format_Jpeg) {
        QImage decoded;
        const int bytes = mapped.frame().mappedBytes(0);
        // If the decoding fails, image stays empty and the check after the branches returns
        // nothing.
        if (bytes > 0 && decoded.loadFromData(mapped.frame().bits(0), bytes, "JPEG"))
            image = decoded.convertToFormat(QImage::Format_RGB32);
    } else {
        image = convertPlanes(mapped.frame(), layout);
    }
    if (!image)
        return std::nullopt;

    const QVideoFrameFormat format = source.surfaceFormat();
    const bool flipped = format.scanLineDirection() == QVideoFrameFormat::BottomToTop;
    // Flips come before the rotation; with a quarter turn the other order would give a different
    // picture.
    if (flipped || source.mirrored())
        *image = image->mirrored(source.mirrored(), flipped);
    const int angle = int(source.rotationAngle());
    // A quarter turn swaps the sides: 1920 × 1080 comes out as 1080 × 1920.
    if (angle != 0)
        *image = image->transformed(QTransform().rotate(angle));
    return image;
}

} // namespace tessary
