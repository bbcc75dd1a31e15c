/*
 * Builds the controls that go with a kept call and carries out their presses. KeptCallLinks stays
 * hidden until showFor gives it a receipt; one link runs lookInMyWork, which closes a surrounding
 * dialog and asks the shell for the library, and the other hands the receipt to putAwayPaidReceipt
 * and shows a refusal beside the links. makePutAwayButton makes a separate button, hidden and
 * unconnected, for its caller to show and wire.
 */
#include "Tessary/ui/KeptCallLinks.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace tessary {

void lookInMyWork(AppModel &model, QWidget *from)
{
    // Outside a dialog the cast gives null and nothing is closed. The widget in from is not used
    // after reject().
    if (auto *sheet = from ? qobject_cast<QDialog *>(from->window()) : nullptr)
        sheet->reject();
    if (ShellRequests *shell = ShellRequests::of(model))
        shell->requestTool(AppTool::library);
}

TessaryButton *makePutAwayButton(const std::function<QString(const QString &key)> &text, const QString &objectName,
    QWidget *parent)
{
    // Without a lookup the key itself serves as the text.
    const auto said = [&text](const QString &key) { return text ? text(key) : key; };
    auto *button = new TessaryButton(ButtonKind::secondary, said(QStringLiteral("Put away")), parent);
    button->setObjectName(objectName);
    button->setAccessibleName(button->text());
    button->setToolTip(said(putAwayHelpText()));
    button->setAccessibleDescription(button->toolTip());
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->hide();
    return button;
}

KeptCallLinks::KeptCallLinks(AppModel &model, qreal fontSize, const std::function<void(QWidget *, const QColor &)> &ink,
    const QString &objectPrefix, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const auto link = [&](const char *name, const QString &title, const QString &help) {
        auto *button = new QToolButton(this);
        button->setObjectName(objectPrefix + QString::fromLatin1(name));
        button->setAutoRaise(true);
        button->setFont(uiFont(fontSize, QFont::DemiBold));
        button->setText(title);
        button->setToolTip(help);
        if (ink)
            ink(button, namedColor(NamedColor::appAccent));
        row->addWidget(button, 0, Qt::AlignTop);
        return button;
    };
    m_look = link("lookInMyWork", model.localized(heldCallButtonTitle(HeldCallButton::lookInMyWork)),
        model.localized(QStringLiteral("Opens My work, where what the request made arrives")));
    m_putAway = link("putAway", model.localized(QStringLiteral("Put away")), model.localized(putAwayHelpText()));
    m_refusal = plainWrappedLabel(uiFont(fontSize), this, nullptr);
    m_refusal->setObjectName(objectPrefix + QStringLiteral("putAwayRefusal"));
    if (ink)
        ink(m_refusal, namedColor(NamedColor::appCoral));
    m_refusal->hide();
    // Stretch 1 against the links' 0 gives the refusal the width that is left to wrap in.
    row->addWidget(m_refusal, 1, Qt::AlignVCenter);
    connect(m_look, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            lookInMyWork(*m_model, this);
    });
    connect(m_putAway, &QAbstractButton::clicked, this, [this] {
        if (!m_model || !m_receipt)
            return;
        // Refused by the disk, it stays where it is listed: the page it was pressed on says why, and so does the
        // latest update.
        QString refusal;
        // Both are checked again after the call, in case this widget or the model goes during it;
        // model is a local copy because m_model cannot be read once this object is gone.
        const QPointer<KeptCallLinks> self(this);
        const QPointer<AppModel> model = m_model;
        // A failure that gives no reason shows nothing.
        if (!putAwayPaidReceipt(&model->savedWork(), *m_receipt, &refusal) && !refusal.isEmpty()) {
            if (self) {
                m_refusal->setText(refusal);
                m_refusal->show();
            }
            if (model)
                model->setActivityText(refusal);
        }
    });
    hide();
}

void KeptCallLinks::showFor(const std::optional<QUuid> &receipt)
{
    // The same receipt given again leaves a refusal on view; another one, or none, clears it.
    if (receipt != m_receipt) {
        m_refusal->clear();
        m_refusal->hide();
    }
    m_receipt = receipt;
    setVisible(receipt.has_value());
}

} // namespace tessary
