#pragma once

#include <QString>

namespace tessary {

struct MCPCallResult;
struct RoutingConfiguration;

// How the Create road reads the answer to one of its start calls (a picture, a clip, a song or a voice, and every
// storyboard render that runs as one), once it is neither an error nor a new price. One rule for the confirmed call,
// its Check again on the run line or in Activity and its sending at launch, and for a start that needed no
// confirmation.
enum class CreateStartAnswer {
    // Media, or a job that the provider's status tool follows: the run takes it in.
    takenIn,
    // "accepted" or "started" false: the service started nothing, so nothing was charged.
    notStarted,
    // Neither media nor a job to follow (a bare "accepted"): work may have started, and been charged, with nothing
    // to show of it here. A confirmed call is then never sent again (it would be answered the same); the person looks
    // for what it made in My work.
    nothingToFollow,
};
// `followsJobs`: the provider lists a status tool for the kind, so a job id is followed.
[[nodiscard]] CreateStartAnswer readCreateStartAnswer(const MCPCallResult &answer, bool followsJobs,
    const RoutingConfiguration &routing);

// What the page says of a confirmed call answered with nothing to follow, by the provider's name.
[[nodiscard]] QString createNothingToFollowText(const QString &providerName);
// What it says of a start that needed no confirmation answered so: nothing was asked to be paid.
[[nodiscard]] QString createFreeNothingToFollowText(const QString &providerName);

} // namespace tessary
