#pragma once

#include <QCoroTask>
#include "Tessary/ui/ConsentQuestionSheet.h"
#include "Tessary/ui/SheetDialog.h"

#include <QPointer>
#include <QWidget>

namespace tessary {
class TessaryButton;
} // namespace tessary

namespace tessary::GeneralChat {

class ChatFileAccess;

// The question whether the chat model may use a folder, for the question waiting in `files` (it follows a newer
// one): the title names what the model asked for, the detail the folder and how far "Allow once" reaches; then
// "Don't allow" (Escape), "Allow once" (Return, the primary button), "Always allow for this folder" and
// "Allow everything…" (after its own confirmation). Each answers `files`; the sheet has no other way to close.
class FileConsentSheet final : public ConsentQuestionSheet {
    Q_OBJECT

public:
    static constexpr int kWidth = 620;

    explicit FileConsentSheet(ChatFileAccess *files, QWidget *parent = nullptr);

    [[nodiscard]] TessaryButton *alwaysButton() const { return m_always; }

protected:
    void retranslate() override;

private:
    QPointer<ChatFileAccess> m_files;
    TessaryButton *m_always;
};

// Shows the file consent sheet over `screen`'s window while a question waits and the screen is shown, and refuses
// the waiting question when the screen is hidden or goes away (the tool call would otherwise wait for an answer
// nobody can give). Closing the sheet other than through its buttons refuses too. Lives as long as `screen`.
class FileConsentBinding final : public QObject {
    Q_OBJECT

public:
    static FileConsentBinding *bind(QWidget *screen, ChatFileAccess *files);
    ~FileConsentBinding() override;

    [[nodiscard]] SheetDialog *sheet() const { return m_sheet; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FileConsentBinding(QWidget *screen, ChatFileAccess *files);
    void sync();

    QWidget *m_screen;
    QPointer<ChatFileAccess> m_files;
    QPointer<SheetDialog> m_sheet;
};

// The second question before a wide folder (the home folder, "/") is given to the model: `message` with "Give
// access" and "Cancel" (the default), window-modal over the window in front and awaited without a nested event
// loop. True only for "Give access".
QCoro::Task<bool> askToGiveWideFolder(QString message);

} // namespace tessary::GeneralChat
