// tessary-pdftext: reads the PDF document on standard input apart from the studio, so that a hostile document can at
// most end this process.
//
//   tessary-pdftext < DOCUMENT.pdf > TEXT
//     The document's text as UTF-8, page by page with a line break between two, ending once 40,000 characters are
//     there (empty for a document without any).
//   tessary-pdftext --pages WIDTH < DOCUMENT.pdf > PICTURE.png
//     Its first pages (at most three) drawn WIDTH pixels wide (100 to 1600) on white, one under the other, as one PNG
//     picture; a page taller than three times its width is drawn narrower.
//
// Exits 0 with the result, 1 when no document can be opened from the input (not a PDF, locked, damaged, larger than
// 100 MB) or nothing can be drawn, 2 for a usage error.
#include <poppler-qt6.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr qint64 kLargestDocument = 100LL * 1000 * 1000;
constexpr qsizetype kMostCharacters = 40000;
constexpr int kMostPages = 3;
constexpr int kNarrowest = 100;
constexpr int kWidest = 1600;
constexpr int kPageGap = 16;
constexpr double kTallestPage = 3.0;

std::optional<QByteArray> readInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data;
    char chunk[1 << 16];
    for (;;) {
        const qint64 read = input.read(chunk, sizeof chunk);
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            return data;
        if (data.size() + read > kLargestDocument)
            return std::nullopt;
        data.append(chunk, read);
    }
}

bool write(const QByteArray &bytes)
{
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
        return false;
    return std::fflush(stdout) == 0;
}

int writeText(Poppler::Document &document)
{
    QString text;
    for (int index = 0; index < document.numPages() && text.size() < kMostCharacters; ++index) {
        const std::unique_ptr<Poppler::Page> page = document.page(index);
        if (!page)
            continue;
        if (index > 0)
            text += u'\n';
        text += page->text(QRectF());
    }
    // The caller cuts at 40,000 characters as a person counts them (a character may take several code units).
    return write(text.left(4 * kMostCharacters).toUtf8()) ? 0 : 1;
}

int writePages(Poppler::Document &document, int width)
{
    document.setRenderHint(Poppler::Document::Antialiasing);
    document.setRenderHint(Poppler::Document::TextAntialiasing);
    std::vector<QImage> pages;
    for (int index = 0; index < document.numPages() && int(pages.size()) < kMostPages; ++index) {
        const std::unique_ptr<Poppler::Page> page = document.page(index);
        if (!page)
            continue;
        const QSizeF points = page->pageSizeF();
        if (!(points.width() > 0) || !(points.height() > 0) || !std::isfinite(points.width())
            || !std::isfinite(points.height()))
            continue;
        // Pixels per point: the page fills the width, unless it is so tall that its height would pass the limit.
        const double scale = std::min(width / points.width(), kTallestPage * width / points.height());
        const QImage image = page->renderToImage(72.0 * scale, 72.0 * scale);
        if (!image.isNull())
            pages.push_back(image);
    }
    if (pages.empty())
        return 1;
    int height = 0;
    for (const QImage &page : pages)
        height += std::min(page.height(), int(kTallestPage * width) + 1);
    height += kPageGap * (int(pages.size()) - 1);
    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    {
        QPainter painter(&sheet);
        int top = 0;
        for (const QImage &page : pages) {
            const int shownWidth = std::min(page.width(), width);
            const int shownHeight = std::min(page.height(), int(kTallestPage * width) + 1);
            const int left = (width - shownWidth) / 2;
            painter.fillRect(left, top, shownWidth, shownHeight, Qt::white);
            painter.drawImage(QPoint(left, top), page, QRect(0, 0, shownWidth, shownHeight));
            top += shownHeight + kPageGap;
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !sheet.save(&buffer, "PNG"))
        return 1;
    return write(png) ? 0 : 1;
}

int usage(const char *program)
{
    std::fprintf(stderr, "usage: %s [--pages WIDTH] < DOCUMENT.pdf > TEXT-OR-PNG\n", program);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    std::optional<int> pagesWidth;
    if (argc == 3 && std::strcmp(argv[1], "--pages") == 0) {
        bool number = false;
        const int width = QByteArray(argv[2]).toInt(&number);
        if (!number || width < kNarrowest || width > kWidest)
            return usage(argv[0]);
        pagesWidth = width;
    } else if (argc != 1) {
        return usage(argv[0]);
    }
    const std::optional<QByteArray> data = readInput();
    if (!data)
        return 1;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(*data);
    if (!document || document->isLocked())
        return 1;
    return pagesWidth ? writePages(*document, *pagesWidth) : writeText(*document);
}
