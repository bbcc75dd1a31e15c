#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tessary {

class AppModel;

// What the slot sheet reaches: the film's image model for a draw, the upload that fills the slot, the file chooser,
// whether the server fills slots at all, and the open storyboard. An empty member is not done.
struct ReferenceSlotServices {
    std::function<std::optional<SceneImageEngine>()> imageModel;
    std::function<QCoro::Task<>(StoryboardReferenceSlot slot, QString imagePath, QString storyboardID)> fill;
    std::function<QCoro::Task<std::optional<QString>>()> choosePicture;
    std::function<bool()> canFillSlots;
    std::function<std::optional<QString>()> selectedStoryboardID;

    [[nodiscard]] static ReferenceSlotServices of(AppModel &model);
};

// The state of the sheet that fills one proposed reference slot: drawn from an editable prompt on the film's paid
// road of reference draws (the same request, key and held draw as the board's card, the inspector and the
// references batch: one draw of a slot per account and film, whichever button sent it), or filled with a picture of
// the person's own (a file that is not a picture by its content is refused before anything is sent). A server
// without the slot tool disables both. Main thread only.
class ReferenceSlotState final : public QObject {
    Q_OBJECT

public:
    ReferenceSlotState(StoryboardReferenceSlot slot, QString projectID, ReferenceSlotServices services,
        QObject *parent = nullptr);
    ~ReferenceSlotState() override;

    [[nodiscard]] const StoryboardReferenceSlot &slot() const { return m_slot; }
    [[nodiscard]] const QString &projectID() const { return m_projectID; }
    [[nodiscard]] const QString &prompt() const { return m_prompt; }
    void setPrompt(QString prompt);
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }

    [[nodiscard]] bool canFillSlots() const;
    [[nodiscard]] bool canUpload() const;
    // A draw may be asked for: the server fills slots, a prompt that is not blank and within the program's limit of a
    // prompt (kMaxPromptLength), nothing uploading.
    [[nodiscard]] bool canDraw() const;

    // The film's image model the draw uses; none when the film names none.
    [[nodiscard]] std::optional<SceneImageEngine> imageModel() const;
    // The draw's parameters (generate_reference): the slot as a suggestion with the prompt as typed, and the image
    // model.
    [[nodiscard]] JSONValue::Object drawParameters() const;
    // The draw's key among the film's paid actions: the slot's reference key, whatever the prompt says now.
    [[nodiscard]] QString drawTarget() const;

    // Asks for a picture file and fills the slot with it. True when the slot was filled (the sheet closes); a
    // cancelled choice, a file that is not a picture or a failure (shown in error) gives false. Never throws.
    QCoro::Task<bool> upload();

Q_SIGNALS:
    void changed();

private:
    void setError(std::optional<QString> error);

    StoryboardReferenceSlot m_slot;
    QString m_projectID;
    ReferenceSlotServices m_services;
    QString m_prompt;
    bool m_busy = false;
    std::optional<QString> m_error;
};

} // namespace tessary
