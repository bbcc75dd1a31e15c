/*
 * Draws one effect frame by changing a canvas of premultiplied float RGBA pixels in place, from
 * numbers already worked out in an EffectStep. applyEffect is the way in: it picks the pass by the
 * step's kind and hands over the members that pass reads. Passes that look at one pixel at a time
 * overwrite it directly, while those that read neighbours or distant pixels draw into a scratch
 * picture first, then mix or swap it back. Colour sums that make sense just for straight colour
 * divide by alpha first and multiply back after, so colours stay within alpha.
 */
#include "Tessary/editlab/looks/EffectPixels.h"
#include "Tessary/editlab/looks/LooksLibraries.h"
#include "Tessary/editlab/looks/PixelPasses.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <mutex>
#include <numbers>

namespace tessary::editlab {

using namespace passes;

namespace {

// The radius of the luminance sharpening, in render pixels.
constexpr double kSharpenRadius = 1.69;

void blendTowardsWhite(WorkImage &canvas, double amount)
{
    static constexpr std::array<float, 4> white{1, 1, 1, 1};
    dissolveToColour(canvas, white, amount, canvas);
}

// A per-pixel picture `made(p, out)` mixed into the canvas by `amount`, as a dissolve.
template<typename Made>
void mixPerPixel(WorkImage &canvas, double amount, Made made)
{
    // The weight is compared exactly below: at 0 the canvas is left untouched, and at 1 the made
    // colour is taken as it is, because p + (e − p) can round to a slightly different float.
    const float t = dissolveAmount(amount);
    if (t == 0)
        return;
    eachPixel(canvas, [&](float *p, int, int) {
        // The made pixel goes to its own array because the mix still needs the old p, and `made`
        // may read alpha or other channels after writing its first one.
        float e[4];
        made(p, e);
        for (int c = 0; c < 4; ++c)
            p[c] = t == 1 ? e[c] : p[c] + (e[c] - p[c]) * t;
    });
}

void vignette(WorkImage &canvas, const EffectStep &step)
{
    const double outer = step.radius;
    // Darkening starts at half the radius and is complete at the full radius. With a radius of 100
    // and a strength of 0.6, a pixel 75 away has t = 0.5, which the smoothstep leaves at 0.5, so
    // its colour is multiplied by 0.7.
    const double inner = outer * 0.5;
    eachPixel(canvas, [&](float *p, int x, int y) {
        // The half pixel measures from the pixel's middle, so a centre lying between two pixels
        // treats both alike.
        const double d = std::sqrt(square(x + 0.5 - step.centre.x()) + square(y + 0.5 - step.centre.y()));
        // A zero radius makes inner and outer equal and would divide by zero, so the fallback is a
        // hard edge at the radius.
        double t = outer > inner ? std::clamp((d - inner) / (outer - inner), 0.0, 1.0) : (d >= outer ? 1.0 : 0.0);
        t = t * t * (3 - 2 * t);
        const float factor = float(1 - step.strength * t);
        // Alpha is left alone: the vignette darkens the colour without changing how much the
        // picture covers.
        for (int c = 0; c < 3; ++c)
            p[c] *= factor;
    });
}

// The luminance of every pixel (straight colour) as a one-channel picture.
// (Into `plane`, reused from frame to frame on the calling thread.)
void lumaPlane(const WorkImage &image, cv::Mat &plane)
{
    // OpenCV keeps the existing buffer when size and type match, so a new allocation happens just
    // when the picture's size changes.
    plane.create(image.extent.height(), image.extent.width(), CV_32F);
    // Rows count from 0 here, not from the extent's top, because the plane has no extent. Readers
    // of the plane have to subtract the extent's left and top themselves.
    forRowBands(0, image.extent.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const float *p = image.pixels.data() + std::size_t(y) * image.rowFloats();
            float *out = plane.ptr<float>(y);
            for (int x = 0; x < image.extent.width(); ++x, p += 4)
                out[x] = p[3] > 0 ? luma(p) / p[3] : 0.0f;
        }
    });
}

// An unsharp mask on luminance: the difference between a pixel's luminance and its blurred
// surroundings is added equally to red, green and blue, so edges gain contrast without coloured
// fringes. With an amount of 1, a luminance of 0.6 and a blurred one of 0.5, each straight channel
// rises by 0.1.
void sharpen(WorkImage &canvas, double amount, double pixelScale)
{
    const double sigma = kSharpenRadius * pixelScale;
    // Both tests are negated so that a not-a-number also returns. The sigma limit matters for
    // small previews: at a pixelScale of 0.05 the sigma is about 0.08 of a pixel, too narrow to
    // change anything visible.
    if (!(amount > 0) || !(sigma >= 0.1))
        return;
    // Without OpenCV the picture is drawn unsharpened (the film render refuses to start without it, and says why).
    if (const std::optional<QString> missing = missingPictureLibraries(QStringLiteral("Sharpening"))) {
        // The flag is shared by all threads, so the warning is logged once per process and not
        // once per frame.
        static std::once_flag told;
        std::call_once(told, [&] { qWarning("%s", qUtf8Printable(*missing)); });
        return;
    }
    // Frame-sized planes kept per drawing thread, so no frame allocates (and faults in) new ones.
    thread_local cv::Mat threadPlane;
    thread_local cv::Mat threadSoft;
    // Named here: inside the bands below, a thread-local name would be each band thread's own.
    cv::Mat &plane = threadPlane;
    cv::Mat &soft = threadSoft;
    lumaPlane(canvas, plane);
    // A size of (0, 0) lets OpenCV derive the kernel from sigma. Repeating the border pixels keeps
    // the frame's edge from being compared with made-up darkness outside it.
    cv::GaussianBlur(plane, soft, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    const int top = canvas.extent.top();
    eachPixel(canvas, [&](float *p, int x, int y) {
        const int column = x - canvas.extent.left();
        // The pixel's coordinates are the extent's while both planes begin at 0, hence the
        // subtraction.
        const float delta = float(amount) * (plane.at<float>(y - top, column) - soft.at<float>(y - top, column));
        // The difference is in straight colour, so it is multiplied by alpha before it is added,
        // and the result is clamped to alpha to stay a valid premultiplied value.
        for (int c = 0; c < 3; ++c)
            p[c] = std::clamp(p[c] + delta * p[3], 0.0f, p[3]);
    });
}

void letterbox(WorkImage &canvas, double bar)
{
    const double height = canvas.extent.height();
    const int top = canvas.extent.top();
    forRowBands(canvas.extent.top(), canvas.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            // The bars are measured from the picture's own top edge, wherever its extent begins.
            const int local = y - top;
            // A bar height with a fraction gives a partly covered row instead of a jump, so a bar
            // can grow smoothly. The cap at 1 is for bars that meet in the middle, where both may
            // cover the same row.
            const float cover = std::min(1.0f, overlapOf(local, 0, bar) + overlapOf(local, height - bar, height));
            if (cover == 0)
                continue;
            float *p = canvas.row(y);
            // Black laid over the pixel at opacity `cover`: colour fades by that much, while alpha
            // rises towards 1, so the bars are solid even over transparent parts.
            for (std::size_t i = 0; i < canvas.rowFloats(); i += 4) {
                for (int c = 0; c < 3; ++c)
                    p[i + c] *= 1 - cover;
                p[i + 3] = cover + (1 - cover) * p[i + 3];
            }
        }
    });
}

// Contrast is stretched by 1.35 about middle grey: a luminance of 0.8 becomes 0.905, and 0.1 falls
// below zero and is clamped to black. Alpha is kept.
void noir(const float *p, float *out)
{
    out[3] = p[3];
    const float alpha = p[3];
    const float l = alpha > 0 ? luma(p) / alpha : 0.0f;
    // A harder black and white than plain luminance.
    const float shade = std::clamp((l - 0.5f) * 1.35f + 0.5f, 0.0f, 1.0f) * alpha;
    out[0] = out[1] = out[2] = shade;
}

void sepia(WorkImage &canvas, double amount)
{
    const float t = float(amount);
    if (!(t > 0))
        return;
    eachPixel(canvas, [&](float *p, int, int) {
        onStraight(p, [&](float *c) {
            // All three toned values are found before any channel is overwritten, since each reads
            // all three. White sums to 1.351, 1.203 and 0.937, so red and green are cut to 1 and
            // blue gives the tint.
            const float toned[3] = {std::min(1.0f, 0.393f * c[0] + 0.769f * c[1] + 0.189f * c[2]),
                                    std::min(1.0f, 0.349f * c[0] + 0.686f * c[1] + 0.168f * c[2]),
                                    std::min(1.0f, 0.272f * c[0] + 0.534f * c[1] + 0.131f * c[2])};
            for (int k = 0; k < 3; ++k)
                c[k] += (toned[k] - c[k]) * t;
        });
    });
}

// The warp reads pixels away from the one it writes, so it needs a second picture. An identity
// transform skips both the copy and the resampling.
void warpInPlace(WorkImage &canvas, const QTransform &forward)
{
    if (forward.isIdentity())
        return;
    Scratch moved(canvas.extent);
    warpClamped(canvas, forward, moved.image);
    // Exchanging just the buffers is enough because both pictures have the same extent, and it
    // saves copying the frame back.
    std::swap(canvas.pixels, moved.image.pixels);
}

void lightLeak(WorkImage &canvas, const EffectStep &step)
{
    const float alpha = float(step.amount);
    if (!(alpha > 0))
        return;
    const double radius = step.radius;
    eachPixel(canvas, [&](float *p, int x, int y) {
        const double d = std::sqrt(square(x + 0.5 - step.centre.x()) + square(y + 0.5 - step.centre.y()));
        // A zero radius gives t = 1 everywhere, which makes the glow's alpha below zero, so
        // nothing is drawn.
        const float t = radius > 0 ? float(std::clamp(d / radius, 0.0, 1.0)) : 1.0f;
        // Warm orange at the centre fading to a transparent red.
        const float straight[3] = {1.0f, 0.55f + (0.3f - 0.55f) * t, 0.2f + (0.1f - 0.2f) * t};
        const float as = alpha * (1 - t);
        const float ab = p[3];
        for (int c = 0; c < 3; ++c) {
            const float cs = straight[c];
            const float cb = ab > 0 ? p[c] / ab : 0;
            const float screen = cb + cs - cb * cs;
            // The general blend over a premultiplied backdrop: the glow alone where the backdrop
            // is transparent, the backdrop where the glow is, and the screen where both cover. For
            // an opaque pixel's green of 0.4 at the centre with a glow alpha of 0.5, the screen is
            // 0.73 and the result 0.565.
            p[c] = (1 - ab) * cs * as + (1 - as) * p[c] + as * ab * screen;
        }
        p[3] = ab + as * (1 - ab);
    });
}

void posterize(WorkImage &canvas, double levels)
{
    // Levels are the ends of the steps, so 4 levels make 3 steps and 0.4 becomes 1/3. The minimum
    // of one step avoids dividing by zero for a single level.
    const double steps = std::max(levels - 1, 1.0);
    eachPixel(canvas, [&](float *p, int, int) {
        onStraight(p, [&](float *c) {
            for (int k = 0; k < 3; ++k)
                c[k] = float(std::round(std::clamp(double(c[k]), 0.0, 1.0) * steps) / steps);
        });
    });
}

// Screen of `glow` × `strength` over the canvas, per premultiplied channel, colour kept within alpha.
void screenOnto(WorkImage &canvas, const WorkImage &glow, float strength)
{
    forRowBands(canvas.extent.top(), canvas.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            float *p = canvas.row(y);
            const float *g = glow.row(y);
            for (std::size_t i = 0; i < canvas.rowFloats(); i += 4) {
                // Alpha has to be raised first, because the colour clamp below uses the new value
                // as its limit.
                p[i + 3] = p[i + 3] + strength * g[i + 3] * (1 - p[i + 3]);
                for (int c = 0; c < 3; ++c)
                    p[i + c] = std::clamp(p[i + c] + strength * g[i + c] * (1 - p[i + c]), 0.0f, p[i + 3]);
            }
        }
    });
}

void bloom(WorkImage &canvas, double radius, double strength)
{
    if (!(strength > 0))
        return;
    // The blur runs on a copy, since the sharp picture is still needed underneath the glow.
    Scratch glow(canvas.extent);
    copyPixels(canvas, glow.image);
    softened(glow.image, radius);
    screenOnto(canvas, glow.image, float(strength));
}

void dreamy(WorkImage &canvas, double radius, double amount)
{
    // This is the weight the closing dissolve uses, so a frame that would come out unchanged skips
    // the blur.
    if (dissolveAmount(amount) == 0)
        return;
    Scratch soft(canvas.extent);
    copyPixels(canvas, soft.image);
    softened(soft.image, radius);
    // Done in straight colour, because raising the brightness of premultiplied values directly
    // would push nearly transparent pixels above their alpha.
    eachPixel(soft.image, [](float *p, int, int) { onStraight(p, [](float *c) { colourControls(c, 1.1, 0.06); }); });
    // The brightened blur screened over the picture, then mixed in.
    Scratch screened(canvas.extent);
    copyPixels(canvas, screened.image);
    screenOnto(screened.image, soft.image, 1);
    dissolve(canvas, screened.image, amount, canvas);
}

// The average colour of each cell of a grid of `cell` pixels laid from `centre`.
void pixelate(WorkImage &canvas, double cell, QPointF centre)
{
    // A cell of one pixel or less would average nothing, and a not-a-number size ends here too.
    if (!(cell > 1))
        return;
    // Runs of columns (and rows) that fall in one cell: [first, end) in the picture's own pixels.
    const auto runs = [cell](int origin, int count, double middle) {
        // For a cell of 4, an origin of 0, a middle of 5 and 10 columns, the runs are [0, 1), [1,
        // 5), [5, 9) and [9, 10): a cell border sits on the centre and the cells at the frame's
        // edges are cut short.
        std::vector<std::pair<int, int>> made;
        qint64 current = 0;
        for (int k = 0; k < count; ++k) {
            // Rounding down, not towards zero, keeps the cells just before and just after the
            // centre apart; a plain cast would give both index 0.
            const qint64 index = qint64(std::floor((origin + k + 0.5 - middle) / cell));
            // The emptiness test is needed because `current` starts at 0, which is also a real
            // cell index.
            if (made.empty() || index != current) {
                made.emplace_back(k, k + 1);
                current = index;
            } else {
                made.back().second = k + 1;
            }
        }
        return made;
    };
    const auto columns = runs(canvas.extent.left(), canvas.extent.width(), centre.x());
    const auto rows = runs(canvas.extent.top(), canvas.extent.height(), centre.y());
    const std::size_t width = std::size_t(canvas.extent.width());
    // Bands divide rows of cells, not rows of pixels, so no two threads work on the same cell.
    forRowBands(0, int(rows.size()), [&](int first, int end) {
        for (int r = first; r < end; ++r) {
            const auto [rowFirst, rowEnd] = rows[std::size_t(r)];
            for (const auto &[columnFirst, columnEnd] : columns) {
                double sum[4] = {0, 0, 0, 0};
                for (int y = rowFirst; y < rowEnd; ++y) {
                    const float *p = canvas.pixels.data() + (std::size_t(y) * width + std::size_t(columnFirst)) * 4;
                    for (int x = columnFirst; x < columnEnd; ++x, p += 4)
                        for (int c = 0; c < 4; ++c)
                            sum[c] += p[c];
                }
                // Counts the pixels really inside the frame, so a cut cell at the edge is not
                // darkened by missing ones.
                const double count = double(rowEnd - rowFirst) * double(columnEnd - columnFirst);
                const float average[4] = {float(sum[0] / count), float(sum[1] / count), float(sum[2] / count),
                                          float(sum[3] / count)};
                for (int y = rowFirst; y < rowEnd; ++y) {
                    float *p = canvas.pixels.data() + (std::size_t(y) * width + std::size_t(columnFirst)) * 4;
                    for (int x = columnFirst; x < columnEnd; ++x, p += 4)
                        std::copy_n(average, 4, p);
                }
            }
        }
    });
}

// The left half mirrored onto the right half.
void mirror(WorkImage &canvas)
{
    const int width = canvas.extent.width();
    forRowBands(canvas.extent.top(), canvas.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            float *row = canvas.row(y);
            // With a width of 5 the loop starts at column 3, copying column 1 to 3 and 0 to 4, and
            // the middle column stays. The copied columns are never written, so this works in
            // place.
            for (int x = (width + 1) / 2; x < width; ++x)
                std::copy_n(row + std::size_t(width - 1 - x) * 4, 4, row + std::size_t(x) * 4);
        }
    });
}

// Six mirrored wedges about the centre, turned by the step's rotation.
void kaleidoscope(WorkImage &canvas, const EffectStep &step)
{
    if (dissolveAmount(step.amount) == 0)
        return;
    constexpr int kWedges = 6;
    const float sector = float(2 * std::numbers::pi / kWedges);
    const float turn = float(step.rotation * std::numbers::pi / 180);
    // Each pixel is read from somewhere else in the canvas, so the folded picture is built apart
    // and mixed in at the end.
    Scratch folded(canvas.extent);
    const WorkImage &source = canvas;
    eachPixel(folded.image, [&](float *p, int x, int y) {
        // Single precision is plenty for an angle on a frame, and far cheaper.
        const float dx = float(x + 0.5 - step.centre.x());
        const float dy = float(y + 0.5 - step.centre.y());
        const float r = std::sqrt(dx * dx + dy * dy);
        // std::fmod keeps the sign of its first argument, so angles left of the turn come out
        // negative and are lifted by one sector below. The second half of each 60° sector is then
        // folded back: 50° and 70° both read from 10°, and −20° reads from 20°.
        float angle = std::fmod(std::atan2(dy, dx) - turn, sector);
        if (angle < 0)
            angle += sector;
        if (angle > sector / 2)
            angle = sector - angle;
        // Adding the turn back makes the source wedge rotate together with the mirrors.
        angle += turn;
        sampleClamped(source, step.centre.x() + r * std::cos(angle), step.centre.y() + r * std::sin(angle), p);
    });
    dissolve(canvas, folded.image, step.amount, canvas);
}

// The Sobel gradient of every channel at a pixel (picture coordinates), edge pixels repeated, scaled so that a
// step of 1 between neighbours gives about 1.
struct Gradient {
    // Positive where a channel grows to the right.
    Quad across;
    // Positive where a channel grows downwards.
    Quad down;
};

// Takes x and y counted from the picture's first pixel, so callers subtract the extent's left and
// top. Both must lie inside the picture, as just the neighbours are limited to its edges.
Gradient gradientAt(const WorkImage &image, int x, int y)
{
    const int width = image.extent.width();
    const int height = image.extent.height();
    const std::size_t left = std::size_t(std::max(x - 1, 0)) * 4;
    const std::size_t middle = std::size_t(x) * 4;
    const std::size_t right = std::size_t(std::min(x + 1, width - 1)) * 4;
    const float *above = image.pixels.data() + std::size_t(std::max(y - 1, 0)) * image.rowFloats();
    const float *row = image.pixels.data() + std::size_t(y) * image.rowFloats();
    const float *below = image.pixels.data() + std::size_t(std::min(y + 1, height - 1)) * image.rowFloats();
    const Quad two = Quad::all(2);
    // The Sobel weights on one side add up to 1 + 2 + 1 = 4, and a quarter brings that back to 1.
    const Quad quarter = Quad::all(0.25f);
    const Quad across = (Quad::load(above + right) + two * Quad::load(row + right) + Quad::load(below + right)) -
                        (Quad::load(above + left) + two * Quad::load(row + left) + Quad::load(below + left));
    const Quad down = (Quad::load(below + left) + two * Quad::load(below + middle) + Quad::load(below + right)) -
                      (Quad::load(above + left) + two * Quad::load(above + middle) + Quad::load(above + right));
    return {across * quarter, down * quarter};
}

// Flat colours in four shades with dark ink where the luminance changes sharply.
void comic(WorkImage &canvas, double amount)
{
    if (dissolveAmount(amount) == 0)
        return;
    Scratch drawn(canvas.extent);
    const WorkImage &source = canvas;
    const int left = canvas.extent.left();
    const int top = canvas.extent.top();
    eachPixel(drawn.image, [&](float *p, int x, int y) {
        const Gradient gradient = gradientAt(source, x - left, y - top);
        float across[4];
        float down[4];
        gradient.across.store(across);
        gradient.down.store(down);
        // The luminance of each direction's gradient, joined as a length, so an edge counts the
        // same whichever way it runs. The channels are premultiplied, so the border of a
        // transparent area can be inked too.
        const float edge = std::sqrt(luma(across) * luma(across) + luma(down) * luma(down));
        // No ink up to an edge of 0.15 and full ink from 0.45, with a smooth ramp between: 0.3
        // gives a darkness of 0.5.
        const float t = std::clamp((edge - 0.15f) / 0.3f, 0.0f, 1.0f);
        const float darkness = t * t * (3 - 2 * t);
        std::copy_n(source.pixels.data() + std::size_t(y - top) * source.rowFloats() + std::size_t(x - left) * 4, 4, p);
        onStraight(p, [&](float *c) {
            // Three steps give the four shades 0, 1/3, 2/3 and 1; a channel of 0.4 becomes 1/3,
            // then fades to black with the ink.
            for (int k = 0; k < 3; ++k)
                c[k] = std::nearbyint(std::clamp(c[k], 0.0f, 1.0f) * 3) / 3 * (1 - darkness);
        });
    });
    dissolve(canvas, drawn.image, amount, canvas);
}

// Bright coloured edge lines over a darkened picture.
void edges(WorkImage &canvas, double amount)
{
    if (dissolveAmount(amount) == 0)
        return;
    Scratch lit(canvas.extent);
    const WorkImage &source = canvas;
    // About 0.354, the picture dimmed by one and a half stops so the lines stand out.
    const float darker = float(std::pow(2.0, -1.5));
    const int left = canvas.extent.left();
    const int top = canvas.extent.top();
    eachPixel(lit.image, [&](float *p, int x, int y) {
        const Gradient gradient = gradientAt(source, x - left, y - top);
        float across[4];
        float down[4];
        gradient.across.store(across);
        gradient.down.store(down);
        const float *at = source.pixels.data() + std::size_t(y - top) * source.rowFloats() + std::size_t(x - left) * 4;
        float glow[3];
        // Each channel keeps its own edge strength, so a line takes the colour of the change. The
        // gain of 6 turns a gradient of 0.1 into 0.6.
        for (int c = 0; c < 3; ++c)
            glow[c] = std::sqrt(across[c] * across[c] + down[c] * down[c]) * 6;
        colourControls(glow, 2, 0);
        // A channel that the colour controls pushed below zero must not darken the picture, and
        // the sum may not exceed the pixel's alpha.
        for (int c = 0; c < 3; ++c)
            p[c] = std::clamp(std::max(glow[c], 0.0f) + at[c] * darker, 0.0f, at[3]);
        p[3] = at[3];
    });
    dissolve(canvas, lit.image, amount, canvas);
}


} // namespace

// `into` may be the same picture as `from`, as the effects above use it: each value is read from
// the same place it is written to. The rows are walked by the extent of `into`, so both sources
// must line up with it.
void dissolve(const WorkImage &from, const WorkImage &to, double amount, WorkImage &into)
{
    const float t = dissolveAmount(amount);
    if (t == 0) {
        copyPixels(from, into);
        return;
    }
    if (t == 1) {
        copyPixels(to, into);
        return;
    }
    forRowBands(into.extent.top(), into.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const float *a = from.row(y);
            const float *b = to.row(y);
            float *out = into.row(y);
            for (std::size_t i = 0; i < into.rowFloats(); ++i)
                out[i] = a[i] + (b[i] - a[i]) * t;
        }
    });
}

void grain(WorkImage &image, qint64 seed, double amount)
{
    if (!(amount > 0) || image.isEmpty())
        return;
    // The seed just moves the window through a fixed noise plane, so the same seed gives the same
    // grain again.
    const qint64 offset = grainOffset(seed);
    // The vertical move is 0.61 of the horizontal one, so an offset of 100 shifts the reading
    // point 100 across and 61 down.
    const qint64 down = qint64(std::floor(0.61 * double(offset)));
    // The grain's opacity is 0.35 at full amount.
    const float as = float(0.35 * amount);
    eachPixel(image, [&](float *p, int x, int y) {
        // Grey from the noise, a little darker, laid over with the overlay blend at the grain's opacity.
        const float cs = grainNoise(x - offset, y + down) - 0.1f;
        const float ab = p[3];
        for (int c = 0; c < 3; ++c) {
            const float cb = ab > 0 ? p[c] / ab : 0;
            // Overlay doubles the product in dark tones and screens in light ones. An opaque
            // channel of 0.25 under a grey of 0.4 gives 0.2, and at an opacity of 0.35 the pixel
            // becomes 0.2325.
            const float overlay = cb <= 0.5f ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb);
            p[c] = (1 - ab) * cs * as + (1 - as) * p[c] + as * ab * overlay;
        }
        p[3] = ab + as * (1 - ab);
    });
}

void sharpenLuminance(WorkImage &image, double amount, double pixelScale)
{
    sharpen(image, amount, pixelScale);
}

void scanlines(WorkImage &image, double amount, double lineHeight)
{
    // At full amount the dark lines hide 45% of the picture, and the clamp keeps larger amounts
    // from turning colours negative.
    const float alpha = float(std::clamp(0.45 * amount, 0.0, 1.0));
    if (!(alpha > 0) || !(lineHeight > 0) || image.isEmpty())
        return;
    // The edge below the last row, not the last row itself, so the lowest row lies half a pixel
    // above it.
    const double bottom = image.extent.top() + image.extent.height();
    forRowBands(image.extent.top(), image.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            // Counted from the bottom edge, the first band dark.
            const qint64 band = qint64(std::floor((bottom - (y + 0.5)) / lineHeight));
            if (band % 2 != 0)
                continue;
            float *p = image.row(y);
            for (std::size_t i = 0; i < image.rowFloats(); i += 4) {
                for (int c = 0; c < 3; ++c)
                    p[i + c] *= 1 - alpha;
                p[i + 3] = alpha + (1 - alpha) * p[i + 3];
            }
        }
    });
}

void rgbSplit(const WorkImage &image, double shift, WorkImage &into)
{
    Scratch aligned;
    // Green is read straight from the row's start, so the source has to begin at the same column
    // as `into` and hold the same rows.
    const WorkImage &source = covering(image, into.extent, aligned);
    const int left = into.extent.left();
    const int width = into.extent.width();
    forRowBands(into.extent.top(), into.extent.bottom() + 1, [&](int first, int end) {
        // These row buffers belong to one band, so bands running at the same time do not share
        // them.
        std::vector<float> red(std::size_t(width) * 4);
        std::vector<float> blue(std::size_t(width) * 4);
        for (int y = first; y < end; ++y) {
            shiftedRow(source, shift, 0, y, left, width, false, red.data());
            shiftedRow(source, -shift, 0, y, left, width, false, blue.data());
            const float *green = source.row(y);
            float *out = into.row(y);
            for (std::size_t i = 0; i < std::size_t(width) * 4; i += 4) {
                out[i] = red[i];
                out[i + 1] = green[i + 1];
                out[i + 2] = blue[i + 2];
                // The three layers' alphas are added and capped at 1. The sum is at least as large
                // as each layer's own alpha, so no channel exceeds it even where just one shifted
                // layer covers the pixel.
                out[i + 3] = std::min(1.0f, red[i + 3] + green[i + 3] + blue[i + 3]);
            }
        }
    });
}

// `pixelScale` is passed on for sharpening alone, whose radius is a constant here; the sizes held
// in the step are used as they stand.
void applyEffect(const EffectStep &step, WorkImage &canvas, double pixelScale)
{
    if (canvas.isEmpty())
        return;
    const QRectF frame(canvas.extent);
    switch (step.kind) {
    case EffectKind::none:
        break;
    case EffectKind::blur:
        softened(canvas, step.radius);
        break;
    case EffectKind::vignette:
        vignette(canvas, step);
        break;
    case EffectKind::grain:
        grain(canvas, step.seed, step.amount);
        break;
    case EffectKind::sharpen:
        sharpen(canvas, step.amount, pixelScale);
        break;
    case EffectKind::letterbox:
        letterbox(canvas, step.size);
        break;
    case EffectKind::blackWhite:
        mixPerPixel(canvas, step.amount, noir);
        break;
    case EffectKind::sepia:
        sepia(canvas, step.amount);
        break;
    case EffectKind::shake:
    case EffectKind::zoomPulse:
    case EffectKind::slowZoom:
        warpInPlace(canvas, aboutCentre(frame, step.scale, 0, step.shift));
        break;
    case EffectKind::flash:
    case EffectKind::strobe:
        blendTowardsWhite(canvas, step.amount);
        break;
    case EffectKind::rgbSplit:
    case EffectKind::vhs: {
        // Without a shift the three channels would fall back on themselves, so the copy is
        // skipped.
        if (step.channelShift != 0) {
            Scratch split(canvas.extent);
            rgbSplit(canvas, step.channelShift, split.image);
            std::swap(canvas.pixels, split.image.pixels);
        }
        // The order counts: grain comes after the saturation change so its grey noise is not
        // altered by it, and the scan lines come last so they darken the grain as well.
        if (step.kind == EffectKind::vhs) {
            if (step.saturation != 1)
                eachPixel(canvas, [&](float *p, int, int) {
                    onStraight(p, [&](float *c) { colourControls(c, step.saturation, 0); });
                });
            grain(canvas, step.seed, step.grainAmount);
            scanlines(canvas, step.scanlineAmount, step.size);
        }
        break;
    }
    case EffectKind::lightLeak:
        lightLeak(canvas, step);
        break;
    case EffectKind::scanlines:
        scanlines(canvas, step.amount, step.size);
        break;
    case EffectKind::posterize:
        posterize(canvas, step.levels);
        break;
    case EffectKind::bloom:
        bloom(canvas, step.radius, step.amount);
        break;
    case EffectKind::dreamy:
        dreamy(canvas, step.radius, step.amount);
        break;
    case EffectKind::pixelate:
        pixelate(canvas, step.size, step.centre);
        break;
    case EffectKind::mirror:
        // The mirror is not mixed in by degrees: an amount above 0 draws it fully.
        if (step.amount > 0)
            mirror(canvas);
        break;
    case EffectKind::kaleidoscope:
        kaleidoscope(canvas, step);
        break;
    case EffectKind::comic:
        comic(canvas, step.amount);
        break;
    case EffectKind::edges:
        edges(canvas, step.amount);
        break;
    case EffectKind::invert:
        mixPerPixel(canvas, step.amount, [](const float *p, float *out) {
            // Subtracting from alpha inverts premultiplied colour without a division. At an alpha
            // of 0.5, a stored 0.2 (straight 0.4) becomes 0.3 (straight 0.6).
            for (int c = 0; c < 3; ++c)
                out[c] = p[3] - p[c];
            out[3] = p[3];
        });
        break;
    }
}

} // namespace tessary::editlab
