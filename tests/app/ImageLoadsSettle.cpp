// Every run of the program's test executable ends once the shared picture pipeline has no load on its way (at most
// 20 s): a load still waiting when the process exits leaves its work behind, which the leak check at exit reports
// against whichever test happened to run last. A run with no leak check (a child process a test starts) ends at once.
#include "Tessary/media/ImagePipeline.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

// Whether the address sanitizer checks for leaks at exit: its options' last word on it, on unless told otherwise.
bool leaksAreChecked()
{
    const QString options = qEnvironmentVariable("ASAN_OPTIONS");
    const qsizetype at = options.lastIndexOf(QStringLiteral("detect_leaks="));
    return at < 0 || options.mid(at + 13, 1) != QStringLiteral("0");
}

class ImageLoadsSettle final : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!QCoreApplication::instance() || !leaksAreChecked())
            return;
        (void)tessary::test::waitUntil(
            [] { return tessary::ImagePipeline::shared().inFlightCount() == 0; }, std::chrono::seconds(20));
    }
};

[[maybe_unused]] ::testing::Environment *const settle = ::testing::AddGlobalTestEnvironment(new ImageLoadsSettle);

} // namespace
