#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardProject.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace tessary {

class AppModel;
class PaidProductionButton;
class TessaryButton;

// The service's reason why writing a film's script failed, from its "project_settings" document: the document's
// "metadata" object when it has one, else the document itself; its "error" member as text (a number or a Boolean
// in its written form), trimmed; none when blank, of another kind or absent. Pure; any thread.
[[nodiscard]] std::optional<QString> scriptFailureReason(const JSONValue &document);

// The stand-alone view's state for a film that could not be loaded: the orange triangle, "The project needs
// attention", the message as it came (never looked up for translation) and "Check again", which runs the given
// reload. Its fixed texts come from the application's own tables. Main thread.
class NeedsAttentionView final : public QWidget {
    Q_OBJECT

public:
    explicit NeedsAttentionView(std::function<void()> checkAgain, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    [[nodiscard]] TessaryButton *checkAgainButton() const { return m_checkAgain; }

private:
    QLabel *m_title;
    QLabel *m_message;
    TessaryButton *m_checkAgain;
};

// What a film whose script failed offers under the failure: "Try again", the paid "regenerate_script" of the film
// (its price asked, confirmed and started through the film's story-chat thread, never on the button), then "Back to
// projects", which runs the given close. Main thread.
class ScriptFailureActions final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRetryWidth = 220;

    ScriptFailureActions(AppModel &model, const StoryboardProject &project, std::function<void()> backToProjects,
        QWidget *parent = nullptr);

    [[nodiscard]] PaidProductionButton *retryButton() const { return m_retry; }
    [[nodiscard]] TessaryButton *backButton() const { return m_back; }

private:
    PaidProductionButton *m_retry;
    TessaryButton *m_back;
};

// The Frames step's offer of one cheap paid sheet with every scene of the film in its style: the step heading
// ("STORYBOARD", "See the whole film first") over the paid "generate_draft_sheet" of the film, its price on the
// button, at most 360 px wide. Main thread.
class DraftSheetCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kButtonWidth = 360;

    DraftSheetCard(AppModel &model, const StoryboardProject &project, QWidget *parent = nullptr);

    [[nodiscard]] PaidProductionButton *button() const { return m_button; }

private:
    PaidProductionButton *m_button;
};

} // namespace tessary
