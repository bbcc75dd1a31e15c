#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class Defaults;

// How far the chat model may use the built-in browser: the person's standing choice.
enum class ModelBrowserMode { ask, rememberSites, ownTabOnly, allowEverything, off };

inline constexpr std::array kAllModelBrowserModes{ModelBrowserMode::ask, ModelBrowserMode::rememberSites,
    ModelBrowserMode::ownTabOnly, ModelBrowserMode::allowEverything, ModelBrowserMode::off};

// The defaults key of the mode (its raw value, a text).
inline constexpr char kModelBrowserModeKey[] = "chat.modelBrowserMode";
// The older on/off setting (a Bool), read only while the mode's key holds no mode: false means off.
inline constexpr char kLegacyModelBrowserKey[] = "chat.modelBrowser";

[[nodiscard]] QString rawValue(ModelBrowserMode mode);
// Exactly the five raw values; any other text gives none.
[[nodiscard]] std::optional<ModelBrowserMode> modelBrowserModeFromRawValue(const QString &raw);
// The stored mode; without one, off when the older setting is false, else ask. Read afresh at every decision.
[[nodiscard]] ModelBrowserMode currentModelBrowserMode(const Defaults &defaults);
void storeModelBrowserMode(Defaults &defaults, ModelBrowserMode mode);

// The outcome of one local tool call of the chat model: a text, an optional picture, and whether it failed.
struct LocalToolResult {
    struct Picture {
        QString base64;
        QString mime;
        bool operator==(const Picture &) const = default;
    };
    QString text;
    std::optional<Picture> image;
    bool isError = false;

    [[nodiscard]] static LocalToolResult success(QString text) { return {std::move(text), std::nullopt, false}; }
    [[nodiscard]] static LocalToolResult failure(QString text) { return {std::move(text), std::nullopt, true}; }
    bool operator==(const LocalToolResult &) const = default;
};

// The built-in browser of one chat screen as the chat uses it: the tool definitions it offers the chat model, the
// run of one tool call, the access mode, the person's stop, and the resets at each message and each thread. The
// browser's own part of the program implements it. Main thread only.
class ModelBrowsing : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The definitions of the browser's tools for the "client_tools" argument; none while the mode is off.
    [[nodiscard]] virtual std::vector<JSONValue> toolDefinitions() const = 0;
    // Runs one call of the chat model; every outcome, a refusal too, is a result (nothing throws). May wait for
    // the person's answer.
    virtual QCoro::Task<LocalToolResult> runToolCall(QString callID, QString name, JSONValue::Object arguments) = 0;
    [[nodiscard]] virtual ModelBrowserMode mode() const = 0;
    // The person stops the model's browsing: every waiting question is refused and calls are refused until the
    // next message.
    virtual void stop() = 0;
    // The chat's answer that made the calls ended, or another chat is shown: the calls still running end refused
    // (their questions refused, the model's tab stops loading), but the browsing is not stopped: a call of a later
    // answer runs.
    virtual void endAnswer() = 0;
    // Before each message to the chat model: the stop ends and the sites allowed "once" are forgotten.
    virtual void beginMessage() = 0;
    // The chat thread shown: another thread starts the model's own tab afresh, with no cookies of the last one.
    virtual void showThread(const QString &threadID) = 0;
};

// The chat screens' browsers: one per chat screen, made on first asking and gone with the screen. A feature object
// of the browser's part of the program, found here by the chat, which builds earlier.
class ModelBrowsers : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The attached one, or none.
    [[nodiscard]] static ModelBrowsers *of(const AppModel &model);

    // The browser of `screen`, made when it has none; deleted when the screen is.
    [[nodiscard]] virtual ModelBrowsing *browsingFor(QObject *screen) = 0;
};

} // namespace tessary
