#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/music/tracks/MusicTrackAction.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

// The form of a paid action on one track, as plain rules: which fields each action asks for and which of them it
// needs, their labels and limits, whether the form is complete, the arguments of the service's music_action, and
// the result files a finished file action offers with their download names.
namespace tessary {

// What the person typed or chose; all empty when the form opens.
struct MusicActionFormValues {
    QString prompt;
    QString style;
    QString title;
    QString fullLyrics;
    QString start;      // the section's start, in seconds, as typed
    QString end;        // the section's end, as typed
    QString continueAt; // where an extension continues, as typed
    QString secondTrackID; // the remote id of the second track, or empty
    QString voiceID;       // the voice id of the chosen own voice, or empty

    bool operator==(const MusicActionFormValues &) const = default;
};

using MusicActionField = MusicTrackAction::Field;
// Looks an English text up in the application's language tables.
using MusicFormText = std::function<QString(const QString &english)>;

[[nodiscard]] const std::vector<MusicActionField> &musicActionRequiredFields(MusicTrackAction action);
[[nodiscard]] const std::vector<MusicActionField> &musicActionOptionalFields(MusicTrackAction action);
// The fields shown: the required ones, then the optional ones.
[[nodiscard]] std::vector<MusicActionField> musicActionFields(MusicTrackAction action);
[[nodiscard]] bool isRequiredMusicField(MusicTrackAction action, MusicActionField field);

// English texts (looked up by the views): the prompt's label for the action, each field's label, the note a file
// action shows instead of fields (empty for the others).
[[nodiscard]] QString musicActionPromptLabel(MusicTrackAction action);
[[nodiscard]] QString musicActionFieldLabel(MusicTrackAction action, MusicActionField field);
[[nodiscard]] QString musicActionFileNote(MusicTrackAction action);
// The longest text a field's control keeps, in characters as the person sees them (each of the section's two
// fields alike); none for the pickers.
[[nodiscard]] std::optional<qsizetype> musicFieldLimit(MusicActionField field);
// `typed` cut to the field's limit.
[[nodiscard]] QString limitedMusicFieldText(MusicActionField field, const QString &typed);

// A number of seconds as typed: trimmed, every "," taken as the decimal point ("1,5" is 1.5 whatever the language),
// then the whole text read as a C number. Empty texts, anything left over and numbers that are not finite do not read.
[[nodiscard]] std::optional<double> readMusicSeconds(const QString &typed);
// The continue-from field's placeholder: the track's length in whole seconds (the fraction dropped), or none when
// the length is unknown (the view then shows "the end").
[[nodiscard]] std::optional<QString> continueAtPlaceholder(const std::optional<double> &duration);

// The label (looked up through `text`) of the first field that keeps the form from being sent, or none when it is
// complete: the required fields in their order (a blank text; a section whose numbers do not read, start below 0,
// end not after start, or end past the track's length plus half a second; no second track; no voice), then a
// continue-from text that does not read.
[[nodiscard]] std::optional<QString> musicActionMissingField(MusicTrackAction action, const MusicActionFormValues &values,
    const std::optional<double> &duration, const MusicFormText &text);

// The arguments of music_action: "track_id" (the track's remote id, or "") and the keys of the action's fields that
// are filled: trimmed texts, the section's "start_s"/"end_s" and "continue_at" as numbers read exactly, "track_id_b"
// and "persona_id" as chosen.
[[nodiscard]] JSONValue::Object musicActionArguments(MusicTrackAction action, const MusicActionFormValues &values,
    const std::optional<QString> &trackRemoteID);
// The action's name on the service: its raw name, but "cover" for using an own voice.
[[nodiscard]] QString musicActionServerName(MusicTrackAction action);

// The tracks a mashup may take as its second: those with a remote id, made by the music service (family "kie" or an
// engine beginning "kie-"), other than `track` itself; in list order.
[[nodiscard]] std::vector<GeneratedAsset> secondTrackCandidates(const GeneratedAsset &track,
    const std::vector<GeneratedAsset> &tracks);

// The result files of a music_result reply: its "urls" array's texts that are https addresses with a host, in
// order; other schemes (a local file, plain http), other kinds and anything but an array give nothing.
[[nodiscard]] std::vector<QUrl> musicResultURLs(const JSONValue &reply);
// The last path component of a result file made safe as a name: path separators and control characters become
// "-", leading dots and blanks go, at most 80 characters are kept; "file" when nothing is left.
[[nodiscard]] QString musicResultBaseName(const QUrl &url);
// The name a result file is offered under: the track's title, a blank, and the file's base name (without its
// extension) when it has at most 24 characters, else the action's title; the URL's extension ("bin" without one).
[[nodiscard]] QString musicResultFileName(const GeneratedAsset &track, MusicTrackAction action, const QUrl &url);

} // namespace tessary
