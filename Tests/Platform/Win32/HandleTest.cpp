/*
 * Checks that a handle shares ownership of its object with lookups, and that closed, invalid and
 * null handles are refused. Probe reports its destruction through a flag that belongs to the test,
 * so the flag must outlive the object.
 */
#include "Win32/Windows.h"
#include "Win32/HandleTable.h"

#include <gtest/gtest.h>

namespace {

struct Probe : win32::KernelObject {
    explicit Probe(bool* destroyed) : m_destroyed(destroyed) {}
    ~Probe() override { *m_destroyed = true; }
    bool* m_destroyed;
};

TEST(Handle, ObjectLivesWhileHandleOrLookupHoldsIt) {
    bool destroyed = false;
    // Measured against this starting count, so handles already open do not matter.
    const std::size_t before = win32::openHandleCount();
    HANDLE h = win32::openHandle(std::make_shared<Probe>(&destroyed));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(win32::openHandleCount(), before + 1);

    auto held = win32::lookupHandleAs<Probe>(h);
    ASSERT_TRUE(held);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(destroyed);  // the lookup still holds it
    held.reset();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(win32::openHandleCount(), before);
}

TEST(Handle, ClosedOrUnknownHandlesAreRejected) {
    bool destroyed = false;
    HANDLE h = win32::openHandle(std::make_shared<Probe>(&destroyed));
    EXPECT_TRUE(CloseHandle(h));
    // Cleared so that the error read below comes from the second close.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(win32::lookupHandle(h), nullptr);
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(nullptr));
}

}  // namespace
