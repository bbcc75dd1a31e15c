#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace tessary {

// --- What the service says when a film's scenes do not fit another engine

// A refused engine switch: "<count> scene(s) sit outside the <a>..<b> ..." names how many scenes lie outside the new
// engine's lengths and, after "..", the longest scene it shoots (seconds).
struct LengthRefusal {
    int count = 0;
    std::optional<int> limit;
    bool operator==(const LengthRefusal &) const = default;
};
// Reads a refusal from the service's own message (never from a translated text): the run of digits that ends just
// before " scene(s) sit outside" (case-sensitive); the limit is the run of digits just after the ".." that follows
// "sit outside the ". None when the count is missing.
[[nodiscard]] std::optional<LengthRefusal> lengthRefusal(const QString &serviceMessage);
// The message of a failure as the service wrote it (a tool's refusal detail, an error body, an RPC error's message);
// none for a failure the client made up itself (a lost connection, a cancellation).
[[nodiscard]] std::optional<QString> serviceMessage(const std::exception_ptr &error);

// --- Russian dialogue

// The engines that speak Russian best.
[[nodiscard]] bool speaksRussianBest(const QString &engineID);
// Whether a film's speech language is Russian: its lower-cased code begins with "ru".
[[nodiscard]] bool isRussianSpeech(const std::optional<QString> &speechLanguage);
// Whether the film may move to Grok: the service lists no engines, or lists "grok".
[[nodiscard]] bool offersGrok(const ProjectVideoSettings &video);
// The name of the listed "grok" engine, else "Grok".
[[nodiscard]] QString grokEngineLabel(const ProjectVideoSettings &video);
// The advice under the settings: Russian speech, a current engine that is not one of the Russian-capable ones, and
// Grok on offer.
[[nodiscard]] bool showsRussianAdvice(const ProjectVideoSettings &video, const std::optional<QString> &currentEngine);

// --- The switch

// One switch: the engine and its name (kept for the shorten question), whether scenes that do not fit are to be
// shortened, and further settings sent in the same call.
struct EngineSwitchRequest {
    QString engine;
    QString label;
    bool clamp = false;
    JSONValue::Object extra;
    bool operator==(const EngineSwitchRequest &) const = default;
};
// The set_project_settings arguments: `extra`, then "storyboard_id" and "engine" (which win over the same keys of
// extra), then "clamp_durations" true when shortening.
[[nodiscard]] JSONValue::Object engineSwitchArguments(const EngineSwitchRequest &request, const QString &storyboardID);
// A switch as the views ask for it: a move to "seedance2" on a project whose engine settings hold no
// "seedance2_fast" asks for the fast speed too.
[[nodiscard]] EngineSwitchRequest engineSwitchRequest(QString engine, QString label, bool clamp,
    const JSONValue::Object &engineSettings);

// The dialog texts shared by the views that switch engines (translated into `language`).
[[nodiscard]] QString russianAdviceMessage(const QString &engineLabel, const QString &language);
[[nodiscard]] QString russianAlertMessage(const QString &pickedLabel, const QString &language);
[[nodiscard]] QString chooseEngineButton(const QString &label, const QString &language);
[[nodiscard]] QString keepEngineButton(const QString &label, const QString &language);
[[nodiscard]] QString switchToEngineButton(const QString &label, const QString &language);

// Moves a film to another video engine with the workspace tool "set_project_settings", one switch at a time, and
// publishes how it went: `busy` while it runs, `error` for a failure, `clamp` when the service refused because scenes
// lie outside the engine's lengths (the views then ask whether to shorten them; a refusal in a shortening run is an
// error). Shared by the views that switch engines; main thread only.
class EngineSwitcher final : public QObject {
    Q_OBJECT

public:
    struct Clamp {
        QString engine;
        QString label;
        int count = 0;
        std::optional<int> limit;
        bool operator==(const Clamp &) const = default;
    };

    // What a switch reaches: the account scope now, the tool call for a scope, and what follows a switch that went
    // through (the reloads, or the mode write after a move to Grok). An empty member is not done.
    struct Services {
        std::function<std::optional<QString>()> accountScope;
        std::function<QCoro::Task<JSONValue::Object>(QString name, JSONValue::Object arguments, QString scope)> callTool;
        std::function<QCoro::Task<>(QString engine)> switched;
    };

    explicit EngineSwitcher(QObject *parent = nullptr);

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] const std::optional<Clamp> &clamp() const { return m_clamp; }
    void setClamp(std::optional<Clamp> clamp);

    // The shorten alert's message for a clamp, translated into `language`.
    [[nodiscard]] static QString shortenMessage(const Clamp &clamp, const QString &language);

    // Runs one switch for a film. While another runs, or without a scope, nothing is sent. Returns whether the
    // service took the switch. Never throws.
    QCoro::Task<bool> switchEngine(EngineSwitchRequest request, QString storyboardID, Services services);

Q_SIGNALS:
    void busyChanged();
    void errorChanged();
    void clampChanged();

private:
    void setBusy(bool busy);
    void setError(std::optional<QString> error);

    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<Clamp> m_clamp;
};

} // namespace tessary
