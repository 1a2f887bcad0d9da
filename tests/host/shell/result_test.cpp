// The one result type: a value, or a failure with its text.
#include "result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

namespace {

using tavrel::fail;
using tavrel::Result;

TEST(Result, ATextValueIsNeverTakenForAFailure) {
    Result<std::string> content = std::string("file content");
    ASSERT_TRUE(content);
    EXPECT_EQ(*content, "file content");
    EXPECT_EQ(content.error(), "");
    EXPECT_EQ(content.code(), 0);
    EXPECT_THROW(static_cast<void>(content.failure()), std::bad_variant_access);

    Result<std::string> failed = fail("File exists (os error 17)", 17);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "File exists (os error 17)");
    EXPECT_EQ(failed.code(), 17);
    EXPECT_EQ(failed.value_or("fallback"), "fallback");
    EXPECT_THROW(static_cast<void>(failed.value()), std::bad_variant_access);
}

TEST(Result, MoveOnlyValuesAndFailuresHandedOn) {
    Result<std::unique_ptr<int>> made = std::make_unique<int>(7);
    ASSERT_TRUE(made);
    std::unique_ptr<int> taken = std::move(made).value();
    EXPECT_EQ(*taken, 7);

    Result<int> inner = fail("inner failure", 5);
    Result<std::unique_ptr<int>> outer = inner.failure();
    EXPECT_EQ(outer.error(), "inner failure");
    EXPECT_EQ(outer.code(), 5);
}

TEST(Result, VoidIsASuccessOrAFailure) {
    Result<void> done;
    EXPECT_TRUE(done);
    EXPECT_EQ(done.error(), "");
    EXPECT_THROW(static_cast<void>(done.failure()), std::bad_optional_access);
    Result<void> refused = fail("refused: unknown store operation");
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error(), "refused: unknown store operation");
}

} // namespace
