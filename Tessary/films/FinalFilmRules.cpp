/*
 * Derives the shape, the asset and the export name of a finished film from its texts, keeping no
 * state.
 */
#include "Tessary/films/FinalFilmRules.h"

#include "Tessary/storyboard/ui/production/FilmSelection.h"
#include "Tessary/ui/AspectRatio.h"

#include <QDateTime>

#include <cmath>

namespace tessary {

double finalFilmAspect(const QString &aspectRatio)
{
    const std::optional<AspectRatio> ratio = parseAspectRatio(aspectRatio);
    return ratio ? ratio->value() : 16.0 / 9.0;
}

bool isVerticalFilm(double aspect)
{
    // The tolerance admits rounded ratios: 0.56 is 0.0025 away and counts as vertical, while 4:5,
    // at 0.8, does not.
    return std::abs(aspect - 0.5625) < 0.01;
}

GeneratedAsset finalFilmAsset(const QUrl &url, const QString &title)
{
    return finalFilmAsset(url, title, std::nullopt, QDateTime::currentDateTimeUtc());
}

QString reelsFileName(const GeneratedAsset &film)
{
    QString name = film.title;
    name.replace(u'/', u'-').replace(u':', u'-');
    name = name.trimmed();
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == u'.')
        ++dots;
    // Trimmed a second time, because blanks may follow the dots: ". Night" becomes "Night".
    name = name.mid(dots).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("vemaris");
    name += u'.' + film.fileExtension();
    // For an MP4 this takes off the extension just added, and with it any ".mp4" within the title:
    // "Night.mp4" gives "Night.mp4.mp4" and then "Night".
    name.remove(QStringLiteral(".mp4"), Qt::CaseSensitive);
    return name + QStringLiteral(" \u00b7 Reels.mp4");
}

} // namespace tessary
