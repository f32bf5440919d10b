/*
 * Moves inbox files into the store from a worker thread and on direct request. Both ways go
 * through scan_now, whose mutex lets one pass run at a time; each pass drains the folder through
 * store_file, which adds the git top folder and HEAD to the event. The worker sleeps in poll until
 * the stop eventfd, an inotify notice or the scan interval wakes it.
 */
#include "agent_activity/ingest.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <map>

#include "agent_activity/git_probe.hpp"
#include "agent_activity/text_rules.hpp"

namespace vexa::agent_activity {

namespace {

constexpr int kScanEveryMs = 2000;

// Where each folder sits in git, read once per folder in one pass: a backlog
// of events from one project costs one git process, not one per event.
using PlaceCache = std::map<std::string, GitPlace>;

Result<Taken> store_file(AgentStore& store, PlaceCache& places, const nlohmann::json& file) {
    auto event = event_from_json(file);
    if (!event) return Taken::Rejected;
    std::string root = event->cwd, head;
    if (event->kind != "test") {
        // An empty answer is cached too, so a folder outside git is also asked about once per
        // pass.
        auto it = places.find(event->cwd);
        if (it == places.end()) it = places.emplace(event->cwd, git_place(event->cwd)).first;
        if (it->second.top) root = *it->second.top;
        if (it->second.head) head = *it->second.head;
    }
    // A store error is passed up as an error and not as Rejected, which makes drain_inbox leave
    // the file in place.
    VEXA_TRY(store.record(*event, root, head));
    return Taken::Stored;
}

}  // namespace

AgentIngest::AgentIngest(std::string inbox, AgentStore& store) : inbox_(std::move(inbox)), store_(store) {}

AgentIngest::~AgentIngest() {
    // Not joinable when start was not called or failed; stop_fd_ may then hold nothing to write
    // to.
    if (worker_.joinable()) {
        std::uint64_t one = 1;
        (void)::write(stop_fd_.get(), &one, sizeof one);
        worker_.join();
    }
}

bool AgentIngest::start() {
    if (!ensure_private_folder(inbox_)) return false;
    stop_fd_ = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!stop_fd_) return false;
    worker_ = std::thread([this] { run(); });
    return true;
}

InboxCounts AgentIngest::scan_now() {
    std::lock_guard lock(scan_mu_);
    // Lives for one pass only, since HEAD may move between passes.
    PlaceCache places;
    return drain_inbox(inbox_,
                       [this, &places](const nlohmann::json& file) { return store_file(store_, places, file); });
}

void AgentIngest::run() {
    // The watch is set before the first scan, so a file that arrives during that scan still wakes
    // the loop.
    UniqueFd watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (watch) (void)::inotify_add_watch(watch.get(), inbox_.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    (void)prune_rejected(inbox_, now_ms());  // what earlier runs set aside
    (void)scan_now();                        // what arrived while the service was down
    for (;;) {
        // poll ignores a descriptor of -1, so without inotify the interval alone drives the scans.
        pollfd fds[2] = {{stop_fd_.get(), POLLIN, 0}, {watch ? watch.get() : -1, POLLIN, 0}};
        int n = ::poll(fds, 2, kScanEveryMs);
        if (n > 0 && (fds[0].revents & POLLIN)) return;
        if (n > 0 && (fds[1].revents & POLLIN)) {
            char buf[4096];
            // The notices are thrown away: the scan lists the whole folder anyway.
            while (::read(watch.get(), buf, sizeof buf) > 0) {}
        }
        (void)scan_now();
    }
}

}  // namespace vexa::agent_activity
