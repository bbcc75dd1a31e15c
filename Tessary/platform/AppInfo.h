#pragma once

#include <QString>
#include <QUrl>

namespace tessary {

// The application's fixed properties (identifier, version, configuration source) and its folders.
struct AppInfo {
    QString bundleId;
    QString version;
    QString build;
    QUrl configurationURL;
    int configurationSchemaVersion = 0;

    // The values this build was made with.
    [[nodiscard]] static const AppInfo &current();

    // `<data>/<bundle id>`: per-user program data (accounts, stores).
    [[nodiscard]] QString dataDirectory() const;
    // `<cache>/<bundle id>`: caches that may be thrown away.
    [[nodiscard]] QString cacheDirectory() const;

    bool operator==(const AppInfo &) const = default;
};

} // namespace tessary
