#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/generation/data/MusicValues.h"
#include "Tessary/media/ChosenFiles.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace tessary {

// The lengths an inspiration file from disk may have, in seconds (both ends pass).
inline constexpr double kLongestInspoVideo = 241;
inline constexpr double kShortestInspoAudio = 6;
inline constexpr double kLongestInspoAudio = 1800;

// The notices of a refused inspiration, in English (the form shows them in the interface language).
inline constexpr char kInspoPicturesFullNotice[] = "Inspo takes up to 5 pictures.";
inline constexpr char kInspoVideoFullNotice[] = "Inspo takes one video. Remove the one there first.";
inline constexpr char kInspoAudioFullNotice[] = "Inspo takes up to 5 audio files.";
inline constexpr char kInspoVideoTooLongNotice[] = "The video for Inspo must be 241 seconds or shorter.";
inline constexpr char kInspoAudioLengthNotice[] = "Audio for Inspo must be between 6 seconds and 30 minutes.";
inline constexpr char kInspoUnreadableNotice[] = "This file can't be read as a picture, video or sound.";

// The notice of a full kind; it stands also when the ten in all are what refuses.
[[nodiscard]] const char *inspoLimitNotice(MusicInspo::Kind kind);

// What a file panel takes: sounds for an audio panel, pictures and movies otherwise; what the gate of chosen files
// accepts and the file types the panel offers.
[[nodiscard]] ChosenFileKinds inspoFileKinds(bool audio);
[[nodiscard]] QStringList inspoFileTypes(bool audio);
// The inspiration a file from disk becomes, by what the gate found in its contents.
[[nodiscard]] MusicInspo::Kind inspoKindOf(ChosenFileKind kind);

// Whether a file from disk may join `list`: none when it may, else the notice why not. A file of no known kind is
// unreadable; a kind that is full gives its notice; a picture needs no length; a video or sound whose length could
// not be read is unreadable, a video longer than 241 s or a sound outside 6 s to 30 min is refused with its notice.
[[nodiscard]] std::optional<const char *> inspoFileRefusal(const std::optional<MusicInspo::Kind> &kind,
    const std::optional<double> &seconds, const std::vector<MusicInspo> &list);

// The address an inspiration from My work is sent with: the first https one of the piece's source and download
// addresses (plain http, local files and the thumbnail never qualify).
[[nodiscard]] std::optional<QUrl> inspoAddress(const GeneratedAsset &asset);

// An inspiration made from a piece of My work: a video is a video, anything else a picture; the title is the
// piece's, else the address's last path segment; the preview is the thumbnail, for a picture else the address.
struct LibraryInspo {
    MusicInspo::Kind kind = MusicInspo::Kind::image;
    QUrl url;
    QString title;
    std::optional<QUrl> preview;

    bool operator==(const LibraryInspo &) const = default;
};
// None for a piece without an https address.
[[nodiscard]] std::optional<LibraryInspo> libraryInspo(const GeneratedAsset &asset);

// The pieces the My work picker shows, in the library's order: pictures and videos with an https address.
[[nodiscard]] std::vector<GeneratedAsset> inspoCandidates(const std::vector<GeneratedAsset> &assets);
// A video known to be longer than 241 s: shown, but it cannot be chosen.
[[nodiscard]] bool isTooLongForInspo(const GeneratedAsset &asset);
// Whether the picker lets the piece be chosen: a candidate that is not too long.
[[nodiscard]] bool isPickableInspo(const GeneratedAsset &asset);

// A clip's length on its tile: minutes and two-digit seconds ("4:01"), the seconds rounded down.
[[nodiscard]] QString inspoDurationText(double seconds);

} // namespace tessary
