#include "Tessary/ui/ConsentQuestionSheet.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/ui/AllowEverythingButton.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/QuestionKeys.h"
#include "Tessary/ui/TessaryButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tessary {

namespace {

QLabel *consentLabel(const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // What a model or a remote service named is shown as it is: never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

} // namespace

void setConsentForeground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

ConsentQuestionSheet::ConsentQuestionSheet(const QString &objectName, const QString &prefix, int width, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setFixedWidth(width);
    setFocusPolicy(Qt::StrongFocus);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(22, 22, 22, 22);
    m_column->setSpacing(12);

    m_title = consentLabel(uiFont(20, QFont::DemiBold), this);
    m_title->setObjectName(prefix + QStringLiteral(".title"));
    m_column->addWidget(m_title);
    m_detail = consentLabel(uiFont(12), this);
    m_detail->setObjectName(prefix + QStringLiteral(".detail"));
    m_column->addWidget(m_detail);

    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    m_deny = new TessaryButton(ButtonKind::secondary, this);
    m_deny->setObjectName(prefix + QStringLiteral(".deny"));
    m_once = new TessaryButton(ButtonKind::primary, this);
    m_once->setObjectName(prefix + QStringLiteral(".once"));
    m_once->setFont(uiFont(13, QFont::Medium));
    for (TessaryButton *button : {m_deny, m_once})
        button->setAutoDefault(false);
    m_buttons->addWidget(m_deny, 0, Qt::AlignVCenter);
    m_buttons->addStretch(1);
    m_buttons->addWidget(m_once, 0, Qt::AlignVCenter);
    m_column->addLayout(m_buttons);
}

void ConsentQuestionSheet::addContent(QWidget *content)
{
    m_column->insertWidget(m_column->indexOf(m_detail) + 1, content);
}

void ConsentQuestionSheet::addAnswer(TessaryButton *button)
{
    button->setAutoDefault(false);
    const int at = m_everything ? m_buttons->indexOf(m_everything) : m_buttons->count();
    m_buttons->insertWidget(at, button, 0, Qt::AlignVCenter);
}

void ConsentQuestionSheet::setEverythingButton(AllowEverythingButton *button)
{
    m_everything = button;
    m_buttons->addWidget(button, 0, Qt::AlignVCenter);
}

void ConsentQuestionSheet::start()
{
    connect(&Appearance::instance(), &Appearance::colorSchemeChanged, this, &ConsentQuestionSheet::applyColors);
    applyColors();
    retranslate();
}

void ConsentQuestionSheet::finishRetranslate()
{
    setWindowTitle(m_title->text());
    // The sheet holds the focus while it asks: a screen reader reads the question there.
    setAccessibleName(m_title->text());
    m_deny->setText(AppLanguage::localized(QStringLiteral("Don't allow")));
    m_once->setText(AppLanguage::localized(QStringLiteral("Allow once")));
    updateGeometry();
}

void ConsentQuestionSheet::applyColors()
{
    const ColorScheme scheme = Appearance::instance().colorScheme();
    setConsentForeground(m_title, primaryColor(scheme));
    setConsentForeground(m_detail, secondaryColor(scheme));
}

void ConsentQuestionSheet::keyPressEvent(QKeyEvent *event)
{
    if (!answerQuestionKey(event, m_once, m_deny))
        QWidget::keyPressEvent(event);
}

void ConsentQuestionSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void ConsentQuestionSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_once->setFocus(Qt::OtherFocusReason);
}

} // namespace tessary
