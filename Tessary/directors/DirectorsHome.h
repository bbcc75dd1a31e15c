#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>

namespace tessary {

class AppModel;

// What the style sheet hands to the new-storyboard wizard: the chosen style and the idea, told apart by its id.
struct StoryboardPreset {
    QUuid id;
    JSONValue style;
    QString idea;
    bool operator==(const StoryboardPreset &) const = default;
};

// The hand-over fields through which other screens ask the directors home for a director's brief (the director's
// task, or "default" for the home's preferred director) with an idea, a length and a visual style, and through
// which the style sheet hands a preset to the new-storyboard wizard. The receiving screen takes a request up and
// clears it. A feature object. Main thread only.
class DirectorsHome final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once.
    static DirectorsHome *attach(AppModel &model);
    [[nodiscard]] static DirectorsHome *of(const AppModel &model);

    [[nodiscard]] const std::optional<QString> &directorRequest() const { return m_directorRequest; }
    [[nodiscard]] const std::optional<QString> &directorIdea() const { return m_directorIdea; }
    [[nodiscard]] const std::optional<qint64> &directorSeconds() const { return m_directorSeconds; }
    [[nodiscard]] const std::optional<QString> &directorStyle() const { return m_directorStyle; }
    // Sets the four director fields at once (one `directorRequestChanged`).
    void requestDirector(std::optional<QString> request, std::optional<QString> idea, std::optional<qint64> seconds,
        std::optional<QString> style);
    // The directors home took the request: the four fields are cleared together.
    void clearDirectorRequest();

    [[nodiscard]] const std::optional<StoryboardPreset> &storyboardPreset() const { return m_storyboardPreset; }
    void setStoryboardPreset(std::optional<StoryboardPreset> preset);

signals:
    void directorRequestChanged();
    void storyboardPresetChanged();

private:
    explicit DirectorsHome(AppModel &model);

    QPointer<AppModel> m_model;
    std::optional<QString> m_directorRequest;
    std::optional<QString> m_directorIdea;
    std::optional<qint64> m_directorSeconds;
    std::optional<QString> m_directorStyle;
    std::optional<StoryboardPreset> m_storyboardPreset;
};

} // namespace tessary
