// tessary-pdftext: the text of the PDF document on standard input, written as UTF-8 to standard output, page by
// page with a line break between two, ending once 40,000 characters are there. Exits 0 with the text (empty for a
// document without any), 1 when no document can be opened from the input (not a PDF, locked, damaged, larger than
// 100 MB), 2 for a usage error. The program reads files of the person's folders for the chat model: it runs apart
// from the studio, so that a hostile document can at most end this process.
#include <poppler-qt6.h>

#include <QByteArray>
#include <QFile>
#include <QRectF>
#include <QString>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr qint64 kLargestDocument = 100LL * 1000 * 1000;
constexpr qsizetype kMostCharacters = 40000;

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s < DOCUMENT.pdf > TEXT\n", argv[0]);
        return 2;
    }
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    QByteArray data;
    char chunk[1 << 16];
    for (;;) {
        const qint64 read = input.read(chunk, sizeof chunk);
        if (read < 0)
            return 1;
        if (read == 0)
            break;
        if (data.size() + read > kLargestDocument)
            return 1;
        data.append(chunk, read);
    }
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
    if (!document || document->isLocked())
        return 1;
    QString text;
    for (int index = 0; index < document->numPages() && text.size() < kMostCharacters; ++index) {
        const std::unique_ptr<Poppler::Page> page = document->page(index);
        if (!page)
            continue;
        if (index > 0)
            text += u'\n';
        text += page->text(QRectF());
    }
    // The caller cuts at 40,000 characters as a person counts them (a character may take several code units).
    const QByteArray utf8 = text.left(4 * kMostCharacters).toUtf8();
    if (std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout) != size_t(utf8.size()))
        return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}
