#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/TrackEngine.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/music/tracks/MusicTrackAction.h"

#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tessary {

// The settings key of the track ratings: one JSON object text, rating key → 1 (liked) or -1 (disliked). Kept for
// the whole computer, not per account, as the track list always kept it.
inline constexpr char kMusicRatingsKey[] = "music.ratings";

// Which half of the person's audio the track list shows.
enum class MusicTrackFilter { songs, sounds };
[[nodiscard]] QString rawValue(MusicTrackFilter filter);

// A track of the music service: it has the service's id and its family is "kie" or its engine begins "kie-". Only
// these get the paid action menus.
[[nodiscard]] bool isServiceTrack(const GeneratedAsset &track);
// The songs or the other tracks, in the order given.
[[nodiscard]] std::vector<GeneratedAsset> filteredTracks(const std::vector<GeneratedAsset> &tracks,
    MusicTrackFilter filter);

// --- Ratings
// The key a track is rated under: its service id, else its own id as upper-case UUID text.
[[nodiscard]] QString ratingKey(const GeneratedAsset &track);
// The stored ratings; a text that is not wholly a JSON object of whole numbers counts as none.
[[nodiscard]] std::map<QString, int> decodeRatings(const QString &json);
// The text to store after a rating button of `value` (1 or -1) was pressed for `key`: the same value again removes
// the rating, another replaces it. An unreadable stored text starts afresh.
[[nodiscard]] QString toggledRatings(const QString &json, const QString &key, int value);

// The variant shown of a group of `groupSize` tracks: the chosen one, kept within the group when it has shrunk.
[[nodiscard]] int shownVariantIndex(int groupSize, std::optional<int> chosen);

// --- Actions and their menus
// The name an action's price is listed under: its wire name, "cover" for using a voice (a cover sung with it).
[[nodiscard]] QString actionPriceName(MusicTrackAction action);
// Whether the service offers the action now: a readable price under its price name; using a voice also needs
// music_action's input schema to list "persona_id" among its properties.
[[nodiscard]] bool isActionAvailable(MusicTrackAction action, const std::map<QString, double> &prices,
    const std::optional<MCPTool> &actionTool);
// Whether music_action's schema names the action at all (its price name in properties.action.enum; using a voice
// also needs "persona_id"): a named action whose price cannot be read is shown, but cannot be chosen.
[[nodiscard]] bool isActionListed(MusicTrackAction action, const std::optional<MCPTool> &actionTool);
// "Extend · 12 cr", "Extend · 12.4 cr": the action's title and its listed price as formatCredits writes it,
// through the format "%@ · %@ cr" looked up with `localize`. Without a price the title alone.
[[nodiscard]] QString actionTitle(MusicTrackAction action, const std::map<QString, double> &prices,
    const QString &language, const std::function<QString(const QString &)> &localize);

[[nodiscard]] const std::array<MusicTrackAction, 4> &remixActions();
[[nodiscard]] const std::array<MusicTrackAction, 5> &editActions();
[[nodiscard]] const std::array<MusicTrackAction, 4> &downloadActions();

// One action item of a menu: enabled when the action is available, shown disabled when it is only listed.
struct MusicMenuAction {
    MusicTrackAction action;
    bool enabled = true;

    bool operator==(const MusicMenuAction &) const = default;
};

// What a service track's menus hold: the actions of each group that are available or listed, the address its MP3
// downloads from, and whether a voice can be made from it.
struct MusicTrackMenu {
    std::vector<MusicMenuAction> remix;
    std::vector<MusicMenuAction> edit;
    std::vector<MusicMenuAction> download;
    std::optional<QUrl> mp3;
    bool createVoice = false;

    bool operator==(const MusicTrackMenu &) const = default;
};
[[nodiscard]] MusicTrackMenu musicTrackMenu(const GeneratedAsset &track,
    const std::function<bool(MusicTrackAction)> &isAvailable, const std::function<bool(MusicTrackAction)> &isListed,
    bool serviceMakesVoices);

// --- Files and links
// Where the MP3 downloads from: the download address, else the track's address; https only.
[[nodiscard]] std::optional<QUrl> mp3Source(const GeneratedAsset &track);
// The name the MP3 is offered under: the track's title without control characters, slashes or leading dots, cut
// to 80 characters, then made a file name ("Harbour Lights.mp3").
[[nodiscard]] QString mp3FileName(const GeneratedAsset &track);
// The web address a track is shared by: its address when it has one and it is not a file on this computer.
[[nodiscard]] std::optional<QUrl> shareLink(const GeneratedAsset &track);
// Only https pages are handed to the browser.
[[nodiscard]] bool opensInBrowser(const QUrl &url);

// --- The row's texts
// Whether the prompt marks the track instrumental ("[Instrumental]", in any letter case).
[[nodiscard]] bool isInstrumental(const GeneratedAsset &track);
// The prompt on one line: every "[Instrumental]" removed, line feeds as blanks, the ends trimmed.
[[nodiscard]] QString promptLine(const GeneratedAsset &track);

} // namespace tessary
