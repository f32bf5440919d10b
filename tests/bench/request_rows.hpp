// Request rows written straight into a service's store (the insert trigger
// keeps the summary rows), spread over the last `days` days, with a few
// unknown costs and failed calls among them; the same rows for the same seed.
#pragma once

#include <string>

namespace bench {

bool fill_request_rows(const std::string& db_path, int rows, int days);

}  // namespace bench
