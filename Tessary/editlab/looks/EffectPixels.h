#pragma once

#include "Tessary/editlab/looks/EffectMaths.h"
#include "Tessary/editlab/render/WorkImage.h"

namespace tessary::editlab {

// The pixel passes of transitions and effects on the compositor's pictures (premultiplied float RGBA, gamma sRGB,
// y down), drawing what the steps of EffectMaths.h say. A picture "clamped" repeats its edge pixels outward before
// it is moved, turned or blurred, so no transparent border is pulled in; a picture moved without clamping leaves
// transparency behind. Nothing here keeps state; several frames may be drawn at once.

// Draws one transition frame from `from` to `to` into `into`, which covers the frame (the pictures are read where
// they overlap it, transparent elsewhere).
void drawTransition(const TransitionStep &step, const WorkImage &from, const WorkImage &to, WorkImage &into);

// Draws one effect frame onto `canvas` in place; `pixelScale` scales the one size fixed in pixels that the step
// does not carry (the sharpening's radius).
void applyEffect(const EffectStep &step, WorkImage &canvas, double pixelScale = 1);

// The cross-fade from `from` to `to` into `into`: `from` itself up to an amount of 0.001 (or not a number), `to`
// itself from 0.999, else a straight mix of the premultiplied values.
void dissolve(const WorkImage &from, const WorkImage &to, double amount, WorkImage &into);

// Film grain: a grey noise (0.35 × amount opaque, shifted by the seed's offset) laid over the picture with the
// overlay blend. An amount of 0 or less leaves the picture as it is.
void grain(WorkImage &image, qint64 seed, double amount);

// Luminance sharpening: each pixel moved `amount` times its luminance's distance from a blurred luminance
// (radius 1.69 render pixels, times `pixelScale`). An amount of 0 or less leaves the picture as it is.
void sharpenLuminance(WorkImage &image, double amount, double pixelScale);

// Dark lines across the picture: every other band of `lineHeight` pixels, counted from the bottom, black at
// 0.45 × amount opacity.
void scanlines(WorkImage &image, double amount, double lineHeight);

// The channel split: the red channel moved `shift` pixels right and the blue one as far left (both unclamped), the
// green one in place, added together into `into` (alpha at most 1).
void rgbSplit(const WorkImage &image, double shift, WorkImage &into);

} // namespace tessary::editlab
