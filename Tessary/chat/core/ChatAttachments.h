#pragma once

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <map>
#include <optional>
#include <vector>

// What a general chat message may carry besides its text and media: a generation started from the chat, a tool
// the program runs itself, a job to follow, a proposed generation, a film script, a film or a service connection
// to hand over. Each reader takes one value and gives nothing for anything but an object (or an object without
// what identifies it); a defective optional field is absent or takes its default.
namespace tessary::GeneralChat {

// A picture or clip generation started from the chat.
struct Generation {
    QString kind = QStringLiteral("image"); // "image" or "video"
    QString state = QStringLiteral("generating"); // the program sets "completed"; "failed" is shown as such
    std::optional<QString> aspectRatio;
    std::optional<QString> resolution;
    std::optional<QString> provider;
    std::optional<QString> error;

    // Every object gives a generation; empty texts count as missing.
    static std::optional<Generation> fromJSON(const JSONValue &value);
    // A generation the message's text announces ("Image generation started…" or "Video generation started…",
    // case-sensitive, at the start): completed once its pictures (or clips) are there, generating before.
    static std::optional<Generation> fromContent(const QString &content, const std::vector<QUrl> &images,
        const std::vector<QUrl> &videos);

    bool operator==(const Generation &) const = default;
};

// A tool call the service asks the program to run on this computer.
struct ClientToolCall {
    QString callID; // may be empty
    QString name;
    JSONValue::Object arguments;
    std::optional<QString> status;
    std::optional<QString> failure; // set when the call failed

    // None unless "call_id" and "name" have text forms. Arguments given as the text of a JSON object are read.
    static std::optional<ClientToolCall> fromJSON(const JSONValue &value);

    bool operator==(const ClientToolCall &) const = default;
};

// A job whose status the program follows with a status tool: the one record the generation runs track.
using Job = GeneralChatJob;
// None unless "job_id" is a non-empty text and "status_tool" an object with a non-empty "tool". The kind is
// "image" when missing.
[[nodiscard]] std::optional<Job> jobFromJSON(const JSONValue &value);

// One engine a proposal offers.
struct ProposalProvider {
    QString id; // never empty
    QString name; // the id when missing
    std::optional<QString> hint;
    QStringList aspectRatios;
    QStringList resolutions;
    std::map<QString, QStringList> resolutionsByAspect;
    std::optional<QString> resolution;
    std::optional<double> duration;
    // Credits per resolution, then per aspect ratio.
    std::map<QString, std::map<QString, double>> quotes;
    std::optional<QString> recommendedAspect;

    static std::optional<ProposalProvider> fromJSON(const JSONValue &value);

    bool operator==(const ProposalProvider &) const = default;
};

// A generation the chat model proposes; the person picks engine, aspect ratio and resolution and confirms.
struct Proposal {
    QString kind = QStringLiteral("image");
    std::optional<QString> mode;
    QString prompt;
    QString status = QStringLiteral("pending");
    std::optional<QString> selectedProvider;
    std::optional<QString> selectedAspect;
    std::optional<QString> selectedResolution;
    std::vector<ProposalProvider> providers;
    std::optional<QString> recommendedProvider;
    std::optional<double> chargedCredits; // only for a settled proposal, above 0

    // Every object gives a proposal.
    static std::optional<Proposal> fromJSON(const JSONValue &value);
    // A settled proposal's own top-level choice when it is not empty; otherwise the open choice under "selection"
    // (an empty text kept); otherwise none. An open proposal ignores the top-level keys.
    static std::optional<QString> selectedText(QStringView key, QStringView selectionKey, bool settled,
        const JSONValue::Object &proposal, const JSONValue *selection);
    // Open while the status is "pending" or empty.
    [[nodiscard]] bool isSettled() const;

    bool operator==(const Proposal &) const = default;
};

// A film script written in the chat.
struct Script {
    struct Character {
        QString name;
        QString description;
        bool operator==(const Character &) const = default;
    };
    struct Scene {
        qint64 index = 1; // counted from 1
        QString dialogue; // one spoken line per line
        std::optional<double> duration;
        QString imagePrompt;

        // Always a scene; an element that is not an object is an empty one.
        static Scene fromJSON(qsizetype position, const JSONValue &value);
        bool operator==(const Scene &) const = default;
    };

    QString title;
    std::optional<QString> aspectRatio;
    std::optional<QString> style;
    std::optional<QString> status;
    std::vector<Character> characters;
    std::vector<Scene> scenes;
    std::optional<QString> storyboardID;

    // Every object gives a script; the storyboard id falls back to the message's.
    static std::optional<Script> fromJSON(const JSONValue &value, const std::optional<QString> &storyboardID);
    // One element of a "dialogue" array as a line: a text as it is, an object as "speaker: text" (or its text alone);
    // none for anything else and for an empty line.
    static std::optional<QString> dialogueLine(const JSONValue &value);

    bool operator==(const Script &) const = default;
};

// A film the chat hands to film making.
struct FilmHandoff {
    QString title; // the idea's first 80 characters when missing
    QString idea;
    std::optional<QString> script;
    std::optional<QString> agentTask;
    qint64 seconds = 60;
    QString aspectRatio = QStringLiteral("9:16"); // "9:16", "16:9" or "1:1"
    std::optional<QString> style;
    std::optional<QString> speechLanguage;
    std::optional<QString> recommendedEngine;
    QString status = QStringLiteral("pending");
    std::optional<QString> mode;
    std::optional<QString> storyboardID;

    // None without an idea (or a script to stand for it); texts of only white space count as missing.
    static std::optional<FilmHandoff> fromJSON(const JSONValue &value);

    bool operator==(const FilmHandoff &) const = default;
};

// The chat model's proposal to connect a service to the program or to disconnect one.
struct ConnectionHandoff {
    enum class Action { connect, disconnect };
    enum class Source { catalog, url, local, remote };

    Action action = Action::connect;
    Source source = Source::url;
    std::optional<QString> catalogID;
    QString name;
    std::optional<QString> by;
    std::optional<QString> blurb;
    std::optional<QUrl> url; // https only
    std::optional<QString> whatFor;
    std::optional<QString> connectionID;
    QString status = QStringLiteral("pending");
    std::optional<QString> providerName;

    // None unless an object with a "name"; every text is trimmed and an empty one counts as missing.
    static std::optional<ConnectionHandoff> fromJSON(const JSONValue &value);

    bool operator==(const ConnectionHandoff &) const = default;
};

// Width over height of an aspect ratio text such as "16:9": the pieces between ":" that read as decimal numbers
// (empty and unreadable pieces dropped) must be exactly two, both above 0. None otherwise: the views fall back.
[[nodiscard]] std::optional<double> aspectRatioValue(const std::optional<QString> &text);

} // namespace tessary::GeneralChat
