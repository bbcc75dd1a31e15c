#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace tessary {

class AppModel;
class Defaults;

// The user-defaults key of the new-storyboard wizard's last answers (JSON text of one object).
inline constexpr char kStoryboardDraftKey[] = "storyboard.draft";

// The stored text of a draft as its answers: none when the text is not a JSON object (damaged or foreign).
[[nodiscard]] std::optional<JSONValue::Object> decodeStoryboardDraft(const QString &text);
// The answers as compact JSON text; none when a value cannot be written (a number that is not finite).
[[nodiscard]] std::optional<QString> encodeStoryboardDraft(const JSONValue::Object &answers);

// The new-storyboard wizard's last answers, keyed by the configured field's id. They outlive the wizard (a home torn
// down and built again comes back with them) and the program (kept in the user defaults). Only the wizard reads and
// writes them; a successful creation empties them. A stored draft that cannot be read is dropped with one warning,
// and the wizard starts from the configuration's defaults. A feature object of the model. Main thread only.
class StoryboardDraft final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once and returns it (the one attached before, when there is one); reads the kept draft.
    static StoryboardDraft *attach(AppModel &model);
    // The model's feature, or nothing when none was attached.
    [[nodiscard]] static StoryboardDraft *of(const AppModel &model);

    explicit StoryboardDraft(std::shared_ptr<Defaults> defaults, QObject *parent = nullptr);

    [[nodiscard]] const JSONValue::Object &answers() const { return m_answers; }
    [[nodiscard]] bool isEmpty() const { return m_answers.empty(); }
    // Replaces the whole draft and keeps it (an empty one removes the key).
    void setAnswers(JSONValue::Object answers);
    void clear() { setAnswers({}); }

private:
    std::shared_ptr<Defaults> m_defaults;
    JSONValue::Object m_answers;
};

} // namespace tessary
