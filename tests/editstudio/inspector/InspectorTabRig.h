#pragma once

// An inspector pane over a test document, with one item selected and one of its tabs shown.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/inspector/EditStudioInspector.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "Tessary/platform/Defaults.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <QCoreApplication>
#include <QEvent>

#include <functional>
#include <memory>

namespace tessary::editstudio {

struct InspectorTabRig {
    editlab::test::DocumentRig rig;
    std::unique_ptr<editlab::EditLabDocument> document;
    std::unique_ptr<EditStudioInspector> inspector;

    // `prepare` may change the document's environment (engines, the file chooser) before it is made.
    InspectorTabRig(const EditRecipe &recipe, const EditLabSelection &target, const QString &tab,
                    const std::function<void(editlab::EditLabEnvironment &)> &prepare = {}, const QString &file = {},
                    std::shared_ptr<Defaults> defaults = {})
    {
        editlab::EditLabEnvironment environment = rig.environment();
        if (prepare)
            prepare(environment);
        document = std::make_unique<editlab::EditLabDocument>(recipe, file, environment);
        document->refreshPlacements();
        inspector = std::make_unique<EditStudioInspector>(*document, nullptr, std::move(defaults));
        inspector->resize(340, 800);
        inspector->show();
        document->setSelection(target);
        inspector->chooseTab(tab);
        settle();
    }
    ~InspectorTabRig()
    {
        inspector.reset();
        document.reset();
    }
    InspectorTabRig(const InspectorTabRig &) = delete;
    InspectorTabRig &operator=(const InspectorTabRig &) = delete;

    // The deferred refreshes, the layouts they ask for and the pages replaced.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    template<typename Widget>
    [[nodiscard]] Widget *find(const QString &name) const
    {
        return inspector->findChild<Widget *>(name);
    }
    [[nodiscard]] StudioSlider *slider(const QString &name) const { return find<StudioSlider>(name); }
    // As if the person let go of the slider at exactly `value`.
    void release(const QString &name, double value) const
    {
        StudioSlider *control = slider(name);
        if (control)
            emit control->valueChanged(value);
        settle();
    }
};

} // namespace tessary::editstudio
