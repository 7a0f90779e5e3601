/*
 * Checks that NotNull refuses an empty shared_ptr when it is built and otherwise behaves like the
 * pointer it wraps. Base and Derived serve to test the conversion between related pointer types.
 */
#include <Foundation/NotNull.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

using Zarvel::NotNull;

namespace {

struct Base {
    virtual ~Base() = default;
    int value = 7;
};
struct Derived : Base {};

// Fails both when nothing is thrown and when the text differs. An exception that is not a
// logic_error passes through to the test framework.
void ExpectNullRefused(const std::function<void()>& make) {
    try {
        make();
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "NotNull can not initialized by null");
    }
}

TEST(NotNullTest, RefusesAnEmptyPointerWithTheExactText) {
    ExpectNullRefused([] { NotNull<std::shared_ptr<int>> wrapped(std::shared_ptr<int>{}); });
    // The source has another pointer type, so the check must also cover the converting
    // construction.
    ExpectNullRefused([] { NotNull<std::shared_ptr<Base>> wrapped(std::shared_ptr<Derived>{}); });
}

TEST(NotNullTest, SharesOwnershipAndGivesAccess) {
    const auto pointer = std::make_shared<Derived>();
    {
        NotNull<std::shared_ptr<Derived>> wrapped(pointer);
        EXPECT_EQ(pointer.use_count(), 2);
        EXPECT_EQ(wrapped.get(), pointer);
        EXPECT_EQ(wrapped->value, 7);
        EXPECT_EQ(&*wrapped, pointer.get());

        const NotNull<std::shared_ptr<Base>> asBase = wrapped;
        // The original, wrapped and asBase each hold one share; when the block ends, only the
        // original's is left.
        EXPECT_EQ(pointer.use_count(), 3);
        const std::shared_ptr<Base>& shared = asBase;
        EXPECT_EQ(shared.get(), pointer.get());
    }
    EXPECT_EQ(pointer.use_count(), 1);
}

TEST(NotNullTest, OneEmptyArgumentFailsTheCallBeforeTheCalleeRuns) {
    bool ran = false;
    const auto callee = [&ran](const NotNull<std::shared_ptr<int>>&,
                               const NotNull<std::shared_ptr<std::string>>&,
                               const NotNull<std::shared_ptr<Base>>&) { ran = true; };
    const auto number = std::make_shared<int>(1);
    const auto text = std::make_shared<std::string>("x");
    // The wrappers are built while the arguments are prepared, so the throw comes before the body
    // of callee can set ran.
    ExpectNullRefused([&] { callee(number, std::shared_ptr<std::string>{}, std::make_shared<Derived>()); });
    EXPECT_FALSE(ran);
    EXPECT_EQ(number.use_count(), 1);  // the arguments taken so far are released again

    callee(number, text, std::make_shared<Derived>());
    EXPECT_TRUE(ran);
}

}  // namespace
