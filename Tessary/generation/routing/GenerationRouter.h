#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/config/ToolPolicy.h"
#include "Tessary/generation/data/GenerationDraft.h"
#include "Tessary/generation/routing/RouterError.h"
#include "Tessary/generation/routing/ToolFormFields.h"
#include "Tessary/generation/routing/VideoModelValues.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoroTask>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

class MCPClient;

// Decides how a draft becomes a call of one provider's tools: which tool serves it, what the tool accepts, which
// model values it offers, the argument object, and how reference files reach it. A value made afresh for one
// provider from the routing section and the provider's tool policies; every operation but `uploadReferences` is a
// pure function of the router and its arguments.
class GenerationRouter {
public:
    using RouterError = tessary::RouterError;

    // One reference made reachable for a tool: a hosted link, or the file inline.
    struct UploadedReference {
        ReferenceAsset source;
        std::optional<QString> url;        // a hosted link to the file
        std::optional<QString> identifier; // what the upload tool called the file; never sent
        QString dataURI;                   // the file inline, or the link itself for a web link

        bool operator==(const UploadedReference &) const = default;
        // What an argument carries: the hosted link when there is one, else the data URI.
        [[nodiscard]] const QString &value() const { return url ? *url : dataURI; }
    };

    GenerationRouter(RoutingConfiguration configuration, std::vector<MCPToolPolicy> toolPolicies);

    [[nodiscard]] const RoutingConfiguration &configuration() const { return m_configuration; }
    [[nodiscard]] const std::vector<MCPToolPolicy> &toolPolicies() const { return m_toolPolicies; }

    // --- Tool choice

    // A tool's score for a kind; none when the tool cannot serve it.
    [[nodiscard]] std::optional<qint64> score(const MCPTool &tool, CreationKind kind) const;
    // The tools that serve the kind, best first (equal scores by name).
    [[nodiscard]] std::vector<MCPTool> rankTools(CreationKind kind, const std::vector<MCPTool> &tools) const;
    // The tool the draft runs on: "generate_sound" for sound effects, else the draft's tool when it ranks, else the
    // best ranked one whose required inputs the draft fills (else the best ranked one). Throws RouterError
    // (noCompatibleTool).
    [[nodiscard]] MCPTool chooseTool(const GenerationDraft &draft, const std::vector<MCPTool> &tools) const;
    // The status tool polled for a started job of the kind: the first configured name the server lists.
    [[nodiscard]] std::optional<MCPTool> statusTool(CreationKind kind, const std::vector<MCPTool> &tools) const;

    // --- Aliases

    [[nodiscard]] const MCPToolPolicy *policy(const QString &toolName) const;
    // The property names tried for a setting: the tool policy's names for the key, then `defaults`, each once.
    [[nodiscard]] QStringList aliases(const QString &key, const QStringList &defaults, const QString &toolName) const;
    // The reference-list and single-reference property names of a tool: aliases, then discovered fields.
    [[nodiscard]] QStringList referenceArrayNames(const MCPTool &tool) const;
    [[nodiscard]] QStringList singleReferenceNames(const MCPTool &tool) const;

    // --- Capabilities and models

    // What a video tool accepts for a model: the schema, then the policy, the policy's entry for the model and
    // the schema's own per-model rules, each over the last. Never fails.
    [[nodiscard]] VideoToolCapabilities capabilities(const MCPTool &tool, const QString &model) const;
    // The model values the tool offers (music tools in the music ordering).
    [[nodiscard]] QStringList modelOptions(const MCPTool &tool) const;
    [[nodiscard]] VideoModelPresentation videoModelPresentation(const QString &toolName, const QString &model) const;
    // The model the tool uses when none is given: the property's default, else a listed default its description names.
    [[nodiscard]] std::optional<QString> defaultModel(const MCPTool &tool) const;
    [[nodiscard]] std::optional<QString> modelLabel(const QString &model, const MCPTool &tool) const;
    [[nodiscard]] std::optional<QString> modelHint(const QString &model, const MCPTool &tool) const;
    // The choices the schema ties to the chosen model and shows for the draft's current options.
    [[nodiscard]] std::vector<ToolFormField> extraOptionFields(const MCPTool &tool, const QString &model,
        const std::map<QString, QString> &modelOptions) const;

    // --- Arguments

    // The argument object of the first call of a draft. Never holds a confirmation field: only a confirmed call
    // adds those. Whatever the person gave (a file, an inspiration, a singing or speaking voice, lyrics) goes under
    // the tool's property for it; one the tool has no place for is never left out: it is named. Throws RouterError
    // (tooManyReferences, invalidKlingElement, unsupportedReferences, missingRequiredFields).
    [[nodiscard]] JSONValue::Object arguments(const GenerationDraft &draft, const MCPTool &tool,
        const std::vector<UploadedReference> &uploads) const;
    // Throws what `arguments` would throw for the draft once its files were uploaded, before any of them is, and what
    // the engine's own rules say it cannot take of what the person gave (a clip's files past what its model takes,
    // several shots, pictures past the model's count): a run calls it before it uploads or prices anything.
    void checkArguments(const GenerationDraft &draft, const MCPTool &tool) const;
    // Whether the tool has a place for what to avoid in a draft of the kind: a negative prompt under one of its names,
    // or, for a song, the styles to leave out.
    [[nodiscard]] bool takesAvoidWords(const MCPTool &tool, CreationKind kind) const;
    // The one-member argument object of a status poll.
    [[nodiscard]] JSONValue::Object statusArguments(const JSONValue &schema, const QString &jobID) const;

    // --- Reference uploads

    // Makes every reference reachable, one file at a time: an https link as it is; a regular local file inline as
    // a data URI, uploaded through the configured upload tool when the server lists one. Throws RouterError
    // (unreadableReference, referenceTooLarge) or the client's MCPClientError; the first failure ends it.
    [[nodiscard]] QCoro::Task<std::vector<UploadedReference>> uploadReferences(std::vector<ReferenceAsset> references,
        std::vector<MCPTool> tools, MCPClient &client) const;
    // The argument object of one upload call; empty when the tool's schema declares none of the configured names.
    // A Base64 field shares the data URI's buffer: keep `dataURI` unchanged while the object lives.
    [[nodiscard]] JSONValue::Object uploadArguments(const JSONValue &schema, const ReferenceAsset &reference,
        const QString &dataURI, const QString &mimeType) const;

private:
    void klingArguments(const GenerationDraft &draft, const std::vector<UploadedReference> &uploads,
        const JSONValue::Object &properties, JSONValue::Object &arguments, QStringList &unsupported) const;
    [[nodiscard]] QStringList modelCandidates(const MCPTool &tool) const;
    [[nodiscard]] std::optional<QString> modelExtension(const QString &model, const MCPTool &tool,
        const char *extension) const;

    RoutingConfiguration m_configuration;
    std::vector<MCPToolPolicy> m_toolPolicies;
};

// The object of one Kling element: "name", "video_url" when its clip was uploaded, "image_urls" when any picture
// was. Throws RouterError (invalidKlingElement) without a clip and with other than 2 to 4 pictures.
[[nodiscard]] JSONValue klingElementValue(const KlingElementDraft &element, qsizetype index,
    const std::map<QUuid, GenerationRouter::UploadedReference> &uploads);

// The type of a local file as its contents say (the attachment was judged by them when it was chosen), a picture's
// as the picture reader names it where the system's types do not; "application/octet-stream" when they say none.
[[nodiscard]] QString mimeTypeForFile(const QString &path);

// A reference's base name for messages: its file name without the extension.
[[nodiscard]] QString referenceBaseName(const QUrl &url);

// Whether a tool matches a match rule of any creation kind by its name and description alone (no tool policy, no
// schema): whether it looks like a generation tool to the router.
[[nodiscard]] bool matchesGenerationRules(const RoutingConfiguration &routing, const QString &toolName,
    const std::optional<QString> &description);

} // namespace tessary
