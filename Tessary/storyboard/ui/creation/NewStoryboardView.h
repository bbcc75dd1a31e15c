#pragma once

#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardCards.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <vector>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace tessary {

class AppModel;
class NewStoryboardFoot;
class NewStoryboardUploadSection;
class NewStoryboardState;
class ProductionPlaceholder;
class SectionIntro;

// The form with which a person starts a new film, at the top of the storyboard home. Its fields come from the
// creation section of the storyboard workspace in effect: the head (emblem, title, subtitle, the section's one-line
// purpose and the way to a film made by a director), the section introduction, then a fixed sequence of sections,
// each showing the fields it claims by id (the style strip by type): the idea with its long-prompts switch, the
// advanced prompt, the style strip, the settings row (length and shape, scenes and language), the script model and
// the output mode with its settings. A field no section claims is not shown. Without a creation section it shows
// only its unavailable state. Each time it comes on screen it restores the answers (kept, else the draft, else the
// defaults), applies a waiting hand-over and asks for the service's styles and script-model prices.
class NewStoryboardView final : public QWidget {
    Q_OBJECT

public:
    explicit NewStoryboardView(AppModel &model, QWidget *parent = nullptr,
        NewStoryboardCards cards = basicNewStoryboardCards());
    ~NewStoryboardView() override;

    [[nodiscard]] NewStoryboardState &state() const { return *m_state; }
    [[nodiscard]] bool isAvailable() const;
    [[nodiscard]] ProductionPlaceholder *unavailableState() const { return m_unavailable; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] SectionIntro *sectionIntro() const { return m_intro; }
    // The settings row (length and shape, scenes and language).
    [[nodiscard]] QWidget *settingsRow() const { return m_settingsRow; }
    // The video to clone, when the form has one.
    [[nodiscard]] NewStoryboardUploadSection *uploadSection() const { return m_upload; }
    // The foot with the create button.
    [[nodiscard]] NewStoryboardFoot *foot() const { return m_foot; }
    // The field cards, in the column's order (hidden ones included); a section showing several fields is listed
    // once for each.
    [[nodiscard]] const std::vector<QWidget *> &cards() const { return m_cards; }
    // The card of a field, or none.
    [[nodiscard]] QWidget *card(const QString &fieldID) const;
    // The ids of the fields whose cards are shown now, in order.
    [[nodiscard]] QStringList shownFieldIDs() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // A language switch builds the column again in the new language (the answers stay).
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void updateVisibility();

    QPointer<AppModel> m_model;
    NewStoryboardCards m_factories;
    NewStoryboardState *m_state;
    QStackedLayout *m_stack;
    ProductionPlaceholder *m_unavailable;
    QWidget *m_form;
    QVBoxLayout *m_column;
    QLabel *m_title = nullptr;
    SectionIntro *m_intro = nullptr;
    std::vector<QWidget *> m_cards;
    std::vector<QString> m_cardFields;
    // Whether the card at the same index hides with its field's visibility (the idea card and the settings row
    // show whenever their fields exist).
    std::vector<bool> m_followsVisibility;
    // Fields shown inside a section only while visible (listed as shown only then).
    QSet<QString> m_listedWhenVisible;
    QWidget *m_settingsRow = nullptr;
    NewStoryboardFoot *m_foot = nullptr;
    NewStoryboardUploadSection *m_upload = nullptr;
    QSet<QString> m_warned;
    TaskSlot m_prepare;
};

} // namespace tessary
