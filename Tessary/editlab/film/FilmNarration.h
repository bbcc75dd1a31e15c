#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tessary::editlab {

// A film's narration settings as the bridge reads them: how the narration mixes with a clip's own sound ("over":
// the clip's sound stays, ducked to `duck`; anything else replaces it) and the narration's volume factor.
struct FilmNarration {
    QString mix = QStringLiteral("over");
    double duck = 0.32;
    double volume = 1.0;

    bool operator==(const FilmNarration &) const = default;
};

// The narration feature as the film bridge uses it, implemented where the narration's own state lives. Without
// one the bridge reads no settings of its own (every film has the defaults above) and sends no narration.
class FilmNarrationAccess {
public:
    virtual ~FilmNarrationAccess() = default;

    // The settings named by the "metadata" object of a film's project settings; missing keys keep the defaults.
    [[nodiscard]] virtual FilmNarration settings(const JSONValue::Object &metadata) const = 0;
    // Reads the film's narration state again: makes sure that its story-chat thread exists and reads its project
    // settings.
    virtual QCoro::Task<> reload(QString storyboardID) = 0;
    // Runs a free narration action with `arguments` on the film's story-chat thread, unless `busyKey` is already
    // under way, then reloads. Gives the failure's message, none when the action went through.
    virtual QCoro::Task<std::optional<QString>> runAction(QString storyboardID, JSONValue::Object arguments,
                                                          QString busyKey) = 0;
};

} // namespace tessary::editlab
