/*
 * Turns the browser mode into its stored text and back, and reads and writes it in the defaults,
 * with the older on/off setting as a fallback.
 */
#include "Tessary/model/ModelBrowsing.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"

namespace tessary {

QString rawValue(ModelBrowserMode mode)
{
    switch (mode) {
    case ModelBrowserMode::ask: return QStringLiteral("ask");
    case ModelBrowserMode::rememberSites: return QStringLiteral("rememberSites");
    case ModelBrowserMode::ownTabOnly: return QStringLiteral("ownTabOnly");
    case ModelBrowserMode::allowEverything: return QStringLiteral("allowEverything");
    case ModelBrowserMode::off: return QStringLiteral("off");
    }
    // Reached only by a value outside the enum, which is stored as the default mode.
    return QStringLiteral("ask");
}

std::optional<ModelBrowserMode> modelBrowserModeFromRawValue(const QString &raw)
{
    // Searching through rawValue keeps both directions in step. The comparison is case-sensitive,
    // so "Off" gives none.
    for (const ModelBrowserMode mode : kAllModelBrowserModes) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

ModelBrowserMode currentModelBrowserMode(const Defaults &defaults)
{
    const QVariant stored = defaults.value(QString::fromLatin1(kModelBrowserModeKey));
    // A value of another type or an unknown text counts as no mode, and the older setting decides.
    if (stored.typeId() == QMetaType::QString) {
        if (const auto mode = modelBrowserModeFromRawValue(stored.toString()))
            return *mode;
    }
    // The settings file keeps a Bool as its text.
    const QVariant legacy = defaults.value(QString::fromLatin1(kLegacyModelBrowserKey));
    const bool turnedOff = (legacy.typeId() == QMetaType::Bool && !legacy.toBool())
        || (legacy.typeId() == QMetaType::QString && legacy.toString() == QLatin1String("false"));
    // A missing older setting is neither form of false, so the result is ask.
    return turnedOff ? ModelBrowserMode::off : ModelBrowserMode::ask;
}

void storeModelBrowserMode(Defaults &defaults, ModelBrowserMode mode)
{
    defaults.setValue(QString::fromLatin1(kModelBrowserModeKey), rawValue(mode));
}

ModelBrowsers *ModelBrowsers::of(const AppModel &model)
{
    return model.feature<ModelBrowsers>();
}

} // namespace tessary
