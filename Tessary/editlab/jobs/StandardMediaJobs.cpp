/*
 * Runs a clip reversal on Qt's global thread pool while the calling coroutine waits without
 * blocking its thread. The worker hands back its exception as a value, with a null pointer for
 * success, and the coroutine rethrows it.
 */
#include "Tessary/editlab/jobs/StandardMediaJobs.h"

#include "Tessary/editlab/media/ClipReversal.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <exception>
#include <utility>

namespace tessary::editlab {

StandardMediaJobs::StandardMediaJobs(QString tempFolder) : m_tempFolder(std::move(tempFolder)) {}

QCoro::Task<> StandardMediaJobs::reverse(QString source, QString target, std::function<void(double)> progress,
                                         CancellationToken cancel)
{
    ClipReversalOptions options;
    // The folder is copied into the options before the start, so the worker does not touch this
    // object.
    options.tempFolder = m_tempFolder;
    // The worker's error comes back whole (its type decides how the document shows it).
    QFuture<std::exception_ptr> reversing =
        QtConcurrent::run([source = std::move(source), target = std::move(target), progress = std::move(progress),
                           cancel = std::move(cancel), options = std::move(options)]() -> std::exception_ptr {
            try {
                reverseClip(source, target, progress, cancel, options);
            } catch (...) {
                // If thrown out of the worker instead, an exception not derived from QException
                // would reach the waiting side as QUnhandledException and lose its type.
                return std::current_exception();
            }
            return {};
        });
    if (const std::exception_ptr failure = co_await reversing)
        std::rethrow_exception(failure);
}

} // namespace tessary::editlab
