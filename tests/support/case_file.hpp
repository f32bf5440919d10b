// The case tables the C++ and the page tests share: JSON files beside the
// page modules they describe, read here from the source tree.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace vexa::test {

// The parsed file at `relative` under the source tree; throws (failing the
// test) when it is missing or not JSON.
inline nlohmann::json read_case_file(const std::string& relative) {
    std::ifstream in(std::string(VEXA_SOURCE_DIR) + "/" + relative, std::ios::binary);
    if (!in) throw std::runtime_error("case file missing: " + relative);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

}  // namespace vexa::test
