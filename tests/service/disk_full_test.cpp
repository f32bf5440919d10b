// A store on a full disk: the write fails, says the disk is full (rather
// than that the store is unavailable, which sends the user looking for a
// fault that is not there), and nothing half-written stays behind. SQLite's
// page ceiling stands in for the disk: it fails the write with the same
// SQLITE_FULL a disk without room gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/http_reply.hpp"
#include "storage/database.hpp"
#include "storage/kv.hpp"
#include "support/temp_dir.hpp"

namespace vexa::service {
namespace {

TEST(DiskFull, AWriteWithNoRoomSaysTheDiskIsFullAndKeepsNothing) {
    vexa::test::TempDir dir("vexa-full");
    auto opened = Database::open(dir.file("vexa.db"));
    ASSERT_TRUE(opened) << opened.error().message;
    std::unique_ptr<Database> db = std::move(*opened);
    ASSERT_TRUE(db->write([](Tx& tx) { return mode_document_put(tx, AppMode::Live, "t", "small", "1"); }));
    // No page beyond those the file has now.
    ASSERT_TRUE(db->write([](Tx& tx) -> Result<void> {
        VEXA_ASSIGN_OR_RETURN(auto count, Statement::prepare(tx, "PRAGMA page_count"));
        VEXA_ASSIGN_OR_RETURN(bool row, count.step());
        if (!row) return fail(ErrorKind::Other, "no page count");
        const std::string sql = "PRAGMA max_page_count = " + std::to_string(count.integer(0));
        VEXA_ASSIGN_OR_RETURN(auto ceiling, Statement::prepare(tx, sql.c_str()));
        VEXA_ASSIGN_OR_RETURN(bool ignored, ceiling.step());
        (void)ignored;
        return ok();
    }));

    auto full =
        db->write([](Tx& tx) { return mode_document_put(tx, AppMode::Live, "t", "large", std::string(1 << 20, 'x')); });
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().os_code, ENOSPC) << full.error().message;
    Reply answer = reply_storage_failure(full.error());
    EXPECT_EQ(answer.status, 507);
    EXPECT_EQ(answer.body["detail"], kDiskFull);

    // What was stored before is there, and the refused write left nothing.
    auto read = db->read([](Tx& tx) -> Result<std::pair<bool, bool>> {
        VEXA_ASSIGN_OR_RETURN(auto small, mode_document_get(tx, AppMode::Live, "t", "small"));
        VEXA_ASSIGN_OR_RETURN(auto large, mode_document_get(tx, AppMode::Live, "t", "large"));
        return std::make_pair(small.has_value(), large.has_value());
    });
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->first);
    EXPECT_FALSE(read->second);

    // Any other failure keeps the plain message.
    Reply other = reply_storage_failure(make_error(ErrorKind::Other, "step: database is locked"));
    EXPECT_EQ(other.status, 500);
    EXPECT_EQ(other.body["detail"], "The local data store is unavailable.");
}

}  // namespace
}  // namespace vexa::service
