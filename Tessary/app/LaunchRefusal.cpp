/*
 * Tells of a refused launch on stderr and in a window, then waits in an event loop. Closing the
 * window and a stop signal both leave that loop with 0; the real exit status is worked out
 * afterwards from the signal.
 */
#include "Tessary/app/LaunchRefusal.h"

#include "Tessary/app/AppTexts.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/platform/StopSignals.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <cstdio>

namespace tessary {

QMessageBox *showLaunchRefusal(const QString &sentence)
{
    auto *window = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(kApplicationName), sentence);
    window->setObjectName(QStringLiteral("launchRefusal"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *ok = window->addButton(applicationText(QStringLiteral("OK")), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("launchRefusal.ok"));
    window->setDefaultButton(ok);
    window->setEscapeButton(ok);
    // Returns at once, so the caller must run the event loop.
    window->open();
    return window;
}

int refuseLaunch(const QString &sentence, const QString &line)
{
    const StopSignalWatch stop([] { QCoreApplication::exit(0); });
    std::fprintf(stderr, "%s\n", qUtf8Printable(line));
    std::fflush(stderr);
    QPointer<QMessageBox> window = showLaunchRefusal(sentence);
    QObject::connect(window.data(), &QDialog::finished, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    (void)QApplication::exec();
    // After a signal the window may still exist and is deleted here; once it has deleted itself
    // the pointer is null and this does nothing.
    delete window.data();
    return exitStatusAfter(stop.firstSignal(), 1);
}

} // namespace tessary
