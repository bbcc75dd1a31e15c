/*
 * Backs the check that a test's tools are installed: a table pairs each need with its package, a
 * probe looks for one need on the machine, and a report joins the two into the text a test fails
 * with. The report takes its package names from the table, so a need has to be entered there
 * before a test may ask for it.
 */
#include "tests/support/ListedPackages.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace tessary::test {

const std::vector<ListedNeed> &listedNeeds()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and separate calls give iterators into the same vector.
    static const std::vector<ListedNeed> needs{
        {QStringLiteral("ffmpeg"), QStringLiteral("ffmpeg")},
        {QStringLiteral("ffprobe"), QStringLiteral("ffmpeg")},
        {QStringLiteral("sox"), QStringLiteral("sox")},
        {QStringLiteral("espeak-ng"), QStringLiteral("espeak-ng")},
        {QString::fromUtf8(kPocketsphinxEnglishModel), QStringLiteral("pocketsphinx-en-us")},
        {QString::fromUtf8(kEspeakVoiceData), QStringLiteral("espeak-ng-data")},
        {QStringLiteral("heif-enc"), QStringLiteral("libheif-examples")},
        {QStringLiteral("Xvfb"), QStringLiteral("xvfb")},
        {QStringLiteral("xauth"), QStringLiteral("xauth")},
        {QStringLiteral("dbus-daemon"), QStringLiteral("dbus")},
        {QStringLiteral("/usr/libexec/at-spi-bus-launcher"), QStringLiteral("at-spi2-core")},
        {QStringLiteral("gnome-keyring-daemon"), QStringLiteral("gnome-keyring")},
        {QStringLiteral("pulseaudio"), QStringLiteral("pulseaudio")},
        {QStringLiteral("pactl"), QStringLiteral("pulseaudio-utils")},
        {QStringLiteral("chromium"), QStringLiteral("chromium")},
        {QStringLiteral("openssl"), QStringLiteral("openssl")},
        {QStringLiteral("unshare"), QStringLiteral("util-linux")},
        {QStringLiteral("node"), QStringLiteral("nodejs")},
        {QStringLiteral("file"), QStringLiteral("file")},
    };
    return needs;
}

bool listedNeedPresent(const QString &need)
{
    // A leading slash decides: "/usr/libexec/at-spi-bus-launcher" is tested as a file, "sox" is
    // searched for on the PATH.
    return need.startsWith(u'/') ? QFileInfo::exists(need) : !QStandardPaths::findExecutable(need).isEmpty();
}

std::string missingListed(std::initializer_list<const char *> needs)
{
    std::string missing;
    for (const char *each : needs) {
        const QString need = QString::fromUtf8(each);
        // The match is exact and case-sensitive: "Xvfb" is found, "xvfb" is not.
        const auto listed = std::find_if(listedNeeds().begin(), listedNeeds().end(),
                                         [&](const ListedNeed &entry) { return entry.need == need; });
        // Tested before presence, so an unlisted need is reported even when installed, and
        // `listed` is dereferenced below only when it points at an entry.
        if (listed == listedNeeds().end()) {
            missing += need.toStdString() + " is not among the tests' listed needs (tests/support/ListedPackages.cpp)\n";
        } else if (!listedNeedPresent(need)) {
            missing += need.toStdString() + " is missing, though scripts/packages.txt lists its package "
                       + listed->package.toStdString() + " (run scripts/setup.sh)\n";
        }
    }
    return missing;
}

} // namespace tessary::test
