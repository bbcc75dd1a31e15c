#pragma once

// A signed-in model with the workspace tool hub, the story-chat lists and the films shell attached as the program
// attaches them, drawn in the program's look, whose workspace answers in process: the films list from `films`, paged by `pageSize`, and every
// other tool as scripted in `server`.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/films/FilmShell.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/ui/ApplicationUi.h"
#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <vector>

namespace tessary::test {

// A film as the story-chat films list names it.
struct ListedFilm {
    QString thread;
    QString title;
    qint64 scenes = 0;
    qint64 videos = 0;
    std::optional<QString> updatedAt;
    std::optional<QString> aspectRatio;
    std::optional<qint64> totalDuration;
};

struct FilmsFixture : StoryboardFixture {
    FilmsFixture()
        : hub(WorkspaceToolHub::attach(*model))
        , lists(StoryChatLists::attach(*model))
        , shell(FilmShell::attach(*model))
    {
        // The program's look: its fonts, style and palette.
        installApplicationUi(false);
        signInWithWorkspaceHub({"storychat_read_thread", "storychat_read_message"});
        holdListedCalls();
        server.handlers[QStringLiteral("storychat_list_threads")] = [this](const StoryboardToolCall &call) {
            ++listReads;
            if (failLists > 0) {
                --failLists;
                return textResult(QStringLiteral(R"({"error": "INTERNAL", "detail": "The list is unavailable."})"), true);
            }
            const auto offset = call.arguments.find(QStringLiteral("offset"));
            const qint64 from = offset == call.arguments.end() ? 0 : qint64(offset->second.asNumber().value_or(0));
            return textResult(page(from));
        };
    }

    // The list reply for the page starting at `from`.
    [[nodiscard]] QString page(qint64 from) const
    {
        QJsonArray entries;
        for (qint64 index = from; index < qint64(films.size()) && index < from + pageSize; ++index) {
            const ListedFilm &film = films[size_t(index)];
            QJsonObject entry;
            entry.insert(QStringLiteral("thread_id"), film.thread);
            entry.insert(QStringLiteral("storyboard_id"), QString(QStringLiteral("sb-") + film.thread));
            entry.insert(QStringLiteral("title"), film.title);
            entry.insert(QStringLiteral("scenes_count"), double(film.scenes));
            entry.insert(QStringLiteral("with_video"), double(film.videos));
            if (film.updatedAt)
                entry.insert(QStringLiteral("updated_at"), *film.updatedAt);
            if (film.aspectRatio)
                entry.insert(QStringLiteral("aspect_ratio"), *film.aspectRatio);
            if (film.totalDuration)
                entry.insert(QStringLiteral("total_duration"), double(*film.totalDuration));
            entries.append(entry);
        }
        QJsonObject reply{{"threads", entries}};
        if (from + pageSize < qint64(films.size()))
            reply.insert(QStringLiteral("next_offset"), double(from + pageSize));
        return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    }

    // `count` films "f1"… titled "Film 1"…, each with one scene more than the one before.
    void numberedFilms(int count)
    {
        films.clear();
        for (int number = 1; number <= count; ++number) {
            films.push_back(ListedFilm{QStringLiteral("f%1").arg(number), QStringLiteral("Film %1").arg(number), number, 0,
                std::nullopt});
        }
    }

    void load() { run(lists->loadStoryChatFilms(false)); }

    [[nodiscard]] Defaults &standardDefaults() const { return *environment.standardDefaults; }

    WorkspaceToolHub *hub;
    StoryChatLists *lists;
    FilmShell *shell;
    std::vector<ListedFilm> films;
    qint64 pageSize = 40;
    int listReads = 0;
    // The next list reads that fail.
    int failLists = 0;
    // Calls of these tools wait until released, the oldest first.

    void releaseNext()
    {
        Completion<> next = releases.front();
        releases.erase(releases.begin());
        next.complete();
    }
};

} // namespace tessary::test
