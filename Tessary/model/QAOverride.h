#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QUrl;

namespace tessary {

class AppModel;
class CustomServices;
class ProviderConnections;
struct MCPProvider;

// Points the program at a test server named by the QA variables (VEMARIS_QA_ENDPOINT, VEMARIS_QA_KEY_FILE and
// VEMARIS_QA_NAME), the program's one runtime override. A feature object attached after ProviderConnections and
// CustomServices, which it reaches directly. Main thread only.
class QAOverride final : public QObject {
    Q_OBJECT

public:
    // Attaches the feature once; ProviderConnections and CustomServices must be attached before it
    // (std::logic_error otherwise).
    static QAOverride *attach(AppModel &model);
    // The model's feature, or nothing when none was attached.
    [[nodiscard]] static QAOverride *of(const AppModel &model);

    // Selects and connects the test server with the key, adding it first when no provider has its address (a
    // provider of the same name for a test server on this computer at another port takes the new address).
    // Silent: any missing piece leaves everything as it was.
    QCoro::Task<> applyTestServiceOverride();

    // Seam: reads a variable of the process environment; none when unset.
    std::function<std::optional<QString>(const char *name)> environmentVariable;

private:
    QAOverride(AppModel &model, ProviderConnections &connections, CustomServices &services);

    [[nodiscard]] const MCPProvider *firstProviderWithEndpoint(const QUrl &endpoint) const;
    // The person's provider of this name for a test server on this computer at another port (an earlier run's);
    // none for an endpoint elsewhere.
    [[nodiscard]] const MCPProvider *earlierRunOnThisComputer(const QUrl &endpoint, const QString &name) const;

    QPointer<AppModel> m_model;
    QPointer<ProviderConnections> m_connections;
    QPointer<CustomServices> m_services;
};

} // namespace tessary
