#include "Tessary/app/AppTexts.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/AppInfo.h"

#include <QApplication>
#include <QCoroTask>
#include <QPointer>

#include <memory>

namespace {

// Until the shell exists, the status bar shows the selected provider's connection.
void showConnectionStatus(tessary::MainWindow &window, tessary::AppModel &model, tessary::ProviderConnections &connections)
{
    const auto update = [&window, &connections] { window.setStatusText(connections.statusLine()); };
    QObject::connect(&model, &tessary::AppModel::connectionStatusChanged, &window, update);
    QObject::connect(&model, &tessary::AppModel::providersChanged, &window, update);
    update();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(tessary::kApplicationName));
    QApplication::setApplicationVersion(tessary::AppInfo::current().version);
    QApplication::setDesktopFileName(tessary::AppInfo::current().bundleId);

    tessary::MainWindow window;
    std::unique_ptr<tessary::AppModel> model;
    try {
        model = std::make_unique<tessary::AppModel>(tessary::AppEnvironment::standard());
    } catch (const tessary::AppModelError &error) {
        window.setStatusText(error.message());
    }
    if (model) {
        // Attached before the event loop runs, so the launch restore finds the connection hooks in place.
        auto *connections = tessary::ProviderConnections::attach(*model);
        showConnectionStatus(window, *model, *connections);
        // The test-server override, once at start (it does nothing without the QA variables).
        QPointer<tessary::ProviderConnections> guarded(connections);
        [](QPointer<tessary::ProviderConnections> target) -> QCoro::Task<> {
            if (target)
                co_await target->applyTestServiceOverride();
        }(guarded);
    }
    window.show();
    const int status = QApplication::exec();
    model.reset();
    return status;
}
