#pragma once

#include <QLoggingCategory>

// One category per area, named "tessary.<area>". Log lines name providers, tools and hosts; never a token,
// a key, a password or a request body.
Q_DECLARE_LOGGING_CATEGORY(lcMcp)
Q_DECLARE_LOGGING_CATEGORY(lcConnections)
Q_DECLARE_LOGGING_CATEGORY(lcConfig)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
Q_DECLARE_LOGGING_CATEGORY(lcModel)
Q_DECLARE_LOGGING_CATEGORY(lcStoryboard)
Q_DECLARE_LOGGING_CATEGORY(lcGeneration)
Q_DECLARE_LOGGING_CATEGORY(lcChatStream)
Q_DECLARE_LOGGING_CATEGORY(lcChatTools)
Q_DECLARE_LOGGING_CATEGORY(lcVoices)
Q_DECLARE_LOGGING_CATEGORY(lcAnalytics)
Q_DECLARE_LOGGING_CATEGORY(lcMedia)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
// The Create screen's price quotes: one line per quote asked, answered, failed or skipped.
Q_DECLARE_LOGGING_CATEGORY(lcPrice)

namespace tessary {

// The switch that keeps the program's log on stderr (Qt's own: for a test or a developer at a terminal).
inline constexpr char kLogToStderrVariable[] = "QT_FORCE_STDERR_LOGGING";

// Sends the process's log (its own categories' lines, Qt's and its libraries' messages) to the platform's log, the
// system journal (through syslog, which the journal reads), each line with its category and priority, instead of
// the terminal; a fatal message is said on stderr too. With kLogToStderrVariable set to 1 it stays on stderr as
// Qt writes it. For main(), before anything logs.
void routeLogToPlatform();

} // namespace tessary
