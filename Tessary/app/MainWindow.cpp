#include "Tessary/app/MainWindow.h"

#include "Tessary/app/AppTexts.h"

#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

namespace tessary {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QString::fromLatin1(kApplicationName));
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(48, 48, 48, 48);
    layout->setSpacing(12);

    auto *title = new QLabel(QString::fromLatin1(kApplicationName), central);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2.4);
    titleFont.setBold(true);
    title->setFont(titleFont);

    auto *subtitle = new QLabel(QStringLiteral("Films, pictures, clips, music and voices, made with Vemaris."), central);
    subtitle->setObjectName(QStringLiteral("subtitleLabel"));

    layout->addStretch(1);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(subtitle, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    setCentralWidget(central);

    statusBar()->setSizeGripEnabled(false);
}

void MainWindow::setStatusText(const QString &text)
{
    statusBar()->showMessage(text);
}

} // namespace tessary
