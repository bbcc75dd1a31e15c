#pragma once

#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tessary {

class AppModel;

// What the slot sheet reaches: the price of one picture, the confirmed paid road of a reference picture, the upload
// that fills the slot, the file chooser, whether the server fills slots at all, and the open storyboard. An empty
// member is not done.
struct ReferenceSlotServices {
    std::function<QCoro::Task<double>(GenerationSourceOption source, QString prompt, QString aspectRatio)> quote;
    std::function<void(StoryboardReferenceSlot slot, GenerationSourceOption source, QString prompt)> generate;
    std::function<QCoro::Task<>(StoryboardReferenceSlot slot, QString imagePath, QString storyboardID)> fill;
    std::function<QCoro::Task<std::optional<QString>>()> choosePicture;
    std::function<bool()> canFillSlots;
    std::function<std::optional<QString>()> selectedStoryboardID;

    [[nodiscard]] static ReferenceSlotServices of(AppModel &model);
};

// The state of the sheet that fills one proposed reference slot: generated from an editable prompt at a quoted
// price (the latest quote wins: each request has a token and an older answer is dropped), or filled with a picture
// of the person's own (a file that is not a picture by its content is refused before anything is sent). A server
// without the slot tool disables both. Main thread only.
class ReferenceSlotState final : public QObject {
    Q_OBJECT

public:
    ReferenceSlotState(StoryboardReferenceSlot slot, QString projectID, QString aspectRatio,
        std::optional<GenerationSourceOption> source, ReferenceSlotServices services, QObject *parent = nullptr);
    ~ReferenceSlotState() override;

    [[nodiscard]] const StoryboardReferenceSlot &slot() const { return m_slot; }
    [[nodiscard]] const std::optional<GenerationSourceOption> &source() const { return m_source; }
    [[nodiscard]] const QString &prompt() const { return m_prompt; }
    void setPrompt(QString prompt);
    [[nodiscard]] const std::optional<double> &price() const { return m_price; }
    [[nodiscard]] bool pricing() const { return m_pricing; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    // The token of the latest quote.
    [[nodiscard]] quint64 quoteToken() const { return m_quoteToken; }

    [[nodiscard]] bool canFillSlots() const;
    [[nodiscard]] bool canUpload() const;
    [[nodiscard]] bool canGenerate() const;

    // Another source: a new quote when its identity changed.
    void setSource(std::optional<GenerationSourceOption> source);
    // Asks for the price of one picture of the prompt now; an answer to an earlier request is dropped.
    void refreshPrice();
    // Starts the priced generation of the slot with the prompt as typed (confirmed on the paid road). False, with
    // nothing started, without a source, a price, the slot tool or this film open; the sheet closes on true.
    bool generate();
    // Asks for a picture file and fills the slot with it. True when the slot was filled (the sheet closes); a
    // cancelled choice, a file that is not a picture or a failure (shown in error) gives false. Never throws.
    QCoro::Task<bool> upload();

Q_SIGNALS:
    void changed();

private:
    void setError(std::optional<QString> error);

    StoryboardReferenceSlot m_slot;
    QString m_projectID;
    QString m_aspectRatio;
    std::optional<GenerationSourceOption> m_source;
    ReferenceSlotServices m_services;
    QString m_prompt;
    std::optional<double> m_price;
    bool m_pricing = true;
    bool m_busy = false;
    std::optional<QString> m_error;
    quint64 m_quoteToken = 0;
};

} // namespace tessary
