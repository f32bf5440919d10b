/*
 * Asks the kernel over a netlink socket for its listening TCP sockets and returns those on one
 * port. read_listening_sockets opens the socket and, for IPv4 and then IPv6, sends a dump request
 * with ask and reads the whole answer with collect, which appends to a shared row list. A failure
 * at any step discards the rows gathered so far, so a caller gets either both families or an
 * error.
 */
#include "windows_runtime/listening_sockets.hpp"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <cerrno>
#include <cstring>

#include "support/unique_fd.hpp"

namespace vexa::windows_runtime {

namespace {

constexpr std::uint32_t kListenState = 10;  // TCP_LISTEN in the kernel's numbering

bool accepts_ipv4_loopback(const inet_diag_msg& msg) {
    const auto* words = msg.id.idiag_src;
    // The address words are in network byte order, hence htonl on the constants. IPv4 uses only
    // the first word.
    if (msg.idiag_family == AF_INET) return words[0] == htonl(INADDR_ANY) || words[0] == htonl(INADDR_LOOPBACK);
    // [::] (dual-stack unless V6ONLY), [::ffff:127.0.0.1] and [::ffff:0.0.0.0].
    if (words[0] != 0 || words[1] != 0) return false;
    if (words[2] == 0 && words[3] == 0) return true;
    return words[2] == htonl(0xFFFF) && (words[3] == htonl(INADDR_ANY) || words[3] == htonl(INADDR_LOOPBACK));
}

Result<void> ask(int fd, std::uint8_t family) {
    struct {
        nlmsghdr header;
        inet_diag_req_v2 body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // The dump flag asks for every matching socket instead of looking up a single one.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.body.sdiag_family = family;
    request.body.sdiag_protocol = IPPROTO_TCP;
    // The states form a bit mask: 1 << 10 is 1024, which selects listening sockets alone. The port
    // in the request stays zero, so collect has to filter by port.
    request.body.idiag_states = 1u << kListenState;
    sockaddr_nl kernel{};
    // nl_pid stays 0, which addresses the kernel itself.
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return fail(os_error("sock_diag send", errno));
    return ok();
}

// Reads the dump's answers until its end, keeping the rows of `port`.
Result<void> collect(int fd, std::uint16_t port, std::vector<ListenerRow>& rows) {
    // Headers are read in place through casts, so the buffer needs their alignment.
    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // The receive timeout set in read_listening_sockets ends up here too, as EAGAIN.
            return fail(os_error("sock_diag receive", errno));
        }
        // The message walk of NLMSG_OK / NLMSG_NEXT, without their C casts.
        std::size_t at = 0;
        const auto size = static_cast<std::size_t>(got);
        while (size - at >= sizeof(nlmsghdr)) {
            const auto* header = reinterpret_cast<const nlmsghdr*>(buffer + at);
            if (header->nlmsg_len < sizeof(nlmsghdr) || header->nlmsg_len > size - at) break;
            const char* payload = buffer + at + NLMSG_HDRLEN;
            const std::size_t length = header->nlmsg_len;
            at += (length + NLMSG_ALIGNTO - 1) & ~std::size_t{NLMSG_ALIGNTO - 1};
            // A dump can span several datagrams, and only this message marks it as complete.
            // Returning earlier could miss listeners.
            if (header->nlmsg_type == NLMSG_DONE) return ok();
            if (header->nlmsg_type == NLMSG_ERROR) {
                if (length < NLMSG_HDRLEN + sizeof(nlmsgerr)) return fail(os_error("sock_diag", EIO));
                const auto* error = reinterpret_cast<const nlmsgerr*>(payload);
                // The kernel sends a negated errno, so -2 is reported as ENOENT. A 0 would be an
                // acknowledgement, which was not requested, and counts as EIO.
                return fail(os_error("sock_diag", error->error < 0 ? -error->error : EIO));
            }
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || length < NLMSG_HDRLEN + sizeof(inet_diag_msg)) continue;
            const auto* msg = reinterpret_cast<const inet_diag_msg*>(payload);
            // The port arrives in network byte order and is converted before the comparison.
            if (ntohs(msg->id.idiag_sport) != port || msg->idiag_state != kListenState) continue;
            ListenerRow row;
            row.listening = true;
            row.loopback_or_wildcard = accepts_ipv4_loopback(*msg);
            row.port = port;
            row.inode = msg->idiag_inode;
            rows.push_back(row);
        }
        // An empty datagram carries no end marker, so it is an error and not a finished dump.
        if (got == 0) return fail(os_error("sock_diag receive", EIO));
    }
}

}  // namespace

Result<std::vector<ListenerRow>> read_listening_sockets(std::uint16_t port) {
    UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!fd) return fail(os_error("sock_diag socket", errno));
    // The kernel answers at once; a silent one must not hold start-up.
    timeval limit{1, 0};
    (void)::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::vector<ListenerRow> rows;
    // Each dump is read to its end before the next request goes out, because a netlink socket runs
    // one dump at a time and leftover answers would be taken for the next family's.
    for (std::uint8_t family : {std::uint8_t{AF_INET}, std::uint8_t{AF_INET6}}) {
        VEXA_TRY(ask(fd.get(), family));
        VEXA_TRY(collect(fd.get(), port, rows));
    }
    return rows;
}

}  // namespace vexa::windows_runtime
