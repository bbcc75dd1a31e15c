/*
 * Builds two account sheets and runs the requests behind them: one deletes the account after its
 * e-mail address is typed, the other reports a piece of content. Both keep their state in a few
 * members (working, failure, and the loaded terms or a sent flag), and refresh() derives from
 * these what is visible and enabled, so a change to the state has to be followed by refresh().
 * Requests go through creditsFailure(), which turns an exception into a message to show. The
 * coroutines hold the sheet by a QPointer and check it after the wait, since the sheet may be gone
 * by then.
 */
#include "Tessary/settings/AccountSheetViews.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/mcp/TextTrimming.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>
#include <utility>

namespace tessary {

namespace {

QLabel *textLabel(const QString &text, qreal px, QWidget *parent, QFont::Weight weight = QFont::Normal)
{
    return wrappedLabel(text, uiFont(px, weight), parent);
}

// What a call on the credits feature came to: none when it went through, else its failure's message (a feature that
// is not attached is one). `call` is handed the feature and gives the task to wait for.
template <typename Call>
QCoro::Task<std::optional<QString>> creditsFailure(QPointer<Credits> credits, Call call)
{
    // The exception ends here as a message because the sheets start their coroutines without
    // awaiting them, so nobody further up would catch it. The pointer is checked once, before the
    // call, and the feature is not touched after the wait. Since `call` is a parameter, it lives
    // in this coroutine's frame, which keeps a lambda's captures alive until its task has
    // finished.
    std::optional<QString> failure;
    try {
        if (!credits)
            throw std::runtime_error("The credits feature is not attached.");
        co_await call(*credits);
    } catch (...) {
        failure = classifyFailure(std::current_exception()).message;
    }
    co_return failure;
}

// A row of a symbol and a text, the symbol drawn in `tint` (the text's own colour without one).
QWidget *symbolRow(const QString &symbol, const QString &text, qreal px, QWidget *parent,
    const std::optional<QColor> &tint = std::nullopt)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *glyph = new QLabel(row);
    // The symbol is a little larger than the text: 12 px text gets a 14 px symbol, 13 px text a 15
    // px one.
    const int side = qRound(px + 2);
    glyph->setPixmap((tint ? symbolIcon(symbol, *tint) : symbolIcon(symbol)).pixmap(side, side));
    // Aligned to the top so that the symbol stays beside the first line when the text wraps.
    layout->addWidget(glyph, 0, Qt::AlignTop);
    QLabel *label = textLabel(text, px, row);
    label->setObjectName(QStringLiteral("text"));
    if (tint)
        billingview::setTextColor(label, *tint);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

QString trimmedOfBlanks(const QString &text)
{
    return trimmedOfSpacesAndTabs(text);
}

bool deletionConfirms(const QString &typed, const std::optional<AccountDeletionTerms> &terms)
{
    // Without the check for an empty address, an empty field would equal it and the deletion would
    // count as confirmed.
    if (!terms || terms->email.isEmpty())
        return false;
    return trimmedOfBlanks(typed).compare(terms->email, Qt::CaseInsensitive) == 0;
}

// --- Account deletion

DeleteAccountSheet::DeleteAccountSheet(AppModel &model, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_credits(Credits::of(model))
    , m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("sheet.deleteAccount"));
    setFixedWidth(440);
    const QString lang = billingview::interfaceLanguage(&model);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    // With this constraint the layout renews the sheet's size limits as its content changes, so
    // they follow the parts that refresh() shows and hides.
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);
    column->addWidget(textLabel(applicationText(QStringLiteral("Delete your Vemaris account?"), lang), 17, this,
        QFont::DemiBold));

    // Everything that depends on the terms sits in this one widget, so refresh() can hide it as a
    // whole until they are loaded.
    m_termsGroup = new QWidget(this);
    auto *group = new QVBoxLayout(m_termsGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(14);
    m_list = new QWidget(m_termsGroup);
    m_list->setObjectName(QStringLiteral("deleteAccount.whatIsDeleted"));
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(4);
    group->addWidget(m_list);
    m_loss = textLabel(QString(), 12, m_termsGroup, QFont::Medium);
    billingview::setTextColor(m_loss, namedColor(NamedColor::appCoral));
    group->addWidget(m_loss);
    m_instruction = textLabel(QString(), 12, m_termsGroup);
    group->addWidget(m_instruction);
    m_field = new QLineEdit(m_termsGroup);
    m_field->setObjectName(QStringLiteral("deleteAccount.email"));
    m_field->setFont(uiFont(13));
    group->addWidget(m_field);
    column->addWidget(m_termsGroup);

    m_loading = billingview::smallSpinner(this);
    column->addWidget(m_loading);

    m_failureLabel = textLabel(QString(), 11.5, this);
    m_failureLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    billingview::setTextColor(m_failureLabel, namedColor(NamedColor::appCoral));
    column->addWidget(m_failureLabel);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_cancel = new TessaryButton(ButtonKind::secondary, applicationText(QStringLiteral("Cancel"), lang), this);
    m_cancel->setObjectName(QStringLiteral("deleteAccount.cancel"));
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_deleting = billingview::smallSpinner(this);
    buttons->addWidget(m_deleting);
    m_delete = new TessaryButton(ButtonKind::primary, applicationText(QStringLiteral("Delete account"), lang), this);
    m_delete->setObjectName(QStringLiteral("deleteAccount.delete"));
    // Keeps a dialog from making this the button that Enter presses merely because it has the
    // focus or comes first.
    m_delete->setAutoDefault(false);
    QPalette destructive = m_delete->palette();
    destructive.setColor(QPalette::Button, namedColor(NamedColor::appCoral));
    m_delete->setPalette(destructive);
    buttons->addWidget(m_delete);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_dismiss)
            m_dismiss();
    });
    connect(m_field, &QLineEdit::textChanged, this, &DeleteAccountSheet::refresh);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (canConfirm() && !m_working)
            confirmDeletion();
    });
    // No terms are loaded yet, so this first pass leaves the group hidden, the spinner showing and
    // the delete button disabled. The loading itself waits for showEvent().
    showTerms();
    refresh();
}

bool DeleteAccountSheet::canConfirm() const
{
    return deletionConfirms(m_field->text(), m_terms);
}

void DeleteAccountSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show event comes from the window system, for instance when a minimized window
    // is restored; only a show made by the program loads the terms again.
    if (!event->spontaneous())
        loadTerms();
}

QCoro::Task<> DeleteAccountSheet::loadTerms()
{
    QPointer<DeleteAccountSheet> self(this);
    // The answer is collected in a local of this coroutine and not in the member, so nothing is
    // written to a sheet that was closed during the wait.
    std::optional<AccountDeletionTerms> terms;
    std::optional<QString> failure = co_await creditsFailure(m_credits, [&terms](Credits &credits) -> QCoro::Task<> {
        terms = co_await credits.loadDeletionTerms();
    });
    if (!self)
        co_return;
    // When a later load fails, the terms loaded earlier stay, and the sheet shows them together
    // with the failure.
    if (terms)
        self->m_terms = std::move(*terms);
    // Assigned on success too, where it is empty and so clears an earlier message.
    self->m_failure = std::move(failure);
    self->showTerms();
    self->refresh();
}

QCoro::Task<> DeleteAccountSheet::confirmDeletion()
{
    QPointer<DeleteAccountSheet> self(this);
    // Copied before the wait: the field stays editable while the request runs, and later typing
    // must not alter what was sent.
    const QString confirmation = trimmedOfBlanks(m_field->text());
    m_working = true;
    m_failure.reset();
    refresh();
    const std::optional<QString> failure = co_await creditsFailure(
        m_credits, [confirmation](Credits &credits) { return credits.deleteAccount(confirmation); });
    if (!self)
        co_return;
    if (failure)
        self->m_failure = failure;
    self->m_working = false;
    self->refresh();
    // Dismissing comes last because it may destroy the sheet; no member is used after it.
    if (!failure && self->m_dismiss)
        self->m_dismiss();
}

void DeleteAccountSheet::showTerms()
{
    QLayout *list = m_list->layout();
    // takeAt() hands over the layout item but not its widget, so both are deleted. The loop ends
    // when the emptied layout returns null, and a reload therefore replaces the rows and does not
    // append to them.
    while (QLayoutItem *item = list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString lang = billingview::interfaceLanguage(m_model);
    if (!m_terms)
        return;
    for (const QString &line : m_terms->whatIsDeleted)
        list->addWidget(symbolRow(QStringLiteral("minus.circle"), line, 12, m_list));
    m_list->setVisible(!m_terms->whatIsDeleted.isEmpty());
    // An unknown balance, zero and a negative one all hide the warning; a balance of 1 shows it.
    const bool loses = m_terms->balance && *m_terms->balance > 0;
    m_loss->setVisible(loses);
    if (loses) {
        // The placeholder is filled in after the translation, so each language can put the number
        // where its sentence needs it.
        m_loss->setText(applicationText(QStringLiteral("%@ credits on the balance are lost."), lang)
                            .replace(QStringLiteral("%@"), formatCredits(*m_terms->balance, lang, CreditFigure::balance)));
    }
    m_instruction->setText(
        applicationText(QStringLiteral("Type %@ to confirm"), lang).replace(QStringLiteral("%@"), m_terms->email));
    m_field->setPlaceholderText(m_terms->email);
    m_field->setAccessibleName(m_instruction->text());
}

void DeleteAccountSheet::refresh()
{
    m_termsGroup->setVisible(m_terms.has_value());
    // The spinner stands for "neither terms nor failure yet". A reload with terms already on
    // screen does not bring it back.
    m_loading->setVisible(!m_terms && !m_failure);
    m_failureLabel->setVisible(m_failure.has_value());
    m_failureLabel->setText(m_failure.value_or(QString()));
    m_deleting->setVisible(m_working);
    // Runs at each keystroke as well, through textChanged, so the button follows the typed text.
    // The working flag keeps a second deletion from starting while one is under way.
    m_delete->setEnabled(canConfirm() && !m_working);
    emit changed();
}

// --- Content report

ReportContentSheet::ReportContentSheet(AppModel &model, ReportTarget target, std::function<void()> dismiss,
    QWidget *parent)
    : QWidget(parent)
    , m_credits(Credits::of(model))
    , m_target(std::move(target))
    , m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("sheet.reportContent"));
    setFixedWidth(420);
    const QString lang = billingview::interfaceLanguage(&model);
    const auto text = [&lang](const char *key) { return applicationText(QString::fromUtf8(key), lang); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);
    column->addWidget(textLabel(text("Report"), 17, this, QFont::DemiBold));

    m_form = new QWidget(this);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);
    auto *reasonRow = new QHBoxLayout;
    reasonRow->addWidget(textLabel(text("Reason"), 13, m_form));
    m_reason = new QComboBox(m_form);
    m_reason->setObjectName(QStringLiteral("reportContent.reason"));
    // The label is translated for the picker while the wire value travels as the item's data, so
    // reason() gives the same value in every language.
    for (const ReportReason &each : kReportReasons)
        m_reason->addItem(text(each.label), QString::fromLatin1(each.wireValue));
    // Nine reasons give index 8, "other". Adding a reason after it would change what a new report
    // starts on.
    m_reason->setCurrentIndex(int(std::size(kReportReasons)) - 1);
    reasonRow->addWidget(m_reason, 1);
    form->addLayout(reasonRow);
    m_details = new QPlainTextEdit(m_form);
    m_details->setObjectName(QStringLiteral("reportContent.details"));
    m_details->setPlaceholderText(text("What is wrong (optional)"));
    m_details->setAccessibleName(text("What is wrong (optional)"));
    m_details->setFont(uiFont(13));
    // Tab moves on to the next control and does not type a tab character into the text.
    m_details->setTabChangesFocus(true);
    const int line = QFontMetrics(m_details->font()).lineSpacing();
    // Between two and five lines tall, plus 14 px: a line spacing of 16 gives 46 to 94 px.
    m_details->setMinimumHeight(2 * line + 14);
    m_details->setMaximumHeight(5 * line + 14);
    form->addWidget(m_details);
    m_failureLabel = textLabel(QString(), 11.5, m_form);
    billingview::setTextColor(m_failureLabel, namedColor(NamedColor::appCoral));
    form->addWidget(m_failureLabel);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_cancel = new TessaryButton(ButtonKind::secondary, text("Cancel"), m_form);
    m_cancel->setObjectName(QStringLiteral("reportContent.cancel"));
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_sending = billingview::smallSpinner(m_form);
    buttons->addWidget(m_sending);
    m_send = new TessaryButton(ButtonKind::primary, text("Send report"), m_form);
    m_send->setObjectName(QStringLiteral("reportContent.send"));
    m_send->setDefault(true);
    buttons->addWidget(m_send);
    form->addLayout(buttons);
    column->addWidget(m_form);

    m_thanks = new QWidget(this);
    m_thanks->setObjectName(QStringLiteral("reportContent.thanks"));
    auto *thanks = new QVBoxLayout(m_thanks);
    thanks->setContentsMargins(0, 0, 0, 0);
    thanks->setSpacing(14);
    thanks->addWidget(symbolRow(QStringLiteral("checkmark.circle"), text("Thank you. The report was sent to Vemaris."),
        13, m_thanks, namedColor(NamedColor::appMint)));
    auto *doneRow = new QHBoxLayout;
    doneRow->addStretch(1);
    m_done = new TessaryButton(ButtonKind::primary, text("Done"), m_thanks);
    m_done->setObjectName(QStringLiteral("reportContent.done"));
    doneRow->addWidget(m_done);
    thanks->addLayout(doneRow);
    column->addWidget(m_thanks);

    const auto close = [this] {
        if (m_dismiss)
            m_dismiss();
    };
    connect(m_cancel, &QPushButton::clicked, this, close);
    connect(m_done, &QPushButton::clicked, this, close);
    connect(m_send, &QPushButton::clicked, this, [this] {
        // Nothing sets m_sent back to false, so one sheet sends at most one successful report.
        if (!m_working && !m_sent)
            send();
    });
    refresh();
}

QString ReportContentSheet::reason() const
{
    return m_reason->currentData().toString();
}

QCoro::Task<> ReportContentSheet::send()
{
    QPointer<ReportContentSheet> self(this);
    m_working = true;
    m_failure.reset();
    refresh();
    // The credits feature leaves out details that are only blanks and cuts long ones.
    std::optional<QString> failure = co_await creditsFailure(m_credits,
        [target = m_target, why = reason(), details = m_details->toPlainText()](Credits &credits) {
            return credits.reportContent(target, why, details);
        });
    if (!self)
        co_return;
    if (failure)
        self->m_failure = std::move(failure);
    else
        self->m_sent = true;
    self->m_working = false;
    self->refresh();
    // Has to follow refresh(), which shows the part holding this button and hides the form that
    // had the focus.
    if (self->m_sent)
        self->m_done->setFocus();
}

void ReportContentSheet::refresh()
{
    m_form->setVisible(!m_sent);
    m_thanks->setVisible(m_sent);
    m_failureLabel->setVisible(m_failure.has_value());
    m_failureLabel->setText(m_failure.value_or(QString()));
    m_sending->setVisible(m_working);
    m_send->setEnabled(!m_working);
    // The default button moves with the visible part, so Enter sends the report first and closes
    // the sheet afterwards. After a failure m_sent is still false and Send stays the default.
    m_done->setDefault(m_sent);
    m_send->setDefault(!m_sent);
    emit changed();
}

} // namespace tessary
