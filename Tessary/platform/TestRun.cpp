/*
 * Reads the environment afresh on each call; only exactly "1" counts.
 */
#include "Tessary/platform/TestRun.h"

#include <QtGlobal>

namespace tessary {

bool isTestRun()
{
    return qEnvironmentVariable("TESSARY_TEST_RUN") == QLatin1String("1");
}

} // namespace tessary
