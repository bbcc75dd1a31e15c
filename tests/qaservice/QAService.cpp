#include "tests/qaservice/QAService.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThread>
#include <QUrlQuery>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessary::test {

namespace {

// The control API answers at once; this bound only keeps a wedged stand-in from hanging a test forever.
constexpr int ControlTimeoutMs = 15000;

QJsonObject readJsonObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QAServiceError("the stand-in is not running: cannot read " + path.toStdString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw QAServiceError("unreadable ready file " + path.toStdString());
    return document.object();
}

// A stand-in of this test process's own: service test executables run side by side, each against its own.
class PrivateStandIn
{
public:
    // Starts it on first use; later calls return the same folder (or throw the same failure).
    static QString stateDir()
    {
        static PrivateStandIn standIn;
        static std::mutex mutex;
        const std::lock_guard lock(mutex);
        if (standIn.m_stateDir.isEmpty() && standIn.m_failure.empty()) {
            try {
                standIn.start();
            } catch (const QAServiceError &error) {
                standIn.m_failure = error.what();
            }
        }
        if (!standIn.m_failure.empty())
            throw QAServiceError(standIn.m_failure);
        return standIn.m_stateDir;
    }

    PrivateStandIn(const PrivateStandIn &) = delete;
    PrivateStandIn &operator=(const PrivateStandIn &) = delete;

    // At exit, after the application object is gone: plain system calls only.
    ~PrivateStandIn()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    PrivateStandIn() = default;

    void start()
    {
        const QString sourceDir = qEnvironmentVariable("TESSARY_SOURCE_DIR");
        if (sourceDir.isEmpty())
            throw QAServiceError("TESSARY_SOURCE_DIR is not set: cannot find the stand-in (run the test under CTest)");
        const QString service = QDir(sourceDir).filePath(QStringLiteral("qaservice"));
        QString root = qEnvironmentVariable("TESSARY_QASERVICE_ROOT");
        if (root.isEmpty())
            root = QDir::temp().filePath(QStringLiteral("tessary-qaservice"));
        // Named after the CTest entry where several entries run one executable, else after the executable.
        QString executable = QFileInfo(qEnvironmentVariable("TESSARY_TEST_NAME")).fileName();
        if (executable.isEmpty()) {
            executable = QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                                      : QStringLiteral("tests");
        }
        // Several CTest entries of one executable (the parts of a split test) run side by side: each names its own.
        if (const QString instance = qEnvironmentVariable("TESSARY_QASERVICE_INSTANCE"); !instance.isEmpty())
            executable += u'-' + QFileInfo(instance).fileName();
        const QDir state(QDir(root).filePath(executable));
        if (!QDir().mkpath(state.path()))
            throw QAServiceError("cannot make the stand-in's folder " + state.path().toStdString());

        const QString tlsDir = state.filePath(QStringLiteral("tls"));
        const int certs = QProcess::execute(QStringLiteral("bash"),
                                            {QDir(service).filePath(QStringLiteral("scripts/certs.sh")), tlsDir});
        if (certs != 0)
            throw QAServiceError("qaservice/scripts/certs.sh failed for " + tlsDir.toStdString());
        // One set of media fixtures for all the build's stand-ins (made once, then only a stamp is read); each
        // stand-in's <state>/media links to it.
        const QString fixtures = QDir(root).filePath(QStringLiteral("media"));
        const int media = QProcess::execute(
            QStringLiteral("bash"), {QDir(service).filePath(QStringLiteral("scripts/media-fixtures.sh")), fixtures,
                                     state.filePath(QStringLiteral("media"))});
        if (media != 0)
            throw QAServiceError("qaservice/scripts/media-fixtures.sh failed for " + fixtures.toStdString());
        const QString keyFile = state.filePath(QStringLiteral("qa-key"));
        writeKeyFileOnce(keyFile);

        const QString readyFile = state.filePath(QStringLiteral("ready.json"));
        QFile::remove(readyFile);
        const QString logFile = state.filePath(QStringLiteral("service.log"));
        spawn(QDir(service).filePath(QStringLiteral("src/server.mjs")), state.path(), keyFile, tlsDir, logFile);

        // The stand-in writes its ready file (with its pid) once both listeners are bound. Node loading its packages
        // on a machine whose every core is busy can take tens of seconds: the bound is only for a stand-in that
        // never comes up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                throw QAServiceError("the stand-in exited while starting; its log (" + logFile.toStdString()
                                     + "):\n" + readAll(logFile));
            }
            QFile ready(readyFile);
            if (ready.open(QIODevice::ReadOnly)
                && QJsonDocument::fromJson(ready.readAll()).object().value(QStringLiteral("pid")).toInteger()
                    == m_pid) {
                m_stateDir = state.path();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        throw QAServiceError("the stand-in did not get ready in 120 s; its log (" + logFile.toStdString() + "):\n"
                             + readAll(logFile));
    }

    static void writeKeyFileOnce(const QString &path)
    {
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && !existing.readAll().trimmed().isEmpty())
            return;
        QByteArray key(24, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), key.size() / 4);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(key.toHex() + '\n') < 0
            || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !file.commit())
            throw QAServiceError("cannot write the key file " + path.toStdString());
    }

    void spawn(const QString &server, const QString &stateDir, const QString &keyFile, const QString &tlsDir,
               const QString &logFile)
    {
        // Everything the child needs is made before fork(): between fork and exec only system calls are safe.
        std::vector<std::string> arguments = {
            "node", server.toStdString(), "--state", stateDir.toStdString(), "--key-file", keyFile.toStdString(),
            "--tls-dir", tlsDir.toStdString(), "--http-port", "0", "--https-port", "0"};
        // TESSARY_QASERVICE_SEED_MEDIA=http: the seed links its media on the plain http listener, as the stand-in
        // scripts/run.sh starts for `make run` (else on the https one, under the test CA).
        if (qgetenv("TESSARY_QASERVICE_SEED_MEDIA") == "http") {
            arguments.emplace_back("--seed-media");
            arguments.emplace_back("http");
        }
        std::vector<char *> argv;
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        const int log = ::open(QFile::encodeName(logFile).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (log < 0 || null < 0)
            throw QAServiceError("cannot open the stand-in's log " + logFile.toStdString());
        // Tied to the thread that forks: only the main thread lives as long as the process.
        const bool mainThread = QCoreApplication::instance()
                                && QThread::currentThread() == QCoreApplication::instance()->thread();
        const pid_t parent = ::getpid();

        const pid_t pid = ::fork();
        if (pid == 0) {
            // A test process that crashes or is killed on a timeout takes its stand-in with it.
            if (mainThread && (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent))
                ::_exit(126);
            ::dup2(null, STDIN_FILENO);
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
            ::execvp("node", argv.data());
            ::_exit(127);
        }
        ::close(log);
        ::close(null);
        if (pid < 0)
            throw QAServiceError("cannot start the stand-in (fork failed)");
        m_pid = pid;
    }

    static std::string readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(no log)");
    }

    pid_t m_pid = -1;
    QString m_stateDir;
    std::string m_failure;
};

} // namespace

std::optional<QString> QAServiceLogEntry::header(const QString &name) const
{
    for (const auto &[headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QAService::QAService(const QString &stateDir)
{
    if (stateDir.isEmpty())
        throw QAServiceError("no state folder for the stand-in");
    const QJsonObject ready = readJsonObject(QDir(stateDir).filePath(QStringLiteral("ready.json")));
    m_httpBase = QUrl(ready.value(QStringLiteral("httpBase")).toString());
    m_httpsBase = QUrl(ready.value(QStringLiteral("httpsBase")).toString());
    m_mcpPath = ready.value(QStringLiteral("mcpPath")).toString();
    m_caFile = ready.value(QStringLiteral("caFile")).toString();
    m_keyFile = ready.value(QStringLiteral("keyFile")).toString();
    m_name = ready.value(QStringLiteral("name")).toString();
    if (!m_httpBase.isValid() || !m_httpsBase.isValid() || m_mcpPath.isEmpty())
        throw QAServiceError("incomplete ready file in " + stateDir.toStdString());

    QFile keyFile(m_keyFile);
    if (!keyFile.open(QIODevice::ReadOnly))
        throw QAServiceError("cannot read the key file " + m_keyFile.toStdString());
    m_key = QString::fromUtf8(keyFile.readAll()).trimmed();
}

QString QAService::fixtureStateDir()
{
    const QString external = qEnvironmentVariable("TESSARY_QASERVICE_STATE");
    return external.isEmpty() ? PrivateStandIn::stateDir() : external;
}

QString QAService::networkNamespaceStateDir()
{
    if (qEnvironmentVariable("QASERVICE_IN_NETNS") != QStringLiteral("1"))
        return {};
    return qEnvironmentVariable("QASERVICE_STATE");
}

QUrl QAService::httpEndpoint() const
{
    QUrl url = m_httpBase;
    url.setPath(m_mcpPath);
    return url;
}

QUrl QAService::httpsEndpoint() const
{
    QUrl url = m_httpsBase;
    url.setPath(m_mcpPath);
    return url;
}

QList<QSslCertificate> QAService::caCertificates() const
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(m_caFile, QSsl::Pem);
    if (certificates.isEmpty())
        throw QAServiceError("no certificate in " + m_caFile.toStdString());
    return certificates;
}

QSslConfiguration QAService::sslConfigurationTrustingTestCa() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(caCertificates());
    return configuration;
}

void QAService::reset() const
{
    control("POST", QStringLiteral("/__reset"), "{}");
}

void QAService::seed() const
{
    control("POST", QStringLiteral("/__seed"), "{}");
}

void QAService::setScenario(const QJsonObject &knobs) const
{
    control("POST", QStringLiteral("/__scenario"), QJsonDocument(knobs).toJson(QJsonDocument::Compact));
}

namespace {

// A call that names a session the stand-in no longer knows is refused with 404 before it reaches a tool. Such calls
// come from a program of an earlier test whose requests were still on their way when the stand-in was reset, so they
// are not counted as tool calls.
bool reachedSession(const QAServiceLogEntry &entry)
{
    return entry.status != 404;
}

} // namespace

int QAService::toolCalls(QLatin1String name) const
{
    int count = 0;
    for (const QAServiceLogEntry &entry : log()) {
        const QJsonObject body = QJsonDocument::fromJson(entry.body).object();
        if (reachedSession(entry) && body.value(QStringLiteral("method")).toString() == QLatin1String("tools/call")
            && body.value(QStringLiteral("params")).toObject().value(QStringLiteral("name")).toString() == name)
            ++count;
    }
    return count;
}

std::vector<QJsonObject> QAService::toolArguments(QLatin1String name) const
{
    std::vector<QJsonObject> calls;
    for (const QAServiceLogEntry &entry : log()) {
        // The service's own tools, on its endpoint for its key or on the one for the keys its sign-in hands out.
        const QString path = entry.path.section(QLatin1Char('?'), 0, 0);
        if (path != QLatin1String("/mcp") && path != QLatin1String("/account/mcp"))
            continue;
        const QJsonObject body = QJsonDocument::fromJson(entry.body).object();
        const QJsonObject params = body.value(QStringLiteral("params")).toObject();
        if (reachedSession(entry) && body.value(QStringLiteral("method")).toString() == QLatin1String("tools/call")
            && params.value(QStringLiteral("name")).toString() == name)
            calls.push_back(params.value(QStringLiteral("arguments")).toObject());
    }
    return calls;
}

QList<QAServiceLogEntry> QAService::log(qint64 since, const QString &path) const
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("since"), QString::number(since));
    if (!path.isEmpty())
        query.addQueryItem(QStringLiteral("path"), path);
    const QByteArray reply = control("GET", QStringLiteral("/__log?") + query.toString(QUrl::FullyEncoded));

    const QJsonArray entries = QJsonDocument::fromJson(reply).object().value(QStringLiteral("entries")).toArray();
    QList<QAServiceLogEntry> result;
    result.reserve(entries.size());
    for (const QJsonValue &value : entries) {
        const QJsonObject object = value.toObject();
        QAServiceLogEntry entry;
        entry.sequence = object.value(QStringLiteral("sequence")).toInteger();
        entry.scheme = object.value(QStringLiteral("scheme")).toString();
        entry.method = object.value(QStringLiteral("method")).toString();
        entry.path = object.value(QStringLiteral("path")).toString();
        entry.host = object.value(QStringLiteral("host")).toString();
        for (const QJsonValue &pair : object.value(QStringLiteral("headers")).toArray()) {
            const QJsonArray nameAndValue = pair.toArray();
            entry.headers.append({nameAndValue.at(0).toString(), nameAndValue.at(1).toString()});
        }
        entry.body = object.value(QStringLiteral("body")).toString().toUtf8();
        entry.status = object.value(QStringLiteral("status")).toInt();
        entry.closedEarly = object.value(QStringLiteral("closedEarly")).toBool();
        result.append(entry);
    }
    return result;
}

QByteArray QAService::control(const QByteArray &verb, const QString &pathAndQuery, const QByteArray &body) const
{
    // Plain http on loopback: the control API must work whatever a test does to TLS.
    const QUrl url = m_httpBase.resolved(QUrl(pathAndQuery));
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(ControlTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QBuffer upload;
    upload.setData(body);
    upload.open(QIODevice::ReadOnly);
    QNetworkReply *reply = manager.sendCustomRequest(request, verb, &upload);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    const QByteArray answer = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString errorText = reply->errorString();
    const bool failed = reply->error() != QNetworkReply::NoError;
    delete reply;
    if (failed || status != 200) {
        throw QAServiceError(QStringLiteral("stand-in control %1 %2 failed (%3): %4")
                                 .arg(QString::fromLatin1(verb), pathAndQuery, errorText, QString::fromUtf8(answer))
                                 .toStdString());
    }
    return answer;
}

} // namespace tessary::test
