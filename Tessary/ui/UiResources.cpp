#include "Tessary/ui/UiResources.h"

#include <QtCore/qresource.h>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initializeUiResources()
{
    Q_INIT_RESOURCE(ui);
    Q_INIT_RESOURCE(symbols);
}

namespace tessary {

void ensureUiResources()
{
    static std::once_flag once;
    std::call_once(once, initializeUiResources);
}

} // namespace tessary
