#pragma once

#include "Tessary/editlab/media/MediaTime.h"
#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QTransform>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tessary::editlab {

class EditLabFramePlan;
class PictureOps;
class TimelineMedia;
struct AudioMixDescription;
struct RenderSize;

// A span of timeline or file time in ticks.
struct TickRange {
    Ticks start = 0;
    Ticks duration = 0;

    [[nodiscard]] Ticks end() const { return addTicks(start, duration); }
    bool operator==(const TickRange &) const = default;
};

// The overlap of two spans; a duration of 0 when they do not overlap.
[[nodiscard]] TickRange intersection(TickRange first, TickRange second);

// Turns one recipe into what can be played or written: the timeline of its pictures and sounds (here), the frame
// plan, the mix and the film. Made for one job from a copy of the recipe; keeps nothing between operations.
class EditRenderer final {
public:
    // A stage text and the fraction done, when known; may be called from any thread.
    using Progress = std::function<void(const QString &stage, std::optional<double> fraction)>;

    // One picture on the timeline. Clips carry a visual id (1, 2, … in the order the build placed them) by which the
    // frame plan and the frame sources know them; stills carry 0 and their picture.
    struct Visual {
        TickRange range;
        int id = 0;
        // The resolved file.
        QString file;
        // The part of the file shown, in file time, played at `speed` (a still: from 0 for its length, speed 1).
        TickRange sourceRange;
        // Where the file's picture stream starts in file time: a frame source's own time is file time minus this.
        Ticks streamStart = 0;
        double speed = 1;
        // A clip: its picture's natural size and the stored rotation; a still: its size and no transform.
        QSize size;
        QTransform transform;
        QImage still;

        [[nodiscard]] bool isStill() const { return id == 0; }
    };

    // One sound on the timeline, from a file's sound stream.
    struct Sound {
        QString file;
        TickRange range;
        TickRange sourceRange;
        // Where the file's sound stream starts in file time.
        Ticks streamStart = 0;
        double speed = 1;
        float gain = 1;
        double fadeIn = 0;
        double fadeOut = 0;
        bool voice = false;
        std::optional<float> duck;
        bool leads = false;
    };

    // The music bed: whole copies of the file from its start, end to end, the last cut at the film's end.
    struct MusicBed {
        QString file;
        Ticks streamStart = 0;
        QList<TickRange> tiles;
    };

    // A source whose data ran out before the length its file states: where in the file (seconds, file time) its
    // pictures or its sound stop. The film holds the last frame, or is silent, from there.
    struct ShortSource {
        QString file;
        double stopsAt = 0;
        bool sound = false;
        // Where in the file the project asked the source to last, when that is past its stated end (a segment
        // longer than its clip) rather than a file whose data stops before the length it states.
        std::optional<double> askedTo;

        bool operator==(const ShortSource &) const = default;
    };
    struct Timeline {
        // One per recipe segment, in recipe order.
        QList<Visual> segments;
        // Placed layers by their index in the recipe's layer list (left-out layers leave gaps).
        std::map<qsizetype, Visual> layers;
        // Seconds by which segment i overlaps segment i + 1; as many as `segments`, the last 0.
        QList<double> overlaps;
        // The main segments' sounds in segment order, then the layer clips', then the cues' in the order placed.
        QList<Sound> sounds;
        std::optional<MusicBed> music;
        // Segments that ask for more of their file than its pictures or sound hold: they keep their length, the
        // last frame held and the sound silent to their end.
        QList<ShortSource> pastEnd;
        // The end of the main track, which nothing else extends.
        Ticks duration = 0;
    };

    // How far a source may fall short of its stated length before it counts as cut short: containers round their
    // lengths and sound streams carry encoder padding.
    static constexpr Ticks kShortSourceTolerance = ticksPerSecond / 4;

    // Longest film built: lengths beyond it are refused before anything is laid out per frame or per window.
    static constexpr Ticks kLongestFilm = Ticks(24) * 60 * 60 * ticksPerSecond;

    EditRenderer(EditRecipe recipe, QString baseFolder, Progress onProgress = {});

    [[nodiscard]] const EditRecipe &recipe() const { return m_recipe; }
    [[nodiscard]] const QString &baseFolder() const { return m_baseFolder; }
    [[nodiscard]] const Progress &onProgress() const { return m_onProgress; }
    // The picture services the film's frames are drawn with (transitions, effects, animations, looks); none draws
    // them neutral.
    [[nodiscard]] const std::shared_ptr<const PictureOps> &pictureOps() const { return m_pictureOps; }
    void setPictureOps(std::shared_ptr<const PictureOps> ops) { m_pictureOps = std::move(ops); }
    // Told of each warning a render knows before it starts (a segment that runs past its source); any thread.
    using Warning = std::function<void(const QString &text)>;
    [[nodiscard]] const Warning &onWarning() const { return m_onWarning; }
    void setOnWarning(Warning onWarning) { m_onWarning = std::move(onWarning); }

    // Whether the timeline leaves out the layers, sounds and music bed whose file is not there, and lays a main-track
    // segment whose file is not there as a gap of its length (missingMediaLength), as a preview does: the project
    // shows with everything it can find. A film's render refuses them (false, the default).
    [[nodiscard]] bool leavesOutMissingMedia() const { return m_leavesOutMissingMedia; }
    void setLeavesOutMissingMedia(bool leavesOut) { m_leavesOutMissingMedia = leavesOut; }

    // A recipe path's file: "~" the home folder, "/" absolute, anything else below the base folder.
    [[nodiscard]] QString resolve(const QString &file) const;

    // Builds the timeline from the files on a worker thread, probing them one after another in recipe order.
    // Throws EditLabError: the build's own messages (the item's recipe text standing for "%@") or the media
    // layer's.
    [[nodiscard]] QCoro::Task<Timeline> buildTimeline() const;
    // The same on the calling thread with the given media reader.
    [[nodiscard]] Timeline buildTimeline(TimelineMedia &media) const;

    // The length on the timeline of each segment for its source range (a clip's divided by its speed; a still's
    // as it stands), in seconds.
    [[nodiscard]] static QList<double> segmentLengths(const QList<EditRecipe::Segment> &segments,
                                                      const QList<Visual> &sources);
    // The plan of every frame of `timeline` (built from this recipe or one with the same skeleton) at a render size.
    // Never fails: items the timeline names beyond the recipe's lists are left out and the plan says so.
    // Titles are drawn when a frame first shows them, not here. With `previous` (the live plan a gesture step
    // replaces) titles whose style is unchanged share its pictures.
    [[nodiscard]] std::shared_ptr<EditLabFramePlan> framePlan(const Timeline &timeline, RenderSize render,
                                                              const EditLabFramePlan *previous = nullptr) const;
    // The picture of one overlay at a render size: a symbol sticker, else text, else a picture file; none when it
    // cannot be made.
    [[nodiscard]] std::optional<QImage> titleImage(const EditRecipe::Overlay &overlay, RenderSize render) const;

    // How loud each sound plays: its gain, fades and duck-under ramps, and the music bed's level, fades and the
    // duck curve (one factor per 0.1 s window; empty or short means 1). A voice-only mix takes only voice sounds
    // and no music. Never fails.
    [[nodiscard]] AudioMixDescription audioMix(const Timeline &timeline, const QList<double> &duckCurve,
                                               bool voiceOnly) const;
    // The music's duck curve, found by listening to the timeline's voices through a voice-only mix. Decodes the
    // voices before it returns: call it off the GUI thread. Throws EditLabError when a voice cannot be read.
    [[nodiscard]] QList<double> duckCurve(const Timeline &timeline) const;

    // A segment's `speed` (1 when absent) limited to 0.1…8; NaN plays at 0.1.
    [[nodiscard]] static double segmentSpeed(const EditRecipe::Segment &segment);

private:
    EditRecipe m_recipe;
    QString m_baseFolder;
    Progress m_onProgress;
    Warning m_onWarning;
    std::shared_ptr<const PictureOps> m_pictureOps;
    bool m_leavesOutMissingMedia = false;
};

} // namespace tessary::editlab
