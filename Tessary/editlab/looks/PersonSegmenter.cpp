/*
 * Finds people in a frame and fades out the rest. The frame is reduced to a small 8-bit picture
 * whose fingerprint is the cache key; the detector's boxes then seed grabCut, and its labels are
 * cleaned, softened and kept as a mask of the reduced size. applyPersonMask samples that mask by
 * relative position, so it fits the full frame. No mask at all means nobody was found, OpenCV is
 * missing or something threw, which differs from a mask of zeros: that one would erase the
 * picture.
 */
#include "Tessary/editlab/looks/PersonSegmenter.h"
#include "Tessary/editlab/looks/LooksLibraries.h"

#include "Tessary/editlab/looks/KeptValues.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>


#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <unordered_map>

namespace tessary::editlab {

namespace {

// The reduced frame as 8-bit blue, green, red (premultiplied colour over black), at most `longest` pixels on its
// longer side.
cv::Mat reducedFrame(const WorkImage &frame, int longest)
{
    const int width = frame.extent.width();
    const int height = frame.extent.height();
    // Capped at 1, so a small frame is never enlarged. With `longest` 480, 1920×1080 gives 0.25
    // and 480×270; a very thin frame keeps at least one pixel across.
    const double scale = std::min(1.0, double(longest) / std::max(width, height));
    const cv::Size size(std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale))));
    // Wraps the frame's own floats without copying, hence the row length in bytes; the const_cast
    // holds only while `full` and `small` are just read. The returned bytes are a separate buffer.
    const cv::Mat full(height, width, CV_32FC4, const_cast<float *>(frame.pixels.data()), frame.rowFloats() * sizeof(float));
    cv::Mat small;
    if (size.width == width && size.height == height)
        small = full;
    else
        cv::resize(full, small, size, 0, 0, cv::INTER_AREA);
    cv::Mat bytes(size.height, size.width, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        const float *in = small.ptr<float>(y);
        std::uint8_t *out = bytes.ptr<std::uint8_t>(y);
        for (int x = 0; x < size.width; ++x, in += 4, out += 3)
            for (int c = 0; c < 3; ++c) {
                // Index 2 - c turns red, green, blue into OpenCV's order. NaN is caught first
                // because clamp would let it through to the rounding; 0.5 becomes 128.
                const float v = std::isnan(in[2 - c]) ? 0.0f : std::clamp(in[2 - c], 0.0f, 1.0f);
                out[c] = std::uint8_t(std::lround(v * 255));
            }
    }
    return bytes;
}

std::uint64_t fingerprint(const cv::Mat &bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const auto mix = [&](std::uint64_t value) {
        hash ^= value;
        hash *= 0x100000001b3ULL;
    };
    // The size goes in before the pixels, so a 2×6 and a 6×2 picture with the same bytes are
    // hashed from different input.
    mix(std::uint64_t(bytes.cols));
    mix(std::uint64_t(bytes.rows));
    for (int y = 0; y < bytes.rows; ++y) {
        const std::uint8_t *row = bytes.ptr<std::uint8_t>(y);
        for (int i = 0; i < bytes.cols * 3; ++i)
            mix(row[i]);
    }
    return hash;
}

// The people of the reduced frame: the detector's boxes, each grown by a tenth on every side, within the frame.
std::vector<cv::Rect> peopleBoxes(const cv::Mat &bytes)
{
    // Binds the library (and with it the copies of its class tables) before the detector is made.
    const std::vector<float> detector = cv::HOGDescriptor::getDefaultPeopleDetector();
    cv::HOGDescriptor hog;
    // The detector cannot look at less than one window, by default 64×128, so a 100×100 picture
    // has no people.
    if (bytes.cols < hog.winSize.width || bytes.rows < hog.winSize.height)
        return {};
    hog.setSVMDetector(detector);
    std::vector<cv::Rect> found;
    std::vector<double> weights;
    hog.detectMultiScale(bytes, found, weights, 0, cv::Size(8, 8), cv::Size(16, 16), 1.05, 1, false);
    const cv::Rect whole(0, 0, bytes.cols, bytes.rows);
    std::vector<cv::Rect> boxes;
    for (const cv::Rect &box : found) {
        const int dx = int(std::lround(box.width * 0.1));
        const int dy = int(std::lround(box.height * 0.1));
        // A 50×100 box at (0, 20) grows to 60×120 at (-5, 10) and is cut to 55×120 at (0, 10). The
        // cut matters: taking a part of `labels` outside its bounds would throw.
        const cv::Rect grown = cv::Rect(box.x - dx, box.y - dy, box.width + 2 * dx, box.height + 2 * dy) & whole;
        if (grown.area() > 0)
            boxes.push_back(grown);
    }
    return boxes;
}

std::optional<PersonMask> segmentReduced(const cv::Mat &bytes)
{
    const std::vector<cv::Rect> boxes = peopleBoxes(bytes);
    if (boxes.empty())
        return std::nullopt;
    cv::Mat labels(bytes.rows, bytes.cols, CV_8UC1, cv::Scalar(cv::GC_BGD));
    for (const cv::Rect &box : boxes)
        labels(box).setTo(cv::Scalar(cv::GC_PR_FGD));
    // grabCut needs samples of both sides and fails without background, which happens when the
    // boxes cover the whole picture.
    bool background = false;
    for (int y = 0; y < labels.rows && !background; ++y) {
        const std::uint8_t *row = labels.ptr<std::uint8_t>(y);
        background = std::any_of(row, row + labels.cols, [](std::uint8_t v) { return v == cv::GC_BGD; });
    }
    if (!background)
        return std::nullopt; // Nothing to tell the person from.
    cv::Mat backgroundModel;
    cv::Mat foregroundModel;
    // Rewrites `labels` in place; the empty rectangle is ignored in mask mode. Pixels outside the
    // boxes are fixed as background, so only those inside can turn out as person.
    cv::grabCut(bytes, labels, cv::Rect(), backgroundModel, foregroundModel, 3, cv::GC_INIT_WITH_MASK);

    cv::Mat person(labels.rows, labels.cols, CV_8UC1);
    bool anybody = false;
    for (int y = 0; y < labels.rows; ++y) {
        const std::uint8_t *in = labels.ptr<std::uint8_t>(y);
        std::uint8_t *out = person.ptr<std::uint8_t>(y);
        for (int x = 0; x < labels.cols; ++x) {
            const bool kept = in[x] == cv::GC_FGD || in[x] == cv::GC_PR_FGD;
            out[x] = kept ? 255 : 0;
            anybody = anybody || kept;
        }
    }
    if (!anybody)
        return std::nullopt;
    const cv::Mat round = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3));
    // Opening comes first, so that stray specks are gone before closing fills small holes and
    // could join them to the person.
    cv::morphologyEx(person, person, cv::MORPH_OPEN, round);
    cv::morphologyEx(person, person, cv::MORPH_CLOSE, round);
    // Softens the edge by about a pixel of the reduced picture; replicating the border keeps a
    // person cut off by the picture's edge solid there.
    cv::GaussianBlur(person, person, cv::Size(0, 0), 1.0, 1.0, cv::BORDER_REPLICATE);

    PersonMask mask;
    mask.width = person.cols;
    mask.height = person.rows;
    mask.values.resize(std::size_t(person.cols) * std::size_t(person.rows));
    // Checked again because opening can wipe out a person only a pixel thin.
    bool kept = false;
    for (int y = 0; y < person.rows; ++y) {
        const std::uint8_t *row = person.ptr<std::uint8_t>(y);
        std::copy_n(row, person.cols, mask.values.data() + std::size_t(y) * std::size_t(person.cols));
        kept = kept || std::any_of(row, row + person.cols, [](std::uint8_t v) { return v != 0; });
    }
    if (!kept)
        return std::nullopt;
    return mask;
}

} // namespace

float PersonMask::at(double u, double v) const
{
    if (isEmpty() || !std::isfinite(u) || !std::isfinite(v))
        return 0;
    // Pixel centres lie at half steps: with width 4, u = 0.5 gives 1.5, the mean of columns 1 and
    // 2, while u = 0 gives -0.5 and is held at column 0.
    const double px = std::clamp(u * width - 0.5, 0.0, double(width - 1));
    const double py = std::clamp(v * height - 0.5, 0.0, double(height - 1));
    const int x0 = int(px);
    const int y0 = int(py);
    const int x1 = std::min(x0 + 1, width - 1);
    const int y1 = std::min(y0 + 1, height - 1);
    const double fx = px - x0;
    const double fy = py - y0;
    const auto value = [&](int x, int y) { return double(values[std::size_t(y) * std::size_t(width) + std::size_t(x)]); };
    const double top = value(x0, y0) + (value(x1, y0) - value(x0, y0)) * fx;
    const double bottom = value(x0, y1) + (value(x1, y1) - value(x0, y1)) * fx;
    return float((top + (bottom - top) * fy) / 255.0);
}

std::optional<PersonMask> NullSegmenter::segment(const WorkImage &) const
{
    return std::nullopt;
}

// The masks of the frames seen last; a frame without anybody is kept as such.
struct ClassicSegmenter::Cache : KeptValues<std::uint64_t, std::optional<PersonMask>> {
    Cache() : KeptValues(kKeptMasks) {}
};

ClassicSegmenter::ClassicSegmenter()
    : m_cache(std::make_unique<Cache>())
{
}

// Defined here, where Cache is a complete type, as the unique_ptr needs to delete it.
ClassicSegmenter::~ClassicSegmenter() = default;

std::optional<PersonMask> ClassicSegmenter::segment(const WorkImage &frame) const
{
    // The pixel count is checked because reducedFrame reads the buffer through a bare pointer.
    if (frame.isEmpty() || frame.pixels.size() < frame.rowFloats() * std::size_t(frame.extent.height()))
        return std::nullopt;
    // Without OpenCV's detector no person is found, as when OpenCV fails (the film render says what is missing).
    if (const std::optional<QString> missing = missingPeopleDetector(QStringLiteral("The person cut-out"))) {
        // Told once per process, not for each frame; the message is that of the first failure.
        static std::once_flag told;
        std::call_once(told, [&] { qWarning("%s", qUtf8Printable(*missing)); });
        return std::nullopt;
    }
    try {
        const cv::Mat bytes = reducedFrame(frame, kLongestSide);
        const std::uint64_t key = fingerprint(bytes);
        return m_cache->value(key, [&] { return segmentReduced(bytes); });
    } catch (...) {
        // OpenCV's errors and a lack of memory alike: no mask, the frame is drawn whole.
        return std::nullopt;
    }
}

std::shared_ptr<const PersonSegmenter> classicSegmenter()
{
    // Made on first use, thread-safe as a local static, and shared, so its users also share one
    // mask cache.
    static const std::shared_ptr<const PersonSegmenter> segmenter = std::make_shared<ClassicSegmenter>();
    return segmenter;
}

void applyPersonMask(WorkImage &frame, const PersonMask &mask)
{
    if (frame.isEmpty() || mask.isEmpty() ||
        mask.values.size() < std::size_t(mask.width) * std::size_t(mask.height))
        return;
    const int width = frame.extent.width();
    const int height = frame.extent.height();
    // The row range is half open while QRect's bottom() is the last row itself: top 10 and height
    // 4 give rows 10 to 13 and an end of 14.
    forRowBands(frame.extent.top(), frame.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            float *p = frame.row(y);
            const double v = (y - frame.extent.top() + 0.5) / height;
            for (int x = 0; x < width; ++x, p += 4) {
                const float keep = mask.at((x + 0.5) / width, v);
                if (keep == 1)
                    continue;
                // Alpha is scaled along with the colours, as they are premultiplied; colour left
                // alone would exceed its alpha.
                for (int c = 0; c < 4; ++c)
                    p[c] *= keep;
            }
        }
    });
}

} // namespace tessary::editlab
