#pragma once

#include "Tessary/storyboard/ui/creation/NewStoryboardRules.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;

// The state of one new-storyboard wizard on screen: the creation section of the storyboard workspace in effect,
// and the answers keyed by field id. Every change of the answers is mirrored at once into the model's storyboard
// draft, which a new wizard restores; a style and an idea handed over by another screen (the directors home's
// preset) are applied once and the hand-over cleared. Main thread only.
class NewStoryboardState final : public QObject {
    Q_OBJECT

public:
    explicit NewStoryboardState(AppModel &model, QObject *parent = nullptr);

    // The person's preferred languages, most preferred first (the interface's list by default).
    std::function<QStringList()> preferredLanguages;

    // The creation section of the workspace in effect; none without a workspace or without a section.
    [[nodiscard]] const std::optional<StoryboardCreationConfiguration> &configuration() const { return m_configuration; }
    // Its fields, all steps in order; empty without a section.
    [[nodiscard]] const std::vector<StoryboardCreationField> &fields() const { return m_fields; }
    [[nodiscard]] const StoryboardCreationField *field(QStringView id) const { return creationField(m_fields, id); }
    [[nodiscard]] bool isVisible(const StoryboardCreationField &field) const
    {
        return isCreationFieldVisible(field, m_answers);
    }
    [[nodiscard]] std::vector<StoryboardCreationField> visibleFields() const
    {
        return visibleCreationFields(m_fields, m_answers);
    }

    [[nodiscard]] const JSONValue::Object &answers() const { return m_answers; }
    // The answer under a key; null when there is none.
    [[nodiscard]] JSONValue answer(const QString &key) const;
    // Writes one answer (in the type its field needs) and mirrors the answers into the draft.
    void setAnswer(const QString &key, JSONValue value);
    // Counts the styles set from outside the style strip (a preset, a showcase example); the strip shows them.
    [[nodiscard]] int revealStyle() const { return m_revealStyle; }

    // A video to clone is uploaded: the idea becomes optional wording and the language may follow the video.
    [[nodiscard]] bool hasUploadedVideo() const { return m_uploadedVideo; }
    void setUploadedVideo(bool uploaded)
    {
        if (uploaded == m_uploadedVideo)
            return;
        m_uploadedVideo = uploaded;
        emit uploadChanged();
    }

    // A video to clone is being uploaded: the creation waits for it.
    [[nodiscard]] bool isUploading() const { return m_uploading; }
    void setUploading(bool uploading)
    {
        if (uploading == m_uploading)
            return;
        m_uploading = uploading;
        emit uploadChanged();
    }

    // Whether the wizard is on screen: only then is a hand-over taken the moment it comes; one that comes while the
    // wizard is away waits for the next coming on screen.
    void setOnScreen(bool onScreen) { m_onScreen = onScreen; }
    [[nodiscard]] bool isOnScreen() const { return m_onScreen; }

    // The steps of coming on screen: the answers (kept ones, else the draft, else the defaults), then a waiting
    // hand-over.
    void loadValues();
    void applyPreset();
    // Coming on screen: loadValues, applyPreset, then the service's styles and script-model prices.
    QCoro::Task<> prepare();
    void tryShowcaseItem(const ShowcaseItem &item);
    // Sets the field's answer to the person's language among its options; nothing without usable options.
    void selectPreferredLanguage(const StoryboardCreationField &field);

signals:
    // After every change of the answers.
    void answersChanged();
    // The creation section changed (another configuration or workspace).
    void configurationChanged();
    // A style was set from outside the strip.
    void styleRevealed();
    // A video to clone came or went, or its upload started or ended.
    void uploadChanged();

private:
    void readConfiguration();
    void replaceAnswers(JSONValue::Object answers);

    QPointer<AppModel> m_model;
    std::optional<StoryboardCreationConfiguration> m_configuration;
    std::vector<StoryboardCreationField> m_fields;
    JSONValue::Object m_answers;
    int m_revealStyle = 0;
    bool m_onScreen = false;
    bool m_uploadedVideo = false;
    bool m_uploading = false;
};

} // namespace tessary
