#pragma once

#include "Tessary/billing/SpendRules.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <set>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class Credits;

// --- Texts of the spend rule views (no screen needed)

// "Don't ask for “<kind>” up to <ceiling> cr": the checkbox a price confirmation offers.
[[nodiscard]] QString spendRuleToggleTitle(SpendKind kind, double credits, const QString &language);
// "Confirm and don't ask for “<kind>” up to <ceiling> cr": the second confirm button of a dialog.
[[nodiscard]] QString spendRuleConfirmTitle(SpendKind kind, double credits, const QString &language);
// Whether the toggle shows at all: a known price above 0.
[[nodiscard]] bool spendRuleToggleShown(std::optional<double> credits);
// A ceiling typed into the settings, read in the system locale (grouping allowed); none when it is no number.
[[nodiscard]] std::optional<double> ceilingFromField(const QString &text);
// A ceiling as the settings field shows it: a whole number in the system locale.
[[nodiscard]] QString ceilingFieldText(double ceiling);

// The checkbox that lets one kind go on without asking up to the suggested ceiling of the price being confirmed,
// with the warning when the price is above the kind's present ceiling. It stores nothing: the hosting confirmation
// reads remember() when the person confirms.
class SpendRuleToggle final : public QWidget {
    Q_OBJECT

public:
    SpendRuleToggle(SpendRules &rules, SpendKind kind, std::optional<double> credits, QString language,
        QWidget *parent = nullptr);

    void setCredits(std::optional<double> credits);
    void setKind(SpendKind kind);
    [[nodiscard]] bool remember() const;
    void setRemember(bool remember);
    [[nodiscard]] QCheckBox *checkBox() const { return m_checkBox; }
    [[nodiscard]] QLabel *warningLabel() const { return m_warning; }

private:
    void redraw();

    QPointer<SpendRules> m_rules;
    SpendKind m_kind;
    std::optional<double> m_credits;
    QString m_language;
    QLabel *m_warning;
    QCheckBox *m_checkBox;
};

// The banner of a step that went on under a rule: the notice's text and "Ask again", which takes the rule back.
// It leaves by itself 6 s after a notice arrived (on the environment's sleeper); a newer notice starts its own 6 s.
class SpendNoticeBanner final : public QWidget {
    Q_OBJECT

public:
    // Waits on `sleeper` when given, else on the environment's.
    explicit SpendNoticeBanner(AppModel &model, QWidget *parent = nullptr, std::shared_ptr<class Sleeper> sleeper = {});

    [[nodiscard]] QLabel *textLabel() const { return m_text; }
    [[nodiscard]] QPushButton *askAgainButton() const { return m_askAgain; }
    // Removes the rule of the notice's kind and the notice at once.
    void askAgain();

private:
    void follow();

    QPointer<Credits> m_credits;
    std::shared_ptr<class Sleeper> m_sleeper;
    std::optional<QUuid> m_shownID;
    QLabel *m_text;
    QPushButton *m_askAgain;
    TaskSlot m_dismissal;
};

// The settings section that lists the kinds allowed without asking, with their ceilings to edit or remove, and
// "Always ask", which removes every rule of the signed-in account.
class SpendRulesSection final : public QWidget {
    Q_OBJECT

public:
    SpendRulesSection(SpendRules &rules, QString language, QWidget *parent = nullptr);

    // One row per kind with a rule, in the order of their titles.
    struct Row {
        SpendKind kind;
        QLineEdit *field;
        QPushButton *remove;
    };
    [[nodiscard]] const std::vector<Row> &rows() const { return m_rows; }
    [[nodiscard]] QLabel *emptyText() const { return m_empty; }
    [[nodiscard]] QPushButton *alwaysAskButton() const { return m_alwaysAsk; }

private:
    void rebuild();
    void showCeiling(const Row &row);
    void commit(SpendKind kind, const QString &text);
    // The field of the kind says no ceiling: the rule ends now, and its row stays until the field's edit ends.
    void endRule(SpendKind kind);
    // The field's edit is over (or its words were set whole): a rule it ended goes with its row, any other text is
    // committed as at any change.
    void finishEdit(SpendKind kind, const QString &text);

    QPointer<SpendRules> m_rules;
    QString m_language;
    QLabel *m_empty;
    QWidget *m_rowsBox;
    QVBoxLayout *m_rowsLayout;
    QPushButton *m_alwaysAsk;
    std::vector<Row> m_rows;
    // Kinds whose rule their own field ended while that field is still being edited.
    std::set<SpendKind> m_ended;
};

} // namespace tessary
