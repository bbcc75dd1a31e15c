#pragma once

#include "Tessary/chat/core/ChatModels.h"
#include "Tessary/platform/FileChooser.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/ui/PopoverMenu.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;

namespace tessary {

class ChipButton;

namespace GeneralChat {

class DictationRecorder;
class GeneralChatController;

// The weekly free chat's line over the composer: shown only for a free model while the free chat is known, the
// person is no subscriber and the week's tokens are named; their number, or none.
[[nodiscard]] std::optional<double> freeChatLineTokens(const std::vector<Model> &models,
    const std::optional<QString> &modelID, const std::optional<FreeChat> &freeChat);

// What the composer reaches outside the chat; any member may be empty (the composer then offers less).
struct ComposerServices {
    // The picker of the pictures to attach.
    std::shared_ptr<FileChooser> fileChooser;
    // The chip that shows and sets how far the chat model may go (browser, files, services); none: no chip.
    std::function<QWidget *(QWidget *parent)> makeAccessChip;
    // The note beside it that names the services' tools a message would not offer; none: no note.
    std::function<QWidget *(QWidget *parent)> makeServiceToolsNote;
    // Dictation: whether it can start now (none: it can; otherwise why not), and the words of one recording.
    std::function<std::optional<QString>()> dictationUnavailable;
    std::function<QCoro::Task<QString>()> dictate;
    // Ends a recording under way (its words still come).
    std::function<void()> stopDictation;
    // Calls `changed` while `context` lives whenever what dictationUnavailable says may have changed (a microphone
    // plugged in or removed); a view given as `context` is followed while it is on show.
    std::function<void(QObject *context, std::function<void()> changed)> followDictationAvailability;
};

// Dictation in `services` through `recorder` (shared by the services' calls): its words, its stop, and whether it can
// start, followed as microphones come and go.
void offerDictation(ComposerServices &services, std::shared_ptr<DictationRecorder> recorder);

// The writing area under the thread: the free-chat line, the field in its rounded box (Return sends, Shift+Return or
// Alt+Return a new line at the end, nothing while an input method composes), Send, or Stop while an answer runs and
// the service can stop it (Escape too), and the status line ("Answering…"). It binds to the controller's draft of the
// chat on screen; sending and stopping are the controller's send road. Texts through retranslate().
class GeneralChatComposer final : public QWidget {
    Q_OBJECT

public:
    explicit GeneralChatComposer(GeneralChatController *controller, std::function<QString(const QString &)> localized = {},
        QWidget *parent = nullptr, ComposerServices services = {});

    [[nodiscard]] QPlainTextEdit *field() const { return m_field; }
    [[nodiscard]] QAbstractButton *sendButton() const { return m_send; }
    [[nodiscard]] QAbstractButton *stopButton() const { return m_stop; }
    [[nodiscard]] QLabel *statusLine() const { return m_status; }
    // The message's count near its limit ("8,000 / 10,000"), its sentence over it.
    [[nodiscard]] QLabel *countLine() const { return m_count; }
    [[nodiscard]] QLabel *freeChatLine() const { return m_freeLine; }
    // Why the last chosen files were not attached, under the pictures; hidden once that no longer holds.
    [[nodiscard]] QLabel *attachProblemLine() const { return m_attachProblem; }
    [[nodiscard]] ChipButton *modelMenu() const { return m_modelMenu; }
    [[nodiscard]] QWidget *accessChip() const { return m_access; }
    [[nodiscard]] QWidget *serviceToolsNote() const { return m_serviceToolsNote; }
    [[nodiscard]] QLabel *modelStateLabel() const { return m_modelState; }
    [[nodiscard]] QAbstractButton *attachButton() const { return m_attach; }
    [[nodiscard]] QAbstractButton *dictateButton() const { return m_dictate; }
    [[nodiscard]] QWidget *attachmentRow() const { return m_chips; }
    // The model menu's rows: its sections, each model with its marks and second line; locked ones disabled.
    [[nodiscard]] QList<PopoverMenuItem> modelMenuItems() const;
    // The picker's pictures go into the draft (the attach button's action).
    void pickPictures();
    // Records and puts the words spoken into the field (the dictate button's action); pressed again while it
    // listens, ends the recording.
    void startDictation();

    // Re-reads the controller (its draft, turn, pending messages and models).
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] QString text(const char *key) const;
    [[nodiscard]] bool canSend() const;
    void send();
    void appendLineBreak();
    void fitHeight();
    void retranslate();
    void rebuildChips();

    QPointer<GeneralChatController> m_controller;
    std::function<QString(const QString &)> m_localized;
    QLabel *m_freeLine = nullptr;
    QLabel *m_attachProblem = nullptr;
    QWidget *m_box = nullptr;
    QPlainTextEdit *m_field = nullptr;
    QAbstractButton *m_send = nullptr;
    QAbstractButton *m_stop = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_count = nullptr;
    ComposerServices m_services;
    ChipButton *m_modelMenu = nullptr;
    QWidget *m_access = nullptr;
    QWidget *m_serviceToolsNote = nullptr;
    QLabel *m_modelState = nullptr;
    QAbstractButton *m_attach = nullptr;
    QAbstractButton *m_dictate = nullptr;
    QWidget *m_chips = nullptr;
    bool m_dictating = false;
    TaskSlot m_pick;
    TaskSlot m_dictation;
    bool m_writing = false;
};

} // namespace GeneralChat
} // namespace tessary
