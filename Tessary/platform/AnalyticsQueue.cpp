#include "Tessary/platform/AnalyticsQueue.h"

namespace tessary {

namespace {

class NoAnalyticsQueue final : public AnalyticsQueue {
public:
    QCoro::Task<> flush() override { co_return; }
};

} // namespace

std::shared_ptr<AnalyticsQueue> noAnalyticsQueue()
{
    return std::make_shared<NoAnalyticsQueue>();
}

} // namespace tessary
