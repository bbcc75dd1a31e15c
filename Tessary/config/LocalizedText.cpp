/*
 * Looks texts up through a chain of tables and ends at the key itself, so a missing translation
 * shows the key instead of nothing. localizedText tries the configuration's tables and then hands
 * over to applicationText, which asks the test table before the application's own ones. The
 * application's tables are parsed on first use and stay fixed for the life of the process, whereas
 * the test table can be replaced between lookups. The overloads without a language read
 * AppLanguage::current() at the time of the call.
 */
#include "Tessary/config/LocalizedText.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/ConfigurationResources.h"
#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/platform/Logging.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace tessary {

namespace {

const QString kTablesFolder = QStringLiteral(":/languages");
const QString kDevelopmentLanguage = QStringLiteral("en");

using Table = QHash<QString, QString>;

// The application's own tables, read once: one JSON object per language, English text -> text.
const QHash<QString, Table> &applicationTables()
{
    static const QHash<QString, Table> tables = [] {
        // Has to run before the folder is listed: an empty listing here would be kept in the
        // static for the rest of the process.
        ensureConfigurationResources();
        QHash<QString, Table> read;
        const auto files = QDir(kTablesFolder).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
        for (const auto &file : files) {
            QFile input(file.filePath());
            if (!input.open(QIODevice::ReadOnly))
                continue;
            const auto json = JSONValue::tryParse(input.readAll());
            const auto *object = json ? json->asObject() : nullptr;
            if (!object) {
                qCWarning(lcConfig) << "unreadable language table" << file.fileName();
                continue;
            }
            Table table;
            for (const auto &[key, value] : *object) {
                // A value that is not a string is skipped without failing the table, so that key
                // is later answered by the key itself.
                if (auto text = value.asString())
                    table.insert(key, *text);
            }
            // The file name is the language code: "en.json" is stored under "en".
            read.insert(file.completeBaseName(), std::move(table));
        }
        return read;
    }();
    return tables;
}

// The configuration's table whose code normalises to `code`.
const std::map<QString, QString> *configurationTable(const TessaryRemoteConfiguration::Localizations &localizations,
    const QString &code)
{
    // If two codes normalise alike, the first one met wins. The result points into `localizations`
    // and must not outlive it.
    for (const auto &[language, table] : localizations) {
        if (normalizedLanguageCode(language) == code)
            return &table;
    }
    return nullptr;
}

std::optional<Table> &tableForTesting()
{
    static std::optional<Table> table;
    return table;
}

} // namespace

QStringList applicationLanguages()
{
    QStringList languages = applicationTables().keys();
    languages.sort();
    return languages;
}

void setApplicationTableForTesting(std::optional<QHash<QString, QString>> table)
{
    tableForTesting() = std::move(table);
}

QString applicationText(const QString &key, const QString &language)
{
    if (const auto &replaced = tableForTesting(); replaced) {
        // A key the test table lacks falls through to the application's own tables.
        if (const auto found = replaced->constFind(key); found != replaced->constEnd())
            return *found;
    }
    const auto &tables = applicationTables();
    const QString chosen = bestLanguageMatch(tables.keys(), {language}).value_or(kDevelopmentLanguage);
    const auto table = tables.constFind(chosen);
    // Reached when neither a match nor the development language has a readable table.
    if (table == tables.constEnd())
        return key;
    return table->value(key, key);
}

QString applicationText(const QString &key)
{
    return applicationText(key, AppLanguage::current());
}

QString localizedText(const QString &key, const TessaryRemoteConfiguration *configuration, const QString &language)
{
    if (configuration && configuration->localizations) {
        for (const QString &code : {normalizedLanguageCode(language), baseLanguageCode(language)}) {
            const auto *table = configurationTable(*configuration->localizations, code);
            if (!table)
                continue;
            const auto found = table->find(key);
            // An empty translation counts as missing, so the search goes on to the base language
            // and then to the application's tables.
            if (found != table->end() && !found->second.isEmpty())
                return found->second;
        }
    }
    return applicationText(key, language);
}

QString localizedText(const QString &key, const TessaryRemoteConfiguration *configuration)
{
    return localizedText(key, configuration, AppLanguage::current());
}

} // namespace tessary
