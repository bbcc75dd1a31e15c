#pragma once

#include "Tessary/editlab/recipe/EditLabSelection.h"
#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace tessary::editstudio {

// The interface language's number style.
[[nodiscard]] QLocale inspectorLocale();

// The inspector's value texts, in `locale`'s digits (the interface language's by default).
// The value × 100 to a whole number (halves away from zero) and "%": 0.005 → "1%", -0.5 → "-50%".
[[nodiscard]] QString percentText(double value, const QLocale &locale = inspectorLocale());
// Up to two fraction digits and "x": 2 → "2x", 2.333 → "2.33x".
[[nodiscard]] QString speedText(double value, const QLocale &locale = inspectorLocale());
// "0 dB" for exactly 0, else signed with one fraction digit: -0.04 → "-0.0 dB", 3 → "+3.0 dB".
[[nodiscard]] QString decibelText(double value, const QLocale &locale = inspectorLocale());
// One fraction digit and "s": 2 → "2.0s".
[[nodiscard]] QString secondsText(double value, const QLocale &locale = inspectorLocale());
// Whole degrees, the fraction dropped toward zero, and "°".
[[nodiscard]] QString degreesText(double value, const QLocale &locale = inspectorLocale());

// The whole number, the fraction dropped toward zero: 72.9 → "72", -2.5 → "-2".
[[nodiscard]] QString wholeNumberText(double value, const QLocale &locale = inspectorLocale());
// Signed with two fraction digits: 0.12345 → "+0.12", -0.5 → "-0.50".
[[nodiscard]] QString signedText(double value, const QLocale &locale = inspectorLocale());

// How a control's value is stored: as it is, to 0.01, to 0.001 or to whole degrees (halves away from zero).
enum class InspectorRounding { none, hundredths, thousandths, wholeDegrees };
[[nodiscard]] double inspectorRounded(double value, InspectorRounding rounding);

// The item as coalescing keys name it: "segment(3)", "layer(0)", "overlay(2)", "cue(1)", "effect(4)",
// "adjustment(0)", "transition(1)"; "project" and "music" without an index.
[[nodiscard]] QString selectionKeyText(const EditLabSelection &item);
// The key of a control writing the live placement: "scale-segment(3)".
[[nodiscard]] QString liveTransformKey(const QString &control, const EditLabSelection &item);
// The key of a control writing the stored transform of a clip or layer: "crop-2-s3", "mask-x-l2"; none for any
// other item (such a write does nothing).
[[nodiscard]] std::optional<QString> storedTransformKey(const QString &control, const EditLabSelection &item);

// The frame size the position fields measure in: the output's (1920 × 1080 where absent).
[[nodiscard]] double outputWidth(const EditRecipe &recipe);
[[nodiscard]] double outputHeight(const EditRecipe &recipe);
// The output's frame rate for keyframes: 30 where absent, at least 1.
[[nodiscard]] qint64 outputFps(const EditRecipe &recipe);

// ---- The Video tab's tools ----
// "Rotate 90°": the live rotation (0 where none) plus 90, as the remainder of a division by 360 with the dividend's
// sign (300 → 30, -100 → -10).
[[nodiscard]] double quarterTurn(std::optional<double> rotation);
// An align tool's offset at the live scale: (1 − s) / 2 towards the edge, 0 for a picture as large as the frame or
// larger, and 0 without a scale.
[[nodiscard]] double alignedOffset(std::optional<double> scale);
// A crop edge set to `value`: each edge leaves at least 5 % beside the opposite one, to 0.001; no crop while every
// edge is below 0.001.
[[nodiscard]] std::optional<QList<double>> croppedEdge(const std::optional<QList<double>> &crop, int edge, double value);
// A mask tile's shape given to the clip's mask: a new mask gets width 0.5, height 0.3 for "mirror" (0.5 otherwise) and
// feather 0.1; an existing one keeps its place, turn and inversion and gets those defaults only where it has none.
[[nodiscard]] EditRecipe::Mask maskWithShape(const std::optional<EditRecipe::Mask> &mask, const QString &kind);

} // namespace tessary::editstudio
