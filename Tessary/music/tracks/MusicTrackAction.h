#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <array>
#include <optional>

namespace tessary {

// A paid thing the music service does with one of the person's tracks. Seven make a new track in the library; the
// other six (`returnsFiles`) end in files to download. The raw value is the action's name in the service's
// music_action tool and the key of its advance price.
class MusicTrackAction {
public:
    enum Case : quint8 {
        cover,
        extend,
        mashup,
        useVoice,
        replaceSection,
        addVocals,
        addInstrumental,
        stems,
        stemsSplit,
        wav,
        midi,
        musicVideo,
        albumArt,
    };

    // The inputs an action may ask for.
    enum class Field : quint8 {
        prompt,      // the lyrics or direction text of the request
        style,       // the musical style
        title,       // the title of the new track
        fullLyrics,  // the whole song's lyrics after a section is replaced
        section,     // the start and end second of the section to replace
        continueAt,  // the second an extension continues from
        secondTrack, // the other track of a mashup
        voice,       // the own singing voice to use
    };

    constexpr MusicTrackAction(Case value)
        : m_case(value)
    {
    }

    // Every case, in declaration order.
    [[nodiscard]] static const std::array<MusicTrackAction, 13> &allCases();
    // Exactly one of the thirteen wire names; any other text (another letter case included) gives none.
    [[nodiscard]] static std::optional<MusicTrackAction> fromRawValue(QStringView text);

    [[nodiscard]] constexpr Case value() const { return m_case; }
    [[nodiscard]] QString rawValue() const;
    [[nodiscard]] QString id() const { return rawValue(); }
    // The menu title before translation ("Get Stems").
    [[nodiscard]] QString titleKey() const;
    // The title in the interface language.
    [[nodiscard]] QString title() const;
    // The name of the action's symbol.
    [[nodiscard]] QString symbol() const;
    [[nodiscard]] bool returnsFiles() const;

    friend constexpr bool operator==(MusicTrackAction, MusicTrackAction) = default;
    friend size_t qHash(MusicTrackAction action, size_t seed = 0) { return qHash(action.rawValue(), seed); }

private:
    Case m_case;
};

// The small square picture of a track: its cover art when it has one, otherwise a gradient with a note. The
// views draw it (MusicCoverView); its measures are worked out here.
struct MusicCover {
    GeneratedAsset track;
    double size = 52; // the side in points: the player bar uses 40, the track list rows 52

    // Rounder corners for the larger covers: 9 points above 44, else 7.
    [[nodiscard]] double cornerRadius() const { return size > 44 ? 9 : 7; }
    // The pixel size the picture is loaded at (twice the side).
    [[nodiscard]] double maxPixel() const { return size * 2; }
    // The picture to load; none draws the note on the gradient.
    [[nodiscard]] const std::optional<AssetLink> &picture() const { return track.thumbnailURL; }

    bool operator==(const MusicCover &) const = default;
};

} // namespace tessary
