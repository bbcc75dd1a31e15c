#pragma once

// The kept receipts of the storyboard's paid production actions, as the program tests read them.
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace tessary::test {

// The receipts the scene paid actions keep in the saved work (road "scene.paid"), set-aside ones included.
[[nodiscard]] inline std::vector<ConfirmedCallReceipt> scenePaidReceipts(const AppModel &model)
{
    std::vector<ConfirmedCallReceipt> found;
    for (const ConfirmedCallReceipt &receipt : model.savedWork().confirmedCallReceipts()) {
        if (receipt.road == QLatin1String("scene.paid"))
            found.push_back(receipt);
    }
    return found;
}

// Whether a kept receipt holds the turn the service answered it with.
[[nodiscard]] inline bool holdsTurn(const ConfirmedCallReceipt &receipt)
{
    return receipt.context && receipt.context->find(QStringLiteral("turn")) != receipt.context->end();
}

} // namespace tessary::test
