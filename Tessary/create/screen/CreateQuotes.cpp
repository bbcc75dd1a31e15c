#include "Tessary/create/screen/CreateQuotes.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/TextForms.h"

#include <QPointer>
#include <QTimer>

#include <exception>

namespace tessary {

namespace {

// A price as the log writes it: the shortest decimal form with at least one fraction digit (12 is 12.0).
QString loggedPrice(double credits)
{
    QString text = plainNumberText(credits);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

CreateQuotes::Services CreateQuotes::program(AppModel &model)
{
    Services services;
    const QPointer<AppModel> owner(&model);
    services.quote = [owner](GenerationDraft draft) -> QCoro::Task<std::optional<double>> {
        GenerationRuns *runs = owner ? GenerationRuns::of(*owner) : nullptr;
        if (!runs)
            co_return std::nullopt;
        const CreationKind kind = draft.kind;
        const std::optional<double> price = co_await runs->quoteDraft(std::move(draft));
        // A picture's price is kept as the cheapest seen, for the credits' own texts.
        if (price && owner && kind == CreationKind::image) {
            if (Credits *credits = Credits::of(*owner))
                credits->noteImagePrice(*price);
        }
        co_return price;
    };
    services.draft = [owner] { return owner ? owner->draft() : GenerationDraft(); };
    services.refusal = [owner]() -> std::optional<QString> {
        const GenerationRuns *runs = owner ? GenerationRuns::of(*owner) : nullptr;
        return runs ? runs->validateDraft() : std::nullopt;
    };
    services.sleeper = model.environment().sleeper;
    services.clock = model.environment().clock;
    return services;
}

CreateQuotes &CreateQuotes::shared(AppModel &model, std::optional<Services> services)
{
    if (auto *existing = model.feature<CreateQuotes>())
        return *existing;
    auto *quotes = new CreateQuotes(services ? std::move(*services) : program(model));
    model.addFeature(quotes);
    quotes->followModel(model);
    return *quotes;
}

CreateQuotes::CreateQuotes(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (!m_services.clock)
        m_services.clock = std::shared_ptr<Clock>(&systemClock(), [](Clock *) {});
    if (!m_services.sleeper)
        m_services.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
}

void CreateQuotes::followModel(AppModel &model)
{
    const auto drop = [this] { expirePrices(m_current); };
    connect(&model, &AppModel::providersChanged, this, drop);
    connect(&model, &AppModel::configurationChanged, this, drop);
    if (Credits *credits = Credits::of(model)) {
        m_balance = credits->storyChatBalance();
        const QPointer<Credits> held(credits);
        connect(credits, &Credits::balanceChanged, this, [this, held] {
            if (!held || held->storyChatBalance() == m_balance)
                return;
            m_balance = held->storyChatBalance();
            expirePrices(m_current);
        });
    }
}

bool CreateQuotes::isFresh(const Priced &priced) const
{
    return m_services.clock->now() - priced.at < kPriceLifetime;
}

PriceStatus CreateQuotes::status(const QString &key) const
{
    if (const auto priced = m_cache.find(key); priced != m_cache.end() && isFresh(priced->second))
        return PriceStatus::priced(priced->second.credits);
    if (m_failed.contains(key))
        return PriceStatus::failed();
    return PriceStatus::asking();
}

std::optional<QString> CreateQuotes::refusalNow() const
{
    return m_services.refusal ? m_services.refusal() : std::nullopt;
}

void CreateQuotes::request(const QString &key)
{
    request(key, m_services.draft ? m_services.draft() : GenerationDraft());
}

void CreateQuotes::request(const QString &key, GenerationDraft draft)
{
    m_current = key;
    m_currentDraft = draft;
    // A failure met while the draft was refused (the quote could not even be put, or the engine refused it) says
    // nothing of the draft once that refusal is gone: the key is asked again, as after "Try again".
    if (const auto refused = m_refusedFailures.find(key); refused != m_refusedFailures.end() && refusalNow() != refused->second) {
        m_refusedFailures.erase(refused);
        m_failed.remove(key);
        m_failureTexts.erase(key);
        emit changed();
    }
    if (const auto priced = m_cache.find(key); priced != m_cache.end()) {
        if (isFresh(priced->second)) {
            m_pause.cancel();
            m_waiting.reset();
            return;
        }
        m_cache.erase(priced);
    }
    if (m_failed.contains(key) || m_asking.contains(key)) {
        m_pause.cancel();
        m_waiting.reset();
        return;
    }
    // Already waiting for this key: the pause runs on from its start.
    if (m_waiting == key && m_pause.isRunning())
        return;
    m_waiting = key;
    const std::shared_ptr<Sleeper> sleeper = m_services.sleeper;
    const QPointer<CreateQuotes> self(this);
    m_pause.start([sleeper, self, key, draft = std::move(draft)](CancellationToken token) -> QCoro::Task<> {
        try {
            co_await sleeper->sleepFor(kDebounce, token);
        } catch (const CancellationError &) {
            qCInfo(lcPrice).noquote() << "quote skipped, settings changed" << key;
            throw;
        }
        if (!self || self->m_asking.contains(key) || self->m_cache.count(key) || self->m_failed.contains(key))
            co_return;
        self->m_asking.insert(key);
        emit self->changed();
        self->m_calls.start(key, [self, key, draft](CancellationToken) { return self->quotePrice(key, draft); });
    });
}

QCoro::Task<> CreateQuotes::quotePrice(QString key, GenerationDraft draft)
{
    qCInfo(lcPrice).noquote() << "quote start" << key;
    const QPointer<CreateQuotes> self(this);
    // The draft is read as the call is put, before its first suspension.
    const std::optional<QString> refused = refusalNow();
    std::optional<double> credits;
    std::optional<QString> failure;
    // Once the call is sent its answer is taken in whatever happens meanwhile: its outcome belongs to its key.
    try {
        auto quote = m_services.quote;
        credits = co_await quote(std::move(draft));
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (self)
        self->file(key, credits, failure, refused);
}

void CreateQuotes::file(const QString &key, std::optional<double> credits, const std::optional<QString> &failure,
    const std::optional<QString> &refused)
{
    m_asking.remove(key);
    m_refusedFailures.erase(key);
    if ((failure || !credits) && refused)
        m_refusedFailures[key] = *refused;
    if (failure) {
        qCInfo(lcPrice).noquote() << "quote failed" << *failure << key;
        m_failed.insert(key);
        m_failureTexts[key] = *failure;
    } else if (!credits) {
        qCInfo(lcPrice).noquote() << "quote gave no price" << key;
        m_failed.insert(key);
        m_failureTexts.erase(key);
    } else {
        qCInfo(lcPrice).noquote() << "quote ok" << loggedPrice(*credits) << key;
        m_cache[key] = Priced{*credits, m_services.clock->now()};
        // Once the price has aged out the screen hears it and asks again. Its age is the clock's; the wake-up only
        // tells the screen to look (a test clock that leaps ahead shows the price stale without it).
        QTimer::singleShot(kPriceLifetime, this, [this] { emit changed(); });
    }
    emit changed();
}

std::optional<QString> CreateQuotes::failureText(const QString &key) const
{
    const auto found = m_failureTexts.find(key);
    if (!m_failed.contains(key) || found == m_failureTexts.end())
        return std::nullopt;
    return found->second;
}

void CreateQuotes::retry(const QString &key)
{
    m_refusedFailures.erase(key);
    m_failed.remove(key);
    m_failureTexts.erase(key);
    emit changed();
    request(key);
}

void CreateQuotes::expirePrices(const std::optional<QString> &current)
{
    if (m_cache.empty())
        return;
    m_cache.clear();
    emit changed();
    // The shown key is asked again for the draft it was made of.
    if (current && current == m_current)
        request(*current, m_currentDraft);
    else if (current)
        request(*current);
}

} // namespace tessary
