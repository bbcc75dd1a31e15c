#include "Tessary/billing/WebCheckoutSheet.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/WebCheckoutFlow.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppModel.h"

#include <QHideEvent>

namespace tessary {

WebCheckoutSheet::WebCheckoutSheet(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_credits(Credits::of(model))
{
}

void WebCheckoutSheet::closeFlow()
{
    if (m_flow)
        m_flow->close();
}

void WebCheckoutSheet::requestClose()
{
    // Lowering the flag closes the sheet that shows this view (the plans sheet when it is embedded there).
    if (m_credits)
        m_credits->setShowingWebCredits(false);
    emit closeRequested();
}

QString WebCheckoutSheet::text(const char *key) const
{
    return applicationText(QString::fromUtf8(key), m_flow ? m_flow->language() : QStringLiteral("en"));
}

void WebCheckoutSheet::fitWindow()
{
    // The sheet is as tall as what it shows: wrapped notices and failures grow it rather than being cut short.
    billingview::fitWindowSoon(this, m_fitPending);
}

void WebCheckoutSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_flow)
        m_flow->open();
    fitWindow();
}

void WebCheckoutSheet::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only a sheet that leaves the screen closes its flow; one hidden by the desktop (a window minimised) keeps it.
    if (!event->spontaneous())
        closeFlow();
}

} // namespace tessary
