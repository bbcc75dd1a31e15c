/*
 * Prices the export of one film and runs it for the sheet that shows it. appear() starts a
 * cancellable quote, which takes over the saved loudness choice, finds the film's thread and asks
 * for the price. startExport() then needs that thread and a price that yields a cost; it writes
 * the loudness setting first, runs the paid export only if that write succeeded, and refreshes the
 * storyboards. An export may outlast its view, so the controller counts running exports and
 * deletes itself once the view is gone and the count is back at zero.
 */
#include "Tessary/storyboard/ui/workspace/ExportSheetController.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/workspace/BatchButtonController.h"

namespace tessary {

namespace {

using Kind = ScenePaidAction::Price::Kind;

// The keys are read as UTF-8 because some hold characters beyond Latin-1, such as "≈" and "…".
QString text(const char *key, const QString &language)
{
    return applicationText(QString::fromUtf8(key), language);
}

} // namespace

// --- Rules

std::optional<ExportPriceLine> exportPriceLine(const ScenePaidAction::Price &price, const QString &language)
{
    using Tone = ExportPriceLine::Tone;
    const ScenePaidAction::Price taken = batchPrice(price);
    switch (taken.kind) {
    case Kind::credits:
        // Tested on the value, so that -0 is free as well.
        if (taken.amount == 0)
            return ExportPriceLine{text("Assembling is free.", language), Tone::secondary, false};
        // The last field is true only here, for a named price other than zero; an estimate is
        // primary in tone too but leaves it false.
        return ExportPriceLine{
            mcp::fillFormat(text("Price: %@ cr", language), {batchCreditText(taken.amount, language)}), Tone::primary,
            true};
    case Kind::estimate:
        return ExportPriceLine{mcp::fillFormat(text("Estimate: ≈ %@ cr; the work can cost more.", language),
                                   {batchCreditText(taken.amount, language)}),
            Tone::primary, false};
    case Kind::unavailable: return ExportPriceLine{taken.reason, Tone::red, false};
    case Kind::unpriced:
        // The service names no price before the film is assembled; saying so beats an empty line.
        return ExportPriceLine{text("Price not given", language), Tone::secondary, false};
    case Kind::unknown:
    case Kind::loading:
    case Kind::notNamed: return std::nullopt;
    }
    return std::nullopt;
}

// Keeps a cost of zero apart from no cost at all: an unpriced export may start with 0.0, while an
// empty result blocks the export. The button's state, its opacity and the cost handed to the run
// all rest on this one answer.
std::optional<double> exportExpectedCost(const ScenePaidAction::Price &price)
{
    const ScenePaidAction::Price taken = batchPrice(price);
    if (taken.kind == Kind::unpriced)
        return 0.0;
    return batchNamedCredits(taken);
}

qreal exportButtonOpacity(const ScenePaidAction::Price &price)
{
    // Tests whether a cost exists, not its value, so a free export at 0.0 is still fully opaque. A
    // busy or complete export does not dim the button.
    return exportExpectedCost(price) ? 1.0 : 0.45;
}

bool exportButtonEnabled(const ScenePaidAction::Price &price, bool busy, bool complete)
{
    return exportExpectedCost(price).has_value() && !busy && !complete;
}

std::optional<bool> savedNormalizeAudio(const JSONValue::Object &metadata)
{
    const auto found = metadata.find(QString::fromLatin1(ExportSheetController::kLoudnessSetting));
    // None means that no choice is saved, which differs from a saved false: loadQuote() then
    // leaves the current setting alone.
    return found == metadata.end() ? std::nullopt : found->second.asBool();
}

// --- Controller

ExportSheetController::ExportSheetController(AppModel &model, StoryboardProject project, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_hub(WorkspaceToolHub::of(model))
    , m_projects(StoryboardProjects::of(model))
    , m_project(std::move(project))
    , m_defaults(model.environment().defaults)
    , m_sleeper(model.environment().sleeper)
    , m_export(new ScenePaidAction(*m_defaults, *m_sleeper, &model.savedWork(), this))
{
    // The view can follow the paid action through the controller's single changed() signal.
    for (auto signal : {&ScenePaidAction::busyChanged, &ScenePaidAction::errorChanged,
             &ScenePaidAction::completeChanged, &ScenePaidAction::currentPriceChanged})
        connect(m_export, signal, this, &ExportSheetController::changed);
}

ExportSheetController::~ExportSheetController()
{
    // The actions refer to the defaults and the sleeper held here: they go first.
    m_quoteSlot.cancel();
    // Left to QObject, the children would be deleted only after this class's members, when
    // m_defaults and m_sleeper are already released.
    for (SceneFreeAction *write : findChildren<SceneFreeAction *>(Qt::FindDirectChildrenOnly))
        delete write;
    delete m_export;
}

QString ExportSheetController::language() const
{
    return billingview::interfaceLanguage(m_model);
}

void ExportSheetController::setNormalize(bool normalize)
{
    if (m_normalize == normalize)
        return;
    m_normalize = normalize;
    Q_EMIT changed();
}

void ExportSheetController::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT changed();
}

std::optional<QString> ExportSheetController::shownError() const
{
    // A failed loudness write takes precedence over the paid action's error, since the export was
    // not run after it.
    return m_error ? m_error : m_export->error();
}

std::optional<ExportPriceLine> ExportSheetController::priceLine() const
{
    return exportPriceLine(m_export->price(), language());
}

bool ExportSheetController::canExport() const
{
    return exportButtonEnabled(m_export->price(), m_export->busy(), m_export->complete());
}

qreal ExportSheetController::exportOpacity() const
{
    return exportButtonOpacity(m_export->price());
}

std::optional<QString> ExportSheetController::accountScope() const
{
    return m_hub ? m_hub->accountScope() : std::nullopt;
}

WorkspaceToolCaller ExportSheetController::toolCaller(const QString &scope) const
{
    QPointer<WorkspaceToolHub> hub = m_hub;
    // The scope is fixed when the caller is made, so the calls of one run stay with the account it
    // began under. The coroutine reads its captures from this closure, so the caller must be kept
    // until its call ends.
    return [hub, scope](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
        if (!hub)
            throw MCPClientError::invalidResponse();
        co_return co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), scope);
    };
}

void ExportSheetController::appear()
{
    QPointer<ExportSheetController> self(this);
    m_quoteSlot.start([self](CancellationToken cancellation) -> QCoro::Task<> {
        if (self)
            co_await self->loadQuote(cancellation);
    });
}

void ExportSheetController::disappear()
{
    // Stops only the quote; an export under way goes on.
    m_quoteSlot.cancel();
}

QCoro::Task<> ExportSheetController::loadQuote(CancellationToken cancellation)
{
    // The saved choice is read once, so that showing the sheet again does not overwrite what the
    // person has since set.
    if (!m_normalizeRead) {
        if (m_projects) {
            if (const auto saved = savedNormalizeAudio(m_projects->storyboardProjectMetadata()))
                setNormalize(*saved);
        }
        m_normalizeRead = true;
    }
    const std::optional<QString> scope = accountScope();
    if (!scope || !m_hub)
        co_return;
    QPointer<ExportSheetController> self(this);
    if (!m_thread) {
        // Without a thread the sheet stays without a price; the next showing asks again.
        const std::optional<QString> thread = co_await ensureFilmThread(*m_hub, m_project.id, *scope);
        if (!self)
            co_return;
        m_thread = thread;
    }
    // The lookup itself is not given the cancellation. A sheet that left meanwhile keeps the
    // thread found for its next showing, but asks for no price.
    if (!m_thread || cancellation.isCancelled())
        co_return;
    JSONValue::Object parameters{{QStringLiteral("without_narration"), JSONValue(false)}};
    co_await m_export->quote(QString::fromLatin1(kExportAction), std::move(parameters), *m_thread, *scope,
        QString::fromLatin1(kExportKey), toolCaller(*scope));
}

void ExportSheetController::startExport()
{
    // Detached on purpose: the export outlives the sheet. The coroutine keeps this object alive through
    // m_exportsRunning (see retireWith) and checks it after every suspension.
    [](QPointer<ExportSheetController> self) -> QCoro::Task<> {
        // self is a parameter rather than a capture, so it lives in the coroutine's frame; a
        // capture would be gone with the temporary lambda after the first suspension.
        if (self)
            co_await self->exportFilm();
    }(QPointer<ExportSheetController>(this));
}

QCoro::Task<> ExportSheetController::exportFilm()
{
    const std::optional<QString> scope = accountScope();
    if (!scope || !m_thread)
        co_return;
    // The cost is fixed now, from the price the person saw, before anything is written.
    const std::optional<double> cost = exportExpectedCost(m_export->price());
    // A cost of zero passes; only a missing one stops the export.
    if (!cost)
        co_return;
    const QString thread = *m_thread;
    const WorkspaceToolCaller call = toolCaller(*scope);
    QPointer<ExportSheetController> self(this);
    QPointer<StoryboardProjects> projects = m_projects;
    // From here until the matching decrement, retireIfDone() leaves the controller alive.
    ++m_exportsRunning;

    auto *write = new SceneFreeAction(*m_defaults, *m_sleeper, this);
    QPointer<SceneFreeAction> writing(write);
    const QString loudness = QString::fromLatin1(kLoudnessAction);
    const QString loudnessKey = QString::fromLatin1(kLoudnessKey);
    JSONValue::Object loudnessParameters{{QString::fromLatin1(kLoudnessSetting), JSONValue(m_normalize)}};
    co_await write->run(loudness, std::move(loudnessParameters), thread, *scope, loudnessKey, call);
    if (!self || !writing)
        co_return;
    // The paid run must not start with a loudness setting that was not stored, so a failure ends
    // the export here and leaves it to be started again.
    if (write->error()) {
        setError(*write->error());
        write->deleteLater();
        --m_exportsRunning;
        retireIfDone();
        co_return;
    }
    // The retry went through: the earlier write's failure no longer holds.
    setError(std::nullopt);
    if (write->complete())
        write->acknowledge(loudness, thread, *scope, loudnessKey);
    write->deleteLater();

    co_await m_export->run(QString::fromLatin1(kExportAction), *cost, thread, *scope,
        QString::fromLatin1(kExportKey), call);
    // Runs whatever the outcome of the export, and before the check of self, because it needs only
    // the local pointer.
    if (projects)
        co_await projects->refreshStoryboards();
    if (!self)
        co_return;
    --m_exportsRunning;
    retireIfDone();
}

void ExportSheetController::retireWith(QObject *view)
{
    // Without a view no destroyed signal will come, so it counts as gone at once.
    if (!view) {
        m_viewGone = true;
        retireIfDone();
        return;
    }
    connect(view, &QObject::destroyed, this, [this] {
        m_viewGone = true;
        retireIfDone();
    });
}

void ExportSheetController::retireIfDone()
{
    // Reached from both the view's end and an export's end, in either order. If the view goes
    // while one export runs, the count of 1 holds the controller; the export's end brings it to 0
    // and retires it. m_retiring keeps this to a single time, and the deletion is deferred because
    // exportFilm() may still be on the stack.
    if (!m_viewGone || m_exportsRunning > 0 || m_retiring)
        return;
    m_retiring = true;
    deleteLater();
}

} // namespace tessary
