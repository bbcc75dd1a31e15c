#pragma once

#include "Tessary/browser/BrowserTab.h"

#include <QString>
#ifdef TESSARY_TEST_HOOKS
#include <QSslCertificate>
#endif

#include <memory>

namespace tessary {

class FileChooser;
class PrivateNetworkPolicy;

// The program's tabs on the web engine. The engine and the code that uses it are a module of their own
// (tessary_browser_web), loaded with the first tab: a program that never opens a page never loads the engine's
// libraries. The person's tabs share one persistent profile; each model's tab gets an off-the-record one.
class WebTabFactory final : public TabFactory {
public:
    struct Settings {
        // The person's website data and the held downloads live below it.
        QString storageFolder;
        // The file chooser of the person's pages; none: pages get no files.
        std::shared_ptr<FileChooser> chooser;
        // The program's version in the user agent.
        QString version;
        // How the model's tabs judge hosts; none: the standard policy.
        std::shared_ptr<const PrivateNetworkPolicy> networkPolicy;
#ifdef TESSARY_TEST_HOOKS
        // The certificate of a test's https page server, trusted by every tab.
        QSslCertificate trustedCertificateForTesting;
#endif
    };

    explicit WebTabFactory(Settings settings);
    ~WebTabFactory() override;

    // A tab on the engine; none when the engine's module cannot be loaded (the reason is logged).
    std::unique_ptr<BrowserTab> makeTab(TabKind kind) override;
    [[nodiscard]] std::shared_ptr<const PrivateNetworkPolicy> networkPolicy() const override;

    // Whether the web engine was started (a tab made) by this factory.
    [[nodiscard]] bool startedEngine() const { return m_engine != nullptr; }
    [[nodiscard]] const Settings &settings() const { return m_settings; }
    // Where held downloads wait.
    [[nodiscard]] QString heldFolder() const { return heldFolder(m_settings); }
    [[nodiscard]] static QString heldFolder(const Settings &settings);

private:
    Settings m_settings;
    // The engine's factory, made by the module with the first tab.
    std::unique_ptr<TabFactory> m_engine;
};

} // namespace tessary
