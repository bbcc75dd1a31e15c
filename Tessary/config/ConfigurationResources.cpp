#include "Tessary/config/ConfigurationResources.h"

#include <QtCore/qresource.h>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initializeTessaryResources()
{
    Q_INIT_RESOURCE(tessary);
}

namespace tessary {

void ensureConfigurationResources()
{
    static std::once_flag once;
    std::call_once(once, initializeTessaryResources);
}

} // namespace tessary
