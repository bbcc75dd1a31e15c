#pragma once

// What the export poller and the final video panel stand on: the storyboard fixture in manual time with the
// workspace tool hub, a signed-in account and the film "film-1" open; a scripted service answering the film's
// thread (after `ensureFailures` refusals), its project_settings document (`settings`, JSON text, in one page;
// an error while `readFails`) and the film's listing.
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/workspace/ExportPoller.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace tessary::test {

inline const QString kExportFilm = QStringLiteral("film-1");

struct ExportPollerFixture : StoryboardFixture {
    ExportPollerFixture()
        : StoryboardFixture(storyboardConfiguration(), true)
        , hub(WorkspaceToolHub::attach(*model))
    {
        signInWithWorkspaceHub();
        model->openStoryboard().setSelectedStoryboardID(kExportFilm);
        server.handlers[QStringLiteral("storychat_ensure_thread")] = [this](const StoryboardToolCall &) {
            if (ensureFailures > 0) {
                --ensureFailures;
                return textResult(QStringLiteral(R"({"error": "BUSY", "detail": "Try again."})"), true);
            }
            return jsonResult(R"({"thread_id": "th-9"})");
        };
        server.handlers[QStringLiteral("storychat_read_production")] = [this](const StoryboardToolCall &) {
            if (readFails)
                return textResult(QStringLiteral("unavailable"), true);
            const QJsonObject page{{QStringLiteral("content"), settings}, {QStringLiteral("version"), QStringLiteral("1")}};
            return textResult(QString::fromUtf8(QJsonDocument(page).toJson(QJsonDocument::Compact)));
        };
        server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) {
            return jsonResult(R"({"films": [{"storyboard_id": "film-1", "title": "Rain", "status": "exporting",
                "output_mode": "video", "scenes_count": 2}]})");
        };
        poller = std::make_unique<ExportPoller>(*model);
    }

    // A poll ended by a cancellation resumes on a later turn of the event loop: it is let finish while the
    // fixture still stands.
    ~ExportPollerFixture()
    {
        poller.reset();
        drainEvents();
    }

    static void drainEvents()
    {
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    }

    [[nodiscard]] int reads() const { return sent("storychat_read_production"); }
    [[nodiscard]] int listings() const { return sent("list_films"); }
    // Waits until the poll sleeps (one sleep pending), then returns how long it asked to sleep.
    std::chrono::milliseconds nextSleep()
    {
        EXPECT_TRUE(waitUntil([&] { return sleeper->pendingCount() == 1; }));
        return sleeper->requested().back();
    }

    WorkspaceToolHub *hub;
    int ensureFailures = 0;
    bool readFails = false;
    QString settings = QStringLiteral(R"({"metadata": {"export_step": "animating_images", "export_current": 3, "export_total": 8}})");
    std::unique_ptr<ExportPoller> poller;
};

} // namespace tessary::test
