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
