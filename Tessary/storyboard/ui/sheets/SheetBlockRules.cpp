/*
 * Turns sources, roles, URLs and type values into what a menu, thumbnail, caption or label shows.
 * The picker menu finds its current source through currentSource, so the ticked row and the
 * summary come from the same choice. The other functions work independently of one another, and
 * nothing is kept between calls.
 */
#include "Tessary/storyboard/ui/sheets/SheetBlockRules.h"

#include "Tessary/config/AppLanguage.h"

#include <QFileInfo>

#include <algorithm>

namespace tessary {

// A selection that matches no source falls back to the first one, so the result is none only for
// an empty list.
std::optional<GenerationSourceOption> currentSource(const std::vector<GenerationSourceOption> &sources,
    const QString &selection)
{
    const auto found = std::find_if(sources.begin(), sources.end(),
        [&](const GenerationSourceOption &source) { return source.identity() == selection; });
    if (found != sources.end())
        return *found;
    if (sources.empty())
        return std::nullopt;
    return sources.front();
}

SourcePickerMenu sourcePickerMenu(const std::vector<GenerationSourceOption> &sources, const QString &selection)
{
    SourcePickerMenu menu;
    menu.enabled = !sources.empty();
    const auto current = currentSource(sources, selection);
    std::vector<QString> names;
    for (const GenerationSourceOption &source : sources) {
        if (std::find(names.begin(), names.end(), source.providerName) == names.end())
            names.push_back(source.providerName);
    }
    // QString's operator< compares UTF-16 code units, not the person's locale.
    std::sort(names.begin(), names.end());
    // Going through all sources once for each name keeps their given order within a section: B1,
    // A1, B2 becomes A with A1, then B with B1 and B2.
    for (const QString &name : names) {
        SourcePickerMenu::Section section{name, {}};
        for (const GenerationSourceOption &source : sources) {
            if (source.providerName != name)
                continue;
            const QString id = source.identity();
            section.rows.push_back({id, source.label, current && current->identity() == id});
        }
        menu.sections.push_back(std::move(section));
    }
    menu.summary = current ? current->providerName + QStringLiteral(" \u00B7 ") + current->label
                           : AppLanguage::localized(QStringLiteral("Connect a compatible service"));
    return menu;
}

ReferenceThumbnail referenceThumbnail(ReferenceRole role)
{
    switch (role) {
    case ReferenceRole::referenceVideo:
    case ReferenceRole::sourceVideo:
    case ReferenceRole::klingElementVideo:
        return ReferenceThumbnail::video;
    case ReferenceRole::referenceAudio:
    case ReferenceRole::klingVoice:
        return ReferenceThumbnail::audio;
    case ReferenceRole::reference:
    case ReferenceRole::referenceImage:
    case ReferenceRole::firstFrame:
    case ReferenceRole::lastFrame:
    case ReferenceRole::klingElementImage:
        break;
    }
    return ReferenceThumbnail::picture;
}

QString referenceFileCaption(const QUrl &url)
{
    const QString name = url.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last suffix goes, and a leading dot does not count as one: "clip.v2.mp4" gives
    // "clip.v2", while ".clip" stays whole.
    return dot > 0 ? name.left(dot) : name;
}

ReferenceOpening referenceOpening(const QUrl &url)
{
    // Returned with its defaults when neither branch applies, as for a web address without a host
    // or a local file that has no preview kind.
    ReferenceOpening opening;
    const QString scheme = url.scheme().toLower();
    if ((scheme == u"https" || scheme == u"http") && !url.host().isEmpty()) {
        opening.way = ReferenceOpening::Way::browser;
        return opening;
    }
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        if (const auto kind = mediaPreviewKind(path)) {
            opening.way = ReferenceOpening::Way::preview;
            opening.kind = *kind;
            opening.path = path;
        }
    }
    return opening;
}

QString referenceTypeLabel(const QString &value)
{
    // "style_reference" becomes "Style Reference", which is then the key for the translation. Two
    // underscores in a row leave an empty word, which the loop skips and the join keeps as an
    // extra space.
    QStringList words = QString(value).replace(u'_', u' ').split(u' ');
    for (QString &word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return AppLanguage::localized(words.join(u' '));
}

} // namespace tessary
