#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/config/ManagedProviderConfiguration.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/TranscriptWord.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

// The small values the application model passes between its operations and the screens. Equality is
// structural: same case, equal payloads (numbers as doubles, so NaN never equals itself).
namespace tessary {

// The published state of one provider's connection; no entry means it was not tried in this run.
struct ConnectionStatus {
    enum class State { connected, failed, disconnected, connecting };
    State state = State::disconnected;
    qint64 toolCount = 0; // connected
    QString message;      // failed

    static ConnectionStatus connected(qint64 tools) { return {State::connected, tools, {}}; }
    static ConnectionStatus failed(QString text) { return {State::failed, 0, std::move(text)}; }
    static ConnectionStatus disconnected() { return {State::disconnected, 0, {}}; }
    static ConnectionStatus connecting() { return {State::connecting, 0, {}}; }
    bool operator==(const ConnectionStatus &) const = default;
};

// Where the configuration in use came from and how the last refresh went. Every case carries the revision.
struct ConfigurationStatus {
    enum class Case { bundled, cached, refreshing, remote, fallback };
    Case which = Case::bundled;
    QString revision;
    std::optional<QDateTime> date; // cached, remote
    QString message;               // fallback

    static ConfigurationStatus bundled(QString revision) { return {Case::bundled, std::move(revision), {}, {}}; }
    static ConfigurationStatus cached(QString revision, QDateTime at) { return {Case::cached, std::move(revision), at, {}}; }
    static ConfigurationStatus refreshing(QString revision) { return {Case::refreshing, std::move(revision), {}, {}}; }
    static ConfigurationStatus remote(QString revision, QDateTime at) { return {Case::remote, std::move(revision), at, {}}; }
    static ConfigurationStatus fallback(QString revision, QString why)
    {
        return {Case::fallback, std::move(revision), {}, std::move(why)};
    }
    bool operator==(const ConfigurationStatus &) const = default;
};

// What a run of a catalogue tool or effect gave back.
struct ToolOutcome {
    enum class Case { ready, running, text, voice };
    Case which = Case::ready;
    QUrl url;                         // ready
    QString kind;                     // ready, running
    QString runID;                    // running
    QString text;                     // text
    std::vector<TranscriptWord> words; // text
    QString name;                     // voice
    std::optional<QUrl> previewURL;   // voice

    static ToolOutcome ready(QUrl url, QString kind) { return {Case::ready, std::move(url), std::move(kind), {}, {}, {}, {}, {}}; }
    static ToolOutcome running(QString runID, QString kind) { return {Case::running, {}, std::move(kind), std::move(runID), {}, {}, {}, {}}; }
    static ToolOutcome textResult(QString text, std::vector<TranscriptWord> words)
    {
        return {Case::text, {}, {}, {}, std::move(text), std::move(words), {}, {}};
    }
    static ToolOutcome voice(QString name, std::optional<QUrl> preview)
    {
        return {Case::voice, {}, {}, {}, {}, {}, std::move(name), std::move(preview)};
    }
    bool operator==(const ToolOutcome &) const = default;
};

struct VoiceFilter {
    QString language;
    QString gender;
    QString accent;
    bool mineOnly = false;
    bool operator==(const VoiceFilter &) const = default;
};

enum class CatalogConnectionState { notConnected, signingIn, connected };

struct AccountDeletionTerms {
    QString email;
    std::optional<double> balance;
    QStringList whatIsDeleted;
    bool operator==(const AccountDeletionTerms &) const = default;
};

// The spending budget of the account's API key.
struct KeyBudget {
    bool unlimited = false;
    std::optional<double> total;
    std::optional<double> daily;

    // From the account's rates answer: the members of its "credits" object when that is an object, else of the
    // answer itself. None unless "key_budget_unlimited" is a JSON bool.
    [[nodiscard]] static std::optional<KeyBudget> fromJSON(const JSONValue::Object &json);
    bool operator==(const KeyBudget &) const = default;
};

struct VideoEngineChoice {
    QString value;
    QString label;
    std::optional<QString> note;
    QStringList resolutions;
    [[nodiscard]] const QString &id() const { return value; }
    bool operator==(const VideoEngineChoice &) const = default;
};

// A picture engine or provider a scene or the project may use.
struct SceneImageEngine {
    QString value;
    QString label;
    [[nodiscard]] const QString &id() const { return value; }
    bool operator==(const SceneImageEngine &) const = default;
};

struct ProjectVideoSettings {
    std::optional<QString> engine;
    std::optional<QString> engineLabel;
    std::vector<VideoEngineChoice> engines;
    std::optional<QString> resolution;
    QStringList resolutions;
    JSONValue::Object engineSettings;
    std::optional<QString> speechLanguage;
    std::optional<QString> recommendedEngine;
    bool operator==(const ProjectVideoSettings &) const = default;
};

struct ScriptModelPrice {
    std::optional<double> typical;
    std::optional<double> high;
    bool operator==(const ScriptModelPrice &) const = default;
};

struct WebCreditPack {
    QString id;
    QString name;
    std::optional<double> credits;
    bool popular = false;
    QString price;
    std::optional<qint64> approxVideoSeconds;
    std::optional<qint64> grokSeconds;
    bool operator==(const WebCreditPack &) const = default;
};

// A request to open the connections screen.
struct ConnectionsRequest {
    enum class Case { add, discover };
    Case which = Case::discover;
    std::optional<QUrl> url;
    std::optional<QString> name;

    static ConnectionsRequest add(std::optional<QUrl> url, std::optional<QString> name)
    {
        return {Case::add, std::move(url), std::move(name)};
    }
    static ConnectionsRequest discover() { return {}; }
    bool operator==(const ConnectionsRequest &) const = default;
};

// A provider that may publish an account library.
struct LibrarySource {
    QUuid id;
    QString name;
    std::optional<ProviderLibraryConfiguration> library;
    bool operator==(const LibrarySource &) const = default;
};

// The storyboard to be opened uses an output mode the storyboard workspace cannot open.
class StoryboardWorkspaceLoadError : public std::runtime_error {
public:
    explicit StoryboardWorkspaceLoadError(QString mode);
    // From a service error code: an unsupported mode when the code, upper-cased, is "UNSUPPORTED_MODE"; the
    // mode is the one named, or "unsupported".
    [[nodiscard]] static std::optional<StoryboardWorkspaceLoadError> fromServiceError(const QString &code,
        const std::optional<QString> &mode);
    [[nodiscard]] const QString &mode() const { return m_mode; }
    // "This project uses the <mode with spaces> workflow, which is not available in the native Storyboard
    // workspace yet."
    [[nodiscard]] QString message() const;

private:
    QString m_mode;
};

} // namespace tessary
