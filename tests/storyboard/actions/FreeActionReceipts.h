#pragma once

// The free-action receipts kept in a settings store.
#include "Tessary/platform/Defaults.h"

#include <QStringList>

namespace tessary::test {

[[nodiscard]] inline QStringList freeActionReceiptKeys(const Defaults &defaults)
{
    QStringList keys;
    for (const QString &key : defaults.keys()) {
        if (key.startsWith(QLatin1String("scene.free.")))
            keys.append(key);
    }
    return keys;
}

} // namespace tessary::test
