/*
 * Holds the inspector's plain rules, free of widgets and of state: how values are written as text,
 * how edits are rounded, which key an edit carries, and how crops, masks and output sizes are
 * worked out. The functions take what they need as arguments, apart from inspectorLocale, which
 * asks for the app's language. The bindings use the rounding, the keys and the output sizes for
 * their reads and writes.
 */
#include "Tessary/editstudio/inspector/InspectorRules.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/editlab/recipe/EditLabRounding.h"
#include "Tessary/editstudio/kit/StudioValues.h"

#include <algorithm>
#include <cmath>

namespace tessary::editstudio {

namespace {

// `value` with `digits` fraction digits in `locale`, the group separators left out.
QString fixed(double value, int digits, const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(value, 'f', digits);
}

} // namespace

QLocale inspectorLocale()
{
    return QLocale(AppLanguage::current());
}

QString percentText(double value, const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Rounds halves away from zero: 0.256 gives 26%, and -0.125 gives -13%. The cast below needs a
    // finite value.
    const double percent = std::round(value * 100);
    return plain.toString(qint64(percent == 0 ? 0 : percent)) + u'%';
}

QString speedText(double value, const QLocale &locale)
{
    return studioNumberText(editlab::roundedToStep(value, 0.01), locale) + u'x';
}

QString decibelText(double value, const QLocale &locale)
{
    // Only an exact zero, of either sign, goes without a sign and decimals: 0 gives "0 dB", while
    // 3.26 gives "+3.3 dB" in an English locale.
    if (value == 0)
        return fixed(0, 0, locale) + QStringLiteral(" dB");
    // The sign is always written, also for a value that rounds to zero ("-0.0 dB").
    const QString magnitude = fixed(std::abs(value), 1, locale);
    return (std::signbit(value) ? locale.negativeSign() : locale.positiveSign()) + magnitude + QStringLiteral(" dB");
}

QString secondsText(double value, const QLocale &locale)
{
    return fixed(value, 1, locale) + u's';
}

QString degreesText(double value, const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Cuts towards zero instead of rounding: 359.9 shows 359° and -12.7 shows -12°.
    const double whole = std::trunc(value);
    return plain.toString(qint64(whole == 0 ? 0 : whole)) + QStringLiteral("°");
}

QString wholeNumberText(double value, const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Infinity and NaN have no qint64 value, so they are shown as 0.
    const double whole = std::isfinite(value) ? std::trunc(value) : 0;
    return plain.toString(qint64(whole == 0 ? 0 : whole));
}

QString signedText(double value, const QLocale &locale)
{
    // Group separators stay as the locale sets them, unlike in the other texts. The sign comes
    // from the unrounded value: -0.001 gives "-0.00", and zero gives "+0.00".
    const QString digits = locale.toString(std::abs(value), 'f', 2);
    return (std::signbit(value) && value != 0 ? locale.negativeSign() : locale.positiveSign()) + digits;
}

double inspectorRounded(double value, InspectorRounding rounding)
{
    switch (rounding) {
    case InspectorRounding::none:
        return value;
    case InspectorRounding::hundredths:
        return editlab::roundedToStep(value, editlab::kFineStep);
    case InspectorRounding::thousandths:
        return editlab::roundedToStep(value, editlab::kFinestStep);
    case InspectorRounding::wholeDegrees:
        // 12.5 becomes 13; a value that is not finite passes unchanged.
        return std::isfinite(value) ? std::round(value) : value;
    }
    return value;
}

// Project and music stand without an index; the other kinds carry theirs, so two segments never
// share a key.
QString selectionKeyText(const EditLabSelection &item)
{
    using Kind = EditLabSelection::Kind;
    const char *name = "project";
    switch (item.kind()) {
    case Kind::project:
        return QStringLiteral("project");
    case Kind::music:
        return QStringLiteral("music");
    case Kind::segment:
        name = "segment";
        break;
    case Kind::layer:
        name = "layer";
        break;
    case Kind::overlay:
        name = "overlay";
        break;
    case Kind::cue:
        name = "cue";
        break;
    case Kind::effect:
        name = "effect";
        break;
    case Kind::adjustment:
        name = "adjustment";
        break;
    case Kind::transition:
        name = "transition";
        break;
    }
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(name)).arg(item.index());
}

QString liveTransformKey(const QString &control, const EditLabSelection &item)
{
    return control + u'-' + selectionKeyText(item);
}

// No key doubles as the refusal of an edit: editStored gives up on it. "scale" on segment 3 gives
// "scale-s3".
std::optional<QString> storedTransformKey(const QString &control, const EditLabSelection &item)
{
    switch (item.kind()) {
    case EditLabSelection::Kind::segment:
        return control + QStringLiteral("-s") + QString::number(item.index());
    case EditLabSelection::Kind::layer:
        return control + QStringLiteral("-l") + QString::number(item.index());
    default:
        return std::nullopt;
    }
}

double outputWidth(const EditRecipe &recipe)
{
    return recipe.output && recipe.output->width ? double(*recipe.output->width) : 1920;
}

double outputHeight(const EditRecipe &recipe)
{
    return recipe.output && recipe.output->height ? double(*recipe.output->height) : 1080;
}

qint64 outputFps(const EditRecipe &recipe)
{
    // At least 1, so callers can divide by it; a stored 0 gives 1, an unset rate 30.
    return std::max<qint64>(1, recipe.output && recipe.output->fps ? *recipe.output->fps : 30);
}

double quarterTurn(std::optional<double> rotation)
{
    // Wraps after a full turn: 270 gives 0 and 300 gives 30. fmod keeps the sign, so -200 gives
    // -110.
    return std::fmod(rotation.value_or(0) + 90, 360);
}

double alignedOffset(std::optional<double> scale)
{
    // Half the space that a shrunken item leaves free: scale 0.6 gives 0.2. At scale 1 or more
    // nothing is free, so the result is 0.
    return scale ? std::max(0.0, (1 - *scale) / 2) : 0;
}

std::optional<QList<double>> croppedEdge(const std::optional<QList<double>> &crop, int edge, double value)
{
    QList<double> edges = crop && crop->size() == 4 ? *crop : QList<double>{0, 0, 0, 0};
    const int side = std::clamp(edge, 0, 3);
    // Edges 0 and 2 face each other, as do 1 and 3.
    const double opposite = edges[(side + 2) % 4];
    // The two facing crops may take at most 0.95 together before rounding: with 0.4 on the
    // opposite side, a wish for 0.7 is held at 0.55.
    edges[side] = editlab::roundedToStep(std::min(0.95 - opposite, value), editlab::kFinestStep);
    // A crop with no part of at least 0.001 is stored as no crop at all.
    if (std::all_of(edges.begin(), edges.end(), [](double part) { return part < 0.001; }))
        return std::nullopt;
    return edges;
}

EditRecipe::Mask maskWithShape(const std::optional<EditRecipe::Mask> &mask, const QString &kind)
{
    const double band = kind == u"mirror" ? 0.3 : 0.5;
    // Only unset fields get a default, so sizes survive a change of shape: a mask first made as
    // "mirror" gets height 0.3 and keeps it when another kind is chosen.
    EditRecipe::Mask shaped = mask.value_or(EditRecipe::Mask{});
    shaped.kind = kind;
    shaped.width = shaped.width.value_or(0.5);
    shaped.height = shaped.height.value_or(band);
    shaped.feather = shaped.feather.value_or(0.1);
    return shaped;
}

} // namespace tessary::editstudio
