#pragma once

// A real browser for sign-in tests: headless Chromium loads the authorization page and follows its redirect to
// the loopback receiver, printing the page it ends on. The test CA is not in its store, hence the certificate
// switch (the browser of a test, talking to the stand-in on 127.0.0.1 only).
#include "Tessary/auth/BrowserOpener.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace tessary::test {

class HeadlessChromiumOpener final : public BrowserOpener {
public:
    // The browser's program, or an empty text when this computer has none (the test then skips).
    [[nodiscard]] static QString program() { return QStandardPaths::findExecutable(QStringLiteral("chromium")); }

    explicit HeadlessChromiumOpener(QString program) : m_program(std::move(program)) {}
    ~HeadlessChromiumOpener() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    bool open(const QUrl &url) override
    {
        process.start(m_program, {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                                  QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                                  QStringLiteral("--user-data-dir=") + m_profile.path(),
                                  QStringLiteral("--ignore-certificate-errors"), QStringLiteral("--dump-dom"),
                                  url.toString(QUrl::FullyEncoded)});
        return process.waitForStarted(10000);
    }

    QProcess process;

private:
    QString m_program;
    QTemporaryDir m_profile;
};

} // namespace tessary::test
