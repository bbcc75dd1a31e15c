/*
 * Builds a row of two links and ties them to one optional receipt that the host hands over through
 * showFor. That receipt decides whether the row is visible, and it is what the second link passes
 * on when clicked. Both click handlers test the model pointer first, since the widget may outlive
 * the model.
 */
#include "Tessary/create/screen/KeptCallLinks.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShellRequests.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace tessary {

void lookInMyWork(AppModel &model)
{
    // Without a shell for this model the call does nothing.
    if (ShellRequests *shell = ShellRequests::of(model))
        shell->requestTool(AppTool::library);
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
        // An empty function is allowed: the buttons then keep the colours they have.
        if (ink)
            ink(button, namedColor(NamedColor::appAccent));
        row->addWidget(button, 0, Qt::AlignTop);
        return button;
    };
    m_look = link("lookInMyWork", model.localized(QStringLiteral("Look in My work")),
        model.localized(QStringLiteral("Opens My work, where what the request made arrives")));
    m_putAway = link("putAway", model.localized(QStringLiteral("Put away")),
        model.localized(QStringLiteral("Forgets this request once you have looked: it is never sent again")));
    connect(m_look, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            lookInMyWork(*m_model);
    });
    // The receipt is read at the click, so the latest showFor counts. The row does not hide itself
    // here: that takes a showFor without a receipt.
    connect(m_putAway, &QAbstractButton::clicked, this, [this] {
        if (m_model && m_receipt)
            (void)putAwayPaidReceipt(&m_model->savedWork(), *m_receipt);
    });
    hide();
}

void KeptCallLinks::showFor(const std::optional<QUuid> &receipt)
{
    m_receipt = receipt;
    setVisible(receipt.has_value());
}

} // namespace tessary
