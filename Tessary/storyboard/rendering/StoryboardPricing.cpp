// What the open storyboard will cost, scene by scene: the film priced a page at a time, with a scene-by-scene
// fallback when that answer cannot be used. A price is a finite number of at least 0; anything else is an error
// for that scene, never a zero.
#include "Tessary/storyboard/rendering/StoryboardRendering.h"

#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/async/WhenAll.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/StoryboardProjectRules.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessary {

// One rate question of a batch: the quote's arguments and what the answer sets (called only while the rendering
// lives and the project is still open).
struct StoryboardRendering::RateQuestion {
    // Moved into the request by askRates, so it must not be read again from the question
    // afterwards.
    JSONValue::Object arguments;
    // Runs after a usable answer has come back; a question that fails leaves the stored rates
    // untouched.
    std::function<void(const JSONValue::Object &answer)> take;
};

namespace {

// Stored for a single scene whose entry arrived without a usable price, whereas the text below
// describes the whole snapshot.
const QString kNoPrice = QStringLiteral("The server did not return a price");
const QString kSomeUnpriced = QStringLiteral("The server could not price some scenes. Generation without a price is unavailable.");

// Text for showing, such as the engine's label. Ids go through idText instead, because they have
// to match the server's spelling exactly.
std::optional<QString> valueText(const JSONValue *value)
{
    if (value && (value->asString() || value->asNumber() || value->asBool()))
        return value->stringValue();
    return std::nullopt;
}

// Ids go back to the server: plain number text whatever the locale.
std::optional<QString> idText(const JSONValue *value)
{
    if (value && (value->asString() || value->asNumber() || value->asBool()))
        return value->plainText();
    return std::nullopt;
}

// The same word serves as the "include" value of the request and as the key under which a scene's
// entry holds its price, so the two cannot drift apart.
QString kindWord(StoryboardMediaType kind)
{
    return storyboardMediaTypeText(kind);
}

// Outcome of one scene's own quote in the fallback. Either credits or message is set: the message
// is written when the quote throws, before credits could be assigned.
struct SceneQuote {
    QString uid;
    std::optional<double> credits;
    std::optional<QString> message;
};

} // namespace

// Picks the scenes a batch would still have to make, in the order of the list. An audio kind
// passes both media checks, so there just the film membership counts.
QStringList batchSceneIDs(const std::vector<StoryboardScene> &scenes, StoryboardMediaType kind,
    const std::function<bool(const StoryboardScene &, StoryboardMediaType)> &isBusy, bool skipVoiceoverScenes)
{
    QStringList ids;
    for (const StoryboardScene &scene : scenes) {
        // Only an explicit false takes a scene out; a scene without the field belongs to the film.
        const auto inFilm = scene.cardFields.find(QStringLiteral("in_film"));
        if (inFilm != scene.cardFields.end() && inFilm->second == JSONValue(false))
            continue;
        const bool busy = isBusy && isBusy(scene, kind);
        // A scene that already has a clip needs no picture either, even when its own image is
        // missing.
        if (kind == StoryboardMediaType::image && (scene.hasImage || scene.hasVideo || busy))
            continue;
        // A scene with a picture but no clip stays in. Voiceover scenes are left out when the
        // caller asks for that.
        if (kind == StoryboardMediaType::video
            && (scene.hasVideo || busy || (skipVoiceoverScenes && scene.sceneType == QLatin1String("image_voiceover"))))
            continue;
        ids.append(scene.uid);
    }
    return ids;
}

// None when the tool hub is not attached or has no account. Prices are tied to this scope, so
// without it none is looked up or requested.
std::optional<QString> StoryboardRendering::accountScope() const
{
    const auto *hub = WorkspaceToolHub::of(*m_model);
    return hub ? hub->accountScope() : std::nullopt;
}

// Sets all three values before the signal, so a listener does not see a new price beside an old
// error.
void StoryboardRendering::setPricing(std::optional<StoryboardPricingSnapshot> pricing, bool loading,
    std::optional<QString> error)
{
    m_pricing = std::move(pricing);
    m_pricingLoading = loading;
    m_pricingError = std::move(error);
    emit pricingChanged();
}

// Looks up the last published snapshot and sends nothing. Account, storyboard and media kind must
// all still match, otherwise a price from a previous selection would be shown for this one.
std::optional<double> StoryboardRendering::quotedScenePrice(const StoryboardScene &scene, StoryboardMediaType kind,
    const std::optional<GenerationSourceOption> &source) const
{
    const auto scope = accountScope();
    const auto storyboardID = m_projects->selectedStoryboardID();
    if (!source || !source->isProjectEngine() || !m_pricing || !scope || !storyboardID || m_pricing->scope != *scope
        || m_pricing->projectID != *storyboardID || m_pricing->kind != kind)
        return std::nullopt;
    // A scene the snapshot does not know gives none rather than 0, which would read as free.
    const auto found = m_pricing->costs.find(scene.uid);
    return found == m_pricing->costs.end() ? std::nullopt : std::optional(found->second);
}

// An installed quoteSceneStart takes precedence over the editing feature. With neither, the
// returned function is empty, and callers must test it before calling.
std::function<QCoro::Task<double>(StoryboardScene, StoryboardMediaType)> StoryboardRendering::sceneStartQuote() const
{
    if (quoteSceneStart)
        return quoteSceneStart;
    // The returned function can outlive the feature, so it holds a weak pointer and tests it again
    // when it is called.
    const QPointer<StoryboardEditing> editing(StoryboardEditing::of(*m_model));
    if (!editing)
        return {};
    return [editing](StoryboardScene scene, StoryboardMediaType kind) -> QCoro::Task<double> {
        if (!editing)
            throw CancellationError();
        co_return co_await editing->quoteSceneStart(std::move(scene), kind);
    };
}

// Identifies a price by everything it depends on. The media fingerprint and the source identity
// are part of the key, so changing the scene's media or the source makes an earlier price
// unfindable without any clearing.
std::optional<SceneStartPriceKey> StoryboardRendering::sceneStartPriceKey(const StoryboardScene &scene,
    StoryboardMediaType kind, const std::optional<GenerationSourceOption> &source) const
{
    const auto scope = accountScope();
    const auto storyboardID = m_projects->selectedStoryboardID();
    if (!source || !source->isProjectEngine() || kind == StoryboardMediaType::audio || !scope || !storyboardID)
        return std::nullopt;
    return SceneStartPriceKey{*scope, *storyboardID, scene.uid, kind, source->identity(), sceneMediaFingerprint(scene)};
}

SceneStartPrice StoryboardRendering::sceneStartPrice(const StoryboardScene &scene, StoryboardMediaType kind,
    const std::optional<GenerationSourceOption> &source) const
{
    const auto key = sceneStartPriceKey(scene, kind, source);
    if (!key)
        return {};
    // An answer already kept, whatever its state, wins over a running question.
    const SceneStartPrice kept = m_startPrices.find(*key);
    if (kept.state != SceneStartPrice::State::none)
        return kept;
    const QString place = key->placeText();
    const auto asked = m_startPriceAsked.find(place);
    // Questions run per place, which is coarser than the key. If the scene changed meanwhile, the
    // running question belongs to an older key, and the new one must not be reported as being
    // asked.
    if (m_startPriceAsks.isRunning(place) && asked != m_startPriceAsked.end() && asked->second == *key)
        return {SceneStartPrice::State::asking, std::nullopt};
    return {};
}

// Can be called repeatedly, for example on each redraw: a key with a kept answer or a matching
// running question returns without sending anything.
void StoryboardRendering::askSceneStartPrice(const StoryboardScene &scene, StoryboardMediaType kind,
    const std::optional<GenerationSourceOption> &source)
{
    const auto key = sceneStartPriceKey(scene, kind, source);
    const auto quote = sceneStartQuote();
    if (!key || !quote || m_startPrices.has(*key)
        || sceneStartPrice(scene, kind, source).state == SceneStartPrice::State::asking)
        return;
    const QString place = key->placeText();
    // Recorded before the start, so sceneStartPrice can recognise the question as soon as it runs.
    m_startPriceAsked[place] = *key;
    // A price question: it never starts anything (the quote says "confirm": false).
    m_startPriceAsks.start(
        place,
        [quote, scene, kind](CancellationToken) { return shownSceneStartPrice(quote, scene, kind); },
        [this, key = *key, place](std::optional<double> credits) {
            // The mark is taken away before the signal, so listeners that query the state find the
            // answer and not a leftover question.
            m_startPriceAsked.erase(place);
            // The answer goes under the key that was asked, not the scene's present one, so a late
            // price cannot land on changed media.
            if (m_startPrices.answer(key, credits))
                emit sceneStartPricesChanged();
        });
}

// Fills the shared snapshot page by page. True means at least one scene entry was read and the
// paging ended normally; false sends refreshStoryboardPricing to the fallback. Exceptions from the
// call itself are not turned into false but reach that caller's handler.
QCoro::Task<bool> StoryboardRendering::quoteStoryboardPages(std::shared_ptr<MCPClient> client,
    WorkspaceConfiguration workspace, QString storyboardID, StoryboardMediaType kind,
    std::shared_ptr<StoryboardPricingSnapshot> snapshot, CancellationToken token)
{
    QPointer<StoryboardRendering> self(this);
    qint64 rowOffset = 0;
    qint64 answered = 0;
    int pages = 0;
    // The film has so many scenes (as loaded, or as the project list counts them): an answer that offers further
    // pages beyond them, or beyond the page limit, is not followed, and the scenes are priced one by one instead.
    qint64 filmScenes = qint64(m_projects->storyboardScenes().size());
    // The larger count is used, because the loaded list may hold fewer scenes than the project
    // has.
    if (const StoryboardProject *project = m_projects->selectedStoryboardProject(); project && project->id == storyboardID)
        filmScenes = std::max(filmScenes, project->sceneCount);
    const QString tool = storyboardToolName(workspace, QStringLiteral("quoteGeneration"), QStringLiteral("quote_generation"));
    while (true) {
        token.throwIfCancelled();
        JSONValue::Object arguments{
            {QStringLiteral("storyboard_id"), JSONValue(storyboardID)},
            {QStringLiteral("include"), JSONValue(JSONValue::Array{JSONValue(kindWord(kind))})},
            {QStringLiteral("scope"), JSONValue(QStringLiteral("everything"))},
        };
        // The first page is requested without an offset; later ones carry the value the previous
        // answer gave.
        if (rowOffset > 0)
            arguments[QStringLiteral("row_offset")] = JSONValue(static_cast<double>(rowOffset));
        auto calling = m_projects->callTool(client, StoryboardToolCall{tool, arguments, 20.0, true, false}, token);
        const MCPCallResult result = co_await calling;
        if (!self || !m_projects)
            throw CancellationError();
        // A refusal by the tool or an unreadable answer is no reason to give up on prices, so both
        // lead to the fallback.
        if (result.isError)
            co_return false;
        JSONValue::Object page;
        try {
            page = storyboardObject(result);
        } catch (...) {
            co_return false;
        }
        // Must stay alive while the entries are read, since the scenes pointer refers into it.
        const JSONValue pageValue(page);
        const JSONValue::Array *scenes = pageValue["scenes"].asArray();
        if (!scenes)
            co_return false;
        ++pages;

        // Balance, resolutions and engine describe the whole quote, so the first page sets them
        // and later pages cannot overwrite them.
        if (rowOffset == 0) {
            snapshot->balance = nonNegativeNumber(pageValue["balance_credits"]);
            const JSONValue &engine = pageValue["engine"];
            snapshot->resolutions.clear();
            snapshot->engine.reset();
            if (engine.asObject()) {
                // The list inside "limits" is preferred; the one directly on the engine is used
                // when that is missing.
                const JSONValue *limits = engine.find("limits");
                const JSONValue *resolutions = limits && limits->asObject() && limits->find("resolutions")
                    ? limits->find("resolutions")
                    : engine.find("resolutions");
                if (resolutions && resolutions->asArray()) {
                    for (const JSONValue &each : *resolutions->asArray()) {
                        if (const auto text = idText(&each))
                            snapshot->resolutions.append(*text);
                    }
                }
                snapshot->engine = valueText(engine.find("label"));
                if (!snapshot->engine)
                    snapshot->engine = valueText(engine.find("name"));
            }
            // Pictures show the provider named by the first scene in place of the engine read
            // above. With no scenes, or no provider, the name is cleared.
            if (kind == StoryboardMediaType::image) {
                const JSONValue &first = scenes->empty() ? JSONValue() : scenes->front();
                snapshot->engine = valueText(first["image"].find("provider"));
            }
        }

        for (const JSONValue &entry : *scenes) {
            if (!entry.asObject())
                continue;
            const auto uid = idText(entry.find("uid"));
            if (!uid)
                continue;
            const auto price = priceCredits(entry[kindWord(kind)]["credits_if_reshot"]);
            if (price) {
                // Writing one map and clearing the other keeps a scene from being both priced and
                // failed when it turns up on two pages.
                snapshot->costs[*uid] = *price;
                snapshot->errors.erase(*uid);
            } else {
                snapshot->errors[*uid] = m_model->localized(kNoPrice);
            }
            // Counts unpriced scenes and repeats as well, because the sum measures how much the
            // server has sent, not how much was priced.
            ++answered;
        }

        const auto next = pageValue["next_row_offset"].doubleValue();
        if (next && std::isfinite(*next)) {
            const double whole = std::trunc(*next);
            // The offset has to move forward, or the same page would be fetched endlessly. At
            // offset 40, a next value of 40.7 is cut to 40 and ends the paging, while 80
            // continues. The upper bound keeps the cast within the range of qint64.
            if (whole > static_cast<double>(rowOffset) && whole < 9.0e18) {
                // With 30 scenes in the film, an offer of more after 30 entries is still followed,
                // but after 31 it is not.
                if (pages >= kPricingPageLimit || answered > filmScenes)
                    co_return false;
                rowOffset = static_cast<qint64>(whole);
                continue;
            }
        }
        // A first page without usable entries gives false, so an empty answer is not mistaken for
        // a priced film.
        co_return answered > 0;
    }
}

// Runs one pricing pass: clear the old state, quote by pages, fall back to single scenes if
// needed, then publish everything at once. A newer pass takes over by replacing the request id,
// after which this one can no longer publish its snapshot or error.
QCoro::Task<> StoryboardRendering::refreshStoryboardPricing(StoryboardMediaType kind, CancellationToken token)
{
    QPointer<StoryboardRendering> self(this);
    const QUuid passID = QUuid::createUuid();
    m_pricingRequestID = passID;
    m_resolutionRates.clear();
    m_engineRates.clear();
    m_imageEngineRates.clear();
    // The marks have to go together with the rates; otherwise the load methods would regard the
    // cleared rates as already asked and never fill them again.
    m_resolutionRatesAsked.clear();
    m_engineRatesAsked.clear();
    emit ratesChanged();
    // Cleared before the conditions are tested, so returning early leaves no price from an earlier
    // selection on show.
    setPricing(std::nullopt, false, std::nullopt);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const auto storyboardID = m_projects->selectedStoryboardID();
    const auto scope = accountScope();
    if (!workspace || !storyboardID || !scope || kind == StoryboardMediaType::audio)
        co_return;
    setPricing(std::nullopt, true, std::nullopt);

    // A working copy that survives the suspensions. Nobody sees it until it is copied into
    // m_pricing near the end.
    auto snapshot = std::make_shared<StoryboardPricingSnapshot>();
    snapshot->scope = *scope;
    snapshot->projectID = *storyboardID;
    snapshot->kind = kind;
    snapshot->fetchedAt = m_model->now();
    const auto busy = [this](const StoryboardScene &scene, StoryboardMediaType media) {
        return m_projects && m_projects->isSceneBusy(scene, media);
    };
    snapshot->batchSceneIDs = batchSceneIDs(m_projects->storyboardScenes(), kind, busy);
    // Copies the scenes, because the project's own list may be replaced while the quotes are
    // awaited.
    const std::vector<StoryboardScene> batchScenes = [&] {
        std::vector<StoryboardScene> found;
        for (const StoryboardScene &scene : m_projects->storyboardScenes()) {
            if (snapshot->batchSceneIDs.contains(scene.uid))
                found.push_back(scene);
        }
        return found;
    }();

    // The pass may publish while it is the newest and the account and storyboard are still those
    // it started with.
    const auto isCurrent = [this, passID, snapshot] {
        const auto nowScope = accountScope();
        const auto nowStoryboard = m_projects->selectedStoryboardID();
        return m_pricingRequestID == passID && nowScope && *nowScope == snapshot->scope && nowStoryboard
            && *nowStoryboard == snapshot->projectID;
    };
    // An overtaken pass must not switch off loading, since that state now belongs to its
    // successor.
    const auto plainEnding = [this, passID] {
        if (m_pricingRequestID == passID) {
            m_pricingLoading = false;
            emit pricingChanged();
        }
    };

    try {
        auto connecting = m_projects->storyboardClient(*workspace);
        const std::shared_ptr<MCPClient> client = co_await connecting;
        if (!self || !m_projects)
            co_return;
        auto paging = quoteStoryboardPages(client, *workspace, *storyboardID, kind, snapshot, token);
        const bool priced = co_await paging;
        if (!self || !m_projects)
            co_return;
        if (!priced) {
            std::vector<StoryboardScene> candidates;
            for (const StoryboardScene &scene : batchScenes) {
                // Checked again because a scene may have started generating while the pages were
                // being fetched.
                if (!m_projects->isSceneBusy(scene, kind))
                    candidates.push_back(scene);
            }
            // Limits how many quotes are open at once. With a chunk of 4, ten candidates would go
            // out as 4, 4 and 2, each group waiting for the one before.
            for (std::size_t start = 0; start < candidates.size(); start += kPricingChunk) {
                token.throwIfCancelled();
                // Stops asking between chunks once the result could not be published any more.
                if (!isCurrent()) {
                    plainEnding();
                    co_return;
                }
                std::vector<QCoro::Task<SceneQuote>> quotes;
                for (std::size_t index = start; index < std::min(candidates.size(), start + kPricingChunk); ++index) {
                    // The lambda captures nothing and takes its values as parameters: those live
                    // in the coroutine's own frame, while captures would vanish with the temporary
                    // lambda as soon as the task is stored.
                    quotes.push_back([](QPointer<StoryboardRendering> self, StoryboardScene scene,
                                         StoryboardMediaType kind) -> QCoro::Task<SceneQuote> {
                        SceneQuote answer{scene.uid, std::nullopt, std::nullopt};
                        try {
                            if (!self)
                                throw CancellationError();
                            const auto quote = self->sceneStartQuote();
                            if (!quote)
                                throw MCPClientError::invalidResponse();
                            auto asking = quote(scene, kind);
                            answer.credits = co_await asking;
                        } catch (...) {
                            // Every exception is turned into this scene's message, so one failed
                            // quote does not discard its neighbours' prices.
                            answer.message = connectionErrorText(std::current_exception());
                        }
                        co_return answer;
                    }(QPointer<StoryboardRendering>(this), candidates[index], kind));
                }
                auto chunk = whenAll(std::move(quotes));
                const std::vector<SceneQuote> answers = co_await chunk;
                if (!self || !m_projects)
                    co_return;
                for (const SceneQuote &answer : answers) {
                    // The single quote overrides whatever an abandoned paging left for this scene.
                    // A failure also removes the earlier price, so a scene is never shown with a
                    // cost and an error together.
                    if (answer.credits)
                        snapshot->costs[answer.uid] = *answer.credits;
                    else
                        snapshot->costs.erase(answer.uid);
                    if (answer.message)
                        snapshot->errors[answer.uid] = *answer.message;
                    else
                        snapshot->errors.erase(answer.uid);
                }
            }
        }
        if (!isCurrent()) {
            plainEnding();
            co_return;
        }
        // A pass cancelled late still publishes nothing: the exception jumps over the assignments
        // to the handler below.
        token.throwIfCancelled();
        m_pricing = *snapshot;
        // The error stands beside the prices, so scenes that were priced keep their figures even
        // when others failed.
        if (!snapshot->errors.empty())
            m_pricingError = m_model->localized(kSomeUnpriced);
        // An answer without a balance leaves the published one alone instead of blanking it.
        if (snapshot->balance && publishStoryChatBalance)
            publishStoryChatBalance(snapshot->balance);
    } catch (...) {
        if (!self || !m_projects)
            co_return;
        // Rethrown to tell the kinds apart: cancellation ends without a message, anything else
        // becomes the pricing error, provided no newer pass has started.
        try {
            std::rethrow_exception(std::current_exception());
        } catch (const CancellationError &) {
        } catch (...) {
            if (m_pricingRequestID == passID)
                m_pricingError = connectionErrorText(std::current_exception());
        }
    }
    // Sends the signal for the snapshot or error assigned above, which were set silently, so
    // listeners get the result and the end of loading in one step.
    plainEnding();
}

// --- Rates

QCoro::Task<std::optional<StoryboardRendering::RateRoad>> StoryboardRendering::rateRoad()
{
    // Finds what a rate question needs: storyboard, client and tool name. Anything missing gives
    // none, and the rates then simply stay unknown.
    QPointer<StoryboardRendering> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    const auto storyboardID = m_projects->selectedStoryboardID();
    if (!workspace || !storyboardID)
        co_return std::nullopt;
    auto connecting = m_projects->storyboardClientOrNone(*workspace);
    std::shared_ptr<MCPClient> client = co_await connecting;
    if (!self || !m_projects || !client)
        co_return std::nullopt;
    const QString tool = storyboardToolName(*workspace, QStringLiteral("quoteGeneration"), QStringLiteral("quote_generation"));
    // Carries the id read before connecting. askRate compares it with the open storyboard, so a
    // switch made in the meantime is noticed.
    RateRoad road{*storyboardID, std::move(client), tool};
    co_return road;
}

// Rates are optional extras: a refusal, an exception or a closed project all come back as none,
// with nothing shown to the person.
QCoro::Task<std::optional<JSONValue::Object>> StoryboardRendering::askRate(std::shared_ptr<MCPClient> client,
    QString tool, JSONValue::Object arguments, QString storyboardID)
{
    QPointer<StoryboardRendering> self(this);
    std::optional<JSONValue::Object> answer;
    try {
        auto calling = m_projects->callTool(std::move(client), StoryboardToolCall{tool, arguments, 20.0, true, true}, {});
        const MCPCallResult result = co_await calling;
        if (!self || result.isError)
            co_return std::nullopt;
        answer = storyboardObject(result);
    } catch (...) {
        co_return std::nullopt;
    }
    // A rate of a project no longer open is dropped.
    if (m_projects->selectedStoryboardID() != storyboardID)
        co_return std::nullopt;
    co_return answer;
}

QCoro::Task<> StoryboardRendering::loadResolutionRates(QStringList resolutions)
{
    // This runs once a client has been found. A failed connection therefore marks nothing, and a
    // later call can ask again.
    auto asking = askRates([this, resolutions](const QString &storyboardID) {
        QStringList fresh;
        for (const QString &resolution : resolutions) {
            const QString key = storyboardID + QLatin1Char('|') + resolution;
            // The marks are set after this loop, so a repeat within the list has to be caught
            // through fresh: "720p" given twice is asked once.
            if (resolution.isEmpty() || m_resolutionRatesAsked.contains(key) || fresh.contains(resolution))
                continue;
            fresh.append(resolution);
        }
        // Marked before anything is sent: a call that starts meanwhile does not ask again.
        for (const QString &resolution : fresh)
            m_resolutionRatesAsked.insert(storyboardID + QLatin1Char('|') + resolution);
        std::vector<RateQuestion> questions;
        for (const QString &resolution : fresh) {
            JSONValue::Object arguments{
                {QStringLiteral("storyboard_id"), JSONValue(storyboardID)},
                {QStringLiteral("include"), JSONValue(JSONValue::Array{JSONValue(QStringLiteral("video"))})},
                {QStringLiteral("scope"), JSONValue(QStringLiteral("everything"))},
                {QStringLiteral("resolution"), JSONValue(resolution)},
            };
            questions.push_back({std::move(arguments), [this, resolution](const JSONValue::Object &answer) {
                                     // An answer without a cost for this resolution stores
                                     // nothing. Its mark remains, so the question is not repeated
                                     // until a pricing refresh clears the marks.
                                     if (const auto rate = StoryboardPricingSnapshot::costAtResolution(answer, resolution)) {
                                         m_resolutionRates[resolution] = *rate;
                                         emit ratesChanged();
                                     }
                                 }});
        }
        return questions;
    });
    co_await asking;
}

// Video engines and image providers share one round of questions; the kind travels with each id to
// choose the request field and the map for the answer.
QCoro::Task<> StoryboardRendering::loadEngineRates(QStringList videoEngines, QStringList imageProviders)
{
    auto asking = askRates([this, videoEngines, imageProviders](const QString &storyboardID) {
        std::vector<std::pair<QString, QString>> pairs;
        for (const QString &engine : videoEngines)
            pairs.emplace_back(QStringLiteral("video"), engine);
        for (const QString &provider : imageProviders)
            pairs.emplace_back(QStringLiteral("image"), provider);
        std::vector<std::pair<QString, QString>> fresh;
        for (const auto &[kind, id] : pairs) {
            // The kind is part of the key, so an id used both as a video engine and as an image
            // provider is asked for each.
            const QString key = storyboardID + QLatin1Char('|') + kind + QLatin1Char('|') + id;
            if (m_engineRatesAsked.contains(key))
                continue;
            // Marked inside the loop, which also filters out an id listed twice.
            m_engineRatesAsked.insert(key);
            fresh.emplace_back(kind, id);
        }
        std::vector<RateQuestion> questions;
        for (const auto &[kind, id] : fresh) {
            const bool video = kind == QLatin1String("video");
            JSONValue::Object arguments{
                {QStringLiteral("storyboard_id"), JSONValue(storyboardID)},
                {QStringLiteral("include"), JSONValue(JSONValue::Array{JSONValue(kind)})},
                {QStringLiteral("scope"), JSONValue(QStringLiteral("everything"))},
                {video ? QStringLiteral("engine") : QStringLiteral("image_provider"), JSONValue(id)},
            };
            // Kind and id are copied into the callback, since the list they come from is gone when
            // the answer arrives.
            questions.push_back({std::move(arguments), [this, kind = kind, id = id](const JSONValue::Object &answer) {
                                     if (const auto rate = StoryboardPricingSnapshot::parseQuote(answer, kind, id)) {
                                         (kind == QLatin1String("video") ? m_engineRates : m_imageEngineRates)[id] = *rate;
                                         emit ratesChanged();
                                     }
                                 }});
        }
        return questions;
    });
    co_await asking;
}

// Shared path of both load methods: find the connection, let the caller build its questions for
// that storyboard, then send them side by side.
QCoro::Task<> StoryboardRendering::askRates(
    std::function<std::vector<RateQuestion>(const QString &storyboardID)> questionsFor)
{
    QPointer<StoryboardRendering> self(this);
    auto finding = rateRoad();
    const std::optional<RateRoad> road = co_await finding;
    if (!self || !road)
        co_return;
    // Built without a suspension between testing and setting the marks, so two overlapping loads
    // cannot both claim the same rate.
    std::vector<RateQuestion> questions = questionsFor(road->storyboardID);
    std::vector<QCoro::Task<>> children;
    for (RateQuestion &question : questions) {
        children.push_back(
            [](QPointer<StoryboardRendering> self, RateRoad road, RateQuestion question) -> QCoro::Task<> {
                // Each child holds its own weak pointer and tests it before asking and again
                // before taking, because take writes to members of the rendering.
                if (!self)
                    co_return;
                auto asking = self->askRate(road.client, road.tool, std::move(question.arguments), road.storyboardID);
                const auto answer = co_await asking;
                if (!self || !answer)
                    co_return;
                question.take(*answer);
            }(self, *road, std::move(question)));
    }
    // Waits for all the children, so the caller's task ends when the last question is settled; the
    // rates themselves appear one by one as their answers come in.
    auto all = whenAll(std::move(children));
    co_await all;
}

} // namespace tessary
