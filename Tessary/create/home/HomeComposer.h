#pragma once

#include "Tessary/chat/core/ChatModels.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/ui/ShellRequests.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tessary {

class AccountScopeWatch;
class AppModel;
class ChipButton;
class GrowingTextField;

// One picture of the home composer: the chosen file, judged by its contents before it counts (it is uploaded by the
// chat when the message is sent, never on choosing).
struct HomeAttachment {
    QString file;
    bool judged = false; // false while the picture reader looks at it
    bool operator==(const HomeAttachment &) const = default;
};

// What the home screen's chat composer holds while it is on screen: its pictures, the chat models of its menu, the
// chosen and the free model, and why the last choice's files were refused. Nothing of it is saved. No widgets.
struct HomeComposerState {
    std::vector<HomeAttachment> attachments;
    std::vector<GeneralChat::Model> models;
    std::optional<QString> modelID;
    std::optional<QString> freeModelID;
    std::optional<QString> failure;

    [[nodiscard]] bool judging() const;
    // A text that is not blank and within the message limit while no picture is still being judged.
    [[nodiscard]] bool canSend(const QString &text) const;
    // Reads a chat_models answer: the models that read, the service's default unless a model is already chosen
    // (then the first model marked default), and the free chat's model (else the first free model).
    void readModels(const JSONValue::Object &document);
    // A new choice of files: the refusals of the last one no longer hold.
    void choiceStarted();
    // A chosen file is being judged: one more picture, even for a file already there.
    void attachStarted(const QString &file);
    // The file is a picture: the first picture of that file still being judged is ready; none when it was removed.
    void attachFinished(const QString &file);
    // The file was refused: every picture of that file still being judged goes, and the sentence shows (after the
    // other refusals of its choice) until the next choice or send.
    void attachFailed(const QString &file, const QString &sentence);
    void removeAttachment(int index);
    // The hand-off of a send (the trimmed text, the chosen model, the judged pictures in order); the pictures and
    // the refusals are cleared, the model stays. None when nothing may be sent.
    [[nodiscard]] std::optional<GeneralChat::ChatHandoff> takeHandoff(const QString &text);
};

// What the composer may send: a text that is not blank and within the message limit, while no picture is still
// being judged.
[[nodiscard]] bool homeCanSend(const QString &text, bool judging);
// The free chip shows with a free model while the balance is unknown or below 100 credits.
[[nodiscard]] bool homeShowsFreeChip(const std::optional<QString> &freeModelID, const std::optional<double> &balance);
// A row of the model menu: the label, then " · " and `freeText` for a free model or the compact price of a message.
[[nodiscard]] QString homeModelRowText(const GeneralChat::Model &model, const QString &freeText);
// The example prompts under the composer (text keys), in order.
[[nodiscard]] QStringList homeExamplePrompts();

// The box at the top of the home screen: pictures (judged by their contents when chosen, refused in words beside the
// note; the chat uploads them when it sends), the menu with "Attach a
// picture…" and the chat models, the text and its send button, the free chip and the note. Sending packs a
// ChatHandoff for the general chat and opens it; the composer never calls the chat itself.
class HomeChatComposer final : public QWidget {
    Q_OBJECT

public:
    HomeChatComposer(AppModel &model, std::function<void(AppTool)> openTool, QWidget *parent = nullptr);
    ~HomeChatComposer() override;

    // The message box: one line to eight, then it scrolls.
    static constexpr int kMessageLines = 8;
    [[nodiscard]] GrowingTextField *field() const { return m_field; }
    [[nodiscard]] QPushButton *sendButton() const { return m_send; }
    [[nodiscard]] ChipButton *menuButton() const { return m_menu; }
    [[nodiscard]] QAbstractButton *freeChip() const { return m_freeChip; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] const HomeComposerState &state() const { return m_state; }
    // The picture chips in order (their remove buttons are their only buttons).
    [[nodiscard]] std::vector<QWidget *> attachmentChips() const;

    void send();
    void handOffFreeScript();
    // Asks the file chooser for pictures and attaches the chosen ones.
    void choosePictures();
    // Judges the files (off the main thread) and keeps the pictures among them; the others are named with why.
    void attach(const QStringList &files);
    void removeAttachment(int index);
    void chooseModel(const QString &id);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadModels();
    void refresh();
    void rebuildChips();

    QPointer<AppModel> m_model;
    std::function<void(AppTool)> m_openTool;
    HomeComposerState m_state;
    AccountScopeWatch *m_scope = nullptr;
    KeyedTaskSlot<std::optional<QString>> m_modelsTask;
    QWidget *m_chips = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    ChipButton *m_menu = nullptr;
    GrowingTextField *m_field = nullptr;
    QPushButton *m_send = nullptr;
    QAbstractButton *m_freeChip = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_count = nullptr;
    bool m_shown = false;
};

} // namespace tessary
