#pragma once

#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"
#include "Tessary/storyboard/ui/sheets/FilmSceneCounts.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanelRules.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The web-style editor of a stand-alone film, decided without a screen: which cast panel it shows and what the
// panel may offer, what each scene card is given, and its toolbar's batch buttons and export controls. Pure
// functions of their arguments; any thread.
namespace tessary {

// --- The cast panel

// What the layout gives the cast panel beyond the film's lists: whether there is a panel at all, its narrator row,
// the count of missing portraits and which of the optional actions it offers (uploading and stopping a portrait are
// always offered).
struct WebCastPanelInputs {
    bool shown = true;
    CastPanelNarrator narrator;
    qint64 missingPortraits = 0;
    bool generate = false; // generateAll and generateOne: only while an image source is chosen
    bool removeReference = false;
    bool renameReference = false;

    bool operator==(const WebCastPanelInputs &) const = default;
};

// What decides the panel: the film's mode, cast and scenes, its narrator, the chosen image source and the tools
// the server lists ("remove_board_reference", "update_board_reference" or the tools their roles name).
struct WebCastPanelFacts {
    QString outputMode;
    std::vector<StoryboardCharacter> characters;
    std::vector<StoryboardScene> scenes;
    NarratorInfo narrator;
    bool imageSourceChosen = false;
    bool removeTool = false;
    bool updateTool = false;
};

// No panel for a "voice_first" film without characters (a narrator does not bring it back). The narrator row shows
// when the narrator is set or a scene, in or out of the film, has the speaker "Narrator" in any letter case.
[[nodiscard]] WebCastPanelInputs webCastPanelInputs(const WebCastPanelFacts &facts);

// --- The scene cards of the filmstrip

struct WebSceneCardInputs {
    bool isFirst = false;
    bool isLast = false;
    std::optional<StoryboardScene> linkedFrom;

    bool operator==(const WebSceneCardInputs &) const = default;
};
// First and last by uid among all the storyboard's scenes; the linked scene (asked of `seamlessSource`) only in the
// "first_last_frame" mode.
[[nodiscard]] WebSceneCardInputs webSceneCardInputs(const std::vector<StoryboardScene> &scenes,
    const StoryboardScene &scene, const QString &outputMode,
    const std::function<std::optional<StoryboardScene>(const StoryboardScene &)> &seamlessSource);

// --- The toolbar

// One paid batch button of the toolbar ("generate_all" of its generate type).
struct ToolbarBatch {
    enum class Kind { frames, redrawAll, voice, animate };
    Kind kind = Kind::frames;
    bool shown = false;
    QString title;
    QString symbol;
    QString generateType;
    bool force = false;
    QList<QColor> colors;
    bool compact = false;
    bool disabled = false;
    QString confirmTitle;
    // The redraw message names the number of framed scenes.
    QString confirmMessage;
    // The button follows the production view's batch request (frames and animate).
    bool followsRequest = false;

    bool operator==(const ToolbarBatch &) const = default;
};

// The four batch buttons, in toolbar order, each with `shown` telling whether it is there. `nextStep` is
// filmNextStep(counts).
[[nodiscard]] std::vector<ToolbarBatch> toolbarButtons(const FilmSceneCounts &counts, const QString &outputMode,
    const QString &nextStep);

// The export controls: prominent when the film is at its export step (a download beside the button once a film
// exists, the button reading "Re-export" then), else one compact button, disabled while fewer scenes are done than
// needed (clips of the video scenes, or frames of every film scene when there is no video scene).
struct ToolbarExport {
    bool prominent = false;
    QString title;
    bool download = false;
    bool disabled = false;
    qint64 done = 0;
    qint64 needed = 0;

    bool operator==(const ToolbarExport &) const = default;
};
[[nodiscard]] ToolbarExport toolbarExport(const FilmSceneCounts &counts, const QString &nextStep, bool filmExists);

// The second colour of the frames button of a "first_last_frame" film (sRGB 217, 70, 239).
[[nodiscard]] QColor toolbarFuchsia();

} // namespace tessary
