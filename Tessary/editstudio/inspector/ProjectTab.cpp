#include "Tessary/editstudio/inspector/ProjectTab.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/inspector/InspectorBinding.h"
#include "Tessary/editstudio/inspector/InspectorRules.h"
#include "Tessary/editstudio/kit/LabControls.h"
#include "Tessary/editstudio/kit/StudioValues.h"

#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>

namespace tessary::editstudio {

using editlab::EditLabDocument;

std::optional<std::pair<qint64, qint64>> projectSize(const QString &value)
{
    QList<qint64> numbers;
    for (const QString &piece : value.split(u'x', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok);
        if (ok)
            numbers.append(number);
    }
    if (numbers.size() < 2)
        return std::nullopt;
    return std::pair{numbers[0], numbers[1]};
}

ProjectTab::ProjectTab(EditLabDocument &document, InspectorBindings &bindings, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studio.inspector.project"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    outer->setSpacing(0);
    QPointer<EditLabDocument> weak(&document);

    auto *format = new QWidget(this);
    auto *formatColumn = new QVBoxLayout(format);
    formatColumn->setContentsMargins(0, 0, 0, 0);
    formatColumn->setSpacing(10);
    auto *sizes = new LabChips({{QStringLiteral("16:9 · 1080p"), QStringLiteral("1920x1080")},
                                {QStringLiteral("16:9 · 4K"), QStringLiteral("3840x2160")},
                                {QStringLiteral("9:16 · Vertical"), QStringLiteral("1080x1920")},
                                {QStringLiteral("1:1 · Square"), QStringLiteral("1080x1080")},
                                {QStringLiteral("4:5 · Feed"), QStringLiteral("1080x1350")},
                                {QStringLiteral("21:9 · Cinema"), QStringLiteral("2560x1080")}},
                               format);
    sizes->setObjectName(QStringLiteral("studio.inspector.project.sizes"));
    connect(sizes, &LabChips::picked, this, [weak](const QVariant &value) {
        if (const std::optional<std::pair<qint64, qint64>> size = projectSize(value.toString()); weak && size)
            weak->setOutputSize(size->first, size->second);
    });
    formatColumn->addWidget(sizes);
    auto *rates = new LabChips({{QStringLiteral("24 fps"), qint64(24)},
                                {QStringLiteral("25 fps"), qint64(25)},
                                {QStringLiteral("30 fps"), qint64(30)},
                                {QStringLiteral("50 fps"), qint64(50)},
                                {QStringLiteral("60 fps"), qint64(60)}},
                               format);
    rates->setObjectName(QStringLiteral("studio.inspector.project.rates"));
    connect(rates, &LabChips::picked, this, [weak](const QVariant &value) {
        if (weak)
            weak->setOutputFrameRate(value.toLongLong());
    });
    formatColumn->addWidget(rates);
    bindings.onRefresh(format, [weak, sizes, rates] {
        if (!weak)
            return;
        const EditRecipe &recipe = weak->recipe();
        sizes->setSelected(QStringLiteral("%1x%2").arg(qint64(outputWidth(recipe))).arg(qint64(outputHeight(recipe))));
        const qint64 fps = recipe.output && recipe.output->fps ? std::max<qint64>(1, *recipe.output->fps) : 30;
        rates->setSelected(fps);
    });
    outer->addWidget(new StudioBlock(QStringLiteral("Format"), format, this));

    auto *loudness = new QWidget(this);
    auto *loudnessColumn = new QVBoxLayout(loudness);
    loudnessColumn->setContentsMargins(0, 0, 0, 0);
    auto *targets = new LabChips({{QStringLiteral("YouTube −14"), -14.0},
                                  {QStringLiteral("Podcast −16"), -16.0},
                                  {QStringLiteral("Broadcast −23"), -23.0},
                                  {QStringLiteral("As mixed"), 0.0}},
                                 loudness);
    targets->setObjectName(QStringLiteral("studio.inspector.project.loudness"));
    connect(targets, &LabChips::picked, this, [weak](const QVariant &value) {
        if (weak)
            weak->setLoudnessTarget(value.toDouble());
    });
    bindings.onRefresh(targets, [weak, targets] {
        if (!weak)
            return;
        // Unset: no chip is chosen, "As mixed" included.
        const std::optional<double> &target = weak->recipe().loudness;
        targets->setSelected(target ? QVariant(*target) : QVariant());
    });
    loudnessColumn->addWidget(targets);
    outer->addWidget(new StudioBlock(QStringLiteral("Loudness"), loudness, this));
}

} // namespace tessary::editstudio
