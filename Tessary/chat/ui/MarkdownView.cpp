/*
 * Turns a Markdown answer into widgets. MarkdownView::rebuild reads the source into blocks,
 * gathers consecutive blocks other than code into one MarkdownDocument and gives each code block a
 * PromptBlock, reusing a widget where the kind at that place still matches.
 * MarkdownDocument::setBlocks then writes its blocks with writeMarkdownBlocks, either completely
 * or only from the last unchanged block on, guided by the recorded block starts. After writing,
 * fitHeight fixes the widget's height to the text, since the documents don't scroll. A new source,
 * font size or colour scheme all lead through rebuild.
 */
#include "Tessary/chat/ui/MarkdownView.h"

#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <variant>

namespace tessary {

using MarkdownBlocks::Block;

namespace {

// Serves both as the margin between blocks inside a document and as the spacing between the parts
// in MarkdownView's layout, so the gap looks the same on either side of a widget border.
constexpr qreal kBlockSpacing = 8;
constexpr qreal kListRowSpacing = 4;
constexpr qreal kLineSpacing = 2;
constexpr qreal kHeadingTopInset = 4;
constexpr qreal kQuoteInset = 10;
constexpr qreal kQuoteBarWidth = 2;
constexpr qreal kQuoteBarOpacity = 0.5;
// Marks the blocks of a quote, for the bar drawn along their leading edge.
constexpr int kQuoteProperty = QTextFormat::UserProperty + 1;

// The model's line feeds inside one block are line breaks, not new paragraphs.
QString lineBreaks(QString text)
{
    // insertText would start a new text block at a line feed, which would bring block margins and,
    // in a list, an extra row. The swap is one character for one, so the text keeps its length.
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

void insertInline(QTextCursor &cursor, const QString &text, const QTextCharFormat &base, ColorScheme scheme)
{
    for (const MarkdownBlocks::InlineRun &run : MarkdownBlocks::inlineRuns(text))
        cursor.insertText(lineBreaks(run.text), inlineRunFormat(run, base, scheme));
}

QTextCharFormat textFormat(const QFont &font, const QColor &color)
{
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(color);
    return format;
}

} // namespace

qreal markdownHeadingSize(qreal fontSize, int level)
{
    // At a body size of 14, level 1 gives 20, level 2 gives 18, level 3 gives 16, and level 4 and
    // deeper stay at 14.
    return fontSize + 2 * std::max(0, 4 - level);
}

QTextCharFormat inlineRunFormat(const MarkdownBlocks::InlineRun &run, const QTextCharFormat &base, ColorScheme scheme)
{
    // Working on a copy of the base lets the attributes add up: a strong link in a quote is bold,
    // and only its colour departs from the quote's. The link comes last because it replaces the
    // foreground.
    QTextCharFormat format = base;
    // Takes the heavier weight, so strong text in a DemiBold heading becomes Bold while a base
    // heavier than Bold isn't thinned.
    if (run.strong)
        format.setFontWeight(std::max(int(QFont::Bold), base.fontWeight()));
    if (run.emphasis)
        format.setFontItalic(true);
    if (run.code)
        format.setFontFamilies(QStringList{QString::fromLatin1(kMonospaceFontFamily)});
    if (run.strike)
        format.setFontStrikeOut(true);
    // A target that may not be opened leaves the run as ordinary text without an anchor, so it
    // can't be clicked or hovered as a link.
    if (run.link && MarkdownBlocks::isOpenableLink(*run.link)) {
        const QString target = run.link->toString();
        format.setAnchor(true);
        format.setAnchorHref(target);
        format.setToolTip(target);
        format.setForeground(namedColor(NamedColor::appAccent, scheme));
        format.setFontUnderline(true);
    }
    return format;
}

void writeMarkdownBlocks(QTextDocument &document, const std::vector<Block> &blocks, qreal fontSize, ColorScheme scheme)
{
    writeMarkdownBlocks(document, blocks, fontSize, scheme, 0, nullptr);
}

void writeMarkdownBlocks(QTextDocument &document, const std::vector<Block> &blocks, qreal fontSize, ColorScheme scheme,
    std::size_t from, std::vector<int> *starts)
{
    QTextCursor cursor(&document);
    // A partial write needs the recorded position of block `from`; without it, the whole document
    // is built anew and `from` falls back to 0, so the loop below writes each block.
    if (from == 0 || !starts || starts->size() < from) {
        from = 0;
        document.clear();
        document.setDocumentMargin(0);
        // The indent set below grows with the text: at a size of 14 it is ceil(26.6) + 11 = 38 px.
        document.setDefaultFont(uiFont(fontSize));
        // The list markers stand in the indent: room for "99." in the body size, 7 px before the text and 4 px
        // before it.
        document.setIndentWidth(std::ceil(fontSize * 1.9) + 11);
        cursor = QTextCursor(&document);
    } else {
        // Everything from the start of block `from` goes; the empty text block left there takes its first block.
        cursor.setPosition(starts->at(from));
        // The selection starts at the first character of block `from`, after the separator that
        // ends the block before it, so the earlier text and its recorded positions stay valid. The
        // plain formats set below take the remaining text block out of any list and clear its
        // margins and ruler.
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setBlockFormat(QTextBlockFormat());
        cursor.setBlockCharFormat(QTextCharFormat());
    }
    // Drops the positions of the blocks about to be rewritten; the loop appends them again, which
    // leaves one entry per block.
    if (starts)
        starts->resize(from);
    const QTextCharFormat body = textFormat(uiFont(fontSize), primaryColor(scheme));
    // An emptied document, like a cut-off tail, still has one empty text block. The first block
    // written takes it over; inserting a new one there would leave a blank line above.
    bool first = true;
    const auto startBlock = [&](const QTextBlockFormat &format, const QTextCharFormat &charFormat) {
        if (first) {
            cursor.setBlockFormat(format);
            cursor.setBlockCharFormat(charFormat);
            first = false;
        } else {
            cursor.insertBlock(format, charFormat);
        }
    };
    for (size_t index = from; index < blocks.size(); ++index) {
        const Block &block = blocks[index];
        // The last block has no space below it, so the document ends flush with its text. A
        // block's margin therefore changes once another block follows it, which is why setBlocks
        // also rewrites the last block it kept.
        const qreal after = index + 1 < blocks.size() ? kBlockSpacing : 0;
        // After the first block the cursor stands at the end of the previous text, and insertBlock
        // adds one separator character. With "Hi" written at 0 the cursor is at 2, and the next
        // block begins at 3.
        if (starts)
            starts->push_back(first ? cursor.position() : cursor.position() + 1);
        QTextBlockFormat format;
        format.setBottomMargin(after);
        format.setLineHeight(kLineSpacing, QTextBlockFormat::LineDistanceHeight);
        switch (block.kind) {
        case Block::Kind::heading: {
            format.setTopMargin(kHeadingTopInset);
            const QTextCharFormat heading
                = textFormat(uiFont(markdownHeadingSize(fontSize, block.level), QFont::DemiBold), primaryColor(scheme));
            startBlock(format, heading);
            insertInline(cursor, block.text, heading, scheme);
            break;
        }
        case Block::Kind::paragraph:
            startBlock(format, body);
            insertInline(cursor, block.text, body, scheme);
            break;
        case Block::Kind::bullets:
        case Block::Kind::numbered: {
            const bool numbered = block.kind == Block::Kind::numbered;
            QTextListFormat listFormat;
            listFormat.setStyle(numbered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
            listFormat.setIndent(1);
            // The marker is drawn in the block's own format: secondary, monospaced digits.
            const QTextCharFormat marker
                = textFormat(numbered ? monospaceFont(fontSize) : uiFont(fontSize), secondaryColor(scheme));
            QTextList *list = nullptr;
            for (qsizetype item = 0; item < block.items.size(); ++item) {
                QTextBlockFormat row = format;
                // Rows inside the list stand closer together; the last row carries the spacing of
                // the list as a whole.
                row.setBottomMargin(item + 1 < block.items.size() ? kListRowSpacing : after);
                startBlock(row, marker);
                // The first row creates the list and the later ones join it, so numbering runs on
                // through the rows. Each Markdown list gets its own QTextList and so counts from 1
                // again.
                if (!list)
                    list = cursor.createList(listFormat);
                else
                    list->add(cursor.block());
                insertInline(cursor, block.items[item], body, scheme);
            }
            break;
        }
        case Block::Kind::quote: {
            format.setLeftMargin(kQuoteInset);
            // Has no effect on the layout; MarkdownDocument::paintEvent looks for this property to
            // find the blocks that get a bar.
            format.setProperty(kQuoteProperty, true);
            const QTextCharFormat quote = textFormat(uiFont(fontSize), secondaryColor(scheme));
            startBlock(format, quote);
            insertInline(cursor, block.text, quote, scheme);
            break;
        }
        case Block::Kind::rule:
            // A rule is an empty text block whose trailing ruler spans the full width.
            format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                QTextLength(QTextLength::PercentageLength, 100));
            startBlock(format, body);
            break;
        case Block::Kind::code:
            // Code is never drawn here: it is a prompt block of its own.
            break;
        }
    }
}

// --- MarkdownDocument ---

MarkdownDocument::MarkdownDocument(std::function<void(const QUrl &)> openLink, QWidget *parent)
    : QTextBrowser(parent), m_openLink(std::move(openLink))
{
    setObjectName(QStringLiteral("markdownDocument"));
    setReadOnly(true);
    // Keeps QTextBrowser from loading a clicked link as its own page; anchorClicked is still
    // emitted and handled below.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // Without this, each rewrite of a growing answer would be recorded as undo steps.
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    // fitHeight makes the widget as tall as its text, so there is nothing to scroll to.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    // Selected and followed with the pointer only: no stop for the keyboard (a screen reader reads it in place).
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette transparent = palette();
    transparent.setBrush(QPalette::Base, Qt::NoBrush);
    setPalette(transparent);
    viewport()->setCursor(Qt::IBeamCursor);
    // Our own handler: only a link that may be opened goes anywhere, and only through the given opener.
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (MarkdownBlocks::isOpenableLink(url) && m_openLink)
            m_openLink(url);
    });
    // The signal comes with an empty address when the pointer leaves a link, which clears the tool
    // tip.
    connect(this, QOverload<const QUrl &>::of(&QTextBrowser::highlighted), this,
        [this](const QUrl &url) { setToolTip(url.isEmpty() ? QString() : url.toString()); });
    // Setting the text width in fitHeight can change the document size and call it again; the
    // comparisons there end the chain once width and height match.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        &MarkdownDocument::fitHeight);
}

void MarkdownDocument::setBlocks(std::vector<Block> blocks, qreal fontSize)
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    // Size and colours are part of the text formats already written, so a change in either affects
    // all blocks. The same goes for recorded starts that don't match the blocks one to one.
    if (!qFuzzyCompare(fontSize, m_fontSize) || scheme != m_writtenScheme || m_blockStarts.size() != m_blocks.size()) {
        m_blocks = std::move(blocks);
        m_fontSize = fontSize;
        redraw();
        return;
    }
    // An answer that grows keeps the blocks it had: only those from the last one kept on (whose spacing below
    // may change) are written again.
    const auto differ = std::mismatch(m_blocks.begin(), m_blocks.end(), blocks.begin(), blocks.end());
    // Going from A, B to A, B, C keeps two blocks, so writing starts at index 1: B again, now with
    // space below it, then C. If B itself changed, one block is kept and everything is written
    // from 0.
    const auto kept = std::size_t(differ.first - m_blocks.begin());
    if (kept == m_blocks.size() && kept == blocks.size())
        return;
    m_blocks = std::move(blocks);
    writeMarkdownBlocks(*document(), m_blocks, m_fontSize, scheme, kept > 0 ? kept - 1 : 0, &m_blockStarts);
    fitHeight();
    viewport()->update();
}

void MarkdownDocument::redraw()
{
    // Remembers the scheme so that setBlocks can tell whether the text on screen still has the
    // current colours.
    m_writtenScheme = Appearance::instance().colorScheme();
    writeMarkdownBlocks(*document(), m_blocks, m_fontSize, m_writtenScheme, 0, &m_blockStarts);
    fitHeight();
    viewport()->update();
}

void MarkdownDocument::fitHeight()
{
    // The width must be settled first, because line wrapping decides the height. Before the
    // viewport has a width, the text width is left as it is.
    const int width = viewport()->width();
    if (width > 0 && !qFuzzyCompare(document()->textWidth(), qreal(width)))
        document()->setTextWidth(width);
    const int height = int(std::ceil(document()->size().height())) + 2 * frameWidth();
    // Also tests the minimum height, so a widget that happens to have the right height still gets
    // it fixed. Skipping an unchanged height avoids needless layout rounds.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}

QSize MarkdownDocument::sizeHint() const
{
    // Uses the same height as fitHeight, so the layout and the fixed height agree.
    return QSize(QTextBrowser::sizeHint().width(), int(std::ceil(document()->size().height())) + 2 * frameWidth());
}

QSize MarkdownDocument::minimumSizeHint() const
{
    // A minimum width of 0 lets the column get narrower than the text's preferred width; the text
    // wraps instead.
    return QSize(0, sizeHint().height());
}

void MarkdownDocument::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    // A new width wraps the text differently. The height set here causes another resize event,
    // which finds nothing left to change.
    fitHeight();
}

void MarkdownDocument::paintEvent(QPaintEvent *event)
{
    QTextBrowser::paintEvent(event);
    // Opened only after the base class has finished painting the text; the bars are drawn on top
    // of it.
    QPainter painter(viewport());
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QColor bar = withOpacity(namedColor(NamedColor::appAccent, Appearance::instance().colorScheme()),
        kQuoteBarOpacity);
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (!format.boolProperty(kQuoteProperty))
            continue;
        // Along the quote's lines, at the leading edge of its block.
        const QTextLayout *layout = block.layout();
        // The rectangle of the laid-out lines leaves out the block's margins, so the bar ends with
        // the text and doesn't reach into the gap below.
        const QRectF lines = layout->boundingRect().translated(layout->position()).translated(offset);
        const QRectF bounds = document()->documentLayout()->blockBoundingRect(block).translated(offset);
        painter.fillRect(QRectF(bounds.left(), lines.top(), kQuoteBarWidth, lines.height()), bar);
    }
}

// --- MarkdownView ---

MarkdownView::MarkdownView(PromptBlockServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("markdownView"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(int(kBlockSpacing));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The blocks are the same after a scheme change, so rebuild must be told to pass them on
    // anyway; setBlocks then notices the new scheme and redraws.
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, [this] { rebuild(true); });
}

void MarkdownView::setSource(const QString &source)
{
    // An unchanged source is skipped only if there are parts to show.
    if (source == m_source && !m_parts.empty())
        return;
    m_source = source;
    rebuild(false);
}

void MarkdownView::setFontSize(qreal px)
{
    if (qFuzzyCompare(px, m_fontSize))
        return;
    m_fontSize = px;
    rebuild(true);
}

std::vector<MarkdownDocument *> MarkdownView::documents() const
{
    std::vector<MarkdownDocument *> found;
    for (QWidget *part : m_parts) {
        if (auto *document = qobject_cast<MarkdownDocument *>(part))
            found.push_back(document);
    }
    return found;
}

std::vector<PromptBlock *> MarkdownView::promptBlocks() const
{
    std::vector<PromptBlock *> found;
    for (QWidget *part : m_parts) {
        if (auto *block = qobject_cast<PromptBlock *>(part))
            found.push_back(block);
    }
    return found;
}

void MarkdownView::rebuild(bool redrawAll)
{
    // The answer's parts: runs of blocks for one document, and single code blocks.
    std::vector<std::variant<std::vector<Block>, Block>> wanted;
    for (Block block : m_reader.read(m_source)) {
        if (block.kind == Block::Kind::code) {
            wanted.emplace_back(std::move(block));
        } else {
            if (wanted.empty() || !std::holds_alternative<std::vector<Block>>(wanted.back()))
                wanted.emplace_back(std::vector<Block>{});
            std::get<std::vector<Block>>(wanted.back()).push_back(std::move(block));
        }
    }
    // Puts a part at `index`, either in place of the old one or at the end. Layout and m_parts
    // must keep the same order, since the index into one is used for the other. The old widget is
    // hidden at once but deleted later, from the event loop, so code of its own that is still
    // running can finish.
    const auto replace = [this](size_t index, QWidget *part) {
        if (index < m_parts.size()) {
            QWidget *old = m_parts[index];
            m_stack->removeWidget(old);
            old->hide();
            old->deleteLater();
            m_parts[index] = part;
        } else {
            m_parts.push_back(part);
        }
        m_stack->insertWidget(int(index), part);
    };
    // Compares place by place: with a document and a prompt block on screen and a further document
    // wanted, the first two keep their widgets and the third is appended.
    for (size_t index = 0; index < wanted.size(); ++index) {
        QWidget *existing = index < m_parts.size() ? m_parts[index] : nullptr;
        if (const Block *code = std::get_if<Block>(&wanted[index])) {
            const std::optional<CreationKind> kind = MarkdownBlocks::creationKind(code->language);
            if (auto *prompt = qobject_cast<PromptBlock *>(existing))
                prompt->setPrompt(code->text, kind);
            else
                replace(index, new PromptBlock(code->text, kind, m_services, this));
            continue;
        }
        std::vector<Block> &blocks = std::get<std::vector<Block>>(wanted[index]);
        auto *document = qobject_cast<MarkdownDocument *>(existing);
        if (!document) {
            document = new MarkdownDocument(m_services.openLink, this);
            replace(index, document);
            document->setBlocks(std::move(blocks), m_fontSize);
        } else if (redrawAll || document->blocks() != blocks) {
            // A document with equal blocks isn't touched unless redrawAll is set, so a finished
            // passage keeps its selection while the answer grows further down.
            document->setBlocks(std::move(blocks), m_fontSize);
        }
    }
    // A shorter answer leaves surplus widgets at the end; removing them from the back keeps the
    // remaining indexes valid.
    while (m_parts.size() > wanted.size()) {
        QWidget *old = m_parts.back();
        m_parts.pop_back();
        m_stack->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    updateGeometry();
}

} // namespace tessary
