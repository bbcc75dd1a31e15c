#pragma once

#include "Tessary/chat/core/PendingChatMessage.h"
#include "Tessary/ui/NamedColors.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QLabel;
class QPushButton;

namespace tessary {

class ImagePipeline;
class TessaryButton;

// What a screen offers on the bubble of a pending message. Retry is always there; every other action shows only
// when it is given and fits the failure's kind (pendingRecoveryActions).
struct PendingChatBubbleActions {
    struct SwitchToFree {
        QString label; // the free model's name
        std::function<void()> run;
    };

    std::function<void()> retry;
    std::function<void()> discard;
    std::function<void()> buyCredits;
    std::function<void()> openSpendingLimit;
    std::function<void()> subscribe;
    std::function<void()> sendWithoutBrowser;
    std::optional<SwitchToFree> switchToFree;

    [[nodiscard]] OfferedRecoveryActions offered() const;
};

// The person's own message on the right of a conversation until the service lists it: its pictures as 72 px
// thumbnails above the text, in a bubble tinted with the accent. A failed send dims the bubble and adds the failure
// text, the recovery actions its kind calls for (with the subscription note where no way to subscribe is offered),
// and Retry with, when offered, Discard. The bubble only lays out; the actions belong to the screen.
class PendingChatBubble final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLeadingSpace = 80;
    static constexpr int kMaximumWidth = 560;
    static constexpr int kThumbnailSide = 72;

    PendingChatBubble(PendingChatMessage message, PendingChatBubbleActions actions, QWidget *parent = nullptr);

    [[nodiscard]] const PendingChatMessage &message() const { return m_message; }
    // The accent of the fill (the application accent unless set).
    void setTint(NamedColor tint);
    [[nodiscard]] NamedColor tint() const { return m_tint; }
    // The size of the message text in pixels (13 unless set).
    void setFontSize(qreal px);
    // Where the thumbnails load from (the program's pipeline unless set).
    void setImagePipeline(ImagePipeline *pipeline);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void applyColors();

    PendingChatMessage m_message;
    PendingChatBubbleActions m_actions;
    NamedColor m_tint = NamedColor::appAccent;
    QWidget *m_bubble = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_retry = nullptr;
    QPushButton *m_discard = nullptr;
    std::map<PendingRecoveryAction, TessaryButton *> m_recoveryButtons;
};

} // namespace tessary
