#include "Tessary/billing/BillingViewStyle.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/NamedColors.h"

#include <QLabel>

namespace tessary::billingview {

QString interfaceLanguage(const AppModel &model)
{
    const auto &environment = model.environment();
    return environment.interfaceLanguage ? environment.interfaceLanguage() : QStringLiteral("en");
}

QLabel *label(const QString &text, qreal px, QWidget *parent, int weight, bool wrap)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(qRound(px));
    if (weight >= 0)
        font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setWordWrap(wrap);
    return label;
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QColor secondaryTextColor()
{
    return secondaryColor(Appearance::instance().colorScheme());
}

} // namespace tessary::billingview
