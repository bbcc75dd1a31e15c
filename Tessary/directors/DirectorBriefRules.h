#pragma once

#include "Tessary/directors/AccountDirector.h"
#include "Tessary/directors/DirectorBrief.h"

#include <QString>

#include <optional>

namespace tessary {

class Defaults;

// The rules of a director's brief sheet, without the sheet: where its records live, how a brief comes back, its
// length fields, when it can be opened and what opening it leaves behind.

// The brief of a director in an account: "agent.brief.<scope>.<director id>.v2", and the older record of its idea
// alone (the same without ".v2"); both parts through defaultsKeyPart.
[[nodiscard]] QString briefDraftKey(const QString &scope, const QString &directorID);
[[nodiscard]] QString legacyBriefIdeaKey(const QString &scope, const QString &directorID);
// Where the story chat finds the brief opened last in an account: "storychat.agentBrief.<scope>".
[[nodiscard]] QString storyChatBriefKey(const QString &scope);

// The texts of the minutes and seconds fields.
struct BriefLengthFields {
    QString minutes = QStringLiteral("1");
    QString seconds = QStringLiteral("0");
    bool operator==(const BriefLengthFields &) const = default;
};

// What the sheet is opened with.
struct BriefOpening {
    AccountDirector director;
    QString scope;
    QString initialIdea;
    std::optional<qint64> initialSeconds;
    bool accountHasFilms = false;
    QString interfaceLanguage;
};

struct RestoredBrief {
    DirectorBriefDraft draft;
    BriefLengthFields fields;
};

// The brief as the sheet shows it first: the stored record when it reads, else `current` with the older idea
// record, the interface language and a length of 60 s (15 s for an account without films); then the idea it was
// opened with, the director and account it is for, the chosen flags forgotten unless stored under this version,
// the director's defaults where nothing was chosen, the length it was opened with (at least 10 s), and the length
// fields from the result (60 s when the length does not read).
[[nodiscard]] RestoredBrief restoreBrief(const Defaults &defaults, DirectorBriefDraft current, const BriefOpening &opening);

// The length in seconds of the two fields as text: whole numbers (an optional sign, digits, nothing else), minutes
// 0 to 60 and seconds 0 to 59; empty otherwise.
[[nodiscard]] QString syncedDuration(const BriefLengthFields &fields);
// The fields of a length: whole minutes and the remaining seconds.
[[nodiscard]] BriefLengthFields lengthFields(qint64 seconds);
// A length set from a chip or the own-length field: the fields of `seconds` and the duration they then give
// (empty from 61 minutes on).
struct BriefLength {
    QString duration;
    BriefLengthFields fields;
};
[[nodiscard]] BriefLength briefLength(qint64 seconds);
// The number characters of a typed own length; none when it holds none.
[[nodiscard]] std::optional<QString> ownLengthDigits(const QString &typed);

// The fixed lengths of a commercial, and the most product pictures a brief takes.
inline constexpr qint64 kCommercialLengths[] = {10, 15, 30};
inline constexpr int kProductPhotoLimit = 8;
// How many more pictures may be picked: the limit less those attached and those uploading, at least 0.
[[nodiscard]] int productPhotoRoom(const DirectorBriefDraft &draft, int uploading);

// "Portrait", "Landscape" or "Square" for a format.
[[nodiscard]] QString briefFormatLabel(const QString &ratio);
// "60 seconds · 9:16 · EN-US" with `secondsWord` in the interface language.
[[nodiscard]] QString briefSummary(const DirectorBriefDraft &draft, const QString &secondsWord);

// Whether the brief can be opened: complete, the account it was opened in still signed in, and for a commercials
// director the rights to its product pictures confirmed.
[[nodiscard]] bool canOpenBrief(const DirectorBriefDraft &draft, const AccountDirector &director,
    const std::optional<QString> &currentScope, const QString &scope);
// Opens the brief: when it is complete, meant for the director and the account is still the one it was opened
// in, writes the draft record and the story chat's record and gives the brief to hand over; none otherwise (and
// nothing written).
[[nodiscard]] std::optional<StoryChatBrief> openBrief(Defaults &defaults, const DirectorBriefDraft &draft,
    const AccountDirector &director, const std::optional<QString> &currentScope, const QString &scope,
    const QString &style);
// Writes the draft record (nothing when it cannot be encoded).
void saveBriefDraft(Defaults &defaults, const QString &scope, const QString &directorID, const DirectorBriefDraft &draft);

} // namespace tessary
