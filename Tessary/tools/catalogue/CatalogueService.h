#pragma once

#include "Tessary/config/ConnectorsCatalog.h"
#include "Tessary/directors/AccountDirector.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/storyboard/data/StoryboardVoicePage.h"
#include "Tessary/tools/catalogue/AppTrend.h"
#include "Tessary/tools/catalogue/CatalogueReading.h"
#include "Tessary/tools/runs/CatalogEntries.h"
#include "Tessary/tools/runs/ToolRunCalls.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessary {

class AccountAgentCatalogue;
class AppModel;
class StoryboardProjects;
class WorkspaceToolHub;

// The workspace service's catalogue as the program uses it: the tools with their groups and the effects feed
// (paged), the tools of the person's other services and the connectors catalogue; quotes, runs and polls of tools
// and effects (the tool run sheet's calls); trends and the home screen's directors; the voice library and uploads.
// Every service call goes over the storyboard workspace's client with its time limit (20 s reads and polls, 60 s
// quotes, 180 s runs) raced on the environment's sleeper, and an answer that arrives after the account changed is
// dropped. A feature object attached after ServiceTools. Main thread only.
// A catalogue tool or effect whose run sheet is asked for, with the first values of its form.
struct CatalogueToolRun {
    QString id;
    JSONValue::Object prefill;
    // The id names an effect (its slug), not a tool.
    bool effect = false;
    bool operator==(const CatalogueToolRun &) const = default;
};

// A tool of another connected service whose sheet is asked for.
struct CatalogueServiceTool {
    QUuid providerID;
    QString tool;
    bool operator==(const CatalogueServiceTool &) const = default;
};

class CatalogueService final : public QObject, public ToolRunCalls {
    Q_OBJECT

public:
    // Whether the workspace lists the tool and its input schema names the property.
    [[nodiscard]] bool workspaceToolTakes(const QString &tool, const QString &property) const;
    // Attaches the feature once (std::logic_error when StoryboardProjects or WorkspaceToolHub is not attached).
    static CatalogueService *attach(AppModel &model);
    [[nodiscard]] static CatalogueService *of(const AppModel &model);
    ~CatalogueService() override;

    // --- Catalogue
    [[nodiscard]] const std::vector<CatalogTool> &catalogTools() const { return m_catalogTools; }
    [[nodiscard]] const QStringList &catalogGroups() const { return m_catalogGroups; }
    // True once a "list_tools" try ended, whatever its outcome; never false again.
    [[nodiscard]] bool catalogLoaded() const { return m_catalogLoaded; }
    [[nodiscard]] const std::vector<CatalogEffect> &effects() const { return m_effects; }
    [[nodiscard]] const QStringList &effectCategories() const { return m_effectCategories; }
    [[nodiscard]] bool effectsLoaded() const { return m_effectsLoaded; }
    [[nodiscard]] std::optional<qint64> effectsNextOffset() const { return m_effectsNextOffset; }
    [[nodiscard]] std::optional<qint64> effectsTotal() const { return m_effectsTotal; }
    [[nodiscard]] bool effectsLoading() const { return m_effectsLoading; }

    // Reads the service's tools and groups. Never throws: a failure only marks the catalogue loaded, and the
    // lists keep their last good contents. Without a workspace nothing changes.
    QCoro::Task<> loadCatalogTools(std::optional<QString> group = std::nullopt, std::optional<QString> query = std::nullopt);
    // Reads the first page of a category (`more` false) or the next page of the kept one (`more` true, appending
    // effects whose slug is new). A call while a page is being read is dropped. Never throws.
    QCoro::Task<> loadEffects(std::optional<QString> category, qint64 limit, bool more);
    // The person's other connected services that list tools (not built in, not the workspace's own), each with
    // its tools by name.
    [[nodiscard]] std::vector<std::pair<MCPProvider, std::vector<MCPTool>>> catalogProviderTools() const;
    // The connectors the Connections screens offer: the configuration's, else the built-in ones.
    [[nodiscard]] std::vector<ConnectorsCatalogConfiguration::Entry> connectorsCatalog() const;
    // Whether the service provider lists the tool and, when a property is named, its input schema names it.
    [[nodiscard]] bool serviceToolAccepts(const QString &tool, const std::optional<QString> &property) const;

    // The run sheet asked for (the shell shows it while set and clears it when the sheet closes).
    [[nodiscard]] const std::optional<CatalogueToolRun> &showingToolRun() const { return m_showingToolRun; }
    void setShowingToolRun(std::optional<CatalogueToolRun> run);
    // The slug of the trend whose sheet is asked for (the shell shows it while set and clears it when the sheet
    // closes).
    [[nodiscard]] const std::optional<QString> &showingTrend() const { return m_showingTrend; }
    void setShowingTrend(std::optional<QString> slug);
    // The tool of another service whose sheet is asked for (the shell shows it while set and clears it when the
    // sheet closes).
    [[nodiscard]] const std::optional<CatalogueServiceTool> &showingServiceTool() const { return m_showingServiceTool; }
    void setShowingServiceTool(std::optional<CatalogueServiceTool> tool);

    // --- Tool and effect runs. Every call throws MCPClientError::invalidResponse without a workspace, the
    // client's and the call's errors, transport(0, its text) for an error answer, Deadline::Expired when the
    // limit passes, CancellationError when the account changed meanwhile.
    // A price asked without confirmation; the operation id is the service's, else one made here when the run
    // tool declares "op_id", so that the confirmed run and any repeat of it carry the same id.
    QCoro::Task<ToolQuote> quoteEffect(QString slug, JSONValue::Object params);
    QCoro::Task<ToolQuote> quoteTool(QString tool, JSONValue::Object params);
    // A tool that costs nothing, with a new operation id each call.
    QCoro::Task<ToolOutcome> runFreeTool(QString tool, JSONValue::Object params);
    // One poll of a running tool.
    QCoro::Task<ToolOutcome> toolResult(QString runID, QString kind);
    // Throws MCPClientError::transport(0, ...) when the answer gives no outcome.
    [[nodiscard]] ToolOutcome toolOutcome(const JSONValue::Object &answer, const std::optional<QString> &runID,
        const std::optional<QString> &kind) const;

    // ToolRunCalls, for the tool run sheet.
    QCoro::Task<ToolQuote> quote(CatalogEntryKind kind, QString id, JSONValue::Object params,
        CancellationToken token) override;
    QCoro::Task<ToolOutcome> run(ToolRunRequest request, CancellationToken token) override;
    // A confirmed paid run of a tool or an effect, its receipt's arguments sent as they are, the answer checked
    // against its operation id and cost; the balance is read again afterwards, whatever the outcome. An answer with
    // neither a result nor a run to wait on throws PaidAnswerUnreadable.
    QCoro::Task<ToolOutcome> runConfirmed(ConfirmedCallReceipt receipt, CancellationToken token) override;
    QCoro::Task<ToolOutcome> poll(QString runID, QString kind, CancellationToken token) override;
    // The calls for a run sheet to hold; once this feature is gone they end with CancellationError.
    [[nodiscard]] std::shared_ptr<ToolRunCalls> toolRunCalls();

    // --- Trends and the home screen's directors
    [[nodiscard]] const std::vector<AppTrend> &trends() const { return m_trends; }
    [[nodiscard]] const std::vector<AccountDirector> &homeDirectors() const { return m_homeDirectors; }
    // The workspace service offers both trend tools.
    [[nodiscard]] bool supportsTrends() const;
    // Fills the trends: the kept list first when none is shown, then the service's (not again within ten
    // minutes for the same account and language). Never throws.
    QCoro::Task<> loadTrends();
    // Fills the home screen's directors from the account's kept list, then the service's. Never throws.
    QCoro::Task<> loadHomeDirectors();
    struct TrendQuote {
        double credits = 0;
        std::optional<QString> opID;
        bool operator==(const TrendQuote &) const = default;
    };
    QCoro::Task<TrendQuote> quoteTrend(QString slug, QList<QUrl> photoURLs, QString resolution);
    // The arguments of a trend's start to which the paid road adds its confirmation, cost and operation id: the
    // photos, the quality and the confirmation of the rights.
    [[nodiscard]] static JSONValue::Object trendRunArguments(const QString &slug, const QList<QUrl> &photoURLs,
        const QString &resolution);
    // Sends a confirmed start's `arguments` as they are; the job id. An answer naming another operation id or cost
    // than those sent throws PaidAnswerMismatch, one without a job id PaidAnswerUnreadable (the trend may have
    // started). The balance is read again afterwards, whatever the outcome.
    QCoro::Task<QString> runTrend(JSONValue::Object arguments);
    QCoro::Task<TrendProgress> trendResult(QString jobID);
    // Puts the finished video first in the library, writes the library and posts the ready notice (when the
    // setting allows) even when the write failed. Never throws.
    GeneratedAsset finishTrend(const AppTrend &trend, const std::optional<QString> &mediaID, const QUrl &video,
        const std::optional<QUrl> &thumbnail);

    // --- Voices and uploads
    // One page (30 voices) of a voice provider's library.
    QCoro::Task<StoryboardVoicePage> loadVoices(QString provider, QString query, qint64 offset, VoiceFilter filter,
        bool facets);
    [[nodiscard]] bool supportsDeleteVoice() const;
    QCoro::Task<> deleteVoice(QString voiceID);
    // Sends a local file to the service's media storage; its media address. `kind` is "image", "video", "audio"
    // or any other name (then the file's extension decides). Throws the upload's errors.
    QCoro::Task<QUrl> uploadFile(QString path, QString kind);

    // Where the trends are kept, one file per language (the caches folder's "trends"; tests point it elsewhere).
    QString trendsCacheFolder;

signals:
    void catalogChanged();
    void effectsChanged();
    void trendsChanged();
    void homeDirectorsChanged();
    void toolRunChanged();
    void showingTrendChanged();
    void showingServiceToolChanged();

private:
    explicit CatalogueService(AppModel &model);

    struct ServiceCall {
        QString tool;
        JSONValue::Object arguments;
        double seconds = catalogue::kReadSeconds;
        // Reads and polls may try the service's other site domain after a lost connection.
        bool siteFallback = false;
    };
    // One service call: the workspace's client, the call raced against its limit, the account checked again, an
    // error answer raised, the answer read as an object.
    QCoro::Task<JSONValue::Object> callService(ServiceCall call);
    // A service call that may spend credits: whatever comes of it, the balance reading is forgotten (the balance may
    // have moved). Throws CancellationError when the service went away meanwhile.
    QCoro::Task<JSONValue::Object> spendingCall(ServiceCall call);
    QCoro::Task<ToolQuote> quoteEntry(CatalogEntryKind kind, QString id, JSONValue::Object params);
    QCoro::Task<ToolOutcome> paidRun(QString tool, JSONValue::Object arguments);
    [[nodiscard]] std::vector<MCPTool> workspaceTools() const;
    [[nodiscard]] QString language() const;
    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] bool isFresh(const QString &listKey) const;
    void forgetBalanceReading();
    // Writes the library; false when the disk refused it.
    bool writeLibrary();

    QPointer<AppModel> m_model;
    QPointer<StoryboardProjects> m_projects;
    QPointer<WorkspaceToolHub> m_hub;
    AccountAgentCatalogue *m_agentCache = nullptr;
    std::shared_ptr<ToolRunCalls> m_calls;

    std::vector<CatalogTool> m_catalogTools;
    QStringList m_catalogGroups;
    bool m_catalogLoaded = false;
    // A screen asked for the catalogue (so a new account reads it again).
    bool m_catalogAsked = false;
    std::vector<CatalogEffect> m_effects;
    QStringList m_effectCategories;
    bool m_effectsLoaded = false;
    std::optional<qint64> m_effectsNextOffset;
    std::optional<qint64> m_effectsTotal;
    bool m_effectsLoading = false;
    std::optional<QString> m_effectsCategory;

    std::optional<CatalogueToolRun> m_showingToolRun;
    std::optional<QString> m_showingTrend;
    std::optional<CatalogueServiceTool> m_showingServiceTool;

    std::vector<AppTrend> m_trends;
    std::vector<AccountDirector> m_homeDirectors;
    std::map<QString, QDateTime> m_homeListsRead;
    bool m_libraryWriteOwed = false;
};

} // namespace tessary
