#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/generation/data/MusicValues.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

// One file attached to a draft. Never stored.
struct ReferenceAsset {
    QUuid id;
    QUrl url; // a file the person picked, or a remote address
    ReferenceRole role = ReferenceRole::reference;
    QString label; // empty when none

    bool operator==(const ReferenceAsset &) const = default;
};

// A subject given to a Kling engine by angle pictures or by one clip.
struct KlingElementDraft {
    QUuid id;
    QString name;
    std::vector<ReferenceAsset> references;

    bool operator==(const KlingElementDraft &) const = default;
    [[nodiscard]] bool hasVideo() const;
};

// One shot of a multi-shot video.
struct VideoShot {
    QUuid id;
    QString prompt;
    qint64 seconds = 0;

    bool operator==(const VideoShot &) const = default;
};

// The longest text the program sends in any prompt field of a draft (the prompt, the negative prompt, each shot,
// the music style and lyrics, the sound), in characters (Unicode scalar values). No engine's tool says a limit of
// its own; this is well above any description a person writes, and far below what a paste can bring in.
inline constexpr qsizetype kMaxPromptLength = 10'000;
// The characters of a text as kMaxPromptLength counts them.
[[nodiscard]] qsizetype promptLength(const QString &text);

// The one rule of every field whose text the program sends (Create's prompts, the chat composers): at most `most`
// characters (kMaxPromptLength unless the field has a limit of its own), a count shown from four fifths of it on, and
// the sentence that holds a longer text back before anything of it is priced or sent.
inline constexpr qsizetype kTextCountFrom = kMaxPromptLength * 8 / 10;
struct SentTextLimit {
    // The text's length as promptLength counts it.
    qsizetype length = 0;
    qsizetype most = kMaxPromptLength;

    [[nodiscard]] static SentTextLimit of(const QString &text, qsizetype most = kMaxPromptLength)
    {
        return SentTextLimit{promptLength(text), most};
    }
    [[nodiscard]] bool holds() const { return length <= most; }
    [[nodiscard]] qsizetype countFrom() const { return most * 8 / 10; }
    // "8,000 / 10,000" from countFrom() characters on, digits as `language` writes them; none before.
    [[nodiscard]] std::optional<QString> countText(const QString &language) const;
    // Over the limit: `format` (already in the interface language, "%1 of %2 characters") filled with the length and
    // the limit; none within it.
    [[nodiscard]] std::optional<QString> refusal(const QString &format, const QString &language) const;
};

// The whole state of the Create screen and the studio composer. Lives only in memory.
struct GenerationDraft {
    CreationKind kind = CreationKind::image;
    QString prompt;
    QString negativePrompt;
    QString aspectRatio;
    qint64 durationSeconds = 5;
    QString model;    // empty: the tool's own default
    QString toolName; // empty: the router chooses
    QString imageQuality;
    QString imageResolution;
    QString imageBackground;
    qint64 imageCount = 1;
    QString videoResolution;
    QString videoBitrate;
    bool videoGenerateAudio = false;
    // The person set videoGenerateAudio by hand, so engine changes keep it.
    bool videoSoundChosen = false;
    std::map<QString, QString> modelOptions; // by the option's property name
    bool videoIsPublic = false;
    std::vector<VideoShot> videoShots; // empty for a single shot
    bool videoRelaxed = false;
    std::vector<ReferenceAsset> references; // roles reference to lastFrame
    std::vector<KlingElementDraft> klingElements;
    std::vector<ReferenceAsset> klingVoices; // role klingVoice
    bool instrumental = true;
    QString musicStyle;
    QString lyrics;
    QString vocalGender;
    QString voiceID;
    MusicMode musicMode = MusicMode::simple;
    QString musicTitle;
    std::optional<double> weirdness;   // 0 to 1
    std::optional<double> styleWeight; // 0 to 1
    QString negativeTags;
    QString soundPrompt;
    bool soundLoop = false;
    std::optional<qint64> soundTempo;
    QString soundKey;
    std::vector<MusicInspo> musicInspo;
    // The inspirations were sampled from a film's frames; the next soundtrack request replaces them.
    bool musicInspoFromLongFilm = false;
    QString musicVoiceID;
    QString musicVoiceName;

    // The draft the program starts with.
    [[nodiscard]] static GenerationDraft defaultDraft();

    // The draft's references, then each Kling element's, then the voice samples: what is uploaded and counted
    // before a run.
    [[nodiscard]] std::vector<ReferenceAsset> allReferences() const;
    // What an advanced music request describes itself with: the style, else the first lyric line that is not a
    // section tag, else the title; at most 500 characters.
    [[nodiscard]] QString advancedMusicPrompt() const;
    // The longest of the draft's prompt fields, in characters (promptLength).
    [[nodiscard]] qsizetype longestPromptLength() const;
    // Advanced music is instrumental exactly when it has no lyrics; the other modes follow the switch.
    [[nodiscard]] bool effectiveInstrumental() const;

    bool operator==(const GenerationDraft &) const = default;
};

// The settings key of the person's default model of a kind: "defaults.model.Image" ...
[[nodiscard]] QString defaultModelKey(CreationKind kind);

} // namespace tessary
