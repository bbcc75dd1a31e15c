#include "Tessary/billing/SpendRuleViews.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tessary {

namespace {

using namespace std::chrono_literals;

constexpr auto kNoticeShownFor = 6s;

QString ceilingTitle(const char *format, SpendKind kind, double credits, const QString &language)
{
    return mcp::fillFormat(applicationText(QString::fromUtf8(format), language),
        {spendKindTitle(kind, language), formatCredits(SpendRules::suggestedCeiling(credits), language, CreditFigure::balance)});
}

QPushButton *linkButton(const QString &text, qreal px, int weight, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setPixelSize(qRound(px));
    font.setWeight(QFont::Weight(weight));
    button->setFont(font);
    billingview::setTextColor(button, namedColor(NamedColor::appAccent));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, namedColor(NamedColor::appAccent));
    button->setPalette(palette);
    return button;
}

} // namespace

QString spendRuleToggleTitle(SpendKind kind, double credits, const QString &language)
{
    return ceilingTitle("Don't ask for “%@” up to %@ cr", kind, credits, language);
}

QString spendRuleConfirmTitle(SpendKind kind, double credits, const QString &language)
{
    return ceilingTitle("Confirm and don't ask for “%@” up to %@ cr", kind, credits, language);
}

bool spendRuleToggleShown(std::optional<double> credits)
{
    return credits && *credits > 0;
}

std::optional<double> ceilingFromField(const QString &text)
{
    bool ok = false;
    const double value = QLocale::system().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString ceilingFieldText(double ceiling)
{
    // Read back by ceilingFromField: the system's form, with the ceiling's own fraction (never above what it is).
    return QLocale::system().toString(shownCredits(ceiling, CreditFigure::balance), 'f', QLocale::FloatingPointShortest);
}

// --- SpendRuleToggle

SpendRuleToggle::SpendRuleToggle(SpendRules &rules, SpendKind kind, std::optional<double> credits, QString language,
    QWidget *parent)
    : QWidget(parent)
    , m_rules(&rules)
    , m_kind(kind)
    , m_credits(credits)
    , m_language(std::move(language))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_warning = billingview::label({}, 11, this, -1, true);
    billingview::setTextColor(m_warning, billingview::warningColor());
    m_checkBox = new QCheckBox(this);
    QFont font = m_checkBox->font();
    font.setPixelSize(12); // 11.5 points drawn at the nearest whole pixel
    m_checkBox->setFont(font);
    layout->addWidget(m_warning);
    layout->addWidget(m_checkBox);
    connect(&rules, &SpendRules::limitsChanged, this, &SpendRuleToggle::redraw);
    redraw();
}

void SpendRuleToggle::setCredits(std::optional<double> credits)
{
    if (m_credits == credits)
        return;
    m_credits = credits;
    redraw();
}

void SpendRuleToggle::setKind(SpendKind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    redraw();
}

bool SpendRuleToggle::remember() const
{
    return m_checkBox->isChecked();
}

void SpendRuleToggle::setRemember(bool remember)
{
    m_checkBox->setChecked(remember);
}

void SpendRuleToggle::redraw()
{
    const bool shown = spendRuleToggleShown(m_credits);
    setVisible(shown);
    if (!shown || !m_rules)
        return;
    const auto warning = m_rules->aboveUsualText(m_kind, m_credits, m_language);
    m_warning->setText(warning.value_or(QString()));
    m_warning->setVisible(warning.has_value());
    m_checkBox->setText(spendRuleToggleTitle(m_kind, *m_credits, m_language));
}

// --- SpendNoticeBanner

SpendNoticeBanner::SpendNoticeBanner(AppModel &model, QWidget *parent, std::shared_ptr<Sleeper> sleeper)
    : QWidget(parent)
    , m_credits(Credits::of(model))
    , m_sleeper(sleeper ? std::move(sleeper) : model.environment().sleeper)
{
    const QString language = billingview::interfaceLanguage(model);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 19, 14, 9); // 10 of spacing above the capsule's own 9
    layout->setSpacing(10);
    auto *mark = new QLabel(this);
    mark->setPixmap(symbolIcon(QStringLiteral("checkmark.circle"), namedColor(NamedColor::appMint)).pixmap(16, 16));
    m_text = billingview::label({}, 12, this);
    m_askAgain = linkButton(applicationText(QStringLiteral("Ask again"), language), 12, QFont::DemiBold, this);
    layout->addWidget(mark);
    layout->addWidget(m_text);
    layout->addWidget(m_askAgain);
    connect(m_askAgain, &QPushButton::clicked, this, &SpendNoticeBanner::askAgain);
    if (m_credits)
        connect(m_credits, &Credits::spendNoticeChanged, this, &SpendNoticeBanner::follow);
    follow();
}

void SpendNoticeBanner::follow()
{
    const std::optional<SpendNotice> notice = m_credits ? m_credits->spendNotice() : std::nullopt;
    setVisible(notice.has_value());
    if (!notice) {
        m_shownID.reset();
        return;
    }
    m_text->setText(notice->text);
    if (m_shownID == notice->id)
        return;
    m_shownID = notice->id;
    // Each notice gets its own six seconds; a notice replaced or cleared meanwhile is left alone.
    QPointer<Credits> credits = m_credits;
    std::shared_ptr<Sleeper> sleeper = m_sleeper;
    const QUuid id = notice->id;
    m_dismissal.start([credits, sleeper, id](CancellationToken token) -> QCoro::Task<> {
        if (sleeper)
            co_await sleeper->sleepFor(kNoticeShownFor, token);
        if (credits && credits->spendNotice() && credits->spendNotice()->id == id)
            credits->clearSpendNotice();
    });
}

void SpendNoticeBanner::askAgain()
{
    if (!m_credits || !m_credits->spendNotice())
        return;
    m_credits->spendRules().removeLimit(m_credits->spendNotice()->kind);
    m_credits->clearSpendNotice();
}

// --- SpendRulesSection

SpendRulesSection::SpendRulesSection(SpendRules &rules, QString language, QWidget *parent)
    : QWidget(parent)
    , m_rules(&rules)
    , m_language(std::move(language))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(billingview::label(applicationText(QStringLiteral("Without asking"), m_language), 13, this,
        QFont::DemiBold));
    m_empty = billingview::label(applicationText(QStringLiteral(
        "Every spend asks first. A confirmation can let one kind go without asking up to a limit."), m_language),
        11, this, -1, true);
    billingview::setTextColor(m_empty, billingview::secondaryTextColor());
    layout->addWidget(m_empty);
    m_rowsBox = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    layout->addWidget(m_rowsBox);
    m_alwaysAsk = new TessaryButton(ButtonKind::secondary, applicationText(QStringLiteral("Always ask"), m_language), this);
    layout->addWidget(m_alwaysAsk, 0, Qt::AlignLeft);
    connect(m_alwaysAsk, &QPushButton::clicked, this, [this] {
        m_ended.clear();
        if (m_rules)
            m_rules->removeAll();
        rebuild();
    });
    connect(&rules, &SpendRules::limitsChanged, this, &SpendRulesSection::rebuild);
    rebuild();
}

void SpendRulesSection::rebuild()
{
    std::vector<std::pair<QString, SpendKind>> kinds;
    if (m_rules) {
        for (const auto &[kind, ceiling] : m_rules->limits()) {
            m_ended.erase(kind);
            kinds.emplace_back(spendKindTitle(kind, m_language), kind);
        }
    }
    // A rule its own field ended keeps its row while that field is still being edited.
    for (const SpendKind kind : m_ended)
        kinds.emplace_back(spendKindTitle(kind, m_language), kind);
    std::sort(kinds.begin(), kinds.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // The same kinds: each field shows its ceiling, left alone where its own text already says it (the field being
    // typed in is the one whose change got us here, and keeps its cursor and its draft).
    const bool sameKinds = std::equal(kinds.begin(), kinds.end(), m_rows.begin(), m_rows.end(),
        [](const auto &kind, const Row &row) { return kind.second == row.kind; });
    if (sameKinds) {
        for (const Row &row : m_rows)
            showCeiling(row);
        return;
    }
    // The rows go later: a row's own field may be the one whose signal got us here.
    for (const Row &row : m_rows) {
        row.field->parentWidget()->hide();
        row.field->parentWidget()->deleteLater();
    }
    m_rows.clear();
    m_empty->setVisible(kinds.empty());
    m_rowsBox->setVisible(!kinds.empty());
    const QColor secondary = billingview::secondaryTextColor();
    for (const auto &[title, kind] : kinds) {
        auto *rowWidget = new QWidget(m_rowsBox);
        auto *row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(billingview::label(title, 12, rowWidget));
        row->addStretch(1);
        auto *upTo = billingview::label(applicationText(QStringLiteral("up to"), m_language), 11, rowWidget);
        billingview::setTextColor(upTo, secondary);
        row->addWidget(upTo);
        auto *field = new QLineEdit(rowWidget);
        field->setFixedWidth(90);
        field->setAlignment(Qt::AlignRight);
        field->setAccessibleName(mcp::fillFormat(
            applicationText(QStringLiteral("%@ up to, in credits"), m_language), {title}));
        row->addWidget(field);
        auto *unit = billingview::label(applicationText(QStringLiteral("cr"), m_language), 11, rowWidget);
        billingview::setTextColor(unit, secondary);
        row->addWidget(unit);
        auto *remove = linkButton(applicationText(QStringLiteral("Remove"), m_language), 11, QFont::Normal, rowWidget);
        remove->setAccessibleName(mcp::fillFormat(
            applicationText(QStringLiteral("Remove the rule for %@"), m_language), {title}));
        row->addWidget(remove);
        m_rowsLayout->addWidget(rowWidget);
        const SpendKind rowKind = kind;
        m_rows.push_back({kind, field, remove});
        showCeiling(m_rows.back());
        // A ceiling counts as it is typed, set through the text interface or pasted: the rule in force is what the
        // field says at every moment. A usable number is the rule at once; a field that says no ceiling ("0", an
        // emptied field, "0." on the way to "0.5") ends the rule at once, its row staying for the rest of the edit.
        // Words that are no number are answered with the ceiling in effect: at once when nobody types in the field
        // (a screen reader or a paste set it whole), else at the edit's end.
        connect(field, &QLineEdit::textChanged, this, [this, rowKind, field](const QString &text) {
            const auto value = ceilingFromField(text);
            if (value && *value > 0) {
                m_ended.erase(rowKind);
                commit(rowKind, text);
            } else if (value || text.trimmed().isEmpty()) {
                endRule(rowKind);
            } else if (!field->hasFocus()) {
                finishEdit(rowKind, field->text());
            }
        });
        connect(field, &QLineEdit::editingFinished, this, [this, rowKind, field] { finishEdit(rowKind, field->text()); });
        connect(remove, &QPushButton::clicked, this, [this, rowKind] {
            m_ended.erase(rowKind);
            if (m_rules)
                m_rules->removeLimit(rowKind);
            rebuild();
        });
    }
}

void SpendRulesSection::showCeiling(const Row &row)
{
    if (!m_rules)
        return;
    const auto ceiling = m_rules->limits().find(row.kind);
    // A field that ended its rule says so in its own words ("", "0", "0.") until its edit ends.
    if (ceiling == m_rules->limits().end() && m_ended.count(row.kind))
        return;
    const double value = ceiling == m_rules->limits().end() ? 0 : ceiling->second;
    if (ceilingFromField(row.field->text()) == value)
        return;
    const QSignalBlocker quiet(row.field);
    row.field->setText(ceilingFieldText(value));
}

void SpendRulesSection::endRule(SpendKind kind)
{
    m_ended.insert(kind);
    if (m_rules && m_rules->limits().count(kind))
        m_rules->removeLimit(kind);
}

void SpendRulesSection::finishEdit(SpendKind kind, const QString &text)
{
    // The edit of a field that ended its rule is over: the row goes with the rule.
    if (m_ended.erase(kind) && m_rules && !m_rules->limits().count(kind)) {
        const auto value = ceilingFromField(text);
        if (!value || *value <= 0) {
            rebuild();
            return;
        }
    }
    commit(kind, text);
}

void SpendRulesSection::commit(SpendKind kind, const QString &text)
{
    if (!m_rules)
        return;
    const auto value = ceilingFromField(text);
    if (!value) {
        // Not a number: the field goes back to the ceiling in effect.
        for (const Row &row : m_rows) {
            if (row.kind == kind)
                showCeiling(row);
        }
        return;
    }
    const auto present = m_rules->limits().find(kind);
    if (present != m_rules->limits().end() && present->second == *value)
        return;
    // setLimit removes the rule for 0 or less.
    m_rules->setLimit(*value, kind);
}

} // namespace tessary
