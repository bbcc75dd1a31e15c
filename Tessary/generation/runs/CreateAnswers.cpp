/*
 * Sorts the answer to a start call into one of three outcomes and words the messages for the one
 * with nothing to follow. The tests run in a fixed order: media first, then a refusal, then a job
 * id, and what is left counts as nothing to follow.
 */
#include "Tessary/generation/runs/CreateAnswers.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/ResultInspector.h"

namespace tessary {

CreateStartAnswer readCreateStartAnswer(const MCPCallResult &answer, bool followsJobs, const RoutingConfiguration &routing)
{
    const ResultInspector inspector(answer.payload, readableResultText(answer.payload), routing.results, routing.media);
    // What the library takes in: links to the media, or pictures carried in the answer itself.
    const std::vector<MCPCallResult::Media> carried = answer.media();
    const bool picturesCarried = std::any_of(carried.begin(), carried.end(),
        [](const MCPCallResult::Media &media) { return media.data.has_value(); });
    if (!inspector.mediaURLs().empty() || picturesCarried)
        return CreateStartAnswer::takenIn;
    JSONValue::Object members;
    // If no object can be read from the answer, members stays empty and the error does not reach
    // the caller.
    try {
        members = storyboardObject(answer);
    } catch (const MCPClientError &) {
    }
    // Tested before the job id, so a refusal that also carries one is not followed.
    if (paidAnswerDeclined(members))
        return CreateStartAnswer::notStarted;
    // A job id counts only when the provider's jobs can be followed: the same answer with
    // followsJobs false ends as nothingToFollow.
    if (followsJobs && inspector.firstValue(routing.results.jobIDKeys))
        return CreateStartAnswer::takenIn;
    return CreateStartAnswer::nothingToFollow;
}

QString createNothingToFollowText(const QString &providerName)
{
    return applicationText(QStringLiteral("%1 took the request but named nothing to follow: it may have started and "
                                          "been charged. Look for what it made in My work, and at your balance, "
                                          "before making another."))
        .arg(providerName);
}

QString createFreeNothingToFollowText(const QString &providerName)
{
    return applicationText(QStringLiteral("%1 answered without a piece or a job to follow, so there is nothing to "
                                          "show of it."))
        .arg(providerName);
}

} // namespace tessary
