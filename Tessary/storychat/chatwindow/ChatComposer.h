#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLabel;
class QMenu;
class QPlainTextEdit;

namespace tessary {

class ChatScreenState;
class FlowLayout;
class SettingCapsule;
class SheetDialog;
class SpinnerView;
class StoryChatIdeaControls;
class TessaryButton;

// The chat window's composer: the attached pictures' chips, the message field (Return sends, Shift+Return starts a
// line), the context meter with the free Compact and its note, then either the film's settings in their compact form
// (a film's thread) or the chat model and manner menus, the price spinner and Send (Ctrl+Return). Dropped image
// files are attached and uploaded at once. It asks "Send this message?" when the state asks for a confirmation.
class ChatComposer final : public QWidget {
    Q_OBJECT

public:
    explicit ChatComposer(ChatScreenState *state, QWidget *parent = nullptr);

    [[nodiscard]] QPlainTextEdit *field() const { return m_field; }
    [[nodiscard]] TessaryButton *sendButton() const { return m_send; }
    [[nodiscard]] QLabel *contextMeter() const { return m_meter; }
    [[nodiscard]] TessaryButton *compactButton() const { return m_compact; }
    [[nodiscard]] QLabel *compactNote() const { return m_note; }
    [[nodiscard]] QLabel *spendNotice() const { return m_notice; }
    [[nodiscard]] StoryChatIdeaControls *filmSettings() const { return m_filmSettings; }
    [[nodiscard]] QWidget *menus() const { return m_menus; }
    [[nodiscard]] TessaryButton *modelButton() const { return m_model; }
    [[nodiscard]] SettingCapsule *mannerCapsule() const { return m_manner; }
    // The model menu as it would open now (its actions: the models with their tiers and prices).
    void fillModelMenu(QMenu &menu);
    [[nodiscard]] SheetDialog *confirmation() const { return m_confirmation; }
    // The chips' file names, in order.
    [[nodiscard]] QStringList attachmentNames() const;
    // Attaches the files among `urls` that are local images; whether any was.
    bool acceptFiles(const QList<QUrl> &urls);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void rebuildChips();
    void syncConfirmation();
    void applyColors();
    void fitField();

    QPointer<ChatScreenState> m_state;
    QWidget *m_chips = nullptr;
    FlowLayout *m_chipLayout = nullptr;
    QPlainTextEdit *m_field = nullptr;
    QWidget *m_contextRow = nullptr;
    QLabel *m_meter = nullptr;
    TessaryButton *m_compact = nullptr;
    SpinnerView *m_compactSpinner = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_notice = nullptr;
    StoryChatIdeaControls *m_filmSettings = nullptr;
    QWidget *m_menus = nullptr;
    TessaryButton *m_model = nullptr;
    SettingCapsule *m_manner = nullptr;
    SpinnerView *m_quoting = nullptr;
    TessaryButton *m_send = nullptr;
    QPointer<SheetDialog> m_confirmation;
};

} // namespace tessary
