#pragma once

#include "Tessary/storyboard/ui/references/ReferenceSlotState.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;

namespace tessary {

class PaidProductionButton;
class SentTextCount;
class TessaryButton;

// The sheet that fills one proposed reference slot: its name and kind, the prompt to draw it with, the film's image
// model, the failure line, "This server cannot fill a proposed reference slot yet." when the server has no slot tool,
// and Upload, Cancel and the draw button of the film's paid road of reference draws ("Generate · N cr", asked for
// again a moment after the prompt changes; "Check again" while a draw of the slot, from any button, is held). A draw
// that started and a finished upload close the sheet (dismissRequested).
class ReferenceSlotSheet final : public QWidget {
    Q_OBJECT

public:
    ReferenceSlotSheet(AppModel &model, StoryboardReferenceSlot slot, QString projectID, QWidget *parent = nullptr);
    ReferenceSlotSheet(AppModel &model, StoryboardReferenceSlot slot, QString projectID, ReferenceSlotServices services,
        QWidget *parent = nullptr);

    [[nodiscard]] ReferenceSlotState &state() const { return *m_state; }

    [[nodiscard]] QPlainTextEdit *promptField() const { return m_prompt; }
    [[nodiscard]] SentTextCount *promptCount() const { return m_promptCount; }
    [[nodiscard]] TessaryButton *uploadButton() const { return m_upload; }
    [[nodiscard]] TessaryButton *cancelButton() const { return m_cancel; }
    // The paid draw (its button, question, held call and notes), made again when the prompt changes.
    [[nodiscard]] PaidProductionButton *drawButton() const { return m_draw; }
    [[nodiscard]] TessaryButton *generateButton() const;
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] QLabel *noToolLabel() const { return m_noTool; }

    static constexpr int kWidth = 540;

Q_SIGNALS:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void rebuildDrawButton();
    void sync();
    void retranslate();

    QPointer<AppModel> m_model;
    ReferenceSlotState *m_state;
    QTimer m_requote;
    QLabel *m_name = nullptr;
    QLabel *m_kind = nullptr;
    QPlainTextEdit *m_prompt = nullptr;
    QLabel *m_source = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_noTool = nullptr;
    // The prompt's count near its limit and the sentence over it.
    SentTextCount *m_promptCount = nullptr;
    TessaryButton *m_upload = nullptr;
    TessaryButton *m_cancel = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    PaidProductionButton *m_draw = nullptr;
    // The parameters the draw button was made with.
    JSONValue::Object m_drawnWith;
};

} // namespace tessary
