/*
 * Keeps two fixed tables of title styles and shows them as tiles that add or drag a title. A
 * choice on the rail reaches `makeGroup` through RailPanel, which builds the page's widget anew.
 * Each style's overlay serves three ends: the tile's picture, the title a click adds and the item
 * a drag carries, so a change in the tables shows in all three. The tables live as long as the
 * program, while the tiles last until their page is replaced.
 */
#include "Tessary/editstudio/library/TextPanel.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioDrag.h"
#include "Tessary/editlab/render/TitleRenderer.h"
#include "Tessary/editstudio/kit/StudioChoices.h"
#include "Tessary/editstudio/kit/StudioColors.h"
#include "Tessary/editstudio/kit/StudioGrid.h"
#include "Tessary/editstudio/kit/StudioTile.h"
#include "Tessary/editstudio/library/CaptionsPanel.h"
#include "Tessary/editstudio/library/EffectsPanels.h"
#include "Tessary/editstudio/library/PanelFrame.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace tessary::editstudio {



namespace {

// Sets the fields the styles have in common. Those not set here, such as bold, shadow and align,
// keep the defaults of EditRecipe::Overlay, which is why a style that differs switches them off
// itself after the call. A change of those defaults would thus alter the styles here too.
EditRecipe::Overlay styleOverlay(const QString &text, double size, const QString &color, double x = 0.5, double y = 0.5)
{
    EditRecipe::Overlay overlay;
    overlay.text = text;
    overlay.start = 0;
    overlay.duration = 3;
    overlay.fade = 0;
    overlay.x = x;
    overlay.y = y;
    overlay.size = size;
    overlay.color = color;
    return overlay;
}

EditRecipe::Animation animation(const char *kind, double duration)
{
    return EditRecipe::Animation{QString::fromLatin1(kind), duration};
}

} // namespace

// The list is filled once, on the first call, and the reference stays valid afterwards. A style's
// `name` is more than a caption: it is also the text key given to `studioText` and the end of the
// tile's object name, so renaming a style changes all of these.
const std::vector<TextStyle> &basicTextStyles()
{
    static const std::vector<TextStyle> styles = [] {
        std::vector<TextStyle> list;
        list.push_back({QStringLiteral("Default text"), styleOverlay(QStringLiteral("Default text"), 72, QStringLiteral("#FFFFFF"))});
        list.push_back({QStringLiteral("Title"), styleOverlay(QStringLiteral("The Harbour"), 110, QStringLiteral("#FFFFFF"), 0.5, 0.45)});
        EditRecipe::Overlay subtitle = styleOverlay(QStringLiteral("Subtitle"), 54, QStringLiteral("#FFFFFF"), 0.5, 0.82);
        subtitle.bold = false;
        list.push_back({QStringLiteral("Subtitle"), subtitle});
        EditRecipe::Overlay outline = styleOverlay(QStringLiteral("Outline"), 90, QStringLiteral("#FFFFFF"));
        outline.stroke = QStringLiteral("#000000");
        outline.strokeWidth = 4;
        list.push_back({QStringLiteral("Outline"), outline});
        EditRecipe::Overlay box = styleOverlay(QStringLiteral("Label"), 60, QStringLiteral("#111111"));
        box.background = QStringLiteral("#FFFFFFF2");
        box.shadow = false;
        list.push_back({QStringLiteral("Box"), box});
        EditRecipe::Overlay lower = styleOverlay(QStringLiteral("First Lastname"), 52, QStringLiteral("#FFFFFF"), 0.3, 0.82);
        // Goes with the x of 0.3 above: this style sits left of the centre and low in the picture.
        lower.align = QStringLiteral("left");
        lower.background = QStringLiteral("#000000AA");
        lower.shadow = false;
        list.push_back({QStringLiteral("Lower third"), lower});
        return list;
    }();
    return styles;
}

// Works like `basicTextStyles`, with animations added. `animIn`, `animOut` and `animLoop` are
// independent fields: Cinematic sets the first two, Neon only the loop. The kinds are plain
// strings, so a misspelt one would still compile.
const std::vector<TextStyle> &templateTextStyles()
{
    static const std::vector<TextStyle> styles = [] {
        std::vector<TextStyle> list;
        EditRecipe::Overlay neon = styleOverlay(QStringLiteral("NIGHT CITY"), 96, QStringLiteral("#FF4FD8"));
        neon.stroke = QStringLiteral("#FFFFFF");
        neon.strokeWidth = 2;
        neon.animLoop = animation("flicker", 1.5);
        list.push_back({QStringLiteral("Neon"), neon});
        EditRecipe::Overlay pop = styleOverlay(QStringLiteral("WOW!"), 140, QStringLiteral("#FFE14D"));
        pop.stroke = QStringLiteral("#1A1A1A");
        pop.strokeWidth = 5;
        pop.animIn = animation("pop", 0.45);
        list.push_back({QStringLiteral("Pop title"), pop});
        EditRecipe::Overlay typewriter = styleOverlay(QStringLiteral("Once upon a time…"), 64, QStringLiteral("#FFFFFF"));
        typewriter.font = QStringLiteral("Courier New");
        typewriter.bold = false;
        typewriter.animIn = animation("typewriter", 1.5);
        list.push_back({QStringLiteral("Typewriter"), typewriter});
        EditRecipe::Overlay cinematic = styleOverlay(QStringLiteral("C H A P T E R  O N E"), 58, QStringLiteral("#FFFFFF"));
        cinematic.bold = false;
        cinematic.letterSpacing = 8;
        cinematic.animIn = animation("fade", 1);
        cinematic.animOut = animation("fade", 1);
        list.push_back({QStringLiteral("Cinematic"), cinematic});
        EditRecipe::Overlay rise = styleOverlay(QStringLiteral("Rising"), 88, QStringLiteral("#FFFFFF"));
        rise.animIn = animation("slide-up", 0.6);
        list.push_back({QStringLiteral("Rise"), rise});
        EditRecipe::Overlay tag = styleOverlay(QStringLiteral("NEW"), 70, QStringLiteral("#FFFFFF"));
        tag.background = QStringLiteral("#FF6F61");
        tag.shadow = false;
        tag.animLoop = animation("pulse", 1);
        list.push_back({QStringLiteral("Coral tag"), tag});
        EditRecipe::Overlay serif = styleOverlay(QStringLiteral("The End"), 110, QStringLiteral("#FFFFFF"));
        serif.font = QStringLiteral("Georgia");
        serif.bold = false;
        serif.italic = true;
        list.push_back({QStringLiteral("Serif"), serif});
        EditRecipe::Overlay shake = styleOverlay(QStringLiteral("BOOM"), 130, QStringLiteral("#FF3B30"));
        shake.stroke = QStringLiteral("#FFFFFF");
        shake.strokeWidth = 3;
        shake.animLoop = animation("shake", 0.6);
        list.push_back({QStringLiteral("Shake"), shake});
        return list;
    }();
    return styles;
}

// Shortens the text so that it stays legible on a small tile. "First Lastname" has two pieces and
// stays whole, "The Harbour" likewise, and "WOW!" has one piece, which `mid(0, 2)` returns without
// complaint.
QString textStylePreviewText(const EditRecipe::Overlay &overlay)
{
    if (!overlay.text || overlay.text->isEmpty())
        return QStringLiteral("Aa");
    // Split at single spaces: "C H A P T E R  O N E" keeps "C H".
    const QStringList pieces = overlay.text->split(u' ');
    return pieces.mid(0, 2).join(u' ');
}

TextStylePreview::TextStylePreview(EditRecipe::Overlay overlay, QWidget *parent)
    : QWidget(parent)
    , m_overlay(std::move(overlay))
{
    // Lets clicks and drags pass through the picture to the tile beneath, which is what reacts to
    // them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TextStylePreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QLinearGradient ground(QPointF(0, 0), QPointF(0, height()));
    ground.setColorAt(0, namedColor(NamedColor::studioTitleWellTop));
    ground.setColorAt(1, namedColor(NamedColor::studioTitleWellBottom));
    painter.fillRect(rect(), ground);
    const QString text = textStylePreviewText(m_overlay);
    // A copy is changed, not `m_overlay`, so the full text is still there for the next paint. The
    // text goes to the renderer both as an argument and in the overlay, and the two are kept the
    // same.
    EditRecipe::Overlay shown = m_overlay;
    shown.text = text;
    const std::optional<QImage> picture = editlab::TitleRenderer::renderOverlayImage(text, shown, 44, 400);
    if (!picture || picture->isNull())
        return;
    const QRectF room = QRectF(rect()).adjusted(8, 8, -8, -8);
    // The picture is scaled to touch the room's sides without being stretched, and a small one is
    // enlarged. On a widget of 116 by 80 the room is 100 by 64; a picture of 200 by 50 becomes 100
    // by 25 and is drawn from (8, 27.5), centred.
    const QSizeF fitted = QSizeF(picture->size()).scaled(room.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(room.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), *picture);
}

TextPanel::TextPanel(editlab::EditLabDocument &document, QWidget *parent)
    : RailPanel(document,
                {{QStringLiteral("add"), QStringLiteral("Add text")},
                 {QStringLiteral("templates"), QStringLiteral("Text templates")},
                 {QStringLiteral("captions"), QStringLiteral("Auto captions")}},
                QStringLiteral("studio.library.text"), parent)
{
    // By now the RailPanel part is complete, so the `makeGroup` this leads to is the one below.
    openOn(QStringLiteral("add"));
}

// `m_document` is dereferenced without a test because `showGroup` returns early when the document
// is gone. The widget made here is owned by the column it is put into, and is dropped when another
// page takes its place.
QWidget *TextPanel::makeGroup(const QString &page)
{
    QWidget *shown = nullptr;
    if (page == u"captions") {
        shown = new CaptionsPanel(*m_document);
    } else {
        shown = new QWidget;
        shown->setObjectName(QStringLiteral("studio.library.text.grid"));
        // Not kept in a variable: the grid becomes the layout of `shown`, which `shown->layout()`
        // relies on in the loop below, so it must be made before the first tile.
        new StudioGrid(104, shown);
        QPointer<editlab::EditLabDocument> weak(m_document);
        // Any word other than "captions" and "add" gives the templates, an unknown one included.
        for (const TextStyle &style : page == u"add" ? basicTextStyles() : templateTextStyles()) {
            auto *tile = new StudioTile(studioText(style.name), new TextStylePreview(style.overlay), shown);
            tile->setObjectName(QStringLiteral("studio.library.textStyle.") + style.name);
            tile->setAccessibleName(style.name);
            // The lambda holds its own copy of the overlay and a weak pointer, so a tile that
            // outlives the document does nothing when clicked.
            connect(tile, &StudioTile::activated, this, [weak, overlay = style.overlay] {
                if (weak)
                    weak->addText(overlay, QStringLiteral("Default text"), std::nullopt, weak->currentTime());
            });
            makeStudioItemDraggable(tile, {editlab::EditStudioDragItem::Title{style.overlay}});
            shown->layout()->addWidget(tile);
        }
    }
    return shown;
}

} // namespace tessary::editstudio
