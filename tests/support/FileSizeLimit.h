#pragma once

// Runs a writer in a child process whose files may not grow past a size, as a full disk stops them: SIGXFSZ is
// ignored there, so the write that crosses the limit fails with EFBIG instead of ending the process.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <functional>
#include <optional>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessary::test {

// What the writer said in the child: whether it reported a failure, and its text.
struct LimitedWrite {
    bool exited = false;   // the child ended normally (no crash, no signal)
    bool failed = false;   // the writer threw or returned a failure
    QString message;       // the failure's text
};

// `write` returns the failure's text (or throws), none when it reports success. Nothing of the child's state comes
// back but that outcome.
inline LimitedWrite writeWithFileSizeLimit(qint64 limit, const std::function<std::optional<QString>()> &write)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{rlim_t(limit), rlim_t(limit)};
        ::setrlimit(RLIMIT_FSIZE, &size);
        QByteArray answer;
        try {
            const std::optional<QString> failure = write();
            answer = failure ? "F" + failure->toUtf8() : QByteArray("S");
        } catch (const std::exception &error) {
            answer = QByteArray("F") + error.what();
        }
        // The pipe is no file: the size limit does not apply to it.
        (void)!::write(channel[1], answer.constData(), size_t(answer.size()));
        ::close(channel[1]);
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        answer.append(buffer, got);
    }
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return {};
    LimitedWrite outcome;
    outcome.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !answer.isEmpty();
    outcome.failed = answer.startsWith('F');
    outcome.message = QString::fromUtf8(answer.mid(1));
    return outcome;
}

// The names in a folder other than `kept` (temporary files left beside a store, for one).
inline QStringList namesBesides(const QString &folder, const QStringList &kept)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : kept)
        names.removeAll(name);
    return names;
}

} // namespace tessary::test
