#pragma once

#include "Tessary/storyboard/data/StoryboardProject.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class Defaults;
class SceneFreeAction;
class ScenePaidAction;
class Sleeper;
struct FilmLanguage;

// The user defaults the storyboard home keeps the person's choices in: the standard store, else the model's.
[[nodiscard]] std::shared_ptr<Defaults> standardDefaultsOf(const AppModel &model);

// The strip of recent storyboards on the storyboard home: the account's projects made in the storyboard editor
// without those hidden on this machine, a page more at a time, and per project open, hide, duplicate (a free
// action, one at a time, whose copy opens), rename and translate (the sheets' subjects). Main thread only.
class StoryboardRecentState final : public QObject {
    Q_OBJECT

public:
    explicit StoryboardRecentState(AppModel &model, QObject *parent = nullptr);
    ~StoryboardRecentState() override;

    [[nodiscard]] QSet<QString> hiddenIDs() const;
    [[nodiscard]] std::vector<StoryboardProject> visibleProjects() const;
    // Whether the service has a further page.
    [[nodiscard]] bool hasMore() const;
    [[nodiscard]] bool loadingMore() const { return m_loadingMore; }
    // The list's own state: read for the first time, or failed with nothing listed.
    [[nodiscard]] bool loadingFirst() const;
    [[nodiscard]] std::optional<QString> listFailure() const;
    // The last read of the list failed while films from before are still listed: its sentence, said beside them.
    [[nodiscard]] std::optional<QString> readFailure() const;
    // The list could not be read and the chosen service is not connected: the page offers to connect it.
    [[nodiscard]] bool offersConnect() const;
    // Asks for the chosen service's connection (the connection sheet); the choice of service stays.
    void askToConnect();

    [[nodiscard]] const std::optional<QString> &duplicating() const { return m_duplicating; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] const std::optional<StoryboardProject> &renaming() const { return m_renaming; }
    [[nodiscard]] const std::optional<StoryboardProject> &translating() const { return m_translating; }
    void setRenaming(std::optional<StoryboardProject> project);
    void setTranslating(std::optional<StoryboardProject> project);

    // Adds the project's id to the hidden list (the card goes at once; the project stays on the service).
    void hide(const StoryboardProject &project);
    // Every hidden project shows again.
    void showHidden();
    // The list read again.
    QCoro::Task<> refresh();
    // The list read when it has not been read yet (each time the strip comes on screen); a read list stays as it
    // is. A film opened first lists that film alone, which is no reason to leave the storyboards unread.
    QCoro::Task<> loadIfUnread();
    // The next page; does nothing while one is on its way.
    QCoro::Task<> loadMore();
    // Opens the project, unless the row scrolled under the pointer less than 0.4 s ago.
    QCoro::Task<> open(StoryboardProject project);
    // Makes a copy of the project (the free "duplicate_project" action on its thread) and opens it; the outcome
    // is in failure() and the list. Does nothing while another copy is being made.
    QCoro::Task<> duplicate(StoryboardProject project);

    [[nodiscard]] AppModel *model() const { return m_model; }

Q_SIGNALS:
    void changed();

private:
    void setDuplicating(std::optional<QString> id);
    void setFailure(std::optional<QString> text);
    [[nodiscard]] QString text(const char *english) const;

    QPointer<AppModel> m_model;
    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<Sleeper> m_sleeper;
    SceneFreeAction *m_duplicate = nullptr;
    bool m_loadingMore = false;
    std::optional<QString> m_duplicating;
    std::optional<QString> m_failure;
    std::optional<StoryboardProject> m_renaming;
    std::optional<StoryboardProject> m_translating;
};

// The rename sheet's state: the typed title, saved (trimmed) through the service's project settings, then the list
// read again. Main thread only.
class StoryboardRenameState final : public QObject {
    Q_OBJECT

public:
    StoryboardRenameState(AppModel &model, StoryboardProject project, QObject *parent = nullptr);

    [[nodiscard]] const StoryboardProject &project() const { return m_project; }
    [[nodiscard]] const QString &title() const { return m_title; }
    void setTitle(QString title);
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    // Save is offered: not busy, and the trimmed title is neither empty nor the project's.
    [[nodiscard]] bool canSave() const;
    // Saves; true once saved (the sheet closes), false when nothing was to be saved or it failed (error()).
    QCoro::Task<bool> save();

Q_SIGNALS:
    void changed();

private:
    QPointer<AppModel> m_model;
    StoryboardProject m_project;
    QString m_title;
    bool m_busy = false;
    std::optional<QString> m_error;
};

// The translate sheet's state: the language chosen (es-ES first), the project's thread once known, and the paid
// "translate_project" action quoted for the language, confirmed at its price and run. The price shown is the one
// quoted for the language chosen now; a change of language while a run is busy is quoted once the run ends.
class StoryboardTranslateState final : public QObject {
    Q_OBJECT

public:
    StoryboardTranslateState(AppModel &model, StoryboardProject project, QObject *parent = nullptr);
    ~StoryboardTranslateState() override;

    [[nodiscard]] const StoryboardProject &project() const { return m_project; }
    // The languages offered: those of the service's film-creation tools, else the built-in list.
    [[nodiscard]] QList<FilmLanguage> languages() const;
    [[nodiscard]] const QString &language() const { return m_language; }
    // A new language is quoted at once (or once a busy run ends).
    void setLanguage(QString code);
    [[nodiscard]] const std::optional<QString> &thread() const { return m_thread; }
    [[nodiscard]] ScenePaidAction *operation() const { return m_operation; }
    // The language the shown price was quoted for; none before the first quote ends.
    [[nodiscard]] const std::optional<QString> &quotedLanguage() const { return m_quotedLanguage; }
    // The language of a translation of this film sent before and held (its answer lost, kept for Check again): the
    // sheet opens on it. None when there is none.
    [[nodiscard]] const std::optional<QString> &heldLanguage() const { return m_heldLanguage; }
    // The credits Translate asks to confirm: the price of the language chosen now, while nothing runs and the
    // translation has not been made; none otherwise.
    [[nodiscard]] std::optional<double> confirmableCredits() const;

    QCoro::Task<> quote();
    // Runs the translation at the confirmed credits, then reads the list again once it is complete.
    QCoro::Task<> confirm(double credits);

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QString quoteKey() const;
    QCoro::Task<bool> ensureThread(QString scope);
    // The first language offered whose translation is held for the account, on the film's thread.
    [[nodiscard]] std::optional<QString> findHeldLanguage(const QString &scope) const;

    QPointer<AppModel> m_model;
    StoryboardProject m_project;
    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<Sleeper> m_sleeper;
    ScenePaidAction *m_operation = nullptr;
    QString m_language = QStringLiteral("es-ES");
    std::optional<QString> m_thread;
    std::optional<QString> m_quotedLanguage;
    std::optional<QString> m_heldLanguage;
    // The person chose a language: a held translation no longer picks it.
    bool m_languageChosen = false;
    bool m_quoteAfterRun = false;
    quint64 m_quotes = 0;
};

} // namespace tessary
