// Every run of the program's test executable ends once the shared picture pipeline has no load on its way (at most
// 20 s): a load still waiting when the process exits leaves its work behind, which the leak check at exit reports
// against whichever test happened to run last.
#include "Tessary/media/ImagePipeline.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

class ImageLoadsSettle final : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!QCoreApplication::instance())
            return;
        (void)tessary::test::waitUntil(
            [] { return tessary::ImagePipeline::shared().inFlightCount() == 0; }, std::chrono::seconds(20));
    }
};

[[maybe_unused]] ::testing::Environment *const settle = ::testing::AddGlobalTestEnvironment(new ImageLoadsSettle);

} // namespace
