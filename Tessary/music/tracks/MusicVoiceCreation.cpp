#include "Tessary/music/tracks/MusicVoiceCreation.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/music/tracks/MusicTrackTexts.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/Fonts.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {

SheetDialog *openVoiceCreationSheet(QWidget *window, AppModel &model, const std::optional<GeneratedAsset> &track,
    QObject *receiver, std::function<void()> closed)
{
    auto *view = new QWidget();
    view->setObjectName(QStringLiteral("MusicVoiceCreation.sheet"));
    view->setMinimumWidth(360);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(10);
    auto *heading = new QLabel(
        model.localized(track ? QStringLiteral("Create Voice from this track") : QStringLiteral("Create a voice")), view);
    heading->setObjectName(QStringLiteral("MusicVoiceCreation.title"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(uiFont(15, QFont::DemiBold));
    column->addWidget(heading);
    if (track) {
        auto *subject = new QLabel(trackTitle(*track), view);
        subject->setTextFormat(Qt::PlainText);
        subject->setFont(uiFont(12));
        subject->setStyleSheet(
            QStringLiteral("color: %1;").arg(secondaryColor(Appearance::instance().colorScheme()).name(QColor::HexArgb)));
        column->addWidget(subject);
    }
    auto *close = new QPushButton(model.localized(QStringLiteral("Close")), view);
    close->setObjectName(QStringLiteral("MusicVoiceCreation.close"));
    column->addWidget(close, 0, Qt::AlignRight);
    auto *sheet = new SheetDialog(window, view);
    QObject::connect(close, &QPushButton::clicked, sheet, &QDialog::reject);
    QObject::connect(sheet, &QDialog::finished, receiver ? receiver : sheet, [closed = std::move(closed)] {
        if (closed)
            closed();
    });
    sheet->open();
    return sheet;
}

} // namespace tessary
