#pragma once

#include "Tessary/chat/core/ChatAttachments.h"
#include "Tessary/films/FilmHandoffRules.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/storychat/StoryChatValues.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace tessary {

enum class AppTool;

// What the card under a chat message that carries a film hand-off holds and does: the person's choices (own
// script, where to make the film), the director the agent option names, and the operations that hand the idea to a
// director, create the storyboard (priced creations confirmed first), open the made film and link it again. Everything
// that reaches the service goes through the model's features. Main thread only.
class FilmHandoffCardState final : public QObject {
    Q_OBJECT

public:
    // What the card's host lends it.
    struct Host {
        // Opens a film in the film section, and a destination of the main window.
        std::function<void(const StoryChatConversation &film)> openFilm;
        std::function<void(AppTool tool)> openTool;
        // Re-reads the host's chat, so that the hand-off shown is the service's current one.
        std::function<QCoro::Task<>()> refresh;
        // Asks the person whether the creation may spend these credits; true to go on.
        std::function<QCoro::Task<bool>(double credits)> askToConfirm;
    };

    FilmHandoffCardState(AppModel &model, GeneralChat::FilmHandoff handoff, ChatHandoffLink link, Host host,
        QObject *parent = nullptr);

    [[nodiscard]] AppModel *model() const { return m_model; }
    [[nodiscard]] const GeneralChat::FilmHandoff &handoff() const { return m_handoff; }
    [[nodiscard]] const ChatHandoffLink &link() const { return m_link; }
    // The hand-off as the host read it again; the directors load again when its agent task changed.
    void setHandoff(GeneralChat::FilmHandoff handoff);

    [[nodiscard]] bool ownScript() const { return m_ownScript; }
    void setOwnScript(bool own);
    [[nodiscard]] const QString &scriptText() const { return m_scriptText; }
    void setScriptText(const QString &text);
    [[nodiscard]] FilmHandoffPlace place() const { return m_place; }
    void setPlace(FilmHandoffPlace place);
    [[nodiscard]] const std::optional<AccountDirector> &director() const { return m_director; }
    [[nodiscard]] bool working() const { return m_working; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] bool shortOfCredits() const { return m_shortOfCredits; }

    [[nodiscard]] bool isMade() const { return filmHandoffIsMade(m_handoff); }
    [[nodiscard]] std::optional<QString> scriptToSend() const;
    [[nodiscard]] bool canCreate() const;
    [[nodiscard]] QString summary() const;
    // The link failure the model keeps for this message, if any.
    [[nodiscard]] std::optional<HandoffMarkFailure> markFailure() const;
    [[nodiscard]] std::optional<QString> accountScope() const;
    [[nodiscard]] bool hasPricingPage() const;
    [[nodiscard]] QString language() const;

    // Loads the account's directors and chooses the one the agent option names; a failed list changes nothing.
    QCoro::Task<> loadDirectors();
    // The main button: clears the last failure and continues with the director or creates the storyboard.
    QCoro::Task<> create();
    // Hands the brief to the film section (the main window opens it); nothing without a signed-in account.
    void continueWithDirector();
    // Creates the storyboard (a price asked for first is confirmed by a spend rule or the person), links the
    // message to it, re-reads the chat and the films, and opens the film; a failure is kept in `failure`.
    QCoro::Task<> createInStoryboard();
    // Opens a made film by its storyboard id: in the storyboard editor for a storyboard hand-off, else in the
    // film section.
    QCoro::Task<> open(QString storyboardID);
    // Links the message to the film again (nothing is created) and re-reads the chat when that worked.
    QCoro::Task<> retryLink(HandoffMarkFailure failure);
    // A spend rule of the account lets the price through (with its notice), else the person is asked.
    QCoro::Task<bool> confirmPrice(double credits);
    void buyCredits();

signals:
    // Any of the card's state, the hand-off or the link failures changed.
    void changed();

private:
    void setWorking(bool working);
    void setFailure(std::optional<QString> failure, bool shortOfCredits);
    // Opens the film of a storyboard id in the film section when the films list holds it; `fallback` otherwise.
    void openListedFilm(const QString &storyboardID, AppTool fallback);
    QCoro::Task<> reloadFilms();

    QPointer<AppModel> m_model;
    GeneralChat::FilmHandoff m_handoff;
    ChatHandoffLink m_link;
    Host m_host;
    bool m_ownScript = false;
    QString m_scriptText;
    FilmHandoffPlace m_place = FilmHandoffPlace::agent;
    std::optional<AccountDirector> m_director;
    bool m_working = false;
    std::optional<QString> m_failure;
    bool m_shortOfCredits = false;
    quint64 m_directorLoads = 0;
};

} // namespace tessary
