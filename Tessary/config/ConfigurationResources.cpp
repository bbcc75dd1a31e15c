#include "Tessary/config/ConfigurationResources.h"

#include <QtCore/qresource.h>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initializeConfigurationResources()
{
    Q_INIT_RESOURCE(configuration);
}

namespace tessary {

void ensureConfigurationResources()
{
    static std::once_flag once;
    std::call_once(once, initializeConfigurationResources);
}

} // namespace tessary
