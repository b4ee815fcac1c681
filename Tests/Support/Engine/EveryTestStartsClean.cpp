// Linked into every engine-level test program: each test starts with the error reporter back at
// "no error" and the real box, whatever the test before it raised. The listener runs before the
// test's fixture is built, so fixtures that start modules in their constructors see a clean
// reporter too.
#include "Utilities/FErrorReporter.h"

#include <gtest/gtest.h>

namespace {

class ResetErrorReporter : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        FErrorReporter::instance().setMessageBoxForTest({});
        FErrorReporter::instance().resetForTest();
    }
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new ResetErrorReporter);
    return true;
}();

}  // namespace
