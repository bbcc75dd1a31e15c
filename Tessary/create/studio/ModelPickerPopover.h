#pragma once

#include "Tessary/create/studio/ComposerRules.h"
#include "Tessary/ui/QueuedRefresh.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tessary {

class AppModel;

// The composer's model picker, the content of a 430 × 510 popover: a search field ("Search models and tools"), the
// providers in their order with the tools that suit the draft's kind (an automatic row and a row per model value, or
// one row for a tool without values, the draft's source marked), an empty row for a provider without such tools,
// and a footer counting the connected services with "Manage services". A row selects its source through the runs;
// an empty row selects its provider and opens the provider manager; each closes the picker (`closeRequested`). It
// follows the model while it is open.
class ModelPickerPopover final : public QWidget {
    Q_OBJECT

public:
    explicit ModelPickerPopover(AppModel &model, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    // The rows shown, top to bottom (each a button whose accessible name is its title).
    [[nodiscard]] QList<QAbstractButton *> rows() const;
    [[nodiscard]] QLabel *countLabel() const { return m_count; }
    [[nodiscard]] QAbstractButton *manageButton() const { return m_manage; }
    [[nodiscard]] const std::vector<ModelPickerGroup> &groups() const { return m_groups; }
    // The footer's dot is green (the selected provider is connected).
    [[nodiscard]] bool footerConnected() const { return m_footerConnected; }

signals:
    void closeRequested();

private:
    void scheduleRebuild();
    void rebuild();
    void choose(const ModelPickerGroup &group, const ModelPickerRow &row);
    [[nodiscard]] QString text(const QString &key) const;

    QPointer<AppModel> m_model;
    QLineEdit *m_search;
    QWidget *m_list;
    QVBoxLayout *m_groupsColumn;
    QLabel *m_dot;
    QLabel *m_count;
    QAbstractButton *m_manage;
    std::vector<ModelPickerGroup> m_groups;
    QList<QAbstractButton *> m_rowButtons;
    bool m_footerConnected = false;
    QueuedRefresh m_queuedRebuild{this, [this] { rebuild(); }};
};

} // namespace tessary
