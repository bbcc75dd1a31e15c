/*
 * Takes one catalogue tool or effect from filled form to finished result. Form values become run
 * parameters, are checked against the input schema and are priced; a run then sends them with the
 * quoted price and operation id, and polls the service until the outcome is no longer "running".
 * Paid starts go through PaidCall, which holds the receipt and the "lost" state, while free tools
 * call the service directly. The steps of one run share a ToolRunQueueEntry, which mirrors the run
 * in the recovery queue and hands a finished result to the library. The model can be destroyed
 * while a coroutine is suspended, so the steps check a QPointer and the lifetime token before they
 * touch it again.
 */
#include "Tessary/tools/runs/ToolRunModel.h"

#include "Tessary/model/PaidFollowers.h"
#include "Tessary/model/SavedWork.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/PaidFollowers.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/ThrownText.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/tools/runs/ToolFormValues.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace tessary {

namespace {

// Applies to quotes that follow an edit of the form (setValues); the other callers of refreshQuote
// ask at once.
constexpr std::chrono::milliseconds kQuoteDebounce{400};
// Serves twice: as the wait before each regular poll in follow, and as the base that retryWait
// doubles after failures.
constexpr std::chrono::milliseconds kPollInterval{3000};

// The wait before the n-th retry of a failed poll (from 0): 3 s, 6 s, 12 s.
std::chrono::milliseconds retryWait(int retry)
{
    return kPollInterval * (qint64(1) << retry);
}

// A null argument selects the system sleeper. It is wrapped with a deleter that does nothing,
// because releasing the last shared_ptr must not delete an object this code does not own.
// Coroutines can then copy either kind of pointer and keep it across a wait.
std::shared_ptr<Sleeper> sleeperOrSystem(std::shared_ptr<Sleeper> sleeper)
{
    if (sleeper)
        return sleeper;
    // The process-wide sleeper lives as long as the process.
    return std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
}

QString errorText(const std::exception_ptr &error)
{
    return thrownText<>(error, QStringLiteral("an unknown error"));
}

} // namespace

// Where the run under way stands in the recovery queue. Shared by the run's steps, so that a start answer that
// arrives after the sheet closed still enters the queue.
struct ToolRunQueueEntry {
    // Null when the model was given no GenerationRuns, and again once that object is destroyed.
    // This entry can outlive both, so keep, leave and deliver test it before use.
    QPointer<GenerationRuns> runs;
    QString prompt;
    // The entry this run last put in the queue; empty before the first keep that succeeds and
    // again after leave. Its id and creation time are carried over to a replacement.
    std::optional<PendingGeneration> queued;

    // The entry follows the run's latest run id and kind; a kind that does not reach the library leaves it out.
    void keep(const QString &runID, const QString &kind)
    {
        if (!runs)
            return;
        // follow calls keep before each wait, mostly with the same run id and kind. Comparing the
        // status arguments first turns those repeats into no-ops, so the queue is touched only
        // when the run's id or kind changes.
        const JSONValue::Object arguments{{QStringLiteral("run_id"), JSONValue(runID)}, {QStringLiteral("kind"), JSONValue(kind)}};
        if (queued && queued->statusArguments == arguments)
            return;
        AppModel &model = runs->model();
        const auto workspace = workspaceProvider();
        if (!workspace)
            return;
        const ToolRunJob job{runID, kind, prompt, workspace->first, workspace->second, model.configuration().revision};
        // A replacement keeps the id and creation time of the entry it replaces, so to the queue
        // it stays the same run even if the service renames the run id or changes its kind.
        const auto entry = toolRunPendingGeneration(job, queued ? queued->id : QUuid::createUuid(),
            queued ? queued->createdAt : model.now());
        // Old and new entry share one id, so the old one has to go first: removing by id after the
        // add would take out the new entry.
        if (queued)
            runs->removePendingGeneration(queued->id);
        // Empty when the new kind maps to no creation kind. The old entry is already gone by then,
        // so the run is simply no longer queued.
        queued = entry;
        if (entry)
            runs->addPendingGeneration(*entry);
    }

    // A second call does nothing, since queued is empty after the first.
    void leave()
    {
        if (queued && runs)
            runs->removePendingGeneration(queued->id);
        queued.reset();
    }

    // A finished result of a kind that reaches the library goes into it, then the run leaves the queue. It is
    // kept under the queue entry's id, as the recovery of that entry keeps it, so that a recovery of the same
    // run replaces it rather than adding a second copy.
    void deliver(const ToolOutcome &outcome)
    {
        // Text and voice outcomes, kinds without a creation kind and invalid URLs skip the import,
        // but still reach leave below.
        const auto kind = toolRunCreationKind(outcome.kind);
        if (runs && outcome.which == ToolOutcome::Case::ready && kind && outcome.url.isValid()) {
            AppModel &model = runs->model();
            const QString providerName = queued ? queued->providerName
                                                : workspaceProvider().value_or(std::pair{QUuid(), kDefaultProvider}).second;
            // A run whose very first answer was already a finished result was never queued, so it
            // gets a fresh id here.
            const std::optional<QUuid> generationID = queued ? queued->id : QUuid::createUuid();
            // A failed import is logged and goes no further: the run must still leave the queue,
            // and follow must still go on to show the result from its URL.
            try {
                GeneratedAsset asset = model.library().assetStore().importToolRunResult(
                    outcome.url, *kind, providerName, prompt, generationID, model.configuration().routing.media);
                runs->keepInLibrary({std::move(asset)}, generationID);
            } catch (const std::exception &error) {
                qCWarning(lcGeneration) << "a tool run's result could not be kept in the library:" << error.what();
            }
        }
        leave();
    }

private:
    // Stands in when there is no workspace, or when its provider is not found in the model.
    static inline const QString kDefaultProvider = QStringLiteral("Vemaris");

    // The storyboard workspace's provider and its name; none without a workspace.
    std::optional<std::pair<QUuid, QString>> workspaceProvider() const
    {
        // Reads runs without a test, so callers must have checked that it is not null.
        AppModel &model = runs->model();
        const auto *projects = StoryboardProjects::of(model);
        const auto workspace = projects ? projects->currentStoryboardWorkspace() : std::nullopt;
        if (!workspace)
            return std::nullopt;
        const MCPProvider *provider = model.provider(workspace->providerId);
        return std::pair{workspace->providerId, provider ? provider->name : kDefaultProvider};
    }
};

// --- Source

QString ToolRunSource::sheetID() const
{
    // The prefix keeps a tool and an effect of the same name apart: an effect with slug "glow"
    // gives "effect.glow", a tool with id "glow" gives "tool.glow". The result keys the PaidCall
    // and is part of the quote key, so changing its form would separate a sheet from receipts kept
    // under the old one.
    return isEffect() ? QStringLiteral("effect.") + effect()->slug : QStringLiteral("tool.") + tool()->id;
}

QString ToolRunSource::entryID() const
{
    // The bare id, without the sheet prefix, is what quote and run requests carry.
    return isEffect() ? effect()->slug : tool()->id;
}

QString ToolRunSource::title() const
{
    return isEffect() ? effect()->name : tool()->title;
}

std::vector<ToolFormField> ToolRunSource::formFields() const
{
    return isEffect() ? effect()->formFields() : tool()->formFields();
}

const JSONValue &ToolRunSource::inputSchema() const
{
    // The function returns a reference, so the value for an entry without a schema has to outlive
    // the call; a local one would dangle.
    static const JSONValue none;
    const std::optional<JSONValue> &schema = isEffect() ? effect()->schema : tool()->schema;
    return schema ? *schema : none;
}

// --- Recovery-queue entries

std::optional<CreationKind> toolRunCreationKind(const QString &kind)
{
    // Case is ignored: "Lip_Sync" becomes "lip_sync" and counts as video.
    const QString lower = kind.toLower();
    if (lower == QLatin1String("image"))
        return CreationKind::image;
    if (lower == QLatin1String("video") || lower == QLatin1String("lipsync") || lower == QLatin1String("lip_sync"))
        return CreationKind::video;
    if (lower == QLatin1String("music"))
        return CreationKind::music;
    if (lower == QLatin1String("audio") || lower == QLatin1String("speech"))
        return CreationKind::speech;
    // An unlisted kind is not an error. Its run is followed and shown as usual, but it is neither
    // queued for recovery nor put in the library.
    return std::nullopt;
}

// Builds the entry without adding it anywhere. The id and creation time come from the caller, so
// that a rebuilt entry can keep its identity. A kind that maps to nothing or an empty run id gives
// no entry.
std::optional<PendingGeneration> toolRunPendingGeneration(const ToolRunJob &job, const QUuid &id, const QDateTime &createdAt)
{
    const auto kind = toolRunCreationKind(job.kind);
    if (!kind || job.runID.isEmpty())
        return std::nullopt;
    PendingGeneration pending;
    pending.id = id;
    pending.createdAt = createdAt;
    pending.providerID = job.providerID;
    pending.providerName = job.providerName;
    pending.kind = *kind;
    pending.prompt = job.prompt;
    pending.jobID = job.runID;
    pending.statusToolName = QStringLiteral("tool_result");
    // Must have the same shape as the object built in ToolRunQueueEntry::keep, which compares the
    // two to see whether the run has changed. A key added in one place only would make them differ
    // on each poll and replace the entry every time. The kind is the service's own word, not the
    // mapped creation kind.
    pending.statusArguments = {{QStringLiteral("run_id"), JSONValue(job.runID)}, {QStringLiteral("kind"), JSONValue(job.kind)}};
    pending.configurationRevision = job.configurationRevision;
    pending.keepsStatusTool = true;
    return pending;
}

// --- Receipts

JSONValue::Object toolRunArguments(const ToolRunRequest &request, bool takesRightsConfirmation)
{
    // Anything that is not an effect is named under "tool". The key itself records the kind:
    // toolRunRequestOf tells the two apart by which of "slug" and "tool" is present.
    const bool effect = request.kind == ToolRunRequest::Kind::effect;
    JSONValue::Object arguments{{QString::fromLatin1(effect ? "slug" : "tool"), JSONValue(request.id)},
        {QStringLiteral("params"), JSONValue(request.params)}};
    // Only a service that knows the answer is sent it.
    if (request.rightsConfirmed && takesRightsConfirmation)
        arguments.emplace(QStringLiteral("rights_confirmed"), JSONValue(true));
    return arguments;
}

// Rebuilds the request from the receipt and not from the form, so a repeated call carries the same
// arguments, operation id and expected cost even if the form has changed since. A receipt that
// names neither an effect nor a tool is refused before run is called.
QCoro::Task<ToolOutcome> ToolRunCalls::runConfirmed(ConfirmedCallReceipt receipt, CancellationToken token)
{
    std::optional<ToolRunRequest> request =
        toolRunRequestOf(receipt.arguments, receipt.operationID, receipt.expectedCost);
    if (!request)
        throw PaidCallRefusal(AppLanguage::localized(QStringLiteral("This request cannot be sent again.")));
    co_return co_await run(std::move(*request), std::move(token));
}

// The reverse of toolRunArguments, with the operation id and cost passed separately because the
// arguments do not hold them. A "tool" key gives Kind::tool and never freeTool, which fits because
// free runs go out without a receipt. If both keys were present, "slug" would win.
std::optional<ToolRunRequest> toolRunRequestOf(const JSONValue::Object &arguments, const std::optional<QString> &opID,
    const std::optional<double> &expectedCost)
{
    const auto text = [&](const char *key) -> std::optional<QString> {
        const auto found = arguments.find(QString::fromLatin1(key));
        return found == arguments.end() ? std::nullopt : found->second.asString();
    };
    ToolRunRequest request;
    if (const auto slug = text("slug")) {
        request.kind = ToolRunRequest::Kind::effect;
        request.id = *slug;
    } else if (const auto tool = text("tool")) {
        request.kind = ToolRunRequest::Kind::tool;
        request.id = *tool;
    } else {
        return std::nullopt;
    }
    const auto params = arguments.find(QStringLiteral("params"));
    // Missing params, or params that are not an object, leave the request with its default ones
    // and do not reject it.
    if (params != arguments.end() && params->second.asObject())
        request.params = *params->second.asObject();
    const auto rights = arguments.find(QStringLiteral("rights_confirmed"));
    // Anything but a stored true, including a missing key, reads as not confirmed.
    request.rightsConfirmed = rights != arguments.end() && rights->second.asBool() == true;
    request.opID = opID;
    request.expectedCost = expectedCost;
    return request;
}

// --- Model

ToolRunModel::ToolRunModel(ToolRunSource source, std::shared_ptr<ToolRunCalls> calls, std::shared_ptr<Sleeper> sleeper,
    QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_fields(m_source.formFields())
    , m_calls(std::move(calls))
    , m_sleeper(sleeperOrSystem(std::move(sleeper)))
    , m_paid(std::make_unique<PaidCall>(nullptr, QStringLiteral("tool"), m_source.sheetID()))
{
    // Later steps call through m_calls without a null test, so a missing one is refused at
    // construction.
    if (!m_calls)
        throw std::invalid_argument("a tool run needs its service calls");
    // This first PaidCall has no saved work behind it. keepRunsIn replaces it with one that has,
    // and must connect the signal again, because a connection ends with its sender.
    connect(m_paid.get(), &PaidCall::changed, this, &ToolRunModel::changed);
}

ToolRunModel::~ToolRunModel()
{
    // Every step of a quote or a run checks this token before it touches the model again.
    m_lifetime.cancel();
    m_quoteTask.cancel();
}

// Gives the model its queue, library and saved work. Without it a run still works, but it is not
// queued, its result is not kept, and a lost run from an earlier sheet is not picked up.
void ToolRunModel::keepRunsIn(GenerationRuns *runs)
{
    m_runs = runs;
    // Replacing m_paid now would drop the receipt of a call that is on its way or lost, so the old
    // object stays in place. m_runs is set in either case.
    if (!runs || m_paid->isSending() || m_paid->isLost())
        return;
    m_paid = std::make_unique<PaidCall>(&runs->model().savedWork(), QStringLiteral("tool"), m_source.sheetID());
    connect(m_paid.get(), &PaidCall::changed, this, &ToolRunModel::changed);
    // Its lost run settled or put away elsewhere (Activity): a new run is priced.
    connect(m_paid.get(), &PaidCall::followedElsewhere, this, [this] {
        // During a run the signal is ignored, since the run asks for a new price itself when it
        // ends.
        if (!m_running && !m_paid->isLost() && !m_paid->isSending())
            refreshQuote(false, false);
    });
    // A run of this tool whose answer was lost before (this sheet closed, the program quit): Run checks on it.
    if (m_paid->pickUpKept()) {
        // The kept run brings its own price and operation id. A quote still under way would
        // overwrite them, so it is cancelled, and m_quoting is cleared by hand because a cancelled
        // askPrice returns without doing so.
        m_quoteTask.cancel();
        m_quoting = false;
        m_price = m_paid->quote()->cost;
        m_opID = m_paid->quote()->opID;
    }
    emit changed();
}

bool ToolRunModel::hasLostRun() const
{
    return m_paid->isLost();
}

HeldCallButton ToolRunModel::heldButton() const
{
    return m_paid->heldButton();
}

// Sets a lost run aside and returns the sheet to pricing. Nothing happens while a run is under way
// or when PaidCall declines.
void ToolRunModel::putAway()
{
    if (m_running || !m_paid->putAway())
        return;
    m_failure.reset();
    // A price already being asked for is left to arrive, not asked for again from the start.
    if (!m_quoting)
        refreshQuote(false, false);
}

// Applies only to a lost run that is not being checked at this moment. The fresh price is asked
// for only after PaidCall has let go of the old receipt, since refreshQuote returns at once while
// a run is lost.
void ToolRunModel::makeAnother()
{
    if (!m_paid->isLost() || m_running)
        return;
    if (!m_paid->makeAnother())
        return; // still held: its line says the disk refused to set it aside
    m_failure.reset();
    refreshQuote(false, false);
}

QString ToolRunModel::text(const char *key) const
{
    return text(QString::fromUtf8(key));
}

QString ToolRunModel::text(const QString &key) const
{
    // A localize callback set on the model takes precedence over the shared text table.
    return localize ? localize(key) : localizedText(key, nullptr);
}

Sleeper &ToolRunModel::sleeper() const
{
    return *m_sleeper;
}

// Stores the new values, rebuilds the list of faults and asks for a price if the parameters to be
// sent have changed.
void ToolRunModel::setValues(ToolFormValues values)
{
    // Taken before the values are replaced, so the comparison at the end shows whether the request
    // itself changed. An edit that leaves the run parameters alone keeps the current price and
    // operation id.
    const QString before = quoteKey();
    m_values = std::move(values);
    m_faults.clear();
    const std::vector<ToolFormField> shown = visibleFields();
    // The check is built on first use and reused for later edits, as the schema belongs to the
    // source and does not change with the values.
    if (!m_check)
        m_check = std::make_unique<ToolArgumentsCheck>(m_source.inputSchema());
    for (const ToolArgumentsFault &found : m_check->check(runParameters()).faults) {
        const auto field = std::find_if(shown.begin(), shown.end(), [&](const ToolFormField &each) { return each.name == found.argument; });
        // Faults in arguments without a visible field are dropped, since there is no place on the
        // form to show or mend them. Text fields with a shape other than plain are passed over
        // too. What is dropped here does not block the quote or the run.
        if (field == shown.end() || (field->kind == ToolFormField::Kind::text && field->shape != ToolFormField::Shape::plain))
            continue;
        // One fault per field: the first one reported stays, later ones for the same field are
        // ignored.
        if (std::none_of(m_faults.begin(), m_faults.end(), [&](const auto &each) { return each.first.name == field->name; }))
            m_faults.emplace_back(*field, found.fault);
    }
    // Puts the faults in form order, because statusLine names the first. With fields A, B, C and
    // faults reported for C then A, the places are 2 and 0, so A comes first. The search always
    // succeeds, as each fault kept above was matched to a shown field.
    std::stable_sort(m_faults.begin(), m_faults.end(), [&](const auto &a, const auto &b) {
        const auto place = [&](const QString &name) {
            return std::find_if(shown.begin(), shown.end(), [&](const ToolFormField &each) { return each.name == name; }) - shown.begin();
        };
        return place(a.first.name) < place(b.first.name);
    });
    emit changed();
    // The faults have to be rebuilt before this point: refreshQuote reads them and asks for
    // nothing while one stands.
    if (quoteKey() != before)
        refreshQuote(false, true);
}

std::vector<ToolFormField> ToolRunModel::visibleFields() const
{
    return visibleToolFormFields(m_fields, m_values);
}

std::vector<ToolFormField> ToolRunModel::missingFields() const
{
    return missingRequiredFields(m_values, m_fields);
}

std::optional<ToolArgumentFault> ToolRunModel::argumentFault(const QString &field) const
{
    for (const auto &[each, fault] : m_faults) {
        if (each.name == field)
            return fault;
    }
    return std::nullopt;
}

JSONValue::Object ToolRunModel::runParameters() const
{
    return toolRunParameters(m_values, m_fields);
}

std::vector<UnsentToolInput> ToolRunModel::unsentInputs() const
{
    return unsentHiddenInputs(m_values, m_fields);
}

QString ToolRunModel::unsentText(const UnsentToolInput &input) const
{
    if (input.files.isEmpty())
        return mcp::fillFormat(text("The text in %@ is not sent with this choice"), {input.field.title});
    // One file gives "a.png is not sent…", two give "a.png, b.png are not sent…".
    return mcp::fillFormat(text(input.files.size() == 1 ? "%@ is not sent with this choice" : "%@ are not sent with this choice"),
        {input.files.join(QStringLiteral(", "))});
}

// Joins one line for each unsent input the predicate accepts. No match gives nullopt and not an
// empty string, so statusLine can fall through to its next case.
std::optional<QString> ToolRunModel::unsentLines(const std::function<bool(const UnsentToolInput &)> &chosen) const
{
    QStringList lines;
    for (const UnsentToolInput &input : unsentInputs()) {
        if (chosen(input))
            lines.append(unsentText(input));
    }
    return lines.isEmpty() ? std::nullopt : std::optional(lines.join(u'\n'));
}

// Limits the lines to inputs that list this controller, so a choice can show what it leaves out.
std::optional<QString> ToolRunModel::unsentInputsLine(const QString &controller) const
{
    return unsentLines([&controller](const UnsentToolInput &input) { return input.controllers.contains(controller); });
}

QString ToolRunModel::quoteKey() const
{
    // The scope prefix is needed because the member function hides the free one of the same name.
    // The key is compared in setValues to detect a changed request, and in askPrice to drop an
    // answer to an older one.
    return tessary::quoteKey(runParameters(), m_source.sheetID());
}

bool ToolRunModel::isFreeRun() const
{
    // A source without a tool is never free. For a tool the answer depends on the current values,
    // so one edit can switch a sheet between free and paid.
    const CatalogTool *tool = m_source.tool();
    return tool && tool->isFreeRun(m_values, m_fields);
}

bool ToolRunModel::needsConsent() const
{
    const CatalogTool *tool = m_source.tool();
    return tool && tool->needsFaceConsent();
}

// Consent is not part of the quote key: ticking it changes what canRun answers but keeps the
// price.
void ToolRunModel::setFaceConsent(bool on)
{
    if (m_faceConsent == on)
        return;
    m_faceConsent = on;
    emit changed();
}

void ToolRunModel::setCopied(bool copied)
{
    if (m_copied == copied)
        return;
    m_copied = copied;
    emit changed();
}

// --- Quote

void ToolRunModel::refreshQuote(bool keepFailure, bool debounce)
{
    // A lost run keeps the price and operation id it was sent with: Check again sends them again.
    if (m_paid->isLost() || m_paid->isSending())
        return;
    // The old task is stopped before the state is cleared. Price and operation id go together,
    // since the id was issued with that price and must not be sent with another.
    m_quoteTask.cancel();
    m_price.reset();
    m_opID.reset();
    m_paid->clearQuote();
    m_quoting = false;
    // A free run needs no price; nothing is asked for an incomplete form or values the schema does not take.
    if (!isFreeRun() && missingFields().empty() && m_faults.empty()) {
        m_quoting = true;
        // The key is fixed at the moment of asking, so askPrice can later tell whether the form
        // has moved on.
        m_quoteTask.start([this, key = quoteKey(), keepFailure, debounce](CancellationToken token) {
            return askPrice(key, keepFailure, debounce, std::move(token));
        }, {}, m_lifetime.token());
    }
    emit changed();
}

// Waits out the debounce if asked to, requests a price and stores it if it still fits the form. It
// returns without changing the state when it was cancelled or its values are outdated, because the
// refresh that replaced it has set that state already.
QCoro::Task<> ToolRunModel::askPrice(QString key, bool keepFailure, bool debounce, CancellationToken token)
{
    // These copies are made before the first suspension: after it the model may be gone, and its
    // members must not be read until self has been tested.
    QPointer<ToolRunModel> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_sleeper;
    const std::shared_ptr<ToolRunCalls> calls = m_calls;
    if (debounce) {
        try {
            auto waiting = sleeper->sleepFor(kQuoteDebounce, token);
            co_await std::move(waiting);
        } catch (...) {
            // Replaced or closed: the refresh that replaced it has set the state.
            co_return;
        }
    }
    if (!self || token.isCancelled())
        co_return;
    const CatalogEntryKind kind = m_source.isEffect() ? CatalogEntryKind::effect : CatalogEntryKind::tool;
    std::optional<ToolQuote> answer;
    std::exception_ptr error;
    try {
        auto asking = calls->quote(kind, m_source.entryID(), runParameters(), token);
        answer = co_await std::move(asking);
    } catch (...) {
        error = std::current_exception();
    }
    // The answer belongs to the values it was asked for: after a change, or for a replaced task, it is dropped.
    if (!self || token.isCancelled() || key != quoteKey())
        co_return;
    // NaN, infinity and negative numbers are turned into an error and take the failure path below;
    // zero is accepted as a price.
    if (answer && !(std::isfinite(answer->credits) && answer->credits >= 0)) {
        qCWarning(lcGeneration) << "tool" << m_source.entryID() << "was quoted a price that is no amount of credits";
        answer.reset();
        error = std::make_exception_ptr(std::runtime_error("The server did not name a price for this tool"));
    }
    m_quoting = false;
    if (answer) {
        m_price = answer->credits;
        m_opID = answer->opID;
        m_estimate = answer->estimate;
        m_paid->setQuote({answer->credits, answer->opID});
        // After a run, refreshQuote is called with keepFailure set, so that the next price does
        // not wipe the message about why that run failed.
        if (!keepFailure)
            m_failure.reset();
    } else if (!isCancellation(error)) {
        m_failure = classifyFailure(error);
    }
    emit changed();
}

// Decides whether the Run button is live. A lost run passes before price, fields and consent are
// looked at, because it repeats its kept call and takes nothing from the form.
bool ToolRunModel::canRun() const
{
    if (m_running || m_quoting || m_paid->isSending())
        return false;
    if (m_paid->isLost())
        return true;
    if (!m_price && !isFreeRun())
        return false;
    if (!missingFields().empty() || !m_faults.empty())
        return false;
    return !needsConsent() || m_faceConsent;
}

QString ToolRunModel::runLabel() const
{
    // The order of these tests is the order of precedence: a run under way hides everything else,
    // and a lost run comes before free and priced labels because pressing the button then acts on
    // the old call.
    if (m_running)
        return m_progress.value_or(text("Working"));
    if (m_paid->isLost())
        return text(heldCallButtonTitle(m_paid->heldButton()));
    if (isFreeRun())
        return text("Run · free");
    if (m_price) {
        // Never shown below what the run sends as its expected cost.
        return mcp::fillFormat(text(m_estimate ? "Run · ≈ %@ cr" : "Run · %@ cr"),
            {formatCredits(*m_price, AppLanguage::current())});
    }
    if (!missingFields().empty() || !m_faults.empty())
        return text("Run");
    // The form is complete, but no price is there: it is still being asked for, or the request
    // failed.
    return text("Run · …");
}

QString ToolRunModel::runHint() const
{
    if (!canRun())
        return text("Runs once every needed field is filled and the server has named the price");
    if (m_paid->isLost()) {
        if (heldButton() == HeldCallButton::lookInMyWork)
            return text("Opens My work, where the run sent before shows; nothing is sent");
        return text("Checks on the run sent before: nothing new is charged");
    }
    if (isFreeRun())
        return QString();
    return text("Pressing runs it and spends this price without another question");
}

// The first case that applies wins, so the order sets what the person is told. Nothing is returned
// when the button label already says enough.
std::optional<QString> ToolRunModel::statusLine() const
{
    // While a lost run is being checked, m_running is set and the progress text on the button
    // speaks for it.
    if (m_paid->isLost() && !m_running)
        return m_paid->lostText();
    if (m_paid->isSending() && !m_running)
        return paidCallOnItsWayText();
    // A value the schema does not take is named before a missing one: it is what the person just did.
    if (!m_faults.empty())
        return m_faults.front().second.textAfter(m_faults.front().first.title);
    if (const auto missing = missingFields(); !missing.empty())
        return mcp::fillFormat(text("%@ is needed"), {missing.front().title});
    // Said beside the price too (the line under a long list of choices may be out of view), and here alone where no
    // shown field's choice keeps it out (one hidden field hides another).
    if (const auto unsent = unsentLines([](const UnsentToolInput &) { return true; }))
        return unsent;
    if (m_price || isFreeRun() || m_quoting || m_running)
        return std::nullopt;
    if (m_failure)
        return AppLanguage::localized(QStringLiteral("No price: Run waits until the server names one"));
    return AppLanguage::localized(QStringLiteral("No price yet: Run waits for the server's price"));
}

// --- Run

void ToolRunModel::startRun()
{
    if (m_running)
        return;
    // Starts run without waiting for it. The model is passed as a parameter, not captured:
    // parameters live in the coroutine frame, while captures would die with the temporary lambda
    // at the first suspension.
    [](ToolRunModel *model) -> QCoro::Task<> {
        auto running = model->run();
        co_await std::move(running);
    }(this);
}

// Carries out one run: fix the request, start it by the free or the paid road, follow the outcome,
// then ask for the next price. A lost run repeats its receipt and skips the checks on price and
// form values. If the answer is lost, the method ends early so that the price and operation id
// stay as they were sent.
QCoro::Task<> ToolRunModel::run()
{
    // Both are fixed before the first wait, as PaidCall's state and the form can change while the
    // call is out.
    const bool lost = m_paid->isLost();
    const bool free = !lost && isFreeRun();
    if (m_running || m_paid->isSending() || (!lost && !m_price && !free) || (!lost && !m_faults.empty()))
        co_return;
    // A lost run that is never sent again is looked for in My work: nothing goes.
    if (lost && m_paid->heldButton() != HeldCallButton::checkAgain)
        co_return;
    QPointer<ToolRunModel> self(this);
    // A copy, since m_lifetime itself can no longer be read once the model is destroyed.
    const CancellationToken token = m_lifetime.token();
    m_running = true;
    m_failure.reset();
    m_result.reset();
    m_resultText.reset();
    m_resultWords.clear();
    m_copied = false;
    m_resultVoice.reset();
    m_progress = text(lost ? "Checking again" : "Starting");
    emit changed();

    ToolRunRequest request;
    if (lost) {
        // Exactly the call that was sent: its arguments, operation id and cost.
        const ConfirmedCallReceipt &held = *m_paid->receipt();
        // For a lost run this request supplies only the kind, the prompt and the id for the log;
        // the call itself goes out from the receipt.
        request = toolRunRequestOf(held.arguments, held.operationID, held.expectedCost).value_or(ToolRunRequest{});
    } else {
        request.id = m_source.entryID();
        request.params = runParameters();
        if (m_source.isEffect()) {
            request.kind = ToolRunRequest::Kind::effect;
        } else if (free) {
            request.kind = ToolRunRequest::Kind::freeTool;
        } else {
            request.kind = ToolRunRequest::Kind::tool;
            request.rightsConfirmed = needsConsent() && m_faceConsent;
        }
        // A free tool carries neither operation id nor expected cost.
        if (request.kind != ToolRunRequest::Kind::freeTool) {
            request.opID = m_opID;
            request.expectedCost = m_price;
        }
    }

    auto queue = std::make_shared<ToolRunQueueEntry>();
    queue->runs = m_runs;
    const auto prompt = request.params.find(QStringLiteral("prompt"));
    const auto promptText = prompt == request.params.end() ? std::nullopt : prompt->second.asString();
    // A blank prompt falls back to the sheet title: "   " trims to nothing, so the title is used.
    // Otherwise the text is kept untrimmed.
    queue->prompt = promptText && !promptText->trimmed().isEmpty() ? *promptText : m_source.title();

    // A start call that was sent is never abandoned: its answer is taken in even when the sheet has closed.
    const std::shared_ptr<ToolRunCalls> calls = m_calls;
    // Shared with the sender below, which writes the answer into it. If it is still empty
    // afterwards, no answer was read, whatever the reason.
    auto started = std::make_shared<std::optional<ToolOutcome>>();
    std::exception_ptr error;
    PaidCallEnd end = PaidCallEnd::answered;
    if (request.kind == ToolRunRequest::Kind::freeTool) {
        try {
            // The empty token is deliberate: passing the lifetime token would tie a started call
            // to the sheet and let closing it cancel the call.
            auto starting = calls->run(request, {});
            *started = co_await std::move(starting);
        } catch (...) {
            error = std::current_exception();
        }
    } else {
        // The paid road: the receipt is written before the call goes out and kept until an answer is read; the
        // call goes exactly as its receipt holds it.
        const PaidCall::Sender sender = [calls, started](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
            auto starting = calls->runConfirmed(receipt, {});
            *started = co_await std::move(starting);
        };
        if (lost) {
            auto checking = m_paid->checkAgain(sender);
            end = co_await std::move(checking);
        } else {
            const CatalogEntryKind entry = m_source.isEffect() ? CatalogEntryKind::effect : CatalogEntryKind::tool;
            PaidCallRequest paid;
            paid.toolName = QString::fromLatin1(request.kind == ToolRunRequest::Kind::effect ? "run_effect" : "run_tool");
            paid.arguments = toolRunArguments(request, m_calls->takesRightsConfirmation());
            paid.takesOperationID = m_calls->takesOperationID(entry);
            paid.details.prompt = queue->prompt;
            // No answer has named a kind for this run yet, so the receipt takes m_resultKind as it
            // stands, and image where that maps to no creation kind.
            paid.details.kind = toolRunCreationKind(m_resultKind).value_or(CreationKind::image);
            // Activity names the run by the tool the person opened.
            paid.details.context = JSONValue::Object{{QStringLiteral("title"), JSONValue(m_source.title())}};
            if (m_runs) {
                AppModel &model = m_runs->model();
                const auto *projects = StoryboardProjects::of(model);
                if (const auto workspace = projects ? projects->currentStoryboardWorkspace() : std::nullopt) {
                    paid.details.providerID = workspace->providerId;
                    if (const MCPProvider *provider = model.provider(workspace->providerId))
                        paid.details.providerName = provider->name;
                }
            }
            auto sending = m_paid->send(std::move(paid), sender);
            end = co_await std::move(sending);
            // The operation id the run went under (the quote's, else one the paid road made).
            if (self && m_paid->receipt())
                m_opID = m_paid->receipt()->operationID;
        }
        // m_paid belongs to the model, so the failure can be read only while the model lives.
        if (self && end != PaidCallEnd::answered)
            error = m_paid->lastFailure();
    }
    if (!self || token.isCancelled()) {
        // The sheet closed meanwhile: work still going on the service waits in the recovery queue, and a finished
        // result goes into the library.
        if (*started && (*started)->which == ToolOutcome::Case::running)
            queue->keep((*started)->runID, (*started)->kind);
        else if (*started)
            queue->deliver(**started);
        co_return;
    }
    // Tested before the end code: an outcome in hand is followed however the paid road ended.
    if (*started) {
        auto following = follow(**started, queue, token);
        co_await std::move(following);
        if (!self || token.isCancelled())
            co_return;
    } else if (end == PaidCallEnd::lost || end == PaidCallEnd::mismatched) {
        // The run may have started and been charged: the price and operation id stay for Check again.
        qCWarning(lcGeneration) << "the answer to tool run" << request.id << "was lost:" << errorText(error);
        m_progress.reset();
        m_running = false;
        emit changed();
        co_return;
    } else {
        qCWarning(lcGeneration) << "tool run" << request.id << "could not start:"
                                << (error ? errorText(error) : QStringLiteral("nothing was sent"));
        // Without an error nothing was sent, so no failure is shown; the run just ends and a new
        // price is asked for.
        if (error)
            m_failure = classifyFailure(error);
        m_progress.reset();
        m_running = false;
        emit changed();
    }

    // The operation id belonged to the price this run used; the next run needs a new price.
    m_opID.reset();
    m_price.reset();
    emit changed();
    // The failure is kept, so a message from this run stays visible beside the new price.
    if (!isFreeRun())
        refreshQuote(true, false);
}

// Takes over a run that has already been started, beginning from its first outcome, so nothing is
// sent or charged here. The receipt id is used at the end to tell PaidFollowers how it went. It
// does nothing while another run is under way.
void ToolRunModel::followStarted(ToolOutcome outcome, QUuid receiptID, QString prompt)
{
    if (m_running)
        return;
    m_running = true;
    m_failure.reset();
    m_result.reset();
    m_resultText.reset();
    m_resultWords.clear();
    m_resultVoice.reset();
    m_copied = false;
    m_progress = text("Working");
    emit changed();
    [](QPointer<ToolRunModel> self, ToolOutcome outcome, QUuid receiptID, QString prompt) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto queue = std::make_shared<ToolRunQueueEntry>();
        queue->runs = self->m_runs;
        queue->prompt = prompt.trimmed().isEmpty() ? self->m_source.title() : prompt;
        const CancellationToken token = self->m_lifetime.token();
        auto following = self->follow(std::move(outcome), queue, token);
        co_await std::move(following);
        if (!self || token.isCancelled())
            co_return;
        // All three were cleared at the start, so whichever is set now came from this run.
        const bool ready = self->m_result || self->m_resultText || self->m_resultVoice;
        if (self->m_runs) {
            if (PaidFollowers *followers = PaidFollowers::of(&self->m_runs->model().savedWork())) {
                const QString title = self->m_source.title();
                // stillWorking sets a failure, so a run that outlasts the polling is reported with
                // that message; the last text covers an end with neither result nor failure.
                followers->ended(receiptID, ready
                        ? AppLanguage::localized(QStringLiteral("%1 is ready: its result is on its sheet in All tools.")).arg(title)
                        : self->m_failure ? self->m_failure->message
                                          : AppLanguage::localized(QStringLiteral("%1 is still being made.")).arg(title));
            }
        }
        // The next run needs a price of its own.
        self->m_opID.reset();
        self->m_price.reset();
        emit self->changed();
        if (!self->isFreeRun())
            self->refreshQuote(true, false);
    }(QPointer<ToolRunModel>(this), std::move(outcome), receiptID, std::move(prompt));
}

// Expects m_running to be set and clears it through setOutcome or stillWorking, except when the
// sheet closes, where it just returns. On closing or giving up, the queue entry stays, so the run
// can still be recovered; only a finished outcome removes it.
QCoro::Task<> ToolRunModel::follow(ToolOutcome outcome, std::shared_ptr<ToolRunQueueEntry> queue, CancellationToken token)
{
    QPointer<ToolRunModel> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_sleeper;
    int polls = 0;
    while (outcome.which == ToolOutcome::Case::running) {
        m_resultKind = outcome.kind;
        m_progress = text("Working");
        emit changed();
        // Comes before the poll limit and the wait, so whichever exit is taken below, the run
        // already stands in the queue.
        queue->keep(outcome.runID, outcome.kind);
        // Counts answered polls; the repeats inside pollWithRetries do not add to it.
        if (polls >= kMaximumPolls) {
            stillWorking();
            co_return;
        }
        try {
            auto waiting = sleeper->sleepFor(kPollInterval, token);
            co_await std::move(waiting);
        } catch (...) {
            co_return; // closed
        }
        if (!self || token.isCancelled())
            co_return;
        auto polling = pollWithRetries(outcome.runID, outcome.kind, token);
        auto next = co_await std::move(polling);
        if (!self || token.isCancelled())
            co_return;
        ++polls;
        if (!next) {
            stillWorking();
            co_return;
        }
        outcome = std::move(*next);
    }
    // Shown here and kept in the library: the queue has nothing more to follow.
    queue->deliver(outcome);
    setOutcome(outcome);
}

// Asks once and repeats after failures with growing waits. Gives nullopt when the retries are used
// up or the token is cancelled. It works on by-value arguments and local copies, so it does not
// read the model's members after a suspension.
QCoro::Task<std::optional<ToolOutcome>> ToolRunModel::pollWithRetries(QString runID, QString kind, CancellationToken token)
{
    const std::shared_ptr<Sleeper> sleeper = m_sleeper;
    const std::shared_ptr<ToolRunCalls> calls = m_calls;
    for (int attempt = 0;; ++attempt) {
        // The error is carried out of the handler because co_await is not allowed inside a catch
        // block, and the wait before the next try needs it.
        std::exception_ptr error;
        try {
            auto polling = calls->poll(runID, kind, token);
            co_return co_await std::move(polling);
        } catch (...) {
            error = std::current_exception();
        }
        if (token.isCancelled())
            co_return std::nullopt;
        qCWarning(lcGeneration) << "asking after tool run" << runID << "failed (try" << attempt + 1 << "):" << errorText(error);
        // The first try is number 0, so there is one more call than there are retries: a limit of
        // 3 would mean four calls.
        if (attempt == kPollRetries)
            co_return std::nullopt;
        try {
            auto waiting = sleeper->sleepFor(retryWait(attempt), token);
            co_await std::move(waiting);
        } catch (...) {
            co_return std::nullopt; // closed
        }
    }
}

// Ends a run by storing its result in the members that fit the case. The others were cleared when
// the run began, so at most one kind of result is set.
void ToolRunModel::setOutcome(const ToolOutcome &outcome)
{
    switch (outcome.which) {
    case ToolOutcome::Case::ready:
        m_result = outcome.url;
        m_resultKind = outcome.kind;
        break;
    case ToolOutcome::Case::text:
        m_resultText = outcome.text;
        m_resultWords = outcome.words;
        break;
    case ToolOutcome::Case::voice:
        m_resultVoice = ToolRunVoice{outcome.name, outcome.previewURL};
        break;
    // follow leaves its loop only on another case, so there is nothing to store here.
    case ToolOutcome::Case::running:
        break;
    }
    m_progress.reset();
    m_running = false;
    emit changed();
}

// Ends the following here but not the run itself: the poll limit was reached or the retries
// failed. The queue entry is left in place on purpose, as the work may still finish on the server.
void ToolRunModel::stillWorking()
{
    m_failure = classifyFailureMessage(AppLanguage::localized(
        QStringLiteral("The tool is still working. It will finish on the server; check Activity later.")));
    m_running = false;
    emit changed();
}

} // namespace tessary
