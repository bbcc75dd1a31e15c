#pragma once

#include "Tessary/storyboard/ui/references/ReferenceSlotState.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace tessary {

class TessaryButton;

// The sheet that fills one proposed reference slot: its name and kind, the prompt to draw it with, the image source,
// the failure line, "This server cannot fill a proposed reference slot yet." when the server has no slot tool, and
// Upload, Cancel and "Generate · N cr" (the price of one picture, asked again a moment after the prompt changes).
// Generate and a finished upload close the sheet (dismissRequested).
class ReferenceSlotSheet final : public QWidget {
    Q_OBJECT

public:
    ReferenceSlotSheet(AppModel &model, StoryboardReferenceSlot slot, QString projectID, QString aspectRatio,
        std::optional<GenerationSourceOption> source, QWidget *parent = nullptr);
    ReferenceSlotSheet(StoryboardReferenceSlot slot, QString projectID, QString aspectRatio,
        std::optional<GenerationSourceOption> source, ReferenceSlotServices services, QWidget *parent = nullptr);

    [[nodiscard]] ReferenceSlotState &state() const { return *m_state; }

    [[nodiscard]] QPlainTextEdit *promptField() const { return m_prompt; }
    [[nodiscard]] TessaryButton *uploadButton() const { return m_upload; }
    [[nodiscard]] TessaryButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] TessaryButton *generateButton() const { return m_generate; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] QLabel *noToolLabel() const { return m_noTool; }

    static constexpr int kWidth = 540;

Q_SIGNALS:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void sync();
    void retranslate();

    ReferenceSlotState *m_state;
    bool m_priced = false;
    QTimer m_requote;
    QLabel *m_name = nullptr;
    QLabel *m_kind = nullptr;
    QPlainTextEdit *m_prompt = nullptr;
    QLabel *m_source = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_noTool = nullptr;
    TessaryButton *m_upload = nullptr;
    TessaryButton *m_cancel = nullptr;
    TessaryButton *m_generate = nullptr;
};

} // namespace tessary
