#include "Tessary/browser/WebTabFactory.h"

#include "Tessary/browser/PrivateNetwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

#include <dlfcn.h>
#include <link.h>

Q_LOGGING_CATEGORY(lcWebTabFactory, "tessary.browser.module")

namespace tessary {

namespace {

using MakeEngineFactory = TabFactory *(*)(const WebTabFactory::Settings &);

// The engine's module lies beside the file that holds this code: the program itself when installed (both in
// libexec/tessary/), the browser's library in a build of shared libraries. Found by that layout alone, so that no
// path of the build folder is compiled into the program.
QString enginesModulePath()
{
    static const char anchor = 0;
    Dl_info info{};
    link_map *object = nullptr;
    // The program itself has no name of its own among the loaded objects (its name there is how it was started):
    // its folder is the executable's.
    QString folder = QCoreApplication::applicationDirPath();
    if (dladdr1(&anchor, &info, reinterpret_cast<void **>(&object), RTLD_DL_LINKMAP) != 0 && object != nullptr
        && object->l_name != nullptr && object->l_name[0] != '\0')
        folder = QFileInfo(QFile::decodeName(object->l_name)).absolutePath();
    return QDir(folder).filePath(QStringLiteral(TESSARY_BROWSER_WEB_MODULE_NAME));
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
