/*
 * Holds the wizard's answers in memory and mirrors them as JSON text under one key of the user
 * defaults. The constructor loads what was kept; afterwards setAnswers is the one path that
 * changes the answers, clear() included. Without a defaults store the draft still works, but lasts
 * only as long as the object.
 */
#include "Tessary/model/StoryboardDraft.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"

#include <QLoggingCategory>

namespace tessary {

namespace {

Q_LOGGING_CATEGORY(lcStoryboardDraft, "tessary.storyboard.draft")

QString draftKey()
{
    return QString::fromLatin1(kStoryboardDraftKey);
}

} // namespace

std::optional<JSONValue::Object> decodeStoryboardDraft(const QString &text)
{
    const std::optional<JSONValue> value = JSONValue::tryParse(text.toUtf8());
    if (!value || !value->isObject())
        return std::nullopt;
    return *value->asObject();
}

std::optional<QString> encodeStoryboardDraft(const JSONValue::Object &answers)
{
    try {
        return QString::fromUtf8(JSONValue(answers).serialized());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

StoryboardDraft *StoryboardDraft::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *feature = new StoryboardDraft(model.environment().defaults);
    model.addFeature(feature);
    return feature;
}

StoryboardDraft *StoryboardDraft::of(const AppModel &model)
{
    return model.feature<StoryboardDraft>();
}

StoryboardDraft::StoryboardDraft(std::shared_ptr<Defaults> defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(std::move(defaults))
{
    // An absent key is the ordinary first start and must not reach the warning below, which is for
    // a text that is there but cannot be read.
    if (!m_defaults || !m_defaults->contains(draftKey()))
        return;
    if (std::optional<JSONValue::Object> answers = decodeStoryboardDraft(m_defaults->string(draftKey()))) {
        m_answers = std::move(*answers);
        return;
    }
    // A damaged draft is worth nothing to the wizard: it starts from the defaults and the next answer replaces it.
    qCWarning(lcStoryboardDraft) << "The kept storyboard draft could not be read; it is dropped.";
    m_defaults->remove(draftKey());
}

void StoryboardDraft::setAnswers(JSONValue::Object answers)
{
    // Equal answers return early, so repeating them writes nothing to the defaults.
    if (answers == m_answers)
        return;
    m_answers = std::move(answers);
    if (!m_defaults)
        return;
    if (m_answers.empty()) {
        m_defaults->remove(draftKey());
        return;
    }
    // Memory already holds the new answers at this point. When they cannot be encoded, the two
    // differ until a later draft can be written: this run sees the new answers, the next start the
    // older ones.
    if (const std::optional<QString> text = encodeStoryboardDraft(m_answers))
        m_defaults->setValue(draftKey(), *text);
    else
        qCWarning(lcStoryboardDraft) << "The storyboard draft holds a value JSON cannot keep; the kept one stays.";
}

} // namespace tessary
