/*
 * Keeps the hidden films and the open state in the defaults store alone, with no copy in memory.
 * Getters read the store each time, and setters write before they emit, so a slot that reads back
 * gets the new value.
 */
#include "Tessary/films/FilmShell.h"

#include "Tessary/films/FilmRules.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"

namespace tessary {

FilmShell *FilmShell::attach(AppModel &model)
{
    // Looking first makes repeated calls return the same object, so listeners share one source of
    // signals.
    if (auto *existing = of(model))
        return existing;
    auto *shell = new FilmShell(model);
    model.addFeature(shell);
    return shell;
}

FilmShell *FilmShell::of(const AppModel &model)
{
    return model.feature<FilmShell>();
}

FilmShell::FilmShell(AppModel &model)
{
    const AppEnvironment &environment = model.environment();
    // The plain defaults stand in when there are no standard ones. With neither, the getters
    // answer empty or false and the setters neither store nor emit.
    m_defaults = environment.standardDefaults ? environment.standardDefaults : environment.defaults;
}

QSet<QString> FilmShell::hiddenFilmIDs() const
{
    if (!m_defaults)
        return {};
    return decodedHiddenFilms(m_defaults->value(QString::fromLatin1(kHiddenFilmsKey)));
}

void FilmShell::hideFilm(const QString &filmID)
{
    if (!m_defaults || filmID.isEmpty())
        return;
    // The whole set is read, extended and written back; a film already hidden causes no write and
    // no signal.
    QSet<QString> hidden = hiddenFilmIDs();
    if (hidden.contains(filmID))
        return;
    hidden.insert(filmID);
    m_defaults->setValue(QString::fromLatin1(kHiddenFilmsKey), encodedHiddenFilms(hidden));
    emit hiddenFilmsChanged();
}

void FilmShell::showHiddenFilms()
{
    if (!m_defaults)
        return;
    m_defaults->setValue(QString::fromLatin1(kHiddenFilmsKey), QString());
    emit hiddenFilmsChanged();
}

bool FilmShell::filmsOpen() const
{
    return m_defaults && m_defaults->value(QString::fromLatin1(kFilmsOpenKey), false).toBool();
}

void FilmShell::setFilmsOpen(bool open)
{
    if (!m_defaults || filmsOpen() == open)
        return;
    m_defaults->setValue(QString::fromLatin1(kFilmsOpenKey), open);
    emit filmsOpenChanged();
}

} // namespace tessary
