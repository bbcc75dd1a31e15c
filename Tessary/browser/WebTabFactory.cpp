#include "Tessary/browser/WebTabFactory.h"

#include "Tessary/browser/PrivateNetwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWebTabFactory, "tessary.browser.module")

namespace tessary {

namespace {

using MakeEngineFactory = TabFactory *(*)(const WebTabFactory::Settings &);

// The engine's module: beside the executable when installed so, else where the build made it.
QString enginesModulePath()
{
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TESSARY_BROWSER_WEB_MODULE_NAME));
    return QFileInfo::exists(beside) ? beside : QStringLiteral(TESSARY_BROWSER_WEB_MODULE_PATH);
}

} // namespace

WebTabFactory::WebTabFactory(Settings settings)
    : m_settings(std::move(settings))
{
}

WebTabFactory::~WebTabFactory() = default;

QString WebTabFactory::heldFolder(const Settings &settings)
{
    return settings.storageFolder.isEmpty() ? QString()
                                            : QDir(settings.storageFolder).filePath(QStringLiteral("Held downloads"));
}

std::shared_ptr<const PrivateNetworkPolicy> WebTabFactory::networkPolicy() const
{
    return m_settings.networkPolicy ? m_settings.networkPolicy : PrivateNetworkPolicy::standard();
}

std::unique_ptr<BrowserTab> WebTabFactory::makeTab(TabKind kind)
{
    if (!m_engine) {
        // Kept loaded for the rest of the process: its tabs and profiles may outlive this factory.
        QLibrary module(enginesModulePath());
        const auto make = reinterpret_cast<MakeEngineFactory>(module.resolve("tessaryMakeWebEngineTabFactory"));
        if (make == nullptr) {
            qCWarning(lcWebTabFactory) << "The web engine's module could not be loaded:" << module.errorString();
            return nullptr;
        }
        m_engine.reset(make(m_settings));
    }
    return m_engine->makeTab(kind);
}

} // namespace tessary
