/*
 * Builds the content widgets of four chat sheets: the rename form and the questions asked before a
 * repeat, a proposal or a message goes ahead. Pending state is read from the controllers once,
 * while a widget is being built, so a later change there does not alter a sheet that is already
 * made. Buttons only call back into the controller and do not close or delete the sheet
 * themselves. Each returned widget has no parent, so the caller must take ownership of it.
 */
#include "Tessary/chat/ui/ChatScreenSheets.h"

#include "Tessary/chat/screen/ChatSidebarRules.h"
#include "Tessary/chat/screen/ChatSendController.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/TessaryButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace tessary::GeneralChat {

namespace {

// Plain text keeps characters that look like markup literal in a title. Wrapping lets a long
// translation grow downwards, since the sheets have a fixed width.
QLabel *sheetLabel(const QString &text, qreal px, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFont(uiFont(px, weight));
    return label;
}

} // namespace

// The title being edited lives in the controller as well as in the field. Saving passes no text,
// so the edits must already have been written back through setNewTitle.
QWidget *makeRenameChatForm(GeneralChatController &controller, AppModel *model)
{
    // The key is itself the English text, so it is shown as it stands when there is no model. Only
    // the building code uses this lambda; no connection below keeps the raw model pointer.
    const auto text = [model](const char *key) {
        const QString raw = QString::fromUtf8(key);
        return model ? model->localized(raw) : raw;
    };
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("chat.rename"));
    form->setFixedWidth(380);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    column->addWidget(sheetLabel(text("Rename the chat"), 17, QFont::DemiBold, form));
    auto *field = new QLineEdit(form);
    field->setObjectName(QStringLiteral("chat.rename.title"));
    field->setPlaceholderText(text("Title"));
    // Filled before textChanged is connected, so the starting text is not sent back to the
    // controller as an edit. Selecting it all lets the first keystroke replace the old title.
    field->setText(controller.newTitle());
    field->selectAll();
    column->addWidget(field);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new TessaryButton(ButtonKind::secondary, text("Cancel"), form);
    cancel->setObjectName(QStringLiteral("chat.rename.cancel"));
    auto *save = new TessaryButton(ButtonKind::primary, text("Save"), form);
    save->setObjectName(QStringLiteral("chat.rename.save"));
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(save);
    column->addLayout(buttons);

    // Turns null when the controller is destroyed, so a form that outlives it has buttons that do
    // nothing instead of calling a dead object.
    const QPointer<GeneralChatController> state(&controller);
    // Save is enabled only while renameTitle gives a value for the field's text. The direct call
    // below covers the starting text, for which no signal arrives.
    const auto sync = [save, field] { save->setEnabled(renameTitle(field->text()).has_value()); };
    sync();
    // Save follows the field however its text came (typed, or put there by a screen reader or dictation).
    QObject::connect(field, &QLineEdit::textChanged, form, [state, sync](const QString &title) {
        // The draft is stored even when it cannot be saved; validity only decides whether the
        // button is enabled.
        if (state)
            state->setNewTitle(title);
        sync();
    });
    // Return saves only a title that can be sent; Escape closes the sheet (its reject clears the flag).
    QObject::connect(field, &QLineEdit::returnPressed, save, &QAbstractButton::click);
    // A click on a disabled button does nothing, which is what stops Return on a title that cannot
    // be saved; the title is still checked again here. With the form as context the connection
    // ends with it, so the captured field pointer is not used afterwards.
    QObject::connect(save, &QAbstractButton::clicked, form, [state, field] {
        if (state && renameTitle(field->text()))
            state->requestSaveRename();
    });
    QObject::connect(cancel, &QAbstractButton::clicked, form, [state] {
        if (state)
            state->cancelRename();
    });
    field->setFocus();
    return form;
}

namespace {

// A priced question: the title with the price, "The server confirms the price again before anything is charged.",
// Cancel (the default) and Create (only with a price that can be shown).
QWidget *pricedQuestion(const QString &objectName, const QString &titleText, double cost, AppModel *model,
    std::function<void()> create, std::function<void()> cancelled)
{
    const auto text = [model](const char *key) {
        const QString raw = QString::fromUtf8(key);
        return model ? model->localized(raw) : raw;
    };
    auto *question = new QWidget;
    question->setObjectName(objectName);
    question->setFixedWidth(380);
    auto *column = new QVBoxLayout(question);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    QLabel *title = sheetLabel(titleText, 17, QFont::DemiBold, question);
    // Child names extend the caller's name: "chat.repeat" gives "chat.repeat.title",
    // "chat.repeat.cancel" and "chat.repeat.create".
    title->setObjectName(objectName + QStringLiteral(".title"));
    column->addWidget(title);
    column->addWidget(
        sheetLabel(text("The server confirms the price again before anything is charged."), 13, QFont::Normal, question));
    auto *buttons = new QHBoxLayout;
    auto *cancel = new TessaryButton(ButtonKind::secondary, text("Cancel"), question);
    cancel->setObjectName(objectName + QStringLiteral(".cancel"));
    // Cancel is the default and also takes the focus below, so a stray Return does not start a
    // paid action.
    cancel->setDefault(true);
    auto *confirm = new TessaryButton(ButtonKind::primary, text("Create"), question);
    confirm->setObjectName(objectName + QStringLiteral(".create"));
    // NaN is how callers say there is no price, and it fails isfinite. A cost of 0 enables Create,
    // while -1, NaN or infinity leaves it disabled.
    confirm->setEnabled(std::isfinite(cost) && cost >= 0);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    // The question is the context object, so the moved-in closures are dropped along with it.
    QObject::connect(confirm, &QAbstractButton::clicked, question, std::move(create));
    QObject::connect(cancel, &QAbstractButton::clicked, question, std::move(cancelled));
    cancel->setFocus();
    return question;
}

// The environment's language function may be unset, and calling an empty std::function throws, so
// it is tested first. Without a model or that function the language is "en".
QString interfaceLanguage(AppModel *model)
{
    return model && model->environment().interfaceLanguage ? model->environment().interfaceLanguage()
                                                           : QStringLiteral("en");
}

} // namespace

QWidget *makeRepeatQuestion(GeneralChatController &controller, AppModel *model)
{
    // With no retry pending the cost becomes NaN, which is passed to the title as well and leaves
    // Create disabled.
    const double cost = controller.retrying() ? controller.retrying()->cost : std::nan("");
    const QPointer<GeneralChatController> state(&controller);
    return pricedQuestion(QStringLiteral("chat.repeat"), repeatQuestionTitle(cost, interfaceLanguage(model)), cost, model,
        [state] {
            if (state)
                state->confirmRetry();
        },
        [state] {
            if (state)
                state->cancelRetry();
        });
}

QWidget *makeProposalQuestion(GeneralChatController &controller, AppModel *model)
{
    // Same convention as the repeat question: no proposal being asked about means NaN, hence a
    // disabled Create.
    const double cost = controller.askingProposal() ? controller.askingProposal()->price : std::nan("");
    // The placeholder is "%@", not Qt's "%1", so it is filled with replace rather than arg. If the
    // price text were "12", the English title would read "Create for 12 cr?". The replacement
    // works on a copy because replace changes the string in place. Without a finite price the
    // title stays empty.
    const QString format = model ? model->localized(QStringLiteral("Create for %@ cr?")) : QStringLiteral("Create for %@ cr?");
    const QString title = std::isfinite(cost) ? QString(format).replace(QStringLiteral("%@"),
                                                    paidPriceText(PaidCallQuote{cost}, interfaceLanguage(model)))
                                              : QString();
    const QPointer<GeneralChatController> state(&controller);
    return pricedQuestion(QStringLiteral("chat.proposalQuestion"), title, cost, model,
        [state] {
            if (state)
                state->confirmProposal();
        },
        [state] {
            if (state)
                state->cancelProposal();
        });
}

// Built separately from the priced questions because sending stays possible when the price is
// unknown: the detail line says so and the button is not disabled. Its answers go to the send
// controller, not to the chat controller.
QWidget *makeSendQuestion(GeneralChatController &controller, AppModel *model)
{
    // Takes a QString because confirmLabel below is handed this same function to translate with;
    // text only adapts it to literals.
    const auto localized = [model](const QString &key) { return model ? model->localized(key) : key; };
    const auto text = [&](const char *key) { return localized(QString::fromUtf8(key)); };
    ChatSendController *sending = controller.sending();
    auto *question = new QWidget;
    question->setObjectName(QStringLiteral("chat.sendQuestion"));
    question->setFixedWidth(380);
    auto *column = new QVBoxLayout(question);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    QLabel *title = sheetLabel(text("Send this message?"), 17, QFont::DemiBold, question);
    title->setObjectName(QStringLiteral("chat.sendQuestion.title"));
    column->addWidget(title);
    // Without a send controller this is false, so the ordinary detail line is shown.
    const bool unknown = sending && sending->confirmingWithoutPrice();
    QLabel *detail = sheetLabel(unknown ? text("The price of this message is unknown. Nothing is spent until you confirm.")
                                        : text("Nothing is spent until you confirm."),
        13, QFont::Normal, question);
    detail->setObjectName(QStringLiteral("chat.sendQuestion.detail"));
    column->addWidget(detail);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new TessaryButton(ButtonKind::secondary, text("Cancel"), question);
    cancel->setObjectName(QStringLiteral("chat.sendQuestion.cancel"));
    cancel->setDefault(true);
    // The label is asked for once, here, and falls back to a plain "Send" when there is no send
    // controller.
    auto *send = new TessaryButton(ButtonKind::primary, sending ? sending->confirmLabel(localized) : text("Send"), question);
    send->setObjectName(QStringLiteral("chat.sendQuestion.send"));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(send);
    column->addLayout(buttons);
    // May start out null, in which case both buttons do nothing; it also turns null if the send
    // controller is destroyed while the question is open.
    const QPointer<ChatSendController> state(sending);
    QObject::connect(send, &QAbstractButton::clicked, question, [state] {
        if (state)
            state->confirmSend();
    });
    QObject::connect(cancel, &QAbstractButton::clicked, question, [state] {
        if (state)
            state->cancelConfirmation();
    });
    // Focus starts on Cancel, so the keyboard's first answer is the one that sends nothing.
    cancel->setFocus();
    return question;
}

} // namespace tessary::GeneralChat
