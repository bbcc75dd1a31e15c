/*
 * Defines the logging categories and hands Qt's messages to syslog. Once routeLogToPlatform has
 * installed it, logToPlatform runs for the messages Qt lets through, on whichever thread logs
 * them. It turns the Qt type into a syslog priority and puts the category in front of the text.
 */
#include "Tessary/platform/Logging.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <syslog.h>

Q_LOGGING_CATEGORY(lcMcp, "tessary.mcp")
Q_LOGGING_CATEGORY(lcConnections, "tessary.connections")
Q_LOGGING_CATEGORY(lcConfig, "tessary.config")
Q_LOGGING_CATEGORY(lcAuth, "tessary.auth")
Q_LOGGING_CATEGORY(lcModel, "tessary.model")
Q_LOGGING_CATEGORY(lcStoryboard, "tessary.storyboard")
Q_LOGGING_CATEGORY(lcGeneration, "tessary.generation")
Q_LOGGING_CATEGORY(lcChatStream, "tessary.chat-stream")
Q_LOGGING_CATEGORY(lcChatTools, "tessary.chat-tools")
Q_LOGGING_CATEGORY(lcVoices, "tessary.voices")
Q_LOGGING_CATEGORY(lcAnalytics, "tessary.analytics")
Q_LOGGING_CATEGORY(lcMedia, "tessary.media")
Q_LOGGING_CATEGORY(lcApp, "tessary.app")
Q_LOGGING_CATEGORY(lcPrice, "tessary.price")

namespace tessary {

namespace {

int syslogPriority(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return LOG_DEBUG;
    case QtInfoMsg:
        return LOG_INFO;
    case QtWarningMsg:
        return LOG_WARNING;
    case QtCriticalMsg:
        return LOG_ERR;
    case QtFatalMsg:
        return LOG_CRIT;
    }
    // Reached only by a value outside the cases above, so that such a message still gets a valid
    // priority.
    return LOG_NOTICE;
}

void logToPlatform(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Qt names the category "default" when a message was logged without one; such lines get no
    // prefix, while one from lcAuth reads "tessary.auth: ...".
    const QByteArray category(context.category && qstrcmp(context.category, "default") != 0 ? context.category : "");
    const QByteArray text = message.toUtf8();
    // The text is an argument and not the format, so a percent sign in a message is written as it
    // stands.
    if (category.isEmpty())
        ::syslog(syslogPriority(type), "%s", text.constData());
    else
        ::syslog(syslogPriority(type), "%s: %s", category.constData(), text.constData());
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

} // namespace

void routeLogToPlatform()
{
    if (qEnvironmentVariableIntValue(kLogToStderrVariable) == 1)
        return;
    ::openlog("tessary", LOG_PID, LOG_USER);
    // Installed after openlog, so the first routed line already carries the name and the process
    // id.
    qInstallMessageHandler(logToPlatform);
}

} // namespace tessary
