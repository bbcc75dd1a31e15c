/*
 * Answers every question about an action from one constant table, indexed by the action's enum
 * value. Parsing goes the other way, walking the cases and comparing each row's raw name. The
 * enum, the table and the case list must therefore keep the same order and length.
 */
#include "Tessary/music/tracks/MusicTrackAction.h"

#include "Tessary/config/AppLanguage.h"

namespace tessary {

namespace {

struct ActionRow {
    const char *rawValue;
    const char *title;
    const char *symbol;
    bool returnsFiles;
};

// In declaration order of MusicTrackAction::Case.
constexpr std::array<ActionRow, 13> kRows{{
    {"cover", "Cover", "arrow.triangle.2.circlepath", false},
    {"extend", "Extend", "arrow.right.to.line", false},
    {"mashup", "Mashup", "square.on.square", false},
    {"use_voice", "Use voice", "person.wave.2", false},
    {"replace_section", "Replace Section", "scissors", false},
    {"add_vocals", "Add Vocals", "music.mic", false},
    {"add_instrumental", "Add Instrumental", "pianokeys", false},
    {"stems", "Get Stems", "square.3.layers.3d", true},
    {"stems_split", "Stems (every instrument)", "square.3.layers.3d", true},
    {"wav", "WAV", "waveform", true},
    {"midi", "MIDI", "pianokeys.inverse", true},
    {"music_video", "Music Video", "play.rectangle", true},
    {"album_art", "Cover art", "photo", true},
}};

// The index is not range-checked. For example, wav has the value 9 and gets the tenth row; a row
// out of place would silently give an action another's name and title.
const ActionRow &row(MusicTrackAction action)
{
    return kRows[size_t(action.value())];
}

} // namespace

// Built once, on the first call, and shared by reference afterwards.
const std::array<MusicTrackAction, 13> &MusicTrackAction::allCases()
{
    static const std::array<MusicTrackAction, 13> cases{cover, extend, mashup, useVoice, replaceSection, addVocals,
        addInstrumental, stems, stemsSplit, wav, midi, musicVideo, albumArt};
    return cases;
}

// The comparison is exact: "use_voice" gives useVoice, while "Use_voice" and empty text match no
// row.
std::optional<MusicTrackAction> MusicTrackAction::fromRawValue(QStringView text)
{
    for (const MusicTrackAction action : allCases()) {
        if (text == QLatin1String(row(action).rawValue))
            return action;
    }
    return std::nullopt;
}

QString MusicTrackAction::rawValue() const
{
    return QString::fromLatin1(row(*this).rawValue);
}

QString MusicTrackAction::titleKey() const
{
    return QString::fromLatin1(row(*this).title);
}

// Looked up on each call, so a caller has to ask again after the language changes.
QString MusicTrackAction::title() const
{
    return AppLanguage::localized(titleKey());
}

// Not unique: both stems actions share one symbol, so it cannot identify an action.
QString MusicTrackAction::symbol() const
{
    return QString::fromLatin1(row(*this).symbol);
}

bool MusicTrackAction::returnsFiles() const
{
    return row(*this).returnsFiles;
}

} // namespace tessary
