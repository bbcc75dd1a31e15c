/*
 * Builds the widgets that the work lists have in common and looks up the account they show. The
 * header and empty-state builders both make their text through textLabel, give their widgets names
 * under the caller's prefix, and return plain structs of pointers. They leave the title, hint and
 * link without text, so a caller fills those in after building. Colours are read from the current
 * scheme once, while building, and nothing here follows a later change of scheme.
 */
#include "Tessary/library/ui/WorkFeedParts.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/tools/catalogue/WorkFeed.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/ShellRequests.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary::workfeedparts {

QLabel *textLabel(const QFont &font, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // QLabel would otherwise guess the format, and a text that looks like HTML would be rendered
    // as markup instead of shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondaryColor(Appearance::instance().colorScheme()));
        label->setPalette(palette);
    }
    return label;
}

Header makeHeader(AppModel &model, const QString &prefix, QWidget *parent)
{
    Header header;
    // The layout has no parent yet, unlike the title and link, which belong to `parent`. The
    // caller has to add the row to a layout of its own, which then owns it.
    header.row = new QHBoxLayout;
    header.row->setSpacing(8);
    header.title = textLabel(uiFont(15, QFont::DemiBold), false, parent);
    header.title->setObjectName(prefix + QStringLiteral(".title"));
    header.row->addWidget(header.title, 0, Qt::AlignBaseline);
    header.row->addStretch(1);
    auto *link = new QPushButton(parent);
    header.seeAll = link;
    link->setObjectName(prefix + QStringLiteral(".seeAll"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(uiFont(12, QFont::Medium));
    const QColor coral = namedColor(NamedColor::appCoral, Appearance::instance().colorScheme());
    QPalette palette = link->palette();
    palette.setColor(QPalette::ButtonText, coral);
    link->setPalette(palette);
    // HexArgb keeps the alpha of the colour, which the plain "#rrggbb" name would drop.
    link->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; padding: 2px 0; }")
                            .arg(coral.name(QColor::HexArgb)));
    // The link can outlive the model, so the click holds a QPointer and does nothing once the
    // model is gone or has no ShellRequests.
    QObject::connect(link, &QPushButton::clicked, link, [held = QPointer<AppModel>(&model)] {
        if (ShellRequests *shell = held ? ShellRequests::of(*held) : nullptr)
            shell->requestTool(AppTool::library);
    });
    header.row->addWidget(link, 0, Qt::AlignBaseline);
    return header;
}

EmptyState makeEmptyState(const QString &prefix, std::function<void(const QString &prompt)> usePrompt, QWidget *parent)
{
    EmptyState state;
    state.widget = new QWidget(parent);
    state.widget->setObjectName(prefix + QStringLiteral(".empty"));
    auto *column = new QVBoxLayout(state.widget);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(10);
    state.title = textLabel(uiFont(13, QFont::DemiBold), false, state.widget);
    column->addWidget(state.title);
    state.hint = textLabel(uiFont(12), true, state.widget);
    state.hint->setWordWrap(true);
    column->addWidget(state.hint);
    // Without a handler the state is already complete: title and hint are set, and `samples` stays
    // empty.
    if (!usePrompt)
        return state;
    auto *samples = new QHBoxLayout;
    samples->setSpacing(8);
    for (const QString &sample : workfeed::samplePrompts()) {
        auto *chip = new ChipButton(state.widget);
        chip->setObjectName(prefix + QStringLiteral(".sample"));
        chip->setTitle(sample);
        chip->setFont(uiFont(11.5));
        // Both captures are copies, because the parameter and the loop's reference are gone by the
        // time a chip is clicked.
        QObject::connect(chip, &QToolButton::clicked, chip, [usePrompt, sample] { usePrompt(sample); });
        samples->addWidget(chip);
        state.samples.push_back(chip);
    }
    samples->addStretch(1);
    column->addLayout(samples);
    return state;
}

QString accountScope(const AppModel &model)
{
    // A missing hub and a hub without an account both give an empty string, so callers cannot tell
    // the two apart.
    const WorkspaceToolHub *hub = WorkspaceToolHub::of(model);
    return hub ? hub->accountScope().value_or(QString()) : QString();
}

} // namespace tessary::workfeedparts
