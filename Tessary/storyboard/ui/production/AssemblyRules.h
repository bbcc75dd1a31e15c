#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

// What the assembly step shows of the open film, without a screen: how much of it is shot, which scenes wait, and
// which of the paid assemblies it offers. Texts are English interface texts for the caller to look up. Pure; any
// thread.
namespace tessary {

// The film's scenes (only "in_film" holding the JSON boolean false leaves one out), the shot ones (with a clip) and
// the missing ones in storyboard order; the share shot, 0 for a film without scenes.
struct AssemblyProgress {
    qint64 total = 0;
    qint64 shot = 0;
    std::vector<StoryboardScene> missing;

    [[nodiscard]] qint64 missingCount() const { return qint64(missing.size()); }
    [[nodiscard]] double fraction() const { return total > 0 ? double(shot) / double(total) : 0.0; }
};
[[nodiscard]] AssemblyProgress assemblyProgress(const std::vector<StoryboardScene> &scenes);

// The share shot in whole per cent, halves away from zero (1 of 3 → 33, 2 of 3 → 67); 0 without scenes.
[[nodiscard]] qint64 assemblyPercent(qint64 shot, qint64 total);

// The English templates of the Timeline tile's counts, each number a "%lld" in its order, in the singular where its
// count is one: the progress title (shot, total), the clips line (shot, then the waiting count when some wait), the
// warning and the toggle of the waiting scenes (the waiting count).
struct AssemblyCountTexts {
    QString progress;
    QString clips;
    QString notShot;
    QString waiting;

    bool operator==(const AssemblyCountTexts &) const = default;
};
[[nodiscard]] AssemblyCountTexts assemblyCountTexts(qint64 shot, qint64 total, qint64 waiting);

// The numbers a person reads for the scenes (position + 1), joined by ", ". With a limit, only the first `limit`
// of them, followed directly by "…" when more are left out.
[[nodiscard]] QString waitingNumbers(const std::vector<StoryboardScene> &scenes,
    std::optional<std::size_t> limit = std::nullopt);
// The blocking card's list: the first 24 numbers.
inline constexpr std::size_t kBlockedNumbersShown = 24;

// What the Timeline tile offers: every film scene shot (also a film without scenes) → the full pair; nothing shot
// yet → only the text that says so; some shot → the warning, the waiting scenes and the partial pair.
enum class AssembleArea { fullPair, nothingShot, partialPair };
[[nodiscard]] AssembleArea assembleArea(qint64 shot, qint64 total);

// One paid assembly: "export_film" with `without_narration`, its own price and receipt under `target`. A title with
// "%lld" takes the shot and total counts.
struct AssembleButton {
    QString title;
    QString symbol;
    bool withoutNarration = false;
    QString target;
    QString explanation;

    bool operator==(const AssembleButton &) const = default;
};
inline constexpr char kAssembleAction[] = "export_film";
[[nodiscard]] std::vector<AssembleButton> assemblyButtons(qint64 shot, qint64 total);

// The finished film's follow-ups on the Export tile, in their order; none without a film (the note says to
// assemble first).
enum class FinishedFilmAction { openFilm, share, upscale, trailer };
[[nodiscard]] std::vector<FinishedFilmAction> finishedFilmActions(bool hasFilm);

// The two paid follow-ups of a finished film: an empty parameter object, the target "film", the price on the button.
struct FilmFollowUp {
    QString title;
    QString symbol;
    QString action;
    QString explanation;
};
[[nodiscard]] FilmFollowUp filmFollowUp(FinishedFilmAction action);

} // namespace tessary
