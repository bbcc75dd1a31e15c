#include "Tessary/films/FilmRenaming.h"

#include "Tessary/films/FilmRules.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/StoryChatEnvironment.h"
#include "Tessary/storychat/StoryChatLists.h"

namespace tessary {

namespace {

// One tool call of the running rename, for the account scope the save began with. Once the renaming is gone (the
// model went away) the remaining calls are not sent: the receipt stays for a later rename to resume.
QCoro::Task<JSONValue::Object> callForRenaming(QPointer<WorkspaceToolHub> hub, QPointer<QObject> renaming,
    QString scope, QString name, JSONValue::Object arguments)
{
    if (!renaming || !hub)
        throw CancellationError();
    JSONValue::Object answer = co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), std::move(scope));
    co_return answer;
}

} // namespace

FilmRenaming::FilmRenaming(AppModel &model, StoryChatConversation film, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_hub(WorkspaceToolHub::of(model))
    , m_lists(StoryChatLists::of(model))
    , m_film(std::move(film))
{
    const AppEnvironment &environment = model.environment();
    m_defaults = environmentStandardDefaults(environment);
    m_sleeper = environmentSleeper(environment);
    m_operation = new SceneFreeAction(*m_defaults, *m_sleeper, this);
    for (const auto signal : {&SceneFreeAction::busyChanged, &SceneFreeAction::errorChanged})
        connect(m_operation, signal, this, &FilmRenaming::changed);
}

FilmRenaming::~FilmRenaming()
{
    // The action refers to the defaults and the sleeper held here: it goes first.
    delete m_operation;
}

AppModel *FilmRenaming::model() const
{
    return m_model;
}

bool FilmRenaming::busy() const
{
    return m_saving || m_operation->busy();
}

std::optional<QString> FilmRenaming::error() const
{
    return m_operation->error();
}

bool FilmRenaming::canSave(const QString &typed) const
{
    return canRenameFilm(typed, m_film.project.title, busy());
}

void FilmRenaming::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit changed();
}

QCoro::Task<bool> FilmRenaming::save(QString typed)
{
    if (m_saving)
        co_return false;
    const std::optional<QString> scope = m_hub ? m_hub->accountScope() : std::nullopt;
    if (!scope)
        co_return false;
    const QString title = trimmedFilmTitle(typed);
    if (title.isEmpty() || title == m_film.project.title)
        co_return false;

    QPointer<FilmRenaming> self(this);
    setSaving(true);
    const QString action = QString::fromLatin1(kAction);
    const QString part = QString::fromLatin1(kReceiptPart);
    const QPointer<WorkspaceToolHub> hub = m_hub;
    const QPointer<QObject> owner(this);
    WorkspaceToolCaller call = [hub, owner, scope = *scope](QString name, JSONValue::Object arguments) {
        return callForRenaming(hub, owner, scope, std::move(name), std::move(arguments));
    };
    JSONValue::Object parameters{{QStringLiteral("title"), JSONValue(title)}};
    co_await m_operation->run(action, std::move(parameters), m_film.id, *scope, part, std::move(call));
    if (!self)
        co_return false;
    if (!m_operation->complete()) {
        setSaving(false);
        if (m_released)
            deleteLater();
        co_return false;
    }
    // Taken: a later rename of this film starts a request of its own.
    m_operation->acknowledge(action, m_film.id, *scope, part);

    if (const QPointer<StoryChatLists> lists = m_lists) {
        try {
            QCoro::Task<> reload = lists->loadStoryChatFilms(false);
            co_await std::move(reload);
        } catch (...) {
            // The rename itself went through; the lists show the new title with their next reload.
        }
    }
    if (!self)
        co_return true;
    setSaving(false);
    emit renamed();
    if (m_released)
        deleteLater();
    co_return true;
}

void FilmRenaming::start(const QString &typed)
{
    // Runs on by itself; the outcome arrives through the signals.
    [](QPointer<FilmRenaming> renaming, QString typed) -> QCoro::Task<> {
        if (renaming)
            co_await renaming->save(std::move(typed));
    }(this, typed);
}

void FilmRenaming::release()
{
    m_released = true;
    if (!busy())
        deleteLater();
}

} // namespace tessary
