#pragma once

#include "Tessary/editlab/media/AudioRewrite.h"
#include "Tessary/editlab/media/LoudnessMeasurement.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/render/EditRenderer.h"
#include "Tessary/editlab/render/EditLabCompositor.h"
#include "Tessary/editlab/media/VideoFrameSource.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tessary {
class Mp4Writer;
class PlanarComposer;
} // namespace tessary

namespace tessary::editlab {

struct AudioMixDescription;
class ClipFrames;
class EditLabFramePlan;

// What a finished render wrote and how loud it came out.
struct EditRenderReport {
    QString output;
    double duration = 0;
    std::optional<double> mixLoudness;
    std::optional<double> finalLoudness;
    double appliedGainDB = 0;
    double finalPeakDB = 0;
    double duckedSeconds = 0;
    // Sources that ended before their stated length (shortSourceWarning's texts): the film holds their last frame
    // or is silent from there.
    QStringList warnings;

    bool operator==(const EditRenderReport &) const = default;
};

// "%@ ends early: its pictures stop at %@ s of the file, and its last frame is held from there." (or "its sound
// stops …, and the film is silent there."), with the file's name and the time to two decimals.
[[nodiscard]] QString shortSourceWarning(const EditRenderer::ShortSource &source);

// What a render does with a source cut short: the command line warns and keeps the film; the Studio refuses the
// film, which would show a frozen picture or a gap where the project has none.
enum class ShortSources { warn, fail };

// The report as the command line writes it: every field by name, absent loudness values as null and a peak of
// silence as null too (JSON has no infinity), the warnings as a list of texts.
[[nodiscard]] QByteArray renderReportJSON(const EditRenderReport &report);

// The loudness pipeline's constants.
inline constexpr double kGainLimitDB = 30;
inline constexpr double kNoChangeBandDB = 0.05;
inline constexpr double kPeakCeilingDB = -1.5;
inline constexpr float kPeakCeiling = 0.84139514f;
inline constexpr double kSecondPassLU = 0.3;
// Passes made at most after the loudness passes while the encoded film's true peak is over the ceiling, each under a
// ceiling lowered by the overshoot and this margin.
inline constexpr int kPeakPasses = 3;
inline constexpr double kPeakMarginDB = 0.1;
inline constexpr const char *kDefaultFilmName = "edit-lab-render.mp4";

// The gain brought to the film: 0 without a target or a measurable mix, else the distance to the target within
// ±30 dB, where a difference that is not a number counts as −30.
[[nodiscard]] double chosenGainDB(std::optional<double> target, std::optional<double> measured);

// Where a recipe's film goes. `output.file` comes from a project file that may have been received from anyone, so
// it is only a suggestion: the film is written without asking only to the default name in the project folder or to
// an ".mp4" path that stays inside the project folder after cleaning and passes through no linked folder (a link
// at the file itself is replaced). Anything else is offered to the person first, `path` pre-filling the panel (the
// default name where the suggestion is a folder or not a film). A suggestion that is one of the project's own media
// is never taken without asking (the render refuses it in any case).
struct FilmDestination {
    QString path;
    bool needsConfirmation = false;
};
[[nodiscard]] FilmDestination filmDestination(const EditRecipe &recipe, const QString &projectFolder);

// The project's media file that `path` is, compared by file identity (device and inode after following links), so
// a link to a clip or a second hard link of it counts as the clip; none when `path` is none of the project's media
// (the segments', layers', sounds' and music's files, the media list and picture titles) or does not exist.
[[nodiscard]] std::optional<QString> projectMediaAt(const EditRecipe &recipe, const QString &projectFolder,
                                                    const QString &path);
// EditLabError::exportError("The film would replace %@, which the project uses. Choose another file for the film.")
// with the destination's file name.
[[nodiscard]] EditLabError replacesProjectMediaError(const QString &destination);

// The seams of the loudness steps: tests put a fake meter and a recording rewrite here.
struct FilmRenderSeams {
    std::function<FileLoudness(const QString &path)> measure = [](const QString &path) { return loudnessOfFile(path); };
    std::function<void(const QString &from, const QString &to, float gain, float ceiling,
                       const AudioRewriteOptions &options)>
        rewrite = [](const QString &from, const QString &to, float gain, float ceiling,
                     const AudioRewriteOptions &options) { rewriteAudio(from, to, gain, ceiling, options); };
    // Writes the picture-only film and the float mix; the default draws every frame through the compositor.
    std::function<QList<EditRenderer::ShortSource>(const EditRenderer &renderer, const EditRenderer::Timeline &timeline,
                                                    const AudioMixDescription &mix, const QString &picture,
                                                    const QString &sound, const CancellationToken &cancel)>
        exportComposition;
    // The root under which the render keeps the picture-only film and the mix in a locked, owner-only folder of its
    // own while it runs (RenderScratch); empty: renderScratchRoot().
    QString scratchFolder;
    // The free bytes of a folder, none when unknown; empty: what the file system says.
    std::function<std::optional<qint64>(const QString &folder)> freeSpace;
};

// What a render of `duration` writes, as far as can be told before it starts: the picture-only film (estimated from
// its pixels) and the float mix in the scratch folder, the picture again with its encoded sound beside the output.
struct RenderSpace {
    qint64 scratchBytes = 0;
    qint64 outputBytes = 0;
};
[[nodiscard]] RenderSpace renderSpaceNeeded(const EditRecipe &recipe, Ticks duration);

// Renders the renderer's recipe into `destination`, a path the person confirmed (see filmDestination). Once the
// timeline is built, the segments that run past their sources are told to the renderer's onWarning, and a render
// whose files would not fit in the free space of the scratch and output folders (renderSpaceNeeded, with a margin)
// is refused naming the space it needs, before anything is written. The scratch files live in a RenderScratch
// under `seams.scratchFolder`, removed however the render ends; what renders that were killed left there goes, with
// the partial film each one's note names, and no other file beside the output is touched. Then: timeline,
// duck curve, the picture encoded once with the mix beside it as float PCM, the mix measured, the sound set to the
// target loudness under a −1.5 dBFS ceiling (or encoded plainly when nothing needs doing), the result measured and
// corrected once more when it is over 0.3 LU off. The encoded sound's true peak (4× oversampled, what the encoder's
// overshoot shows as) is then held under the ceiling: while it is over, the sound is made again under a ceiling
// lowered by the overshoot (kPeakPasses at most). The film is made as a hidden file in the destination's folder and
// renamed over an older film only after its last measurement, so any failure leaves the older film as it was; a
// link at the destination is replaced, never followed, and a folder there is refused. Stages go to the renderer's
// progress callback. A destination that is one of the project's media (projectMediaAt) is refused before anything
// is written. Honours `cancel` between frames. Blocks: call it off the GUI thread.
// A source whose pictures or sound end before its stated length is reported in the report's warnings, or with
// ShortSources::fail refused as an export error naming it (the older film stays). A segment that asks for more of
// its file than the file holds keeps its length (the timeline's pastEnd) and is a warning either way.
// Throws EditLabError (the timeline's, the media layer's, the export's) or CancellationError.
[[nodiscard]] EditRenderReport renderFilm(const EditRenderer &renderer, const QString &destination,
                                          const CancellationToken &cancel = {}, const FilmRenderSeams &seams = {},
                                          ShortSources shortSources = ShortSources::warn);

// Draws every frame of the timeline through the compositor, with the renderer's picture services, into a
// picture-only MP4 at `picture`, while the mix plays into a 48 kHz stereo float WAV at `sound` on a second thread.
// Reports "Rendering" with the fraction of frames done. Neither path may exist; both are removed again on failure.
// Returns the sources that ran out before the frames or the sound asked of them (pictures first, then sound).
QList<EditRenderer::ShortSource> exportComposition(const EditRenderer &renderer, const EditRenderer::Timeline &timeline,
                       const AudioMixDescription &mix, const QString &picture, const QString &sound,
                       const CancellationToken &cancel = {});

// The frame at `time` as the decoder's own planes when the plan shows one clip frame unchanged there
// (EditLabCompositor::loneClip) and `writer` takes that decoded picture as it is: such a frame goes to the encoder
// without the round trip through RGB, the same picture less that round trip's rounding. None for every other frame,
// which is composed.
[[nodiscard]] std::optional<DecodedPicture> pictureAsIs(ClipFrames &clips, const EditLabFramePlan &plan, Ticks time,
                                                        const Mp4Writer &writer);

// The decoded pictures of a frame drawn on the decoders' planes (EditLabCompositor::planarLayout): the main clip's,
// the incoming one's of a mix, and each layer's, in the layout's order.
struct PlanarSources {
    EditLabCompositor::PlanarLayout layout;
    DecodedPicture main;
    std::optional<DecodedPicture> incoming;
    std::vector<DecodedPicture> layers;
};

// The pictures of the frame at `time` when it can be drawn on the decoders' planes and `writer` takes each of them
// as it is (the film's size and colours): such a frame skips the RGB compositing and its round trip. None for every
// other frame, which is composed in RGB from the same decoders (not set back by the question).
[[nodiscard]] std::optional<PlanarSources> planarSources(ClipFrames &clips, const EditLabCompositor &compositor,
                                                         const EditLabFramePlan &plan, Ticks time,
                                                         const Mp4Writer &writer);
// The frame drawn from them.
[[nodiscard]] DecodedPicture composePlanar(PlanarComposer &composer, const PlanarSources &sources);

// The sound of the recipe without its music, as 48 kHz stereo float WAV, for the captions' speech recognition: the
// sounds keep their gains, fades and duck-under ramps. `to` must not exist.
void exportSpeech(const EditRenderer &renderer, const QString &to);

} // namespace tessary::editlab
