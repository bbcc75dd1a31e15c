#pragma once

// The program as main() puts it together over the stand-in's libraries, started with its window shown and active,
// for the tests that go through a screen with the keyboard alone: the service's library read, the welcome and the
// first film's introduction out of the way, the usage question (asked once the account is read) answered so that it
// takes no keys.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/app/service/StandInLibraries.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace tessary::test {

struct KeyboardProgram {
    // `environment` changes the test environment before the program is made.
    explicit KeyboardProgram(const std::function<void(AppEnvironment &)> &environment = {})
    {
        qa.reset();
        AppEnvironment made = AppEnvironment::forTests(folder.path());
        made.configurationSource = std::make_shared<FakeConfigurationSource>(standInLibraries(qa));
        if (environment)
            environment(made);
        program = std::make_unique<Program>(made);
    }

    // Signs in to the service's library and starts the program on its window; false (with a failure) when a step
    // does not come.
    [[nodiscard]] bool start()
    {
        if (!program->model()) {
            ADD_FAILURE() << "no model";
            return false;
        }
        AppModel &model = *program->model();
        LibraryState &library = model.library();
        ProviderConnections &connections = *ProviderConnections::of(model);
        const QUuid main = QUuid::fromString(QString::fromLatin1(kStandInLibraryService));
        connections.selectProvider(main);
        MCPStoredCredential key;
        key.secret = qa.key();
        run(connections.connect(main, key, false));
        if (!waitUntil([&] { return qa.toolCalls(QLatin1String("list_library")) >= 1 && !library.libraryIsLoading(); })) {
            ADD_FAILURE() << "the library was not read";
            return false;
        }
        program->start();
        if (!QTest::qWaitForWindowExposed(&program->window())) {
            ADD_FAILURE() << "the window did not show";
            return false;
        }
        model.setRequiresWelcome(false);
        model.setShowsFirstFilmIntro(false);
        return true;
    }

    // Once the screen under test shows: the usage question answered, the window active.
    [[nodiscard]] bool settle()
    {
        MainWindow &window = program->window();
        if (auto *consent = window.findChild<QMessageBox *>(QStringLiteral("usageConsent")); consent && consent->isVisible())
            QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) {
            ADD_FAILURE() << "the window is not active";
            return false;
        }
        return true;
    }

    [[nodiscard]] AppModel &model() const { return *program->model(); }
    [[nodiscard]] RootView &root() const { return program->window().root(); }

    // Presses Tab from `from` until `target` has the keyboard (at most `presses` times); whether it came.
    static bool tabUntil(QWidget *from, QWidget *target, int presses = 40)
    {
        from->setFocus(Qt::OtherFocusReason);
        for (int press = 0; press < presses && !target->hasFocus(); ++press)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : from, Qt::Key_Tab);
        return target->hasFocus();
    }

    QAService qa;
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    std::unique_ptr<Program> program;
};

} // namespace tessary::test
