// Old stores kept in the source tree (tests/service/kept_stores/): the SQL
// text an earlier schema version's store dumped, loaded back into a file so
// an upgrade test starts from what that version really wrote.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vexa::test {

// Runs kept_stores/<name>.sql into the store file at `db_path`; a missing
// file or a statement the SQL engine refuses fails the test.
inline void load_kept_store_sql(const std::string& name, const std::string& db_path) {
    const std::string kept = std::string(VEXA_SOURCE_DIR) + "/tests/service/kept_stores/" + name + ".sql";
    std::ifstream sql_file(kept);
    ASSERT_TRUE(sql_file) << kept;
    std::stringstream sql;
    sql << sql_file.rdbuf();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_path.c_str(), &db), SQLITE_OK);
    const int loaded = sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr);
    const std::string error = sqlite3_errmsg(db);
    sqlite3_close(db);
    ASSERT_EQ(loaded, SQLITE_OK) << error;
}

}  // namespace vexa::test
