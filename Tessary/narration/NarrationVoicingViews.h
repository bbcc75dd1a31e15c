#pragma once

#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QProgressBar;

namespace tessary {

class NarrationState;
class TessaryButton;

// --- Texts of the voicing (no screen needed)

// "Voice <n> waiting"
[[nodiscard]] QString voiceWaitingTitle(qsizetype count);
// "Re-voice <n> out of date"
[[nodiscard]] QString revoiceOutOfDateTitle(qsizetype count);
// "Voicing <item> of <count>"
[[nodiscard]] QString voicingProgressText(qsizetype item, qsizetype count);
// "Voice <n> scenes · <total> cr": the confirm button of the voicing dialog.
[[nodiscard]] QString voiceConfirmTitle(qsizetype count, double total);
// What the voicing dialog explains under its title.
[[nodiscard]] QString voiceConfirmMessage();

// The two voicing buttons of a film's narration: the scenes whose narrator lines wait for a take and the scenes
// whose take is out of date, each shown only while its list has scenes. Both watch the film's one voice batch: they
// are disabled and show its progress while it prices or voices, whichever of them started it. A press prices the
// scenes; the film's state voices them at once when the person's rule for narration voicing allows the total, else
// the dialog names the total and offers to confirm, to confirm and stop asking up to a ceiling, or to cancel, which
// sends nothing.
class NarrationVoiceButtons final : public QWidget {
    Q_OBJECT

public:
    explicit NarrationVoiceButtons(NarrationState &state, QWidget *parent = nullptr);

    // The scenes each button voices, as the panel last drew them.
    void setScenes(std::vector<StoryboardScene> waiting, std::vector<StoryboardScene> outOfDate);

    [[nodiscard]] TessaryButton *waitingButton() const { return m_waiting; }
    [[nodiscard]] TessaryButton *outOfDateButton() const { return m_outOfDate; }
    // The confirmation while it is open, and its button of that title.
    [[nodiscard]] QMessageBox *confirmation() const { return m_dialog; }
    [[nodiscard]] QAbstractButton *confirmationButton(const QString &title) const;
    // The title of the pending confirmation: the title of the button that started the voicing.
    [[nodiscard]] const QString &batchTitle() const { return m_batchTitle; }

    // What a press does, with the button's title and scenes.
    // A voice button pressed: its held scenes checked again, else its scenes priced and asked about. A button that
    // read Check again never asks a price: when nothing it held is held any more it only shows what it is now.
    void pressed(TessaryButton *button, const QString &title, const std::vector<StoryboardScene> &scenes);
    void startVoicing(const QString &title, std::vector<StoryboardScene> scenes);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void redraw();
    void openConfirmation();
    void voice(bool remember);

    QPointer<NarrationState> m_state;
    std::vector<StoryboardScene> m_waitingScenes;
    std::vector<StoryboardScene> m_outOfDateScenes;
    QString m_batchTitle;
    QProgressBar *m_waitingProgress;
    TessaryButton *m_waiting;
    QProgressBar *m_outOfDateProgress;
    TessaryButton *m_outOfDate;
    QPointer<QMessageBox> m_dialog;
    TaskSlot m_voicing;
};

} // namespace tessary
