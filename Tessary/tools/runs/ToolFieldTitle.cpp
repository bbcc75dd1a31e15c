/*
 * Builds the heading of a form field as a row of one or two wrapped labels. The row is created
 * without a parent, so the caller has to add it to a layout or widget that takes ownership.
 */
#include "Tessary/tools/runs/ToolFieldTitle.h"

#include "Tessary/generation/routing/ToolFormFields.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/WrappedLabel.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace tessary {

QHBoxLayout *toolFieldTitleRow(const ToolFormField &field, const QString &required, QWidget *parent,
    Qt::TextFormat format)
{
    const auto label = [&](const QString &content, qreal px, QFont::Weight weight, bool secondary) {
        QLabel *made = wrappedLabel(content, uiFont(px, weight), parent, secondary);
        made->setTextFormat(format);
        return made;
    };
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(5);
    titleRow->addWidget(label(field.title, 12, QFont::Medium, false));
    if (field.required)
        titleRow->addWidget(label(required, 10, QFont::Normal, true));
    // Takes up the spare width, so the title and its mark stay together.
    titleRow->addStretch(1);
    return titleRow;
}

} // namespace tessary
