#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace tessary {

// The three forms of a music request: a description with inspirations, a written song, a sound effect.
enum class MusicMode { simple, advanced, sounds };

inline constexpr std::array<MusicMode, 3> kAllMusicModes{MusicMode::simple, MusicMode::advanced, MusicMode::sounds};
[[nodiscard]] QString rawValue(MusicMode mode);
[[nodiscard]] std::optional<MusicMode> musicModeFromRawValue(QStringView text);

// The keys offered for a sound effect: "Any" (no key is sent), the twelve major keys, the twelve minor keys.
[[nodiscard]] const QStringList &soundKeyChoices();

// One of the person's own singing voices as the service lists them.
struct MusicVoice {
    QString id;
    std::optional<QString> voiceID;
    QString name;
    QString description;
    bool ready = false;
    std::optional<QUrl> previewAudio;
    std::optional<QUrl> image;
    std::optional<QString> error;

    bool operator==(const MusicVoice &) const = default;

    // None unless `json` is an object with an "id" or "voice_id"; every other member is read leniently.
    [[nodiscard]] static std::optional<MusicVoice> fromJSON(const JSONValue &json);
};

// One inspiration file of a simple music request.
struct MusicInspo {
    enum class Kind { image, video, audio };

    QUuid id;
    Kind kind = Kind::image;
    std::optional<QUrl> url; // set once uploaded, at once for a remote file
    QString title;
    std::optional<QUrl> preview;
    std::optional<QString> failure;

    bool operator==(const MusicInspo &) const = default;

    // How many inspirations of a kind one request may hold (pictures 5, clips 1, sounds 5), and 10 in all.
    [[nodiscard]] static qsizetype kindLimit(Kind kind);
    static constexpr qsizetype kMostInspirations = 10;

    [[nodiscard]] static bool canAdd(Kind kind, const std::vector<MusicInspo> &list);
    // "image_urls", "video_urls", "audio_urls": the uploaded, unfailed addresses of each kind up to its limit;
    // a kind with none gets no entry.
    [[nodiscard]] static std::map<QString, QStringList> urlArguments(const std::vector<MusicInspo> &list);
    // The description of a film-score request: "A film score for "<title>"" and, when given, ": " and the
    // summary's first 300 characters.
    [[nodiscard]] static QString filmScorePrompt(const QString &title, const std::optional<QString> &summary);
};

[[nodiscard]] QString rawValue(MusicInspo::Kind kind);

// `count` items spread evenly over the list, the first and the last always among them; the whole list when it
// holds no more than `count`. A count of 1 gives the first item, a count below 1 nothing.
[[nodiscard]] std::vector<QUrl> evenlySpaced(const std::vector<QUrl> &items, qsizetype count);

} // namespace tessary
