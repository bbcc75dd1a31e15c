#pragma once

#include "Tessary/storyboard/data/SceneNarration.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessary {

// The form of the add-scene sheet, apart from its widgets: a new scene inserted after `after` (none: at the start).
// The sheet shows it and calls the insert with `insertRequest`. Pure; main thread only where texts are looked up.
struct AddSceneForm {
    static constexpr char kVideo[] = "video";
    static constexpr char kSlides[] = "image_voiceover";
    static constexpr char kNarrator[] = "Narrator";

    std::optional<StoryboardScene> after;
    QString framePrompt;
    QString motionPrompt;
    qint64 duration = 5;
    QSet<QString> cast;
    std::vector<StoryboardDialogueLine> lines;
    // "video" or "image_voiceover"; any other value behaves as "video".
    QString sceneType = QString::fromLatin1(kVideo);
    bool saving = false;

    // The quick durations of a scene type, in seconds: 3, 5, 7, 10 for video; 5, 10, 15, 30 for slides.
    [[nodiscard]] static std::vector<qint64> durationOptions(const QString &sceneType);
    // The stepper's range: 1 to 30 for video, 1 to 120 for slides.
    [[nodiscard]] static qint64 minimumDuration() { return 1; }
    [[nodiscard]] static qint64 maximumDuration(const QString &sceneType);

    // A switch of the scene type sets the duration to the new type's second quick duration (5 or 10); the same type
    // again changes nothing.
    void setSceneType(const QString &type);
    // The duration within the current type's range.
    void setDuration(qint64 seconds);

    // Whether anything is described: a prompt or a line's text that is not blank; never while an insert runs.
    [[nodiscard]] bool canSave() const;

    // The speakers a line may have: "Narrator", then every character's name in cast order (not made unique).
    [[nodiscard]] static QStringList speakerOptions(const std::vector<StoryboardCharacter> &characters);
    // A new line with a new id, spoken by the last line's speaker ("Narrator" for the first), with no text.
    void addLine();
    // Removes the line with this id, and only it.
    void removeLine(const QUuid &id);
    void toggleCast(const QString &characterID);

    // The scene number the header names: after's place counted from 1, 0 without `after`.
    [[nodiscard]] qint64 afterSceneNumber() const;
    // "The scene is inserted after scene <n>. You can render it later." in the interface language.
    [[nodiscard]] QString headerText() const;

    // What the insert is given, read when it starts: the prompts as typed, the chosen cast's ids in the order of
    // `characters` (ids of characters gone are left out), the lines as they stand, and the scene type only when the
    // insert tool takes one.
    struct InsertRequest {
        std::optional<StoryboardScene> after;
        QString imagePrompt;
        QString videoPrompt;
        qint64 duration = 5;
        QStringList characterIDs;
        std::vector<StoryboardDialogueLine> dialogue;
        std::optional<QString> sceneType;
        bool operator==(const InsertRequest &) const = default;
    };
    [[nodiscard]] InsertRequest insertRequest(const std::vector<StoryboardCharacter> &characters,
        bool supportsSceneTypes) const;
};

} // namespace tessary
