/*
 * Stateless decisions for a list of sounds, each a pure function of its arguments.
 */
#include "Tessary/library/core/SoundFeedRules.h"

#include "Tessary/music/tracks/MusicTrackTexts.h"

#include <cmath>

namespace tessary::soundfeed {

Shows shows(qsizetype rows, bool loading, bool loadFailed)
{
    // Rows win over both flags, so a reload or a failed one leaves listed sounds in view.
    if (rows > 0)
        return Shows::rows;
    if (loading)
        return Shows::loading;
    return loadFailed ? Shows::failed : Shows::empty;
}

bool loadFailed(bool asked, bool loading, bool listed)
{
    return asked && !loading && !listed;
}

QString lengthText(const std::optional<double> &seconds)
{
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0)
        return {};
    return formatTrackTime(*seconds);
}

bool isPlayable(const GeneratedAsset &asset)
{
    const std::optional<QUrl> &address = asset.localURL ? asset.localURL : asset.sourceURL;
    return address && !address->isEmpty();
}

Press press(bool playingThis, bool playable)
{
    // Tested before playability, so a sound that is playing can be stopped even without an
    // address.
    if (playingThis)
        return Press::pause;
    return playable ? Press::start : Press::nothing;
}

} // namespace tessary::soundfeed
