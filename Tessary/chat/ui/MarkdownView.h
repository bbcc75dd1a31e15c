#pragma once

#include "Tessary/chat/core/MarkdownBlocks.h"
#include "Tessary/chat/ui/PromptBlock.h"
#include "Tessary/ui/NamedColors.h"

#include <QTextBrowser>
#include <QTextCharFormat>
#include <QWidget>

#include <functional>
#include <vector>

class QTextDocument;
class QVBoxLayout;

namespace tessary {

// The size of a heading's text: fs + 2 × max(0, 4 − level).
[[nodiscard]] qreal markdownHeadingSize(qreal fontSize, int level);

// The character format of one inline run on top of `base`: strong, emphasis, code (the bundled monospace face),
// strike, and a link (anchor, its target as the tool tip, the accent colour, underlined).
[[nodiscard]] QTextCharFormat inlineRunFormat(const MarkdownBlocks::InlineRun &run, const QTextCharFormat &base,
    ColorScheme scheme);

// Writes blocks other than code into `document` (which is emptied first) at the body size `fontSize`: headings,
// paragraphs, lists with their own markers ("•", and "1.", "2." … whatever the source numbered), quotes, rules.
// Text goes in through QTextCursor::insertText only; nothing of it is read as markup.
void writeMarkdownBlocks(QTextDocument &document, const std::vector<MarkdownBlocks::Block> &blocks, qreal fontSize,
    ColorScheme scheme);
// The same, written again only from block `from` on in a document written before with these blocks' first `from`
// unchanged; `starts` holds where each block written so far begins and is kept up to date (the whole document is
// written when it knows fewer than `from`).
void writeMarkdownBlocks(QTextDocument &document, const std::vector<MarkdownBlocks::Block> &blocks, qreal fontSize,
    ColorScheme scheme, std::size_t from, std::vector<int> *starts);

// A read-only, selectable document of consecutive blocks of an answer, as high as its text at the width it is
// given. Links open only through `openLink` and only for http, https and mailto; hovering one shows its target.
class MarkdownDocument final : public QTextBrowser {
    Q_OBJECT

public:
    explicit MarkdownDocument(std::function<void(const QUrl &)> openLink, QWidget *parent = nullptr);

    void setBlocks(std::vector<MarkdownBlocks::Block> blocks, qreal fontSize);
    [[nodiscard]] const std::vector<MarkdownBlocks::Block> &blocks() const { return m_blocks; }
    // Re-draws the blocks in the current colours.
    void redraw();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitHeight();

    std::function<void(const QUrl &)> m_openLink;
    std::vector<MarkdownBlocks::Block> m_blocks;
    // Where each of m_blocks begins in the document, and the colours it was written in.
    std::vector<int> m_blockStarts;
    ColorScheme m_writtenScheme = ColorScheme::dark;
    qreal m_fontSize = 14;
};

// A chat model's answer: its blocks in reading order, consecutive blocks other than code sharing one document (so a
// selection spans them), each code block a PromptBlock between them. An updated answer is read again; places that
// still hold the same kind of part keep their widgets (a prompt block keeps its copied state and its price).
class MarkdownView final : public QWidget {
    Q_OBJECT

public:
    explicit MarkdownView(PromptBlockServices services, QWidget *parent = nullptr);

    void setSource(const QString &source);
    [[nodiscard]] const QString &source() const { return m_source; }
    // The body size in pixels (14 unless set).
    void setFontSize(qreal px);
    [[nodiscard]] qreal fontSize() const { return m_fontSize; }

    // The parts in reading order: each a MarkdownDocument or a PromptBlock.
    [[nodiscard]] const std::vector<QWidget *> &parts() const { return m_parts; }
    [[nodiscard]] std::vector<MarkdownDocument *> documents() const;
    [[nodiscard]] std::vector<PromptBlock *> promptBlocks() const;

private:
    void rebuild(bool redrawAll);

    PromptBlockServices m_services;
    QString m_source;
    MarkdownBlocks::StreamedBlocks m_reader;
    qreal m_fontSize = 14;
    QVBoxLayout *m_stack = nullptr;
    std::vector<QWidget *> m_parts;
};

} // namespace tessary
