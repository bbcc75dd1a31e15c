/*
 * Shows the spending cap of the account's key and lets the person change it when the budget allows
 * that. The free functions hold the rules without touching a widget: names and texts, reading a
 * typed amount, presetting from a budget and forming the request. The widget keeps the mode and
 * the state of the save, and redraw() derives what is visible from them. A budget arrives through
 * Credits::ratesChanged, followBudget() and apply(); a change leaves through save() and
 * Credits::setKeyBudget.
 */
#include "Tessary/billing/SpendingLimitSection.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/CreditFigures.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace tessary {

namespace {

// Both the order of the radio buttons and the list searched by spendingLimitModeFromRawValue. A
// mode left out here has no button and its name is not recognised.
constexpr std::array kSpendingLimitModes{SpendingLimitMode::none, SpendingLimitMode::daily, SpendingLimitMode::total};

QColor savedGreen()
{
    return QColor::fromRgbF(0.49f, 0.88f, 0.76f);
}

QColor failureRed()
{
    return QColor::fromRgbF(1.0f, 0.46f, 0.40f);
}

} // namespace

// These names also become the object names of the radio buttons. The switch has no default, so a
// compiler that checks enum switches can point out a mode without a case.
QString spendingLimitModeRawValue(SpendingLimitMode mode)
{
    switch (mode) {
    case SpendingLimitMode::daily:
        return QStringLiteral("daily");
    case SpendingLimitMode::total:
        return QStringLiteral("total");
    case SpendingLimitMode::none:
        break;
    }
    return QStringLiteral("none");
}

// Searches through spendingLimitModeRawValue, so the two directions cannot drift apart. The match
// is exact: "Daily" gives none.
std::optional<SpendingLimitMode> spendingLimitModeFromRawValue(const QString &raw)
{
    for (SpendingLimitMode mode : kSpendingLimitModes) {
        if (spendingLimitModeRawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

QString spendingLimitModeLabel(SpendingLimitMode mode, const QString &language)
{
    switch (mode) {
    case SpendingLimitMode::daily:
        return applicationText(QStringLiteral("Daily limit"), language);
    case SpendingLimitMode::total:
        return applicationText(QStringLiteral("Total limit"), language);
    case SpendingLimitMode::none:
        break;
    }
    return applicationText(QStringLiteral("No limit (up to your balance)"), language);
}

QString spendingLimitModeNote(SpendingLimitMode mode, const QString &language)
{
    switch (mode) {
    case SpendingLimitMode::daily:
        return applicationText(
            QStringLiteral("Once a day's spending reaches this number, the app stops until the next day."), language);
    case SpendingLimitMode::total:
        return applicationText(
            QStringLiteral("Once this app has spent this much in total, it stops until you raise the number."),
            language);
    case SpendingLimitMode::none:
        break;
    }
    return applicationText(QStringLiteral("Work can cost up to whatever your balance holds."), language);
}

std::optional<double> spendingLimitAmount(const QString &text, const QString &language)
{
    // A comma is a decimal mark in some languages and a group separator in others: the interface language
    // decides, so "1,500" in English is fifteen hundred and never one and a half. A group separator stands only
    // between groups of three digits of the whole part, so "1,5" in English or "12.50" in German is no amount
    // rather than one a hundred times what was meant.
    const QLocale locale(language);
    const QString group = locale.groupSeparator();
    const QString decimal = locale.decimalPoint();
    const QString trimmed = text.trimmed();
    QStringView rest(trimmed);
    QString plain;
    // A minus is accepted here, so "-5" is a readable amount; spendingLimitCanSave is what turns
    // it down.
    if (rest.startsWith(u'-')) {
        plain += QLatin1Char('-');
        rest = rest.mid(1);
    }
    // Counts the run of digits 0 to 9 that begins at `from`. A position at the end of the text
    // gives 0, so a trailing separator is handled without reading past it.
    const auto digitsFrom = [&rest](qsizetype from) {
        qsizetype count = 0;
        while (from + count < rest.size() && rest[from + count] >= u'0' && rest[from + count] <= u'9')
            ++count;
        return count;
    };
    const qsizetype leading = digitsFrom(0);
    plain += rest.left(leading);
    qsizetype at = leading;
    while (at < rest.size()) {
        qsizetype separator = 0;
        // Where a locale uses one mark for both purposes, it is read as the decimal mark. A space
        // separates groups in every language, so "1 500" is 1500 in English too.
        if (!group.isEmpty() && group != decimal && rest.mid(at).startsWith(group))
            separator = group.size();
        else if (rest[at].isSpace())
            separator = 1;
        else
            break;
        // The first group must have one to three digits and each later one exactly three:
        // "1234,567" fails on its four leading digits, "1,2345" on the four that follow the comma.
        if (leading == 0 || leading > 3 || digitsFrom(at + separator) != 3)
            return std::nullopt;
        plain += rest.mid(at + separator, 3);
        at += separator + 3;
    }
    if (at < rest.size() && rest.mid(at).startsWith(decimal)) {
        at += decimal.size();
        const qsizetype fraction = digitsFrom(at);
        plain += QLatin1Char('.');
        plain += rest.mid(at, fraction);
        at += fraction;
    }
    // Whatever the steps above did not consume, such as letters or a second decimal mark, makes
    // the whole text no amount.
    if (at != rest.size())
        return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::pair<SpendingLimitMode, QString> spendingLimitPreset(const KeyBudget &budget, const QString &language)
{
    // The budget as it is, to the hundredth (never above it), in the language's decimal mark and without groups,
    // so that saving it unedited sends the budget the key has rather than one rounded up.
    const auto plainDigits = [&language](double value) {
        // The small addition makes up for binary rounding: 0.29 * 100 comes out just below 29, and
        // a bare floor would turn it into 0.28. A real third decimal is still cut, so 12.349
        // becomes 12.34.
        const double hundredths = std::floor(value * 100.0 + 1e-6) / 100.0;
        QLocale locale(language);
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        QString written = locale.toString(hundredths, 'f', 2);
        const QString decimal = locale.decimalPoint();
        // Zeros are removed only behind a decimal mark, and the loop halts at that mark: "12.50"
        // becomes "12.5", and "100.00" becomes "100" rather than "1".
        if (written.contains(decimal)) {
            while (written.endsWith(u'0'))
                written.chop(1);
            if (written.endsWith(decimal))
                written.chop(decimal.size());
        }
        return written;
    };
    // The daily cap wins when both are set, and a cap of 0 counts as not set: daily 0 with total
    // 50 presets the total mode with "50".
    if (budget.daily && *budget.daily > 0)
        return {SpendingLimitMode::daily, plainDigits(*budget.daily)};
    if (budget.total && *budget.total > 0)
        return {SpendingLimitMode::total, plainDigits(*budget.total)};
    return {SpendingLimitMode::none, QString()};
}

bool spendingLimitCanSave(SpendingLimitMode mode, const QString &amount, const QString &language)
{
    if (mode == SpendingLimitMode::none)
        return true;
    const auto value = spendingLimitAmount(amount, language);
    return value && *value > 0;
}

// At most one cap is filled, so choosing one kind sends the other as empty. Daily with "1,500" in
// English gives (none, 1500). The amount is not checked for being above 0 here; save() asks
// canSave() first.
std::pair<std::optional<double>, std::optional<double>> spendingLimitRequest(SpendingLimitMode mode,
    const QString &amount, const QString &language)
{
    switch (mode) {
    case SpendingLimitMode::daily:
        return {std::nullopt, spendingLimitAmount(amount, language)};
    case SpendingLimitMode::total:
        return {spendingLimitAmount(amount, language), std::nullopt};
    case SpendingLimitMode::none:
        break;
    }
    return {std::nullopt, std::nullopt};
}

// The total is preferred here, whereas spendingLimitPreset prefers the daily cap. The number is
// put in after the translation, so the text looked up stays the same for every amount.
QString fixedBudgetText(const KeyBudget &budget, const TessaryRemoteConfiguration *configuration,
    const QString &language)
{
    const double amount = budget.total ? *budget.total : budget.daily.value_or(0);
    const QString number = formatCredits(amount, language, CreditFigure::balance);
    QString text = localizedText(QStringLiteral("This key has a fixed budget of %@ set when you signed in"),
        configuration, language);
    return text.replace(QLatin1String("%@"), number);
}

// --- SpendingLimitSection

SpendingLimitSection::SpendingLimitSection(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_credits(Credits::of(model))
{
    using namespace billingview;
    const QString lang = language();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_title = label(applicationText(QStringLiteral("Spending limit"), lang), 13, this, QFont::DemiBold);
    column->addWidget(m_title);

    // The section has two alternative blocks, this one with the controls and m_fixedBlock with a
    // plain statement. Both are built once, and redraw() shows at most one of them.
    m_editable = new QWidget(this);
    auto *editable = new QVBoxLayout(m_editable);
    editable->setContentsMargins(0, 0, 0, 0);
    editable->setSpacing(10);
    m_modes = new QButtonGroup(this);
    for (SpendingLimitMode mode : kSpendingLimitModes) {
        auto *button = new QRadioButton(spendingLimitModeLabel(mode, lang), m_editable);
        button->setObjectName(spendingLimitModeRawValue(mode));
        // The enum value is the button's id: the click handler casts it back to a mode, and
        // modeButton() and redraw() look buttons up by it. The values must not be -1, for which
        // QButtonGroup assigns an id of its own.
        m_modes->addButton(button, int(mode));
        editable->addWidget(button);
    }
    m_amountRow = new QWidget(m_editable);
    auto *amountRow = new QHBoxLayout(m_amountRow);
    amountRow->setContentsMargins(0, 0, 0, 0);
    amountRow->setSpacing(9);
    m_amount = new QLineEdit(m_amountRow);
    m_amount->setPlaceholderText(applicationText(QStringLiteral("Credits"), lang));
    m_amount->setFixedWidth(130);
    amountRow->addWidget(m_amount);
    QLabel *unit = label(applicationText(QStringLiteral("credits"), lang), 11, m_amountRow);
    setTextColor(unit, secondaryTextColor());
    amountRow->addWidget(unit);
    amountRow->addStretch();
    editable->addWidget(m_amountRow);

    auto *saveRow = new QHBoxLayout();
    saveRow->setSpacing(10);
    m_save = new QPushButton(applicationText(QStringLiteral("Save"), lang), m_editable);
    saveRow->addWidget(m_save);
    m_progress = label(QStringLiteral("…"), 11, m_editable);
    saveRow->addWidget(m_progress);
    m_savedLabel = label(QStringLiteral("✓ ") + applicationText(QStringLiteral("Saved"), lang), 11, m_editable);
    setTextColor(m_savedLabel, savedGreen());
    saveRow->addWidget(m_savedLabel);
    m_failureLabel = label(QString(), 11, m_editable);
    m_failureLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(m_failureLabel, failureRed());
    saveRow->addWidget(m_failureLabel);
    saveRow->addStretch();
    editable->addLayout(saveRow);
    m_note = label(QString(), 11, m_editable, -1, true);
    setTextColor(m_note, secondaryTextColor());
    editable->addWidget(m_note);
    column->addWidget(m_editable);

    m_fixedBlock = new QWidget(this);
    auto *fixedBlock = new QVBoxLayout(m_fixedBlock);
    fixedBlock->setContentsMargins(0, 0, 0, 0);
    fixedBlock->setSpacing(10);
    m_fixed = label(QString(), 11, m_fixedBlock, -1, true);
    setTextColor(m_fixed, secondaryTextColor());
    fixedBlock->addWidget(m_fixed);
    auto *reconnect = new QPushButton(applicationText(QStringLiteral("Reconnect to remove it"), lang), m_fixedBlock);
    reconnect->setObjectName(QStringLiteral("reconnect"));
    fixedBlock->addWidget(reconnect, 0, Qt::AlignLeft);
    column->addWidget(m_fixedBlock);
    column->addStretch();

    // idClicked comes from a click and not from setChecked, so redraw() can check a button without
    // calling back into setMode().
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) { setMode(SpendingLimitMode(id)); });
    // Save follows the amount however it came (typed, or put there by a screen reader or dictation).
    connect(m_amount, &QLineEdit::textChanged, this, [this] { redraw(); });
    connect(m_save, &QPushButton::clicked, this, &SpendingLimitSection::save);
    connect(reconnect, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->setShowingConnection(true);
    });
    if (m_credits)
        connect(m_credits, &Credits::ratesChanged, this, &SpendingLimitSection::followBudget);
    // The budget may be known before the first signal arrives, and this call also sets the initial
    // visibility of all parts.
    followBudget();
}

QString SpendingLimitSection::language() const
{
    return billingview::interfaceLanguage(m_model);
}

QRadioButton *SpendingLimitSection::modeButton(SpendingLimitMode mode) const
{
    return qobject_cast<QRadioButton *>(m_modes->button(int(mode)));
}

// Leaves the typed amount alone, so going to none and back keeps it.
void SpendingLimitSection::setMode(SpendingLimitMode mode)
{
    m_mode = mode;
    redraw();
}

QString SpendingLimitSection::amount() const
{
    return m_amount->text();
}

// QLineEdit emits textChanged only when the text differs, so the explicit redraw covers the case
// of an equal text. A second redraw changes nothing.
void SpendingLimitSection::setAmount(const QString &amount)
{
    m_amount->setText(amount);
    redraw();
}

bool SpendingLimitSection::canSave() const
{
    return spendingLimitCanSave(m_mode, amount(), language());
}

void SpendingLimitSection::apply(const KeyBudget &budget)
{
    auto [mode, text] = spendingLimitPreset(budget, language());
    // The mode is set before the text, because a changed text redraws at once through textChanged
    // and would otherwise be judged under the old mode.
    m_mode = mode;
    m_amount->setText(text);
    redraw();
}

void SpendingLimitSection::followBudget()
{
    const auto budget = m_credits ? m_credits->keyBudget() : std::nullopt;
    // Only a budget that differs from the last one presets the fields. If a total of 50 is
    // published again while the person has typed 80, the 80 stays.
    if (budget && budget != m_presetFrom)
        apply(*budget);
    // An unknown budget is remembered too, so the next known one presets again even if it equals
    // the earlier one.
    m_presetFrom = budget;
    redraw();
}

void SpendingLimitSection::save()
{
    // save() is public, so it checks the conditions itself instead of relying on the disabled
    // button. m_saving keeps a second save from starting while one runs.
    if (m_saving || !canSave() || !m_credits)
        return;
    m_failure.reset();
    m_saved = false;
    m_saving = true;
    redraw();
    // The caps are taken before the task starts, so typing during the save does not alter what is
    // sent.
    const auto [total, daily] = spendingLimitRequest(m_mode, amount(), language());
    // The section and the credits object can both be destroyed while the task waits; the QPointers
    // then read as null.
    QPointer<SpendingLimitSection> self(this);
    QPointer<Credits> credits = m_credits;
    m_saveSlot.start([self, credits, total, daily](CancellationToken) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            if (!credits)
                co_return;
            co_await credits->setKeyBudget(total, daily);
        } catch (const CancellationError &) {
            // A cancellation passes through and never becomes a failure text.
            throw;
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        // Checked after the wait and before any member is touched, since the section may be gone
        // by now.
        if (!self)
            co_return;
        self->m_saving = false;
        // A finished save sets exactly one of the two results: saved, or a failure with its text.
        self->m_saved = !failure;
        self->m_failure = failure;
        self->redraw();
    });
}

// Sets every changing part from the current state and keeps none of its own, so it may be called
// after any change and as often as needed.
void SpendingLimitSection::redraw()
{
    const auto budget = m_credits ? m_credits->keyBudget() : std::nullopt;
    // Hidden through its parts, so that a section without a parent never opens a window of its own.
    m_title->setVisible(budget.has_value());
    if (!budget) {
        m_editable->setVisible(false);
        m_fixedBlock->setVisible(false);
        return;
    }
    const QString lang = language();
    // The budget's unlimited flag alone decides between the block with the controls and the fixed
    // statement.
    m_editable->setVisible(budget->unlimited);
    m_fixedBlock->setVisible(!budget->unlimited);
    m_fixed->setText(fixedBudgetText(*budget, m_model ? &m_model->configuration() : nullptr, lang));
    // The group is exclusive, as QButtonGroup is by default, so checking this button unchecks the
    // others.
    if (QAbstractButton *button = m_modes->button(int(m_mode)))
        button->setChecked(true);
    m_amountRow->setVisible(m_mode != SpendingLimitMode::none);
    m_save->setEnabled(!m_saving && canSave());
    m_progress->setVisible(m_saving);
    m_savedLabel->setVisible(m_saved);
    m_failureLabel->setVisible(m_failure.has_value());
    m_failureLabel->setText(m_failure.value_or(QString()));
    m_note->setText(spendingLimitModeNote(m_mode, lang));
}

} // namespace tessary
