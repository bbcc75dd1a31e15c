/*
 * Reads the launch's arguments and environment and answers with a text or a verdict; printing and
 * ending the program are left to the caller. The functions share no state, so each can be called
 * on its own. Option names are compared whole and case-sensitively, and the texts pass through
 * applicationText before an argument is put in.
 */
#include "Tessary/app/CommandLine.h"

#include "Tessary/auth/CallbackHandoff.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/editlab/cli/FilmRenderCommand.h"

namespace tessary {

QString commandLineUsage()
{
    const QStringList lines{
        applicationText(QStringLiteral("Usage: tessary [URL]")),
        applicationText(QStringLiteral("       tessary --help | --version")),
        applicationText(QStringLiteral(
            "       tessary editlab-render PROJECT --output FILE.mp4 [--report FILE.json] [--verbose]")),
        QString(),
        applicationText(QStringLiteral("Opens the main window of Tessary, the desktop studio for films, pictures, "
                                       "music and voice tracks made with Vemaris.")),
        applicationText(QStringLiteral("A URL is the answer of a sign-in in the web browser, handed to the running "
                                       "program.")),
        QString(),
        applicationText(QStringLiteral("Options:")),
        applicationText(QStringLiteral("  -h, --help        Prints these options and ends.")),
        applicationText(QStringLiteral("  --version         Prints the program's name and version and ends.")),
        applicationText(QStringLiteral("  -platform NAME    Opens on the window system NAME (xcb, wayland, "
                                       "offscreen) instead of the session's.")),
        applicationText(QStringLiteral("  editlab-render    Renders a Studio project to an MP4 film without a "
                                       "window.")),
    };
    // join() puts breaks only between the lines, so the last one is added here; the empty entries
    // become blank lines.
    return lines.join(u'\n') + u'\n';
}

PrintAsked printAsked(const QStringList &arguments)
{
    // Order in the list decides, and other arguments are passed over: `film --version -h` gives
    // version.
    for (const QString &argument : arguments) {
        if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h"))
            return PrintAsked::usage;
        if (argument == QStringLiteral("--version"))
            return PrintAsked::version;
    }
    return PrintAsked::nothing;
}

bool namesWindowSystem(const QStringList &arguments, const QProcessEnvironment &environment)
{
    for (const QString &variable :
         {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")}) {
        // value() gives an empty string for a variable that is not set, so unset and set to
        // nothing count alike.
        if (!environment.value(variable).isEmpty())
            return true;
    }
    // Qt reads its own option with one dash or two, the platform's name following it.
    for (qsizetype index = 0; index + 1 < arguments.size(); ++index) {
        // The loop stops one short of the end so that at(index + 1) exists: with `-platform
        // offscreen` only index 0 is tried, and a lone `-platform` names nothing.
        const QString &argument = arguments.at(index);
        if ((argument == QStringLiteral("-platform") || argument == QStringLiteral("--platform"))
            && !arguments.at(index + 1).isEmpty())
            return true;
    }
    return false;
}

std::optional<QString> refusedArgumentMessage(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // Each argument is judged as a list of its own, so one sign-in address cannot excuse its
        // neighbours.
        if (!callbackURLArguments({argument}).isEmpty())
            continue;
        // Tested before the general cases, since without a leading dash the word would get the
        // last message instead of this hint.
        if (argument == QLatin1String(editlab::kFilmRenderCommand))
            return applicationText(QStringLiteral("editlab-render comes first: tessary editlab-render PROJECT --output "
                                                  "FILE.mp4 (tessary --help lists the options)."));
        if (argument.startsWith(u'-'))
            return applicationText(QStringLiteral("unknown option “%1” (tessary --help lists the options).")).arg(argument);
        return applicationText(QStringLiteral("“%1” is neither an option nor a sign-in address (tessary --help lists "
                                              "what it takes)."))
            .arg(argument);
    }
    return std::nullopt;
}

QString noDisplayMessage()
{
    return applicationText(QStringLiteral("Tessary needs a graphical session: no display was found."));
}

} // namespace tessary
