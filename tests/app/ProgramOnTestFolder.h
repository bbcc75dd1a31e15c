#pragma once

// The program put together on a test environment in a folder of its own, with the test configuration "1" and no
// service signed in: for the tests of what the program builds on its own. `prepare` changes the environment before
// the program is made; `environment` keeps what it was made with.
#include "Tessary/app/Program.h"
#include "Tessary/model/ConfigurationSource.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace tessary::test {

struct ProgramOnTestFolder {
    explicit ProgramOnTestFolder(const std::function<void(AppEnvironment &)> &prepare = {})
        : environment(testEnvironment(folder, prepare))
        , program(environment)
    {
    }

    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment;
    Program program;

private:
    [[nodiscard]] static AppEnvironment testEnvironment(const QTemporaryDir &folder,
        const std::function<void(AppEnvironment &)> &prepare)
    {
        AppEnvironment environment = AppEnvironment::forTests(folder.path());
        environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
        if (prepare)
            prepare(environment);
        return environment;
    }
};

} // namespace tessary::test
