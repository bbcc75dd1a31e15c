// Usage: tessary-install-smoke PICTURE.heic TITLE.caf
// A HEIC picture decoded, a title spoken into TITLE.caf and probed, a picture sharpened, the people detector and
// the recogniser run on the spoken title: each through the program's own code and the libraries it loads on first
// use. One line for each; the exit code is the number that failed.
#include "Tessary/editlab/looks/EffectPixels.h"
#include "Tessary/editlab/looks/LooksLibraries.h"
#include "Tessary/editlab/looks/PersonSegmenter.h"
#include "Tessary/editlab/media/MediaProbe.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/editlab/render/WorkImage.h"
#include "Tessary/editlab/speech/SpeechSynthesizer.h"
#include "Tessary/media/PocketsphinxTranscriber.h"
#include "Tessary/platform/Transcriber.h"
#include "Tessary/platform/pictures/HeifPicture.h"

#include <QCoroTask>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <functional>

using namespace tessary;

namespace {

// Raised by check for each run that throws and returned by main as the exit code, so 0 means that
// every check passed.
int failures = 0;

// Runs one check and prints its line. The callable reports success by returning the text to print
// and failure by throwing; the exception stops here, so the checks after it still run.
void check(const char *what, const std::function<QString()> &run)
{
    QString said;
    bool passed = false;
    try {
        said = run();
        // Reached only when run returns, so a throw leaves passed false.
        passed = true;
    } catch (const EditLabError &error) {
        said = error.message();
    } catch (const TranscriberError &error) {
        said = error.message();
    } catch (const std::exception &error) {
        said = QString::fromUtf8(error.what());
    }
    std::printf("%s %s: %s\n", passed ? "ok" : "FAILED", what, qUtf8Printable(said));
    // Flushed at once, so the lines already printed survive if a library used by a later check
    // brings the process down.
    std::fflush(stdout);
    failures += passed ? 0 : 1;
}

// Blocks until the task ends, then returns its value or rethrows its exception to the caller,
// which lets check report a failed coroutine like any other failure.
template<typename T>
T await(QCoro::Task<T> task)
{
    std::exception_ptr error;
    // The lambda captures nothing: the task is moved into the coroutine's own frame, and thrown
    // refers to a local that outlives it because waitFor blocks. The optional gives the failing
    // path something to return without needing a default T.
    auto caught = [](QCoro::Task<T> inner, std::exception_ptr &thrown) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await inner;
        } catch (...) {
            thrown = std::current_exception();
        }
        co_return std::nullopt;
    };
    std::optional<T> result = QCoro::waitFor(caught(std::move(task), error));
    // Tested before the dereference below, since result is empty when an exception was caught.
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

editlab::WorkImage greyPicture(int width, int height)
{
    editlab::WorkImage picture = editlab::makeWorkImage(QRect(0, 0, width, height));
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    editlab::fill(picture, grey);
    return picture;
}

// An optional cannot hold void, so the task is wrapped in one that yields true and goes through
// the template above; exceptions pass through the same way.
void await(QCoro::Task<> task)
{
    auto wrapped = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await inner;
        co_return true;
    };
    (void)await<bool>(wrapped(std::move(task)));
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before the application is built, because Qt picks its platform plugin then. A value
    // already in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication application(argc, argv);
    // Counted after QGuiApplication has taken its own options, such as -platform, out of argc and
    // argv.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PICTURE.heic TITLE.caf\n", argv[0]);
        return 2;
    }
    const QString heic = QString::fromLocal8Bit(argv[1]);
    const QString title = QString::fromLocal8Bit(argv[2]);

    check("HEIC picture", [&] {
        QFile file(heic);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the picture cannot be read");
        // Asked first, so that a missing decoder gives its own message and not the general one
        // below.
        if (const std::optional<QString> missing = missingHeifDecoder())
            throw std::runtime_error(missing->toStdString());
        const std::optional<QImage> picture = decodeHeifPicture(file.readAll());
        if (!picture || picture->isNull())
            throw std::runtime_error("the picture was not decoded");
        return QStringLiteral("%1 x %2").arg(picture->width()).arg(picture->height());
    });
    check("spoken title", [&] {
        // Must finish before the probe below, and the speech recognition check later reads the
        // same file.
        await(editlab::SpeechSynthesizer::shared().speak(QStringLiteral("Welcome to the harbour"), std::nullopt,
                                                          title));
        const MediaFacts facts = MediaProbe::probe(title);
        if (!facts.hasAudio)
            throw std::runtime_error("the spoken title has no sound");
        return QStringLiteral("%1 voices, %2 s").arg(editlab::SpeechSynthesizer::shared().installedVoices().size())
            .arg(secondsFromTicks(facts.duration), 0, 'f', 2);
    });
    check("sharpened picture", [&] {
        if (const std::optional<QString> missing = editlab::missingPictureLibraries(QStringLiteral("Sharpening")))
            throw std::runtime_error(missing->toStdString());
        // The left half stays 0.5 and the right half, from x = 32, becomes 0.9, which gives
        // sharpening an edge to act on. With four floats a pixel, x = 32 starts at float 128 of
        // its row; c stops before the fourth, which stays 1.
        editlab::WorkImage picture = greyPicture(64, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 32; x < 64; ++x)
                for (int c = 0; c < 3; ++c)
                    picture.pixels[std::size_t(y) * picture.rowFloats() + std::size_t(x) * 4 + std::size_t(c)] = 0.9f;
        // Copied because sharpenLuminance works in place; one changed float is enough to pass.
        const std::vector<float> before = picture.pixels;
        editlab::sharpenLuminance(picture, 1.0, 1);
        if (picture.pixels == before)
            throw std::runtime_error("sharpening changed nothing");
        return QStringLiteral("the edge sharpened");
    });
    check("people detector", [&] {
        if (const std::optional<QString> missing = editlab::missingPeopleDetector(QStringLiteral("The person cut-out")))
            throw std::runtime_error(missing->toStdString());
        const editlab::WorkImage picture = greyPicture(320, 180);
        // Either answer passes: the check fails only if the detector is missing or throws.
        return editlab::ClassicSegmenter().segment(picture) ? QStringLiteral("a person in grey")
                                                           : QStringLiteral("nobody in a grey picture");
    });
    check("speech recognition", [&] {
        // The words are printed, not compared with the spoken title, so an empty list still passes
        // as heard "".
        const std::vector<TranscriptWord> words = await(PocketsphinxTranscriber().transcribeFile(title));
        QStringList heard;
        for (const TranscriptWord &word : words)
            heard.append(word.text);
        return QStringLiteral("heard \"%1\"").arg(heard.join(QLatin1Char(' ')));
    });
    return failures;
}
