#pragma once

#include "Tessary/model/AppModelTypes.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace tessary {

class AppModel;
class Credits;
struct TessaryRemoteConfiguration;

// --- The rules of the spending-limit section (no screen needed)

enum class SpendingLimitMode { none, daily, total };

[[nodiscard]] QString spendingLimitModeRawValue(SpendingLimitMode mode);
[[nodiscard]] std::optional<SpendingLimitMode> spendingLimitModeFromRawValue(const QString &raw);
[[nodiscard]] QString spendingLimitModeLabel(SpendingLimitMode mode, const QString &language);
[[nodiscard]] QString spendingLimitModeNote(SpendingLimitMode mode, const QString &language);

// The limit as typed, read with the number rules of the interface language: blanks around it dropped, an optional
// minus, the whole part with the language's group separator or a space (no-break ones included) only between
// groups of three digits, then the language's decimal mark and the fraction's digits; anything else is no amount.
[[nodiscard]] std::optional<double> spendingLimitAmount(const QString &text, const QString &language);
// The mode and amount a known budget presets: the daily cap above 0, else the total above 0, else none. The
// amount is the budget to the hundredth in the language's digits without groups, which spendingLimitAmount reads
// back as the same number.
[[nodiscard]] std::pair<SpendingLimitMode, QString> spendingLimitPreset(const KeyBudget &budget, const QString &language);
// Whether Save may be pressed (besides not saving): always for none, else for an amount above 0.
[[nodiscard]] bool spendingLimitCanSave(SpendingLimitMode mode, const QString &amount, const QString &language);
// The (total, daily) caps a save sends.
[[nodiscard]] std::pair<std::optional<double>, std::optional<double>> spendingLimitRequest(SpendingLimitMode mode,
    const QString &amount, const QString &language);
// "This key has a fixed budget of <n> set when you signed in" for a key the person cannot change: the total, else
// the daily cap, else 0, a whole number in the interface language's format.
[[nodiscard]] QString fixedBudgetText(const KeyBudget &budget, const TessaryRemoteConfiguration *configuration,
    const QString &language);

// The settings block that shows the key's spending cap and, where the key allows it, sets it. Hidden while the
// budget is unknown; presets itself from each budget the credits feature publishes.
class SpendingLimitSection final : public QWidget {
    Q_OBJECT

public:
    explicit SpendingLimitSection(AppModel &model, QWidget *parent = nullptr);

    [[nodiscard]] SpendingLimitMode mode() const { return m_mode; }
    void setMode(SpendingLimitMode mode);
    [[nodiscard]] QString amount() const;
    void setAmount(const QString &amount);
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] bool saved() const { return m_saved; }
    [[nodiscard]] bool canSave() const;
    // Presets mode and amount from a budget.
    void apply(const KeyBudget &budget);
    void save();

    [[nodiscard]] QLineEdit *amountField() const { return m_amount; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QRadioButton *modeButton(SpendingLimitMode mode) const;
    [[nodiscard]] QLabel *failureLabel() const { return m_failureLabel; }
    [[nodiscard]] QLabel *savedLabel() const { return m_savedLabel; }
    [[nodiscard]] QLabel *noteLabel() const { return m_note; }
    [[nodiscard]] QLabel *fixedLabel() const { return m_fixed; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QWidget *editableBlock() const { return m_editable; }
    [[nodiscard]] QWidget *fixedBlock() const { return m_fixedBlock; }
    [[nodiscard]] QWidget *amountRow() const { return m_amountRow; }

private:
    void followBudget();
    void redraw();
    [[nodiscard]] QString language() const;

    QPointer<AppModel> m_model;
    QPointer<Credits> m_credits;
    SpendingLimitMode m_mode = SpendingLimitMode::none;
    bool m_saving = false;
    std::optional<QString> m_failure;
    bool m_saved = false;
    // The budget the last preset came from; a new one presets again.
    std::optional<KeyBudget> m_presetFrom;
    TaskSlot m_saveSlot;

    QLabel *m_title;
    QWidget *m_editable;
    QWidget *m_fixedBlock;
    QWidget *m_amountRow;
    QButtonGroup *m_modes;
    QLineEdit *m_amount;
    QPushButton *m_save;
    QLabel *m_progress;
    QLabel *m_savedLabel;
    QLabel *m_failureLabel;
    QLabel *m_note;
    QLabel *m_fixed;
};

} // namespace tessary
