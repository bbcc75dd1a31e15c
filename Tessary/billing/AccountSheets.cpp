/*
 * Keeps the requests for the account sheets in one feature object of the model. The setters signal
 * only a real change, so a listener that writes the same value back starts no endless round of
 * signals.
 */
#include "Tessary/billing/AccountSheets.h"

#include "Tessary/model/AppModel.h"

namespace tessary {

AccountSheets *AccountSheets::attach(AppModel &model)
{
    // Looked up first, so repeated calls return the same object and only the first one adds it.
    if (auto *existing = of(model))
        return existing;
    auto *feature = new AccountSheets;
    model.addFeature(feature);
    return feature;
}

AccountSheets *AccountSheets::of(const AppModel &model)
{
    return model.feature<AccountSheets>();
}

AccountSheets::AccountSheets(QObject *parent)
    : QObject(parent)
{
}

void AccountSheets::setShowingDeleteAccount(bool showing)
{
    if (m_showingDeleteAccount == showing)
        return;
    m_showingDeleteAccount = showing;
    emit sheetsChanged();
}

void AccountSheets::setReportTarget(std::optional<ReportTarget> target)
{
    if (m_reportTarget == target)
        return;
    m_reportTarget = std::move(target);
    emit sheetsChanged();
}

} // namespace tessary
