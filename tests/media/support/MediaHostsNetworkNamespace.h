#pragma once

#include "tests/qaservice/QAService.h"

#include <gtest/gtest.h>

#include <QSslConfiguration>

#include <optional>

namespace tessary::test {

// The real host names, resolving to the stand-in on port 443 inside qaservice/scripts/in-netns.sh: each case gets
// that stand-in reset, with its test CA trusted by default. Outside the namespace the cases skip themselves.
class MediaHostsNetworkNamespace : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString stateDir = QAService::networkNamespaceStateDir();
        if (stateDir.isEmpty())
            GTEST_SKIP() << "runs only inside qaservice/scripts/in-netns.sh";
        m_service.emplace(stateDir);
        m_service->reset();
        QSslConfiguration::setDefaultConfiguration(m_service->sslConfigurationTrustingTestCa());
    }

    [[nodiscard]] const QAService &service() const { return *m_service; }

private:
    std::optional<QAService> m_service;
};

} // namespace tessary::test
