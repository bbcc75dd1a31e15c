#include "Tessary/app/PaidRoadFollowers.h"

#include "Tessary/app/ViewCatalogPlaces.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/create/home/TrendSheetModel.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/generation/runs/KeptCalls.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidFollowers.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/music/tracks/MusicActionRun.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicVoiceWork.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/ThrownText.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/tools/runs/ToolRunModel.h"

#include <QPointer>

#include <algorithm>

namespace tessary {

namespace {

using Answer = std::optional<JSONValue::Object>;

// A member of the answer as the text its follower reads (an id's plain form); none when it names nothing.
std::optional<QString> named(const Answer &answer, const char *name)
{
    if (!answer)
        return std::nullopt;
    const auto found = answer->find(QString::fromLatin1(name));
    if (found == answer->end())
        return std::nullopt;
    std::optional<QString> text = found->second.asString() ? found->second.asString() : found->second.plainText();
    if (!text || text->trimmed().isEmpty() || found->second.asBool().has_value())
        return std::nullopt;
    return text->trimmed();
}

QString language(const AppModel &model)
{
    return model.environment().interfaceLanguage ? model.environment().interfaceLanguage() : QStringLiteral("en");
}

// What the road's work is called where Activity names it.
QString workOf(const AppModel &model, const ConfirmedCallReceipt &sent)
{
    return keptCallWorkTitle(sent, language(model));
}

// Reads the film a receipt's work lives in again, when it is the one open (the pages that show it read the film);
// a film not open is read when it opens. Then starts the polling of what is still being made in it.
QCoro::Task<bool> readFilmAgain(QPointer<AppModel> model, ConfirmedCallReceipt sent)
{
    StoryboardProjects *projects = model ? StoryboardProjects::of(*model) : nullptr;
    const std::optional<QString> film = sent.film ? sent.film
        : sent.storyboardTarget ? std::optional(sent.storyboardTarget->storyboardID)
                                : std::nullopt;
    if (!projects || !film || model->openStoryboard().selectedStoryboardID() != *film)
        co_return false;
    QPointer<StoryboardProjects> held(projects);
    auto loading = projects->loadStoryboard(*film, projects->selectedStoryboardSceneID(), true);
    co_await std::move(loading);
    if (!held)
        co_return false;
    held->startStoryboardGenerationPolling(*film, sent.scene);
    co_return true;
}

// A follower that reads the work's film again; once read, Activity says it went through, what it was charged, and
// where it shows (`where`).
PaidFollowers::Follower filmFollower(AppModel &model, const char *where)
{
    return [model = QPointer<AppModel>(&model), where](const ConfirmedCallReceipt &sent, const Answer &) {
        [](QPointer<AppModel> model, ConfirmedCallReceipt sent, const char *where) -> QCoro::Task<> {
            co_await readFilmAgain(model, sent);
            if (!model)
                co_return;
            if (PaidFollowers *followers = PaidFollowers::of(&model->savedWork()))
                followers->ended(sent.id, keptCallOutcomeText(PaidCallEnd::answered, nullptr, sent, language(*model))
                        + u' ' + model->localized(QString::fromUtf8(where)));
        }(model, sent, where);
    };
}

// A follower that reads again what the road's page reads (`read`, none when what it reads is not there) and then
// says that the work went through and where it shows (`where`, of the work's title).
using Reading = std::function<std::optional<QCoro::Task<>>(AppModel &)>;
PaidFollowers::Follower readingFollower(AppModel &model, Reading read, const char *where)
{
    return [model = QPointer<AppModel>(&model), read = std::move(read), where](const ConfirmedCallReceipt &sent, const Answer &) {
        [](QPointer<AppModel> model, Reading read, ConfirmedCallReceipt sent, const char *where) -> QCoro::Task<> {
            std::optional<QCoro::Task<>> reading = model ? read(*model) : std::nullopt;
            if (!reading)
                co_return;
            co_await std::move(*reading);
            if (model)
                PaidFollowers::of(&model->savedWork())->ended(sent.id,
                    model->localized(QString::fromUtf8(where)).arg(workOf(*model, sent)));
        }(model, read, sent, where);
    };
}

// The tool road: the run its answer names, followed by the tool's sheet model (the sheet's own, when one is open or
// kept; else the one the sheet opens with).
void followToolRun(AppModel &model, const ConfirmedCallReceipt &sent, const Answer &answer)
{
    PaidFollowers *followers = PaidFollowers::of(&model.savedWork());
    CatalogueService *catalogue = CatalogueService::of(model);
    if (!catalogue || !followers)
        return;
    ToolOutcome outcome;
    try {
        outcome = catalogue->toolOutcome(answer.value_or(JSONValue::Object{}), std::nullopt, std::nullopt);
    } catch (...) {
        followers->ended(sent.id, thrownText<>(std::current_exception(), QString()));
        return;
    }
    const QString sheetID = sent.roadKey.value_or(QString());
    ToolRunModel *run = nullptr;
    for (ToolRunModel *each : model.findChildren<ToolRunModel *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (each->objectName().startsWith(QStringLiteral("toolRun:") + sheetID + u'|')) {
            run = each;
            break;
        }
    }
    if (!run) {
        std::optional<ToolRunSource> source;
        const auto member = [&](const char *name) {
            const auto found = sent.arguments.find(QString::fromLatin1(name));
            return found == sent.arguments.end() ? std::nullopt : found->second.asString();
        };
        if (const std::optional<QString> slug = member("slug")) {
            const auto &effects = catalogue->effects();
            const auto effect = std::find_if(effects.begin(), effects.end(), [&](const CatalogEffect &each) { return each.slug == *slug; });
            if (effect != effects.end())
                source = ToolRunSource::effect(*effect);
        } else if (const std::optional<QString> tool = member("tool")) {
            const auto &tools = catalogue->catalogTools();
            const auto found = std::find_if(tools.begin(), tools.end(), [&](const CatalogTool &each) { return each.id == *tool; });
            if (found != tools.end())
                source = ToolRunSource::tool(*found);
        }
        if (!source) {
            // The catalogue does not list the tool now: a run of a kind My work keeps waits in the recovery queue.
            if (outcome.which == ToolOutcome::Case::running) {
                GenerationRuns *runs = GenerationRuns::of(model);
                const ToolRunJob job{outcome.runID, outcome.kind, sent.prompt, sent.providerID, sent.providerName,
                    model.configuration().revision};
                if (const auto pending = runs ? toolRunPendingGeneration(job, QUuid::createUuid(), model.now()) : std::nullopt)
                    runs->addPendingGeneration(*pending);
            }
            followers->ended(sent.id, model.localized(QStringLiteral("%1 went through: its result is in My work once it is done."))
                .arg(workOf(model, sent)));
            return;
        }
        run = viewcatalog::toolRunModelOf(model, *catalogue, *source, {});
    }
    run->followStarted(std::move(outcome), sent.id, sent.prompt);
}

void followTrend(AppModel &model, const ConfirmedCallReceipt &sent, const Answer &answer)
{
    const std::optional<QString> job = named(answer, "job_id");
    const QString slug = sent.roadKey.value_or(QString());
    TrendSheetModel *sheet = TrendSheetModel::live(model, slug);
    if (!sheet) {
        if (CatalogueService *catalogue = CatalogueService::of(model)) {
            const auto &trends = catalogue->trends();
            const auto trend = std::find_if(trends.begin(), trends.end(), [&](const AppTrend &each) { return each.slug == slug; });
            if (trend != trends.end())
                sheet = TrendSheetModel::forTrend(model, *trend);
        }
    }
    if (job && sheet) {
        sheet->followJob(*job, sent.id);
        return;
    }
    // The trend is not listed now: its video is collected by the recovery queue into My work.
    if (job) {
        if (GenerationRuns *runs = GenerationRuns::of(model)) {
            PendingGeneration pending;
            pending.id = QUuid::createUuid();
            pending.createdAt = model.now();
            pending.providerID = sent.providerID;
            pending.providerName = sent.providerName;
            pending.kind = CreationKind::video;
            pending.prompt = sent.prompt;
            pending.jobID = *job;
            pending.statusToolName = QStringLiteral("video_result");
            pending.statusArguments = JSONValue::Object{{QStringLiteral("job_id"), JSONValue(*job)}};
            pending.configurationRevision = model.configuration().revision;
            pending.keepsStatusTool = true;
            runs->addPendingGeneration(pending);
        }
    }
    if (PaidFollowers *followers = PaidFollowers::of(&model.savedWork()))
        followers->ended(sent.id, model.localized(QStringLiteral("%1 went through: its video is in My work once it is done."))
            .arg(workOf(model, sent)));
}

void followMusicAction(AppModel &model, const ConfirmedCallReceipt &sent, const Answer &answer)
{
    MusicOperations *music = MusicOperations::of(model);
    const QStringList key = sent.roadKey.value_or(QString()).split(u'|');
    const std::optional<MusicTrackAction> action = key.size() == 2 ? MusicTrackAction::fromRawValue(key[1]) : std::nullopt;
    std::optional<GeneratedAsset> track;
    if (music && action) {
        for (const GeneratedAsset &each : music->audioAssets()) {
            if (each.id.toString(QUuid::WithoutBraces) == key[0])
                track = each;
        }
    }
    if (!track) {
        if (PaidFollowers *followers = PaidFollowers::of(&model.savedWork()))
            followers->ended(sent.id, model.localized(QStringLiteral("%1 went through: it will appear in My tracks when done."))
                .arg(workOf(model, sent)));
        return;
    }
    music->shownActionRun(*track, *action)->takeAnswer(answer.value_or(JSONValue::Object{}), sent.id);
}

} // namespace

void followPaidRoads(AppModel &model)
{
    PaidFollowers *followers = PaidFollowers::of(&model.savedWork());
    if (!followers)
        return;
    QPointer<AppModel> held(&model);
    const auto on = [held](void (*follow)(AppModel &, const ConfirmedCallReceipt &, const Answer &)) {
        return [held, follow](const ConfirmedCallReceipt &sent, const Answer &answer) {
            if (held)
                follow(*held, sent, answer);
        };
    };
    followers->setFollower(QStringLiteral("tool"), on(&followToolRun));
    followers->setFollower(QStringLiteral("trend"), on(&followTrend));
    followers->setFollower(QStringLiteral("music.action"), on(&followMusicAction));
    followers->setFollower(QStringLiteral("music.lyrics"), [held](const ConfirmedCallReceipt &sent, const Answer &answer) {
        if (MusicOperations *music = held ? MusicOperations::of(*held) : nullptr)
            music->lyricsRun()->takeAnswer(answer.value_or(JSONValue::Object{}), sent.id);
    });
    // A voice: watched until it is trained, as after its sheet's own start (the sheet open over it shows the watch).
    followers->setFollower(QStringLiteral("music.voice"), [held](const ConfirmedCallReceipt &sent, const Answer &answer) {
        MusicOperations *music = held ? MusicOperations::of(*held) : nullptr;
        if (!music)
            return;
        const auto name = sent.arguments.find(QStringLiteral("name"));
        std::optional<QString> id = named(answer, "id");
        if (!id)
            id = named(answer, "voice_id");
        music->voiceWatch()->start(id, name == sent.arguments.end() ? QString() : name->second.asString().value_or(QString()));
        PaidFollowers::of(&held->savedWork())->ended(sent.id,
            held->localized(QStringLiteral("%1 went through: the voice is listed among your voices once it is trained."))
                .arg(workOf(*held, sent)));
    });
    followers->setFollower(QStringLiteral("scene.start"), [held](const ConfirmedCallReceipt &sent, const Answer &) {
        GenerationRuns *runs = held ? GenerationRuns::of(*held) : nullptr;
        if (!runs || !sent.storyboardTarget)
            return;
        [](QPointer<GenerationRuns> runs, StoryboardAttachmentTarget target, QUuid receipt) -> QCoro::Task<> {
            if (runs)
                co_await runs->followSceneStart(std::move(target), receipt);
        }(QPointer<GenerationRuns>(runs), *sent.storyboardTarget, sent.id);
    });
    // The turn of a film's action is followed to its end by the road's own sender (its button, Activity); what it
    // made shows once the film is read again.
    followers->setFollower(QStringLiteral("scene.paid"), filmFollower(model, "It shows in its film."));
    followers->setFollower(QStringLiteral("scene.prepare"), filmFollower(model, "It shows in its film once it is done."));
    followers->setFollower(QStringLiteral("scene.shoot"), filmFollower(model, "It shows in its film once it is shot."));
    followers->setFollower(QStringLiteral("agent.run"), filmFollower(model, "Its scenes show in the film as they are shot."));
    // The general chat's messages and proposals: the open thread is read again, which shows the answer and follows a
    // proposal's job.
    const auto chatFollower = [held](const ConfirmedCallReceipt &sent, const Answer &) {
        if (!held)
            return;
        if (auto *chat = GeneralChat::GeneralChatController::of(*held))
            chat->windowActivated();
        PaidFollowers::of(&held->savedWork())->ended(sent.id,
            held->localized(QStringLiteral("%1 went through: its answer shows in its chat.")).arg(workOf(*held, sent)));
    };
    followers->setFollower(QStringLiteral("chat.send"), chatFollower);
    followers->setFollower(QStringLiteral("chat.proposal"), chatFollower);
    // A film's director: the film's chat open over the message takes its turn up as it is handed over and follows it
    // (StoryChatSession); one not open reads its thread as it opens. A decision's turn shows in the film's chat.
    const auto filmChatFollower = [held](const ConfirmedCallReceipt &sent, const Answer &) {
        if (held)
            PaidFollowers::of(&held->savedWork())->ended(sent.id,
                held->localized(QStringLiteral("%1 went through: the director's answer shows in the film's chat.")).arg(workOf(*held, sent)));
    };
    followers->setFollower(QStringLiteral("storychat.message"), filmChatFollower);
    followers->setFollower(QStringLiteral("director.stop"), filmChatFollower);
    // A new film: the films listed again and the new one opened, as the wizard's own creation opens it.
    followers->setFollower(QStringLiteral("storyboard.create"), [held](const ConfirmedCallReceipt &sent, const Answer &answer) {
        [](QPointer<AppModel> model, ConfirmedCallReceipt sent, std::optional<QString> film) -> QCoro::Task<> {
            QPointer<StoryboardProjects> projects = model ? StoryboardProjects::of(*model) : nullptr;
            if (!projects)
                co_return;
            co_await projects->loadStoryboardProjects();
            if (!projects || !model)
                co_return;
            const std::vector<StoryboardProject> &listed = projects->storyboardProjects();
            const auto made = film ? std::find_if(listed.begin(), listed.end(),
                                         [&](const StoryboardProject &each) { return each.id == *film; })
                                   : listed.end();
            if (made != listed.end()) {
                const StoryboardProject opened = *made;
                co_await projects->selectStoryboard(opened);
            }
            if (model)
                PaidFollowers::of(&model->savedWork())->ended(sent.id,
                    model->localized(QStringLiteral("%1 went through: the new film is open among your films.")).arg(workOf(*model, sent)));
        }(held, sent, named(answer, "storyboard_id"));
    });
    followers->setFollower(QStringLiteral("create.improvePrompt"), [held](const ConfirmedCallReceipt &sent, const Answer &answer) {
        if (!held)
            return;
        // The page's words are the person's: the improvement is said here, for them to take.
        const std::optional<QString> improved = named(answer, "enhanced_prompt");
        PaidFollowers::of(&held->savedWork())->ended(sent.id, improved
                ? held->localized(QStringLiteral("The improved prompt: “%1”")).arg(*improved)
                : held->localized(QStringLiteral("The server returned no improved prompt.")));
    });
    followers->setFollower(QStringLiteral("plan"), readingFollower(model, [](AppModel &model) -> std::optional<QCoro::Task<>> {
        Credits *credits = Credits::of(model);
        if (!credits)
            return std::nullopt;
        return [](QPointer<Credits> credits) -> QCoro::Task<> {
            if (credits)
                (void)co_await credits->refreshBalance();
        }(QPointer<Credits>(credits));
    }, "%1 went through: Plans and credits shows your plan as it is now."));
#ifndef NDEBUG
    for (const QString &road : paidAnswerRoads()) {
        if (!followers->hasFollower(road))
            qCWarning(lcGeneration) << "the paid road" << road << "has no follower";
    }
#endif
}

} // namespace tessary
