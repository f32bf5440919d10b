// Model and provider labels as the price table reads them, from the case
// table the pages' catalog lookup runs too.
#include <gtest/gtest.h>

#include "pricing/price_table.hpp"
#include "support/case_file.hpp"

namespace vexa::service {
namespace {

TEST(ModelLabels, ReadAsThePagesReadThem) {
    const auto table = test::read_case_file("web/runtime/catalog/label-cases.json");
    ASSERT_FALSE(table["cases"].empty());
    for (const auto& c : table["cases"])
        EXPECT_EQ(normalize_model_label(c["label"].get<std::string>()), c["key"].get<std::string>()) << c["label"];
}

}  // namespace
}  // namespace vexa::service
