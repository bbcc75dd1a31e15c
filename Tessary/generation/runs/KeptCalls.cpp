#include "Tessary/generation/runs/KeptCalls.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <utility>

namespace tessary {

namespace {

QString text(const char *english, const QString &language)
{
    return applicationText(QString::fromUtf8(english), language);
}

// A film's production action by what it makes.
QString actionTitle(const QString &action, const QString &language)
{
    static const std::pair<const char *, const char *> names[] = {{"translate_project", "Translation"},
        {"generate_reference", "Reference"}, {"prepare_scene", "Scene preparation"},
        {"regenerate_script", "New script"}, {"generate_all", "Whole film"}, {"narration", "Narration"},
        {"generate_narration", "Narration"}, {"voice_over", "Voice-over"}};
    for (const auto &[name, title] : names) {
        if (action == QLatin1String(name))
            return text(title, language);
    }
    return action.isEmpty() ? text("Film action", language) : readableModelValue(action);
}

QString roadTitle(const ConfirmedCallReceipt &receipt, const QString &language)
{
    const QString &road = *receipt.road;
    if (road == QLatin1String("scene.paid")) {
        const auto action = receipt.arguments.find(QStringLiteral("action"));
        return actionTitle(action == receipt.arguments.end() ? QString() : action->second.plainText().value_or(QString()),
            language);
    }
    static const std::pair<const char *, const char *> names[] = {{"scene.start", "Scene start"},
        {"scene.shoot", "Scene shot"}, {"create.improvePrompt", "Prompt improvement"},
        {"storyboard.create", "New storyboard"}, {"chat.send", "Chat message"}, {"chat.proposal", "Chat proposal"},
        {"storychat.message", "Message to the director"}, {"director.stop", "Director's decision"},
        {"agent.run", "Director's run"}, {"tool", "Tool run"}, {"trend", "Trend"}, {"plan", "Plan change"},
        {"music.action", "Music action"}, {"music.voice", "Voice creation"}, {"music.lyrics", "Lyrics"}};
    for (const auto &[name, title] : names) {
        if (road == QLatin1String(name))
            return text(title, language);
    }
    return readableModelValue(QString(road).replace(u'.', u' '));
}

QString kindTitle(CreationKind kind, const QString &language, const TessaryRemoteConfiguration *configuration)
{
    return localizedText(rawValue(kind), configuration, language);
}

} // namespace

QString keptCallTitle(const ConfirmedCallReceipt &receipt, const QString &language,
    const TessaryRemoteConfiguration *configuration)
{
    if (receipt.road)
        return roadTitle(receipt, language);
    const QString kind = kindTitle(receipt.kind, language, configuration);
    if (!receipt.storyboardTarget)
        return localizedText(receipt.providerName, configuration, language) + QStringLiteral(" · ") + kind;
    const StoryboardAttachmentTarget &target = *receipt.storyboardTarget;
    switch (target.destination.value_or(StoryboardAttachmentDestination::scene)) {
    case StoryboardAttachmentDestination::scene:
        return text("Scene %1", language).arg(sceneNumber(target.scenePosition)) + QStringLiteral(" · ") + kind;
    case StoryboardAttachmentDestination::characterPortrait:
        return text("Portrait", language) + QStringLiteral(" · ") + target.characterName.value_or(QString());
    case StoryboardAttachmentDestination::characterAngle:
        return text("Character view", language) + QStringLiteral(" · ") + target.characterName.value_or(QString());
    case StoryboardAttachmentDestination::boardReference:
        return text("Reference", language) + QStringLiteral(" · ")
            + (target.referenceSlot ? target.referenceSlot->name : target.referenceLabel.value_or(QString()));
    }
    return kind;
}

QString keptCallUnrepeatableText(const ConfirmedCallReceipt &receipt, const QString &language)
{
    if (receipt.road == QLatin1String("plan"))
        return text("A plan change is never asked for twice: Plans and credits reads your plan and shows whether it "
                    "went through.", language);
    return text("It may have been charged. It carries no operation id by which the service could tell a repeat, so "
                "it is not sent again: look for what it made in My work, and at your balance, before making another.",
        language);
}

QString keptCallOutcomeText(PaidCallEnd end, const std::exception_ptr &failure, const ConfirmedCallReceipt &receipt,
    const QString &language)
{
    switch (end) {
    case PaidCallEnd::answered:
        if (receipt.expectedCost && *receipt.expectedCost > 0)
            return text("It went through: %1 cr were charged.", language)
                .arg(formatPrice(*receipt.expectedCost, language));
        return text("It went through.", language);
    case PaidCallEnd::refused: {
        QString reason;
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const PaidCallRefusal &refusal) {
            reason = refusal.message();
        } catch (const MCPClientError &error) {
            reason = error.message();
        } catch (...) {
        }
        reason = reason.trimmed();
        if (!reason.isEmpty() && !reason.endsWith(u'.'))
            reason += u'.';
        return reason.isEmpty() ? text("It was refused. Nothing was charged.", language)
                                : text("It was refused: %1 Nothing was charged.", language).arg(reason);
    }
    case PaidCallEnd::mismatched:
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const PaidAnswerMismatch &mismatch) {
            return mismatch.message();
        } catch (...) {
        }
        return paidCallLostText();
    case PaidCallEnd::onItsWay:
        return paidCallOnItsWayText();
    case PaidCallEnd::lost:
        break;
    }
    return text("Still no answer. It may have been charged; Check again asks for it without paying twice.", language);
}

} // namespace tessary
