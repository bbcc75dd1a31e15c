/*
 * Fetches a provider's voices page by page and keeps the list, the next offset, the error and the
 * loading flags that its owner reads after each changed signal. Context and filter setters lead to
 * restart(), whose task waits out the debounce before loadCatalogue() replaces the list. retry()
 * and loadMore() enter loadCatalogue() directly from their own slots, so all three paths write the
 * same members.
 */
#include "Tessary/storyboard/ui/sheets/VoiceCatalogueLoader.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPClientError.h"

#include <QPointer>

#include <algorithm>

namespace tessary {

// Provider "p" with the default filters gives "p|en-US|||false". The query goes in untrimmed, so
// even an added space makes a different key.
QString catalogueTaskKey(const QString &providerID, const VoiceCatalogueFilters &filters)
{
    return QStringList{providerID, filters.language, filters.gender, filters.query,
        filters.mineOnly ? QStringLiteral("true") : QStringLiteral("false")}
        .join(u'|');
}

VoicePageRequest voicePageRequest(const QString &providerID, const VoiceCatalogueFilters &filters, qint64 offset)
{
    VoicePageRequest request;
    request.providerID = providerID;
    // The language and gender stay in the filters while "My voices" is on, and apply again once it
    // is off.
    if (!filters.mineOnly) {
        if (!filters.language.isEmpty())
            request.language = filters.language;
        if (!filters.gender.isEmpty())
            request.gender = filters.gender;
    }
    // Trimming only decides whether there is anything to search for; the text is sent as typed.
    if (!filters.query.trimmed().isEmpty())
        request.query = filters.query;
    request.mineOnly = filters.mineOnly;
    request.offset = offset;
    request.limit = VoiceCatalogueLoader::kPageSize;
    return request;
}

VoiceCatalogueLoader::VoiceCatalogueLoader(Fetch fetch, Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_fetch(std::move(fetch))
    , m_sleeper(sleeper)
{
}

void VoiceCatalogueLoader::setContext(const Context &context)
{
    if (context == m_context)
        return;
    // Stored before restart(), which builds the task key from the members.
    m_context = context;
    restart();
}

void VoiceCatalogueLoader::setFilters(const VoiceCatalogueFilters &filters)
{
    if (filters == m_filters)
        return;
    m_filters = filters;
    Q_EMIT filtersChanged();
    restart();
}

// This and the next three setters change one field of a copy and pass it to setFilters(), so
// setting the same value again neither signals nor reloads.
void VoiceCatalogueLoader::setQuery(const QString &query)
{
    VoiceCatalogueFilters filters = m_filters;
    filters.query = query;
    setFilters(filters);
}

void VoiceCatalogueLoader::setLanguage(const QString &language)
{
    VoiceCatalogueFilters filters = m_filters;
    filters.language = language;
    setFilters(filters);
}

void VoiceCatalogueLoader::setGender(const QString &gender)
{
    VoiceCatalogueFilters filters = m_filters;
    filters.gender = gender;
    setFilters(filters);
}

void VoiceCatalogueLoader::setMineOnly(bool mineOnly)
{
    VoiceCatalogueFilters filters = m_filters;
    filters.mineOnly = mineOnly;
    setFilters(filters);
}

void VoiceCatalogueLoader::appear()
{
    m_shown = true;
    restart();
}

void VoiceCatalogueLoader::disappear()
{
    m_shown = false;
    // Cancels the catalogue task only; a retry or a next page under way goes on.
    m_task.cancel();
}

void VoiceCatalogueLoader::restart()
{
    // Changes made while hidden are only stored; appear() then loads with the latest values.
    if (!m_shown)
        return;
    m_task.start(taskKey(), [this](CancellationToken token) { return runTask(std::move(token)); });
}

void VoiceCatalogueLoader::retry()
{
    // Starts without the debounce, since a click needs no settling time.
    m_retry.start([this](CancellationToken token) { return loadCatalogue(true, std::move(token)); });
}

void VoiceCatalogueLoader::loadMore()
{
    if (!m_nextOffset || m_loadingMore)
        return;
    m_more.start([this](CancellationToken token) { return loadCatalogue(false, std::move(token)); });
}

QCoro::Task<> VoiceCatalogueLoader::runTask(CancellationToken token)
{
    if (!m_context.active || !m_context.catalogue)
        co_return;
    // Typing or changing a filter within this time replaces the pending load (the sleep throws when cancelled).
    co_await m_sleeper.sleepFor(kDebounce, token);
    co_await loadCatalogue(true, token);
}

// With reset, loads offset 0 and replaces the list; without it, loads from the stored next offset
// and appends. Success, failure and cancellation are gathered in locals first, so the members
// change only after the fetch has ended.
QCoro::Task<> VoiceCatalogueLoader::loadCatalogue(bool reset, CancellationToken token)
{
    // The loader may be destroyed while the fetch is awaited, so no member may be touched
    // afterwards until this pointer has been checked.
    QPointer<VoiceCatalogueLoader> self(this);
    if (!m_context.catalogue)
        co_return;
    qint64 offset = 0;
    if (reset) {
        m_loadingCatalogue = true;
        m_error.reset();
    } else {
        if (!m_nextOffset || m_loadingMore)
            co_return;
        m_loadingMore = true;
        offset = *m_nextOffset;
    }
    // Sent before the fetch, so that listeners can show the loading state during the wait.
    Q_EMIT changed();

    std::optional<StoryboardVoicePage> page;
    std::optional<QString> failure;
    bool cancelled = false;
    try {
        page = co_await m_fetch(voicePageRequest(m_context.providerID, m_filters, offset));
    } catch (const MCPClientError &error) {
        failure = error.message();
    } catch (...) {
        // A cancellation is not a failure and must not appear as an error message.
        if (isCancellation(std::current_exception()))
            cancelled = true;
        else
            failure = AppLanguage::localized(QStringLiteral("The voice library could not be read."));
    }
    if (!self)
        co_return;
    if (cancelled || token.isCancelled()) {
        // Replaced by a newer load: its page must not land over the newer one.
        m_loadingCatalogue = false;
        m_loadingMore = false;
        Q_EMIT changed();
        co_return;
    }
    if (page) {
        if (reset) {
            m_voices = std::move(page->voices);
        } else {
            for (StoryboardVoice &voice : page->voices) {
                // With a and b listed, a page of b and c adds only c. Voices just appended are
                // searched too, so a repeat within one page is also dropped.
                const bool listed = std::any_of(m_voices.begin(), m_voices.end(),
                    [&](const StoryboardVoice &each) { return each.id == voice.id; });
                if (!listed)
                    m_voices.push_back(std::move(voice));
            }
        }
        // An empty offset marks the last page and turns loadMore() into a no-op.
        m_nextOffset = page->nextOffset;
        m_error.reset();
    } else {
        // The next offset is left alone, so after a failed next page loadMore() asks for the same
        // page again.
        m_error = failure;
        if (reset)
            m_voices.clear();
    }
    m_loadingCatalogue = false;
    m_loadingMore = false;
    Q_EMIT changed();
}

} // namespace tessary
