#pragma once

#include "Tessary/billing/AccountDeletion.h"

#include <QObject>

#include <optional>

namespace tessary {

class AppModel;

// Which account sheet is asked for over the main window: the deletion of the account (raised by the account
// settings page) and a content report with the item it is about (raised by the views that show media and chat
// answers). The shell opens a sheet while its flag is set; any close of the sheet clears it. Main thread only.
class AccountSheets final : public QObject {
    Q_OBJECT

public:
    static AccountSheets *attach(AppModel &model);
    [[nodiscard]] static AccountSheets *of(const AppModel &model);

    [[nodiscard]] bool showingDeleteAccount() const { return m_showingDeleteAccount; }
    void setShowingDeleteAccount(bool showing);
    // The item a report is about while the report sheet is asked for.
    [[nodiscard]] const std::optional<ReportTarget> &reportTarget() const { return m_reportTarget; }
    void setReportTarget(std::optional<ReportTarget> target);

signals:
    void sheetsChanged();

private:
    explicit AccountSheets(QObject *parent = nullptr);

    bool m_showingDeleteAccount = false;
    std::optional<ReportTarget> m_reportTarget;
};

} // namespace tessary
