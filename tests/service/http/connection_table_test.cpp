// Caps and who makes room: only waiting connections are pushed out, the
// oldest first, and a peer at its own cap pushes out only its own.
#include <gtest/gtest.h>

#include "http/connection_table.hpp"

namespace vexa::service {
namespace {

TEST(ConnectionTable, BelowTheCapsEveryoneIsAdmitted) {
    ConnectionTable t({4, 2});
    t.add(1, "a");
    t.add(2, "b");
    auto admission = t.admit("a");
    EXPECT_TRUE(admission.admitted);
    EXPECT_FALSE(admission.evict);
}

TEST(ConnectionTable, AtThePeerCapTheNewcomerReplacesThatPeersOldestWaitingConnection) {
    ConnectionTable t({10, 3});
    t.add(1, "a");
    t.add(2, "b");
    t.add(3, "a");
    t.add(4, "a");
    t.set_waiting(1, false);  // answering a request: never pushed out
    auto admission = t.admit("a");
    ASSERT_TRUE(admission.admitted);
    EXPECT_EQ(admission.evict, 3u);
    EXPECT_FALSE(t.admit("b").evict);  // another peer is not held to a's cap
}

TEST(ConnectionTable, AtTheGlobalCapTheOldestWaitingConnectionOfAnyPeerMakesRoom) {
    ConnectionTable t({3, 3});
    t.add(1, "a");
    t.add(2, "b");
    t.add(3, "c");
    t.set_waiting(1, false);
    t.set_waiting(1, true);  // waiting again: now the newest
    EXPECT_EQ(t.admit("d").evict, 2u);
}

TEST(ConnectionTable, WhenEveryConnectionIsBusyTheNewcomerIsRefused) {
    ConnectionTable t({2, 2});
    t.add(1, "a");
    t.add(2, "a");
    t.set_waiting(1, false);
    t.set_waiting(2, false);
    auto admission = t.admit("a");
    EXPECT_FALSE(admission.admitted);
    EXPECT_FALSE(admission.evict);
}

TEST(ConnectionTable, RemovedConnectionsFreeTheirPeersPlace) {
    ConnectionTable t({4, 1});
    t.add(1, "a");
    t.remove(1);
    EXPECT_EQ(t.held_by("a"), 0u);
    EXPECT_EQ(t.size(), 0u);
    EXPECT_FALSE(t.admit("a").evict);
}

}  // namespace
}  // namespace vexa::service
