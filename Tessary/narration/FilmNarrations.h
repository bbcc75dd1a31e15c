#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/narration/FilmNarration.h"
#include "Tessary/narration/NarrationLaneRules.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <optional>

namespace tessary {

class AppModel;
class NarrationState;

// The narration of the films: one NarrationState per film, made on first use and kept while the program runs, so
// that the production view, its lanes and the film's Studio project share one state and one set of busy keys per
// film. Beside the states, the two calls the film's Studio project makes: read a film's narration, and send one
// narration action (the position of a scene's take) and learn how it ended. A feature object attached after
// StoryboardProduction. Main thread only.
class FilmNarrations final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once (std::logic_error when WorkspaceToolHub is not attached).
    static FilmNarrations *attach(AppModel &model);
    [[nodiscard]] static FilmNarrations *of(const AppModel &model);

    // The state of a film, made on first use (unbound until its first reload).
    [[nodiscard]] NarrationState &state(const QString &storyboardID);
    // The state of a film when one was made.
    [[nodiscard]] NarrationState *existingState(const QString &storyboardID) const;

    // Reads the film's narration settings into its state and returns them (the last ones read, or the defaults,
    // when the read fails).
    QCoro::Task<FilmNarration> read(QString storyboardID);
    // Runs one narration call for the film under the busy key (the film's settings are read first when its state
    // has not been bound yet) and returns the failure text, none once it completed. A call that could not be sent
    // (no account, its key busy with an earlier call) is a failure too: nothing is reported done that was not.
    QCoro::Task<std::optional<QString>> send(QString storyboardID, JSONValue::Object arguments, QString busyKey);

    // The film whose narration setup sheet is asked for (the root shows it over the window); none when closed.
    [[nodiscard]] const std::optional<QString> &setupFilm() const { return m_setupFilm; }
    void setSetupFilm(std::optional<QString> storyboardID);
    // The setup sheet, closed after its save, hands the film's write to the film's narration card, which asks it
    // over the window: "only_missing" carries the sheet's choice of keeping the lines already written.
    void askToWrite(const QString &storyboardID, bool onlyMissing);

    // The scene preview asked for (a scene's clip with its voice; the root shows it over the window); none when closed.
    [[nodiscard]] const std::optional<NarrationPreviewRequest> &preview() const { return m_preview; }
    void setPreview(std::optional<NarrationPreviewRequest> request);

Q_SIGNALS:
    void setupFilmChanged();
    void writeAsked(const QString &storyboardID, bool onlyMissing);
    void previewChanged();

private:
    explicit FilmNarrations(AppModel &model);

    QPointer<AppModel> m_model;
    std::map<QString, NarrationState *> m_states;
    std::optional<QString> m_setupFilm;
    std::optional<NarrationPreviewRequest> m_preview;
};

} // namespace tessary
