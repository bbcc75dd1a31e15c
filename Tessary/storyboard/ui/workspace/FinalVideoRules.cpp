/*
 * Turns the open storyboard, film addresses and the export's JSON into plain values a view can
 * show, keeping no state of its own. finalVideoInputs gathers the film address and exporting flag
 * from which finalVideoPanelState can choose a panel. The two address checks decide which
 * pictures, films and pages the soundtrack and link functions accept. readExportMetadata parses
 * the export's progress through exportText and exportInteger, and exportCardFace takes such a step
 * and counts and makes the card's row of them.
 */
#include "Tessary/storyboard/ui/workspace/FinalVideoRules.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QRegularExpression>

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

QString text(const char *key, const QString &language)
{
    return applicationText(QString::fromUtf8(key), language);
}

} // namespace

FinalVideoPanelState finalVideoPanelState(const std::optional<QUrl> &url, bool exporting)
{
    if (url)
        return FinalVideoPanelState::film;
    return exporting ? FinalVideoPanelState::exporting : FinalVideoPanelState::empty;
}

std::optional<FinalVideoInputs> finalVideoInputs(const StoryboardProjects &projects)
{
    const StoryboardProject *project = projects.selectedStoryboardProject();
    if (!project)
        return std::nullopt;
    FinalVideoInputs inputs;
    inputs.project = *project;
    // Without a snapshot the address stays absent and exporting stays false, a pair that
    // finalVideoPanelState maps to the empty panel.
    if (const auto &snapshot = projects.storyboardSnapshot()) {
        inputs.url = snapshot->finalVideoURL;
        inputs.exporting = snapshot->status.toLower() == u"exporting";
    }
    const auto &scenes = projects.storyboardScenes();
    inputs.sceneCount = qint64(scenes.size());
    inputs.title = project->title;
    // front() on an empty vector is undefined. Only the first scene is asked: if it has no
    // picture, no later scene stands in for it.
    if (!scenes.empty()) {
        inputs.posterImage = scenes.front().imageURL;
        inputs.posterClip = scenes.front().videoURL;
    }
    return inputs;
}

bool isHTTPSAddress(const QUrl &url)
{
    return url.isValid() && url.scheme().toLower() == u"https";
}

// Wider than isHTTPSAddress in taking http, stricter in demanding a host.
bool opensInDesktopBrowser(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"https" || scheme == u"http") && !url.host().isEmpty();
}

// A film of exactly 241 s goes whole; one of 241.5 s goes on to the scenes, and ends as a note if
// they give no frame.
SoundtrackRoute soundtrackRoute(double duration, const std::vector<StoryboardScene> &scenes)
{
    // An unknown length (NaN, infinite) is taken for a short film: the music tool then sees the film itself.
    if (!std::isfinite(duration) || duration <= kSoundtrackWholeFilmLimit)
        return SoundtrackRoute{SoundtrackRoute::Kind::wholeFilm, {}};
    std::vector<QUrl> frames;
    for (const StoryboardScene &scene : scenes) {
        // A scene without the field stays in. So does one whose value is not a Boolean, because an
        // absent optional never equals false.
        const auto inFilm = scene.cardFields.find(QStringLiteral("in_film"));
        if (inFilm != scene.cardFields.end() && inFilm->second.asBool() == false)
            continue;
        if (scene.imageURL && isHTTPSAddress(*scene.imageURL))
            frames.push_back(*scene.imageURL);
    }
    if (frames.empty())
        return SoundtrackRoute{SoundtrackRoute::Kind::note, {}};
    return SoundtrackRoute{SoundtrackRoute::Kind::frames, std::move(frames)};
}

QString soundtrackNoteText(const QString &language)
{
    return text("The film is longer than 4:01 and has no frames to send instead.", language);
}

bool soundtrackButtonShown(const std::optional<MCPTool> &musicTool, const QUrl &film)
{
    if (!musicTool || !isHTTPSAddress(film))
        return false;
    // The tool was checked above, so it can be read here. A schema without "properties", or with
    // one that is not an object, hides the button.
    const JSONValue *properties = musicTool->inputSchema.find("properties");
    // The property the music engine takes a video inspiration under: an engine without it could only leave the film
    // out of the song.
    return properties && properties->isObject() && properties->find("video_urls") != nullptr;
}

std::optional<QUrl> filmWebLink(const QUrl &projectPage, const QString &path, const QUrl &film)
{
    if (!opensInDesktopBrowser(projectPage) || !isHTTPSAddress(film))
        return std::nullopt;
    // Working on a copy keeps scheme, host and port. For the query set below, a film address
    // containing "a=1&b=2" carries it as "a%3D1%26b%3D2", and a "%20" already in it as "%2520", so
    // decoding the item once gives back the address in its encoded form.
    QUrl link = projectPage;
    link.setPath(path);
    // Fully encoded, so that the film's own "&", "=" and "#" stay inside the one item.
    link.setQuery(QStringLiteral("videoUrl=") + QString::fromLatin1(QUrl::toPercentEncoding(film.toString(QUrl::FullyEncoded))),
        QUrl::StrictMode);
    link.setFragment(QString());
    // The new path can spoil a good page: one without a leading slash makes an address with a host
    // invalid.
    if (!link.isValid() || !opensInDesktopBrowser(link))
        return std::nullopt;
    return link;
}

std::optional<FinalVideoLinks> finalVideoLinks(const std::optional<QUrl> &projectPage, const QUrl &film)
{
    if (!projectPage || !opensInDesktopBrowser(*projectPage))
        return std::nullopt;
    // The page passed the check above, so each tool link now depends on the film and its path. A
    // film on plain http leaves both tool links absent while publish remains.
    return FinalVideoLinks{*projectPage, filmWebLink(*projectPage, QString::fromLatin1(kSubtitlesPath), film),
        filmWebLink(*projectPage, QString::fromLatin1(kDubPath), film)};
}

// --- Export metadata

std::optional<QString> exportText(const JSONValue *value)
{
    if (!value)
        return std::nullopt;
    // The plain form: the step names are compared, not shown, and an error text is a string anyway.
    return value->plainText();
}

std::optional<qint64> exportInteger(const JSONValue *value)
{
    if (!value)
        return std::nullopt;
    double number = 0;
    if (const std::optional<double> given = value->asNumber()) {
        number = *given;
    } else if (const std::optional<QString> text = value->asString()) {
        // The pattern comes before the conversion because QLocale also takes surrounding spaces
        // and group separators, so " 3" and "1,000" would otherwise pass. It is built once and
        // reused by later calls.
        static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$)"));
        if (!decimal.match(*text).hasMatch())
            return std::nullopt;
        bool ok = false;
        number = QLocale::c().toDouble(*text, &ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Must come before the cast below: converting NaN or an infinity to an integer is undefined.
    if (!std::isfinite(number))
        return std::nullopt;
    // Truncation goes toward zero: "3.9" gives 3, "-3.9" gives -3 and "1e3" gives 1000. The lower
    // bound below is inclusive, since -2^63 fits in qint64.
    const double whole = std::trunc(number);
    // 2^63 itself is out of range; every double below it converts exactly.
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0)
        return std::nullopt;
    return qint64(whole);
}

ExportMetadata readExportMetadata(const JSONValue &resource)
{
    if (!resource.isObject())
        return {};
    const JSONValue *metadata = resource.find("metadata");
    // One object supplies all four fields. When "metadata" is an object, a field missing there is
    // not looked up in the resource.
    const JSONValue &fields = metadata && metadata->isObject() ? *metadata : resource;
    ExportMetadata read;
    read.step = exportText(fields.find("export_step"));
    read.current = exportInteger(fields.find("export_current"));
    read.total = exportInteger(fields.find("export_total"));
    if (const std::optional<QString> failure = exportText(fields.find("stitch_error")))
        read.failure = nonEmptyTrimmed(*failure);
    return read;
}

// With 3 of 8 the counter is "3/8" and the fraction 0.375. With 9 of 8 the text still says "9/8",
// but the fraction is held at 1.
ExportCardFace exportCardFace(const std::optional<QString> &step, std::optional<qint64> current,
    std::optional<qint64> total, const QString &language)
{
    ExportCardFace face;
    // The tests run left to right, so total is read only once it is known to be there, and a total
    // of 0 never reaches the division.
    if (step == u"animating_images" && current && total && *total > 0) {
        face.ring = true;
        face.current = *current;
        face.total = *total;
        // QString::number adds no group separators, so 1200 reads "1200" in every language.
        const QString currentText = QString::number(*current);
        const QString totalText = QString::number(*total);
        face.title = mcp::fillFormat(text("Animating images… %lld/%lld", language), {currentText, totalText});
        face.counter = mcp::fillFormat(QStringLiteral("%lld/%lld"), {currentText, totalText});
        face.fraction = std::clamp(double(*current) / double(*total), 0.0, 1.0);
        return face;
    }
    // An absent or unknown step gets the general title, and so does "animating_images" when its
    // counts are missing or the total is not above 0.
    face.title = step == u"stitching" ? text("Stitching final video…", language)
                                      : text("Exporting Final Video…", language);
    return face;
}

QString exportDurationNote(qint64 sceneCount, const QString &language)
{
    return mcp::fillFormat(text("Stitching %lld scenes together. This usually takes 20-40 seconds.", language),
        {QString::number(sceneCount)});
}

} // namespace tessary
