#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

namespace tessary {

class Clock;

// The one way into a film's production documents (its project, settings, model preference, cast, worlds, scene
// options): `storychat_read_production` hands a document out in pieces, each cut from a version of the film's data.
// The reader joins the pieces of one version and parses them once, completely or not at all, within a size, a
// page count and a time limit; a "STATE_CHANGED" refusal starts it over. It also reads the film's project and its
// scene list. A plain value over a tool caller (built by the caller over the workspace tool hub with the account
// scope it read) and the clock that keeps counting while the machine sleeps (the environment's `bootClock`).
// Copies share nothing but these two; a read may outlive the reader that started it. Main thread.
//
// Every read throws: the tool caller's errors unchanged (a "STATE_CHANGED" only after the second restart);
// CancellationError when `token` is cancelled before a request or while it was under way; and its own errors,
// each an MCPClientError: the time-out, incomplete data or changed version, too large (transport(0, text) with the
// texts below) and invalidResponse for offsets, page counts or a text that does not parse. Nothing partial is
// returned or kept.
class ProductionReader {
public:
    // Limits of one document.
    static constexpr qint64 kMaximumBytes = 12000000;
    static constexpr int kMaximumPages = 600;
    static constexpr int kMaximumRestarts = 2;
    static constexpr std::chrono::seconds kTimeLimit{300};
    // The scene list: pages of 60 in brief, at most 50 of them; at most 40 scenes without text read in full.
    static constexpr int kScenePageSize = 60;
    static constexpr int kMaximumScenePages = 50;
    static constexpr int kMaximumSceneFills = 40;

    ProductionReader(WorkspaceToolCaller call, std::shared_ptr<const Clock> clock);

    // The whole document of `resource` for the film's thread, parsed. `parameters` go with every page; the
    // reader's own "thread_id", "resource", "offset" and (from the second page) "version" replace keys of theirs.
    [[nodiscard]] QCoro::Task<JSONValue> read(QString resource, QString threadID, JSONValue::Object parameters = {},
        CancellationToken token = {}) const;

    // The "project" document, which must be an object (invalidResponse otherwise).
    [[nodiscard]] QCoro::Task<JSONValue::Object> readProject(QString threadID, CancellationToken token = {}) const;

    // The film's scenes in the service's order: `read_scenes` in brief, page after page, each element reduced to
    // briefScene(); then fillSceneTexts(). invalidResponse for a page without a "scenes" array or a 50th page that
    // does not end the list; the caller's errors unchanged.
    [[nodiscard]] QCoro::Task<JSONValue::Array> readScenes(QString storyboardID, CancellationToken token = {}) const;
    // The first 40 scenes without a text of their own (storyChatSceneText() empty, a non-empty object with a
    // readable "uid") read in full, one after another: their "dialogue", "scene_text", "description" and "action"
    // copied in. A failed request or an answer without a "scene" object leaves that scene as it was; only a
    // cancellation ends the filling (thrown).
    [[nodiscard]] QCoro::Task<JSONValue::Array> fillSceneTexts(JSONValue::Array scenes, QString storyboardID,
        CancellationToken token = {}) const;

    // The short form of one element of a `read_scenes` page: an object with "image_prompt" (its "prompt_preview",
    // "" when absent), "scene_text" (its "text_preview", when present) and its "uid", "image_url", "video_url" and
    // "duration" when present; `{"image_prompt": ""}` for an element that is not an object.
    [[nodiscard]] static JSONValue briefScene(const JSONValue &element);

    // The reader's own messages (translated), carried by MCPClientError::transport(0, ...).
    [[nodiscard]] static QString timedOutText();
    [[nodiscard]] static QString incompleteText();
    [[nodiscard]] static QString tooLargeText();

private:
    WorkspaceToolCaller m_call;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace tessary
