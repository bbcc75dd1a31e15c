#include "Tessary/editlab/looks/EffectPixels.h"
#include "Tessary/editlab/looks/PixelPasses.h"

#include <cmath>

namespace tessary::editlab {
namespace {

using namespace passes;

// Push and slide: the incoming picture moved over the outgoing one moved. When the two `abut` (a push: they move
// together, edge to edge) they are added, so the row or column where they meet, each covering part of it, is
// covered whole instead of letting the background through.
void drawShiftedOver(const WorkImage &from, QPointF fromShift, const WorkImage &to, QPointF toShift, bool abut,
                     WorkImage &into)
{
    const int left = into.extent.left();
    const int width = into.extent.width();
    forRowBands(into.extent.top(), into.extent.bottom() + 1, [&](int first, int end) {
        std::vector<float> incoming(std::size_t(width) * 4);
        std::vector<float> outgoing(std::size_t(width) * 4);
        for (int y = first; y < end; ++y) {
            shiftedRow(to, toShift.x(), toShift.y(), y, left, width, false, incoming.data());
            shiftedRow(from, fromShift.x(), fromShift.y(), y, left, width, false, outgoing.data());
            float *out = into.row(y);
            for (std::size_t i = 0; i < std::size_t(width) * 4; i += 4) {
                const float keep = abut ? 1 : 1 - incoming[i + 3];
                for (int c = 0; c < 4; ++c)
                    out[i + c] = incoming[i + c] + keep * outgoing[i + c];
            }
        }
    });
}

// Wipes and split: the incoming picture cropped to `window` (frame coordinates) over the outgoing one; pixels the
// window's edge cuts through are covered in proportion.
void drawWindow(const WorkImage &from, const WorkImage &to, QRectF window, WorkImage &into)
{
    const QRect extent = into.extent;
    std::vector<float> across(std::size_t(extent.width()));
    for (int x = 0; x < extent.width(); ++x)
        across[std::size_t(x)] = overlapOf(extent.left() + x, window.left(), window.right());
    forRowBands(extent.top(), extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const float down = overlapOf(y, window.top(), window.bottom());
            const float *a = from.row(y);
            const float *b = to.row(y);
            float *out = into.row(y);
            for (int x = 0; x < extent.width(); ++x) {
                const float cover = across[std::size_t(x)] * down;
                const std::size_t i = std::size_t(x) * 4;
                const float keep = 1 - cover * b[i + 3];
                for (int c = 0; c < 4; ++c)
                    out[i + c] = cover * b[i + c] + keep * a[i + c];
            }
        }
    });
}

// Circle: the incoming picture through a disc of `radius` about the centre, its edge softened linearly from two
// pixels inside to two outside.
void drawCircle(const WorkImage &from, const WorkImage &to, double radius, WorkImage &into)
{
    const QRectF frame(into.extent);
    const double inner = std::max(radius - 2, 0.0);
    const double outer = radius + 2;
    const QPointF centre = frame.center();
    forRowBands(into.extent.top(), into.extent.bottom() + 1, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const double dy = y + 0.5 - centre.y();
            const float *a = from.row(y);
            const float *b = to.row(y);
            float *out = into.row(y);
            for (int x = 0; x < into.extent.width(); ++x) {
                const double d = std::sqrt(square(into.extent.left() + x + 0.5 - centre.x()) + dy * dy);
                const float m = d <= inner ? 1.0f : d >= outer ? 0.0f : float((outer - d) / (outer - inner));
                const std::size_t i = std::size_t(x) * 4;
                for (int c = 0; c < 4; ++c)
                    out[i + c] = a[i + c] + (b[i + c] - a[i + c]) * m;
            }
        }
    });
}

void drawZoom(const WorkImage &from, const WorkImage &to, const TransitionStep &step, WorkImage &into)
{
    const QRectF frame(into.extent);
    const float t = dissolveAmount(step.amount);
    if (t == 0)
        warpClamped(from, aboutCentre(frame, step.outgoingScale), into);
    else if (t == 1)
        warpClamped(to, aboutCentre(frame, step.incomingScale), into);
    else
        warpClamped(from, aboutCentre(frame, step.outgoingScale), into, &to, aboutCentre(frame, step.incomingScale), t);
}

// The blur transition: `from` dissolved `amount` of the way into `to`, then softened by `sigma`. The blur works on
// a reduced copy of the mix, made in the same pass that mixes.
void blurredDissolve(const WorkImage &from, const WorkImage &to, double amount, double sigma, WorkImage &into)
{
    // A picture in motion through a blur: from a deviation of 1.5 pixels on it is blurred at half size or less.
    const int factor = sigma >= 1.5 ? std::max(2, int(sigma / 1.5)) : 1;
    const float t = dissolveAmount(amount);
    const int width = into.extent.width();
    const int height = into.extent.height();
    if (factor < 2 || width < 2 * factor || height < 2 * factor) {
        dissolve(from, to, amount, into);
        softened(into, sigma);
        return;
    }
    const QSize reducedSize((width + factor - 1) / factor, (height + factor - 1) / factor);
    Scratch reduced(QRect(QPoint(0, 0), reducedSize));
    forRowBands(0, reducedSize.height(), [&](int first, int end) {
        for (int ry = first; ry < end; ++ry)
            for (int rx = 0; rx < reducedSize.width(); ++rx) {
                Quad a = Quad::zero();
                Quad b = Quad::zero();
                int count = 0;
                for (int y = ry * factor; y < std::min(height, (ry + 1) * factor); ++y) {
                    const float *p = from.pixels.data() + std::size_t(y) * from.rowFloats();
                    const float *q = to.pixels.data() + std::size_t(y) * to.rowFloats();
                    for (int x = rx * factor; x < std::min(width, (rx + 1) * factor); ++x, ++count) {
                        a = a + Quad::load(p + std::size_t(x) * 4);
                        b = b + Quad::load(q + std::size_t(x) * 4);
                    }
                }
                const Quad n = Quad::all(1.0f / float(std::max(count, 1)));
                (a * n + (b * n - a * n) * Quad::all(t)).store(reduced.image.at(rx, ry));
            }
    });
    softened(reduced.image, sigma / factor);
    const QRect extent = into.extent;
    into.extent.moveTo(0, 0);
    scaledClamped(reduced.image, QTransform::fromScale(1.0 / factor, 1.0 / factor), into, nullptr, {}, 0);
    into.extent = extent;
}

// Whip: the shown picture clamped, moved across and smeared sideways (a blur along the rows whose reach is about
// the radius).
void drawWhip(const WorkImage &shown, QPointF shift, double radius, WorkImage &into)
{
    const int left = into.extent.left();
    const int width = into.extent.width();
    const double sigma = radius / 2;
    const LineBlur blur(std::max(sigma, 0.5));
    forRowBands(into.extent.top(), into.extent.bottom() + 1, [&](int first, int end) {
        std::vector<float> spare(std::size_t(width) * 8);
        for (int y = first; y < end; ++y) {
            shiftedRow(shown, shift.x(), shift.y(), y, left, width, true, into.row(y));
            if (sigma >= 0.5)
                blur(into.row(y), spare.data(), width, 4);
        }
    });
}

} // namespace

void drawTransition(const TransitionStep &step, const WorkImage &fromImage, const WorkImage &toImage, WorkImage &into)
{
    if (into.isEmpty())
        return;
    Scratch fromCopy;
    Scratch toCopy;
    const WorkImage &from = covering(fromImage, into.extent, fromCopy);
    const WorkImage &to = covering(toImage, into.extent, toCopy);
    const WorkImage &shown = step.incomingShown ? to : from;
    const QRectF frame(into.extent);
    const QPointF origin = frame.topLeft();
    switch (step.kind) {
    case TransitionKind::dissolve:
        dissolve(from, to, step.amount, into);
        break;
    case TransitionKind::dipBlack:
    case TransitionKind::dipWhite:
    case TransitionKind::flash:
        dissolveToColour(step.baseIncoming ? to : from, step.colour, step.amount, into);
        break;
    case TransitionKind::blur:
        blurredDissolve(from, to, step.amount, step.blurRadius, into);
        break;
    case TransitionKind::pushLeft:
    case TransitionKind::pushRight:
    case TransitionKind::pushUp:
        drawShiftedOver(from, step.outgoingShift, to, step.incomingShift, true, into);
        break;
    case TransitionKind::slideLeft:
    case TransitionKind::slideUp:
        drawShiftedOver(from, step.outgoingShift, to, step.incomingShift, false, into);
        break;
    case TransitionKind::wipeLeft:
    case TransitionKind::wipeRight:
    case TransitionKind::wipeDown:
    case TransitionKind::split:
        drawWindow(from, to, step.incomingWindow.translated(origin), into);
        break;
    case TransitionKind::circle:
        // The disc's soft edge would show a dot of the incoming picture at the start and leave the corners short
        // of it at the end.
        if (step.p <= 0)
            copyPixels(from, into);
        else if (step.p >= 1)
            copyPixels(to, into);
        else
            drawCircle(from, to, step.circleRadius, into);
        break;
    case TransitionKind::zoomIn:
    case TransitionKind::zoomOut:
        drawZoom(from, to, step, into);
        break;
    case TransitionKind::spin:
        if (step.rotation == 0 && step.spinScale == 1)
            copyPixels(shown, into);
        else
            warpClamped(shown, aboutCentre(frame, step.spinScale, step.rotation), into);
        break;
    case TransitionKind::glitch:
        if (step.channelShift == 0)
            copyPixels(shown, into);
        else
            rgbSplit(shown, step.channelShift, into);
        break;
    case TransitionKind::whip:
        drawWhip(shown, step.shownShift, step.blurRadius, into);
        break;
    }
}

} // namespace tessary::editlab
