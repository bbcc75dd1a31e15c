#pragma once

namespace tessary {

// True when the process runs under the test suite (environment TESSARY_TEST_RUN=1): credentials stay in
// memory and launch tasks are skipped.
[[nodiscard]] bool isTestRun();

} // namespace tessary
