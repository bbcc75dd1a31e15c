#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/data/StoryboardProjectSnapshot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// The VIDEO PROVIDER column of the provider bar without a screen: what picking an engine asks for, the engine rows
// with their credits a second, the switch confirmation's message, and the engine's own modes (audio, the Veo and
// Kling tiers, the Seedance speed and mode) with the settings their choices write. Pure.
namespace tessary::providerbar {

// What picking an engine opens: nothing (the current one), the Russian-speech alert, or the switch confirmation.
enum class EnginePick { nothing, russianAlert, confirmation };
// The current engine picked: nothing. A Russian film, an engine that is not one of the Russian-capable ones and
// Grok on offer: the alert. Otherwise the confirmation.
[[nodiscard]] EnginePick pickEngine(const VideoEngineChoice &engine, const std::optional<QString> &currentEngine,
    const ProjectVideoSettings &video);

// The current engine's credits a second from the latest pricing pass: its median over the scenes; none without a
// pass, for a pass of pictures, or when no scene qualifies.
[[nodiscard]] std::optional<double> currentEngineRate(const std::optional<StoryboardPricingSnapshot> &pricing,
    const std::vector<StoryboardScene> &scenes);

// The Russian-speech advice's two names while it shows (showsRussianAdvice): the current engine's listed label (else
// its id) and Grok's; none while it does not show.
struct RussianAdviceNames {
    QString engine;
    QString grok;
    bool operator==(const RussianAdviceNames &) const = default;
};
[[nodiscard]] std::optional<RussianAdviceNames> russianAdviceNames(const ProjectVideoSettings &video,
    const std::optional<QString> &currentEngine);

// One row of the column.
struct EngineRow {
    VideoEngineChoice engine;
    bool selected = false;
    // The lone row of a server that lists no engines: it picks nothing.
    bool lone = false;
    // Its spinner shows while the engine setting is being written.
    bool busy = false;
    std::optional<double> creditsPerSecond;
    bool operator==(const EngineRow &) const = default;
};
// The rows: one per listed engine in the server's order (the selected one priced by the pricing pass when it gives
// a rate, else each by `rates`); without listed engines, one lone row for the current engine (titled with the
// project's engine label, else one made from the id; noted by `loneNote`); none without either.
[[nodiscard]] std::vector<EngineRow> engineRows(const ProjectVideoSettings &video,
    const std::optional<QString> &currentEngine, const std::map<QString, double> &rates,
    const std::optional<double> &currentRate, const std::optional<QString> &busyKey, const QString &loneNote);

// The switch confirmation's message: the move sentence, then the engine's note, then its resolutions, one a line.
[[nodiscard]] QString engineSwitchMessage(const VideoEngineChoice &engine, const QString &language);

// --- Engine modes

// One row of choices: the setting it writes, the values sent and the labels shown (parallel), the value in effect
// (none: no choice active), the tint, and a tooltip (empty: none).
struct ModeRow {
    QString key;
    QStringList values;
    QStringList labels;
    std::optional<QString> current;
    QColor tint;
    QString tooltip;
    bool operator==(const ModeRow &) const = default;
};
// The modes of the current engine: the Generate Audio switch (shown when `audio` holds its state) and the rows.
struct EngineModes {
    std::optional<bool> audio;
    std::vector<ModeRow> rows;
    bool operator==(const EngineModes &) const = default;
};
// Audio when the snapshot's engine limits give the audio mode "toggle" (on when the engine settings' "audio" is the
// bool true); the Veo row for "veo31" exactly, the Kling row for any id beginning with "kling", the Seedance speed
// and mode rows for "seedance2" exactly. Labels in `language`.
[[nodiscard]] EngineModes engineModes(const std::optional<QString> &currentEngine,
    const JSONValue::Object &engineSettings, const JSONValue::Object &metadata,
    const std::optional<StoryboardProjectSnapshot> &snapshot, const QString &language);

// Whether a mode is kept in the project's settings metadata (the Seedance mode) rather than the engine settings.
[[nodiscard]] bool isMetadataMode(const QString &key);
// The engine settings object a mode choice writes: "seedance2_fast" true for "fast" and false otherwise, every other
// key the value as a string.
[[nodiscard]] JSONValue::Object engineSettingChoice(const QString &key, const QString &value);

} // namespace tessary::providerbar
