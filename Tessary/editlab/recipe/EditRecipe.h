#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tessary {

class JSONValue;

// The edit project document: everything needed to rebuild, preview and export a film, stored as one
// "<name>.editlab.json" file. Records are plain values; an absent optional is "the default", and a value set to the
// default is kept as set (the file writes it back). Lists are implicitly shared, so a copied recipe shares the lists
// it does not change, and comparing two such recipes skips the shared lists without visiting their elements.
//
// Equality of every record visits its fields in declaration order and stops at the first difference: texts compare
// as Unicode text (canonically equivalent forms are equal), numbers by == (NaN equals nothing, 0 equals -0), an
// absent value equals only an absent value, lists in order, maps by key whatever their order.
struct EditRecipe {
    // A colour grade; every control optional, absent meaning its neutral value.
    struct Look {
        std::optional<QString> preset;
        std::optional<double> exposure;
        std::optional<double> contrast;
        std::optional<double> saturation;
        std::optional<double> warmth;
        std::optional<double> tint;
        std::optional<QString> lut;
        std::optional<double> lutAmount;
        std::optional<QList<double>> gain;
        std::optional<double> brightness;
        std::optional<double> highlights;
        std::optional<double> shadows;
        std::optional<double> hue;
        std::optional<double> fade;
        std::optional<double> vignette;
        std::optional<double> sharpen;
        std::optional<double> grain;
        std::optional<QString> style;

        // The look changes nothing (`preset` and `lutAmount` are labels here, not controls).
        [[nodiscard]] bool isNeutral() const;
        bool operator==(const Look &other) const;
    };

    struct Mask {
        QString kind;
        std::optional<double> x;
        std::optional<double> y;
        std::optional<double> width;
        std::optional<double> height;
        std::optional<double> rotation;
        std::optional<double> feather;
        std::optional<bool> invert;

        bool operator==(const Mask &other) const;
    };

    struct Chroma {
        QString color;
        std::optional<double> intensity;
        std::optional<double> shadow;

        bool operator==(const Chroma &other) const;
    };

    // A timed value of an item; `t` counts from the item's start on the timeline.
    struct Keyframe {
        double t = 0;
        std::optional<double> scale;
        std::optional<double> x;
        std::optional<double> y;
        std::optional<double> rotation;
        std::optional<double> opacity;
        std::optional<double> volume;

        bool operator==(const Keyframe &other) const;
    };

    struct Transform {
        std::optional<double> scale;
        std::optional<double> x;
        std::optional<double> y;
        std::optional<double> rotation;
        std::optional<bool> flipX;
        std::optional<bool> flipY;
        std::optional<double> opacity;
        std::optional<QString> fit;
        std::optional<QString> blend;
        std::optional<QList<double>> crop;
        std::optional<Mask> mask;
        std::optional<Chroma> chroma;
        std::optional<bool> cutout;

        // The transform changes nothing (`fit` is not consulted).
        [[nodiscard]] bool isIdentity() const;
        // The transform in force `time` seconds after the item's start: keyframe values replace the transform's own.
        [[nodiscard]] Transform applying(const std::optional<QList<Keyframe>> &keyframes, double time) const;
        bool operator==(const Transform &other) const;
    };

    // The join from a main-track clip into the next one. An animation has the same two keys and the same equality.
    struct Transition {
        QString kind;
        std::optional<double> duration;

        bool operator==(const Transition &other) const;
    };
    using Animation = Transition;

    struct Overlay {
        std::optional<QString> text;
        std::optional<QString> image;
        double start = 0;
        double duration = 0;
        std::optional<double> x;
        std::optional<double> y;
        std::optional<double> size;
        std::optional<QString> color;
        std::optional<double> fade;
        std::optional<QString> kind;
        std::optional<qint64> track;
        std::optional<QString> font;
        std::optional<bool> bold;
        std::optional<bool> italic;
        std::optional<bool> underline;
        std::optional<QString> align;
        std::optional<QString> stroke;
        std::optional<double> strokeWidth;
        std::optional<QString> background;
        std::optional<bool> shadow;
        std::optional<double> letterSpacing;
        std::optional<double> rotation;
        std::optional<double> opacity;
        std::optional<QString> symbol;
        std::optional<Animation> animIn;
        std::optional<Animation> animOut;
        std::optional<Animation> animLoop;
        std::optional<QList<Keyframe>> keyframes;

        // A caption (its lane is "caption", and captions can be styled together).
        [[nodiscard]] bool isCaption() const;
        // The overlay as the project file writes it (keys sorted by the JSON writer). Throws EditRecipeError when a
        // number is not finite.
        [[nodiscard]] JSONValue toJSON() const;
        bool operator==(const Overlay &other) const;
    };

    struct Layer {
        QString file;
        double at = 0;
        std::optional<double> start;
        std::optional<double> end;
        std::optional<double> duration;
        std::optional<double> speed;
        std::optional<qint64> track;
        std::optional<Transform> transform;
        std::optional<Look> look;
        std::optional<double> gainDB;
        std::optional<bool> mute;
        std::optional<double> fadeIn;
        std::optional<double> fadeOut;
        std::optional<Animation> animIn;
        std::optional<Animation> animOut;
        std::optional<Animation> animLoop;
        std::optional<QList<Keyframe>> keyframes;

        // `speed` (1 when absent) limited to 0.1...8; NaN plays at 0.1.
        [[nodiscard]] double effectiveSpeed() const;
        bool operator==(const Layer &other) const;
    };

    struct Effect {
        QString kind;
        double at = 0;
        double duration = 0;
        std::optional<double> intensity;
        std::optional<qint64> track;

        bool operator==(const Effect &other) const;
    };

    struct Adjustment {
        std::optional<QString> name;
        double at = 0;
        double duration = 0;
        Look look;
        std::optional<qint64> track;

        bool operator==(const Adjustment &other) const;
    };

    // The render settings; each default applies by itself.
    struct Output {
        std::optional<qint64> width;
        std::optional<qint64> height;
        std::optional<qint64> fps;
        std::optional<QString> file;

        bool operator==(const Output &other) const;
    };

    // One clip or still of the main track.
    struct Segment {
        QString file;
        std::optional<double> start;
        std::optional<double> end;
        std::optional<double> speed;
        std::optional<double> gainDB;
        std::optional<double> duckUnder;
        std::optional<bool> mute;
        std::optional<QString> role;
        std::optional<Look> look;
        std::optional<Transform> transform;
        std::optional<Transition> transition;
        std::optional<QString> reversedFrom;
        std::optional<QString> scene;
        std::optional<double> fadeIn;
        std::optional<double> fadeOut;
        std::optional<Animation> animIn;
        std::optional<Animation> animOut;
        std::optional<Animation> animLoop;
        std::optional<QList<Keyframe>> keyframes;

        bool operator==(const Segment &other) const;
    };

    // A sound placed on the timeline.
    struct AudioCue {
        QString file;
        double at = 0;
        std::optional<double> gainDB;
        std::optional<QString> role;
        std::optional<double> start;
        std::optional<double> end;
        std::optional<double> fadeIn;
        std::optional<double> fadeOut;
        std::optional<qint64> track;
        std::optional<double> speed;
        std::optional<bool> leadsDuck;

        // `speed` (1 when absent) limited to 0.25...4; NaN plays at 0.25.
        [[nodiscard]] double effectiveSpeed() const;
        bool operator==(const AudioCue &other) const;
    };

    // The music bed under the whole film.
    struct Music {
        QString file;
        std::optional<double> gainDB;
        std::optional<double> duckDB;
        std::optional<double> fadeIn;
        std::optional<double> fadeOut;

        bool operator==(const Music &other) const;
    };

    // The flags of one lane; only true flags are stored by the lane switches.
    struct TrackState {
        std::optional<bool> locked;
        std::optional<bool> hidden;
        std::optional<bool> muted;

        bool operator==(const TrackState &other) const;
    };

    // A scene's narration as last exchanged with the film.
    struct SyncedVoice {
        double offset = 0;
        QString url;

        bool operator==(const SyncedVoice &other) const;
    };

    // Where one main-track segment lies on the timeline: the whole length, the overlap with the next one included.
    struct Placement {
        double start = 0;
        double duration = 0;

        bool operator==(const Placement &) const = default;
    };

    std::optional<Output> output;
    QList<Segment> segments;
    std::optional<QList<Overlay>> overlays;
    std::optional<QList<AudioCue>> audio;
    std::optional<Music> music;
    std::optional<double> loudness;
    std::optional<Look> look;
    std::optional<QList<Layer>> layers;
    std::optional<QList<Effect>> effects;
    std::optional<QList<Adjustment>> adjustments;
    std::optional<QList<QString>> media;
    std::optional<QMap<QString, TrackState>> tracks;
    std::optional<QString> background;
    std::optional<bool> captionsLinked;
    std::optional<QList<double>> markers;
    std::optional<QString> storyboard;
    std::optional<QString> title;
    std::optional<QMap<QString, QList<QList<double>>>> syncedCuts;
    std::optional<QMap<QString, SyncedVoice>> syncedNarration;
    // The length in seconds of each clip and sound file the project uses, by media path, as last read: a file that
    // goes missing keeps its place and its length on the timeline. Facts of the files, not of the film: equality
    // leaves them out.
    std::optional<QMap<QString, double>> mediaLengths;

    bool operator==(const EditRecipe &other) const;

    // Where each segment lies on the timeline, given the lengths of the clips' files (keyed by the exact text of
    // `file`). None while any clip's length is unknown or its trimmed span is empty; stills need no length.
    [[nodiscard]] std::optional<QList<Placement>> placements(const QHash<QString, double> &sourceDurations) const;
    // How long a main-track clip lasts on the timeline when its file lasts `sourceLength` seconds: its trimmed span
    // at its speed (limited to 0.1...8). None when the span is empty.
    [[nodiscard]] static std::optional<double> clipLength(const Segment &segment, double sourceLength);
    // True only when `tracks` holds the lane and its flag is true.
    [[nodiscard]] bool isTrackHidden(const QString &laneKey) const;
    [[nodiscard]] bool isTrackMuted(const QString &laneKey) const;

    // The render size and rate with the defaults 1920 x 1080 at 30 frames a second; a rate below 1 counts as 1.
    [[nodiscard]] qint64 renderWidth() const;
    [[nodiscard]] qint64 renderHeight() const;
    [[nodiscard]] qint64 renderFPS() const;
    // The render destination as written in the recipe ("edit-lab-render.mp4" when absent). Never trusted as a
    // write target by itself: the renderer resolves and checks it.
    [[nodiscard]] QString renderFile() const;

    // A copy keeping only what the preview timeline (clips, sounds and their mix) is built from: everything the
    // compositor reads per frame is cleared. Two recipes with equal skeletons differ only in what a fresh frame plan
    // draws. A transition with a set duration keeps whether it is "none" (the kind is "none" or "other"): "none"
    // places its clips without overlap, every other kind overlaps them.
    [[nodiscard]] EditRecipe timelineSkeleton() const;

    // The project file's bytes -> recipe. Throws EditRecipeError naming what was wrong; no partial recipe results.
    [[nodiscard]] static EditRecipe fromProjectFile(QByteArrayView bytes);
    // The recipe as one JSON value (the top-level object of the project file). Throws EditRecipeError.
    [[nodiscard]] static EditRecipe fromJSON(const JSONValue &value);
    // Recipe -> project file bytes: indented, keys sorted at every level, "/" unescaped. Throws EditRecipeError when
    // a number is not finite.
    [[nodiscard]] QByteArray projectFileBytes() const;
    [[nodiscard]] JSONValue toJSON() const;

    // Reads a project file; a file over the size limit is refused before it is read. Throws EditRecipeError.
    [[nodiscard]] static EditRecipe readProjectFile(const QString &path);
    // Writes the project file atomically: the bytes are made first, so a recipe that cannot be written leaves the
    // file as it was. A project in a folder only its owner may enter (the program's own folders of kept projects and
    // of films among them) is its owner's alone; one the person placed elsewhere keeps the mode its file had. Throws
    // EditRecipeError.
    void writeProjectFile(const QString &path) const;
};

// The values of an item's keyframes `time` seconds after its start (any order of the list; a stable sort by `t`).
// An empty list gives a keyframe at `time` with no channels; before the first or after the last keyframe that
// keyframe is held, its own `t` included; between two, each channel eases (smoothstep) from one to the other.
[[nodiscard]] EditRecipe::Keyframe interpolateKeyframes(const QList<EditRecipe::Keyframe> &keyframes, double time);

// The largest project file read (8 MiB): a project is a small document, and anything larger is refused unread.
inline constexpr qint64 kLargestProjectFileBytes = qint64(8) * 1024 * 1024;

} // namespace tessary
