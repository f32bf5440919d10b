// Environment values as the service reads its settings: unset, empty and
// padded values.
#include <gtest/gtest.h>

#include "support/environment.hpp"
#include "support/scoped_env.hpp"

namespace {

TEST(Environment, TrimmedValueDropsSurroundingWhiteSpaceAndReadsUnsetAsEmpty) {
    struct Case {
        const char* value;  // nullptr: unset
        const char* trimmed;
    };
    // A null value stands for an unset variable and must read the same as an empty one. White
    // space alone trims to nothing, while the blank inside "a b" stays.
    const Case cases[] = {
        {nullptr, ""}, {"", ""}, {" \t\r\n", ""}, {"  sk-test\n", "sk-test"}, {"a b", "a b"},
    };
    for (const auto& c : cases) {
        vexa::test::ScopedEnv env("VEXA_TEST_TRIMMED_VALUE", c.value);
        EXPECT_EQ(vexa::trimmed_environment_value("VEXA_TEST_TRIMMED_VALUE"), c.trimmed)
            << (c.value ? c.value : "(unset)");
    }
    // The same padded value through the raw reader keeps both blanks, so trimming belongs to the
    // other function alone.
    vexa::test::ScopedEnv set("VEXA_TEST_TRIMMED_VALUE", " x ");
    EXPECT_EQ(vexa::environment_value("VEXA_TEST_TRIMMED_VALUE"), " x ") << "the raw value stays untouched";
}

}  // namespace
