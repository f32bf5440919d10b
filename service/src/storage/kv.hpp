// Small documents kept as JSON text: per app mode under a name space
// ("settings", "sandbox", ...), or for the whole device. Call inside
// Database::read / write.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_mode.hpp"
#include "storage/database.hpp"

namespace vexa::service {

Result<std::optional<std::string>> mode_document_get(Tx& tx, AppMode mode, std::string_view space,
                                                     std::string_view name);
// Every (name, value) of one mode's space, in name order.
Result<std::vector<std::pair<std::string, std::string>>> mode_documents_list(Tx& tx, AppMode mode,
                                                                             std::string_view space);
Result<void> mode_document_put(Tx& tx, AppMode mode, std::string_view space, std::string_view name,
                               std::string_view value);
// Answers whether a document was there.
Result<bool> mode_document_delete(Tx& tx, AppMode mode, std::string_view space, std::string_view name);
Result<void> mode_documents_clear(Tx& tx, AppMode mode, std::string_view space);

Result<std::optional<std::string>> device_value_get(Tx& tx, std::string_view name);
Result<void> device_value_put(Tx& tx, std::string_view name, std::string_view value);
Result<void> device_value_delete(Tx& tx, std::string_view name);

// Seconds since the epoch, the time stamp stored beside rows.
std::int64_t unix_now();

}  // namespace vexa::service
