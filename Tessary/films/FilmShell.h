#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

namespace tessary {

class AppModel;
class Defaults;

// What the films blocks of every window share: the films hidden from them and whether a collapsible block is open.
// Both live in the program's standard defaults under "filmShell.hiddenFilms" and "filmShell.filmsOpen", without an
// account scope, so a film hidden in one place is hidden in every other and after a restart. A feature object.
// Main thread only.
class FilmShell final : public QObject {
    Q_OBJECT

public:
    static constexpr char kHiddenFilmsKey[] = "filmShell.hiddenFilms";
    static constexpr char kFilmsOpenKey[] = "filmShell.filmsOpen";

    static FilmShell *attach(AppModel &model);
    [[nodiscard]] static FilmShell *of(const AppModel &model);

    // As stored now (a value that does not read hides nothing).
    [[nodiscard]] QSet<QString> hiddenFilmIDs() const;
    // Adds the film to the hidden ones and stores them again in their sorted form.
    void hideFilm(const QString &filmID);
    // Stores the empty text: every hidden film shows again.
    void showHiddenFilms();

    [[nodiscard]] bool filmsOpen() const;
    void setFilmsOpen(bool open);

signals:
    void hiddenFilmsChanged();
    void filmsOpenChanged();

private:
    explicit FilmShell(AppModel &model);

    std::shared_ptr<Defaults> m_defaults;
};

} // namespace tessary
