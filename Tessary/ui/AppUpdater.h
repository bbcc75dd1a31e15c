#pragma once

#include <QObject>

namespace tessary {

// The software updater as the menus and the shell see it.
class AppUpdater : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Whether a check can start now (updates are configured and none is running).
    [[nodiscard]] virtual bool canCheck() const = 0;
    virtual void checkForUpdates() = 0;

signals:
    void canCheckChanged();
};

} // namespace tessary
