/*
 * Turns the stored events of a session into the JSON the activity pages show. build_session folds
 * the events into a SessionView, which holds the item, the timeline and the labelled rows; the
 * overview uses just the item, while details_answer also renders the rows as a handoff text.
 * task_details first finds the project folder behind a task id, then reshapes the view of one of
 * its sessions. Folder facts come through GitFactsCache, whose map is guarded by its own mutex.
 */
#include "agent_activity/activity_views.hpp"

#include <cctype>
#include <set>

#include <sodium.h>

#include "agent_activity/agent_process.hpp"
#include "agent_activity/text_rules.hpp"
#include "support/ascii.hpp"

namespace vexa::agent_activity {

namespace {

constexpr std::size_t kOverviewSessions = 12;
constexpr std::size_t kSessionEvents = 500;
constexpr auto kGitKeep = std::chrono::seconds(5);

// Zero stands for a moment that was never seen, as in the counters of build_session, and is shown
// as null.
Json time_or_null(std::int64_t ms) { return ms > 0 ? Json(iso_utc(ms)) : Json(nullptr); }
Json text_or_null(const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); }
Json opt_or_null(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

// "/home/app" gives "app". A path that ends in a slash, or has none, is returned whole, so the
// name is not empty for a path that has text.
std::string last_name(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
}

// Anything but "codex" gets the second label; event_from_json admits just these two providers.
const char* provider_label(const std::string& provider) { return provider == "codex" ? "Codex CLI" : "Claude Code"; }

// The command that continues a session. Both folder and id are quoted for
// the shell, and an id that is not a plain token is not offered at all: the
// operator pastes this into a terminal.
bool is_plain_token(const std::string& s) {
    if (s.empty()) return false;
    // The unsigned type matters: std::isalnum is undefined for negative values, which a plain char
    // can hold for non-ASCII bytes.
    for (unsigned char c : s)
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    return true;
}

// A codex session, an id with other characters or an empty root gives "unavailable" and a null
// command, so the two fields agree.
Json resume_of(const std::string& provider, const std::string& root, const std::string& session_id) {
    const bool available = provider == "claude_code" && is_plain_token(session_id) && !root.empty();
    return Json{
        {"availability", available ? "available" : "unavailable"},
        {"command", available ? Json("cd " + shell_quote(root) + " && claude --resume " + shell_quote(session_id))
                              : Json(nullptr)},
        {"tested_with", nullptr}};
}

// The item is the JSON answer and the rows are the lines of the handoff text. The rows are kept
// apart from the item so that task_details can add to them before the text is made.
struct SessionView {
    Json item;
    Json timeline;
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> rows;  // label, (source, value)
};

// Needs at least one event, since it takes the last one for the ids and the folder. Events must
// come oldest first: later values overwrite earlier ones, and the heads are compared in sequence.
SessionView build_session(const std::vector<StoredEvent>& events, GitFactsCache& git) {
    const StoredEvent& last = events.back();
    std::int64_t started = 0, turn_start = 0, turn_end = 0, ended = 0, needs = 0, note_at = 0, agent_pid = 0,
                 agent_start = 0;
    std::string model, effort, pair, last_kind;
    // Points into the caller's events, so it is valid only while that vector lives unchanged.
    const AgentNote* note = nullptr;
    std::vector<std::string> heads;
    Json timeline = Json::array();
    std::int64_t last_event = 0;
    for (const auto& s : events) {
        const auto& e = s.event;
        // The start keeps the first event seen, while the other moments keep the latest, so a
        // session resumed with a second session_start still shows when it began.
        if (e.kind == "session_start" && started == 0) started = e.at_ms;
        if (e.kind == "turn_start") turn_start = e.at_ms;
        if (e.kind == "turn_end") turn_end = e.at_ms;
        if (e.kind == "session_end") ended = e.at_ms;
        if (e.kind == "needs_input") needs = e.at_ms;
        // Notes do not count as the last event: after a turn_end at 1000 and a note at 1200,
        // last_event stays 1000 and last_kind stays "turn_end".
        if (e.kind == "note" && e.note) {
            note = &*e.note;
            note_at = e.at_ms;
        } else {
            last_event = e.at_ms;
            last_kind = e.kind;
        }
        if (!e.model.empty()) model = e.model;
        if (!e.effort.empty()) effort = e.effort;
        // Set only when one event carries both. If one event names a model and another an effort,
        // both are shown as observed but the pair stays empty, because nothing shows they were
        // used together.
        if (!e.model.empty() && !e.effort.empty()) pair = e.model + " · " + e.effort;
        // The pid and its start are taken from the same hook event, so they describe one process
        // when they are checked below.
        if (e.agent_pid > 0 && e.source == "hook") {
            agent_pid = e.agent_pid;
            agent_start = e.agent_start;
        }
        // Only a change of head is recorded. Heads A, A, B, A are kept as A, B, A, which gives two
        // observed commits; the first head is just the starting point.
        if (!s.git_head.empty() && (heads.empty() || heads.back() != s.git_head)) {
            // Pushed before the event's own entry, so the commit stands ahead of the event that
            // revealed it, with the same time.
            if (!heads.empty())
                timeline.push_back(Json{{"at", iso_utc(e.at_ms)},
                                        {"kind", "commit_observed"},
                                        {"source_class", "local_git_observed"},
                                        {"summary_fields", {{"status", nullptr}, {"task", s.git_head.substr(0, 7)}}},
                                        {"receipt_id", s.receipt_id}});
            heads.push_back(s.git_head);
        }
        Json summary = {{"status", nullptr}, {"task", nullptr}};
        if (e.note) summary = {{"status", text_or_null(e.note->status)}, {"task", text_or_null(e.note->task)}};
        timeline.push_back(Json{{"at", iso_utc(e.at_ms)},
                                {"kind", e.kind == "note" ? "agent_note" : e.kind},
                                {"source_class", e.source == "agent" ? "agent_reported" : "hook_observed"},
                                {"summary_fields", summary},
                                {"receipt_id", s.receipt_id}});
    }
    // Reached when there were only notes: the last of them then serves as the last event, so the
    // kind is not left blank.
    if (last_event == 0) {
        last_event = last.event.at_ms;
        last_kind = last.event.kind;
    }
    const std::string root = last.project_root;
    GitFacts facts = git.facts(root);
    Json commits = Json::array();
    // Starts at 1 to skip the head the session began with. git_subject is called directly for each
    // head, outside the cache, so a long list costs more on every poll.
    for (std::size_t i = 1; i < heads.size(); ++i) {
        auto subject = git_subject(root, heads[i]);
        commits.push_back(Json{{"head", heads[i]}, {"subject", opt_or_null(subject)}});
    }
    const auto process = agent_process_state(agent_pid, agent_start);
    // Stays null when no note was recorded, so that differs from a note whose fields are empty.
    Json agent_state = nullptr;
    if (note) {
        agent_state = {{"status", text_or_null(note->status)}, {"at", iso_utc(note_at)},
                       {"done", text_or_null(note->done)},     {"left", text_or_null(note->left)},
                       {"why", text_or_null(note->why)},       {"next", text_or_null(note->next)},
                       {"model", text_or_null(note->model)},   {"effort", text_or_null(note->effort)},
                       {"pr", text_or_null(note->pr)},         {"checks", text_or_null(note->checks)}};
    }
    const std::string& session_id = last.event.session_id;
    SessionView v;
    // The type, id and related fields are those of a session; task_details overwrites them for a
    // task.
    v.item = Json{
        {"type", "session"},
        {"id", session_id},
        {"title", note && !note->task.empty() ? Json(note->task) : Json(nullptr)},
        {"provider", last.event.provider},
        {"project", {{"name", last_name(root)}, {"root", root}}},
        {"session",
         {{"session_id", session_id},
          {"started_at", time_or_null(started)},
          {"last_turn_start_at", time_or_null(turn_start)},
          {"last_turn_end_at", time_or_null(turn_end)},
          {"ended_at", time_or_null(ended)},
          {"last_needs_input_at", time_or_null(needs)},
          {"last_event_at", time_or_null(last_event)},
          {"last_event_kind", last_kind}}},
        {"agent_state", agent_state},
        {"process", {{"state", process_state_word(process)}, {"checked_at", iso_utc(now_ms())}}},
        {"git",
         {{"branch", opt_or_null(facts.branch)},
          {"head", opt_or_null(facts.head)},
          {"head_subject", opt_or_null(facts.head_subject)}}},
        {"commits_observed", commits},
        {"model_observed", text_or_null(model)},
        {"effort_observed", text_or_null(effort)},
        {"model_effort_pair", text_or_null(pair)},
        {"resume", resume_of(last.event.provider, root, session_id)},
        {"related", Json::array()},
    };
    v.timeline = std::move(timeline);
    // Drops a value that is_meaningful_text refuses, so the handoff text has no line for it, and
    // trims the others.
    auto row = [&](const char* label, const char* source, const std::string& value) {
        if (is_meaningful_text(value)) v.rows.push_back({label, {source, std::string(trim_ascii_whitespace(value))}});
    };
    // What the agent wrote, kept only where it states something.
    auto said = [&](const char* label, const std::string& value) {
        if (is_stated_by_agent(value)) row(label, "agent says", value);
    };
    row("Project", "hook", root);
    row("Provider", "hook", provider_label(last.event.provider));
    row("Branch", "git", facts.branch.value_or(""));
    row("HEAD", "git", facts.head ? facts.head->substr(0, 7) : "");
    row("Subject", "git", facts.head_subject.value_or(""));
    // Two commits, the second without a subject, read as "2 · abc1234 Fix build; def5678".
    if (!commits.empty()) {
        std::string seen = std::to_string(commits.size());
        for (std::size_t i = 0; i < commits.size(); ++i) {
            seen += i == 0 ? " · " : "; ";
            seen += commits[i]["head"].get<std::string>().substr(0, 7);
            if (commits[i]["subject"].is_string()) seen += " " + commits[i]["subject"].get<std::string>();
        }
        row("Commits seen", "git", seen);
    }
    // The fallback texts keep these lines in the handoff and say that the value is missing, where
    // a blank could be taken for an oversight.
    row("Model", "hook", model.empty() ? "Not reported by the hook" : model);
    row("Effort", "hook", effort.empty() ? "Not reported" : effort);
    row("Model + effort pair", "hook", pair.empty() ? "Not observed together" : pair);
    if (note) {
        said("Finished", note->done);
        said("Still to do", note->left);
        said("Why it stopped", note->why);
        said("Next step", note->next);
        said("Agent-reported model", note->model);
        said("Agent-reported effort", note->effort);
        said("PR", note->pr);
        said("Checks", note->checks);
    }
    row("Session id", "hook", session_id);
    row("Resume", "check", v.item["resume"]["availability"].get<std::string>() + " · version not reported");
    return v;
}

// The title is read from the item passed in, and the lines from the rows. A session without a task
// in its note gets the general title.
std::string handoff_markdown(const Json& item, const SessionView& v) {
    std::string title = item["title"].is_string() ? item["title"].get<std::string>() : "";
    if (title.empty()) title = "Agent handoff";
    std::string out = "# " + title + "\n\n";
    for (const auto& [label, sv] : v.rows) out += "- " + label + " (" + sv.first + "): " + sv.second + "\n";
    out += "\nBefore continuing, verify with git the current branch, HEAD, working tree and commits.\n";
    return out;
}

Json details_answer(Json item, const SessionView& v) {
    Json timeline = v.timeline;
    // Keeps the tail: of 230 entries the first 30 are dropped. The timeline can be longer than the
    // events read, since observed commits add entries.
    if (timeline.size() > 200) timeline.erase(timeline.begin(), timeline.end() - 200);
    // Must run before the item is moved into the answer, because it reads the title from it.
    std::string md = handoff_markdown(item, v);
    return Json{
        {"ok", true}, {"available", true}, {"item", std::move(item)}, {"handoff_markdown", md}, {"timeline", timeline}};
}

}  // namespace

GitFacts GitFactsCache::facts(const std::string& root) {
    {
        std::lock_guard lock(mu_);
        auto it = kept_.find(root);
        if (it != kept_.end() && std::chrono::steady_clock::now() - it->second.at < kGitKeep) return it->second.facts;
    }
    // Runs without the lock, so a slow git call does not hold up readers of other folders. Two
    // callers may both compute the same folder; the later one then overwrites the entry with its
    // own result.
    GitFacts f = git_facts(root);
    std::lock_guard lock(mu_);
    // Bounds the map without tracking age: it grows to at most 65 folders, and the next store
    // empties it first. Clearing costs only a fresh git read per folder.
    if (kept_.size() > 64) kept_.clear();
    kept_[root] = Kept{f, std::chrono::steady_clock::now()};
    return f;
}

std::string task_id_of_root(const std::string& root) {
    unsigned char out[8];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(root.data()), root.size(), nullptr, 0);
    return "project-" + hex_text(out, sizeof out);
}

Result<Json> activity_overview(AgentStore& store, GitFactsCache& git) {
    VEXA_ASSIGN_OR_RETURN(auto keys, store.recent_sessions(kOverviewSessions));
    Json items = Json::array();
    for (const auto& k : keys) {
        VEXA_ASSIGN_OR_RETURN(auto events, store.session_events(k.provider, k.session_id, kSessionEvents));
        // build_session must not get an empty list, so a session without events is left out of the
        // overview.
        if (events.empty()) continue;
        items.push_back(build_session(events, git).item);
    }
    return Json{{"ok", true}, {"available", true}, {"items", items}};
}

Result<std::optional<Json>> session_details(AgentStore& store, GitFactsCache& git, const std::string& provider,
                                            const std::string& session_id) {
    VEXA_ASSIGN_OR_RETURN(auto events, store.session_events(provider, session_id, kSessionEvents));
    // An empty result means the session is not recorded, which is kept apart from a store error.
    if (events.empty()) return std::optional<Json>{};
    auto v = build_session(events, git);
    return std::optional<Json>(details_answer(v.item, v));
}

Result<std::optional<Json>> task_details(AgentStore& store, GitFactsCache& git, const std::string& task_id) {
    // A task is the work in one project: its latest session, with the
    // project's other sessions as possibly related.
    VEXA_ASSIGN_OR_RETURN(auto keys, store.recent_sessions(200));
    std::string root;
    for (const auto& k : keys) {
        // One event per session is enough here, as only its folder is needed.
        VEXA_ASSIGN_OR_RETURN(auto events, store.session_events(k.provider, k.session_id, 1));
        if (!events.empty() && task_id_of_root(events.back().project_root) == task_id) {
            root = events.back().project_root;
            break;
        }
    }
    if (root.empty()) return std::optional<Json>{};
    // The first session returned supplies the details, and up to 19 others become the related
    // ones.
    VEXA_ASSIGN_OR_RETURN(auto in_root, store.sessions_in_root(root, 20));
    if (in_root.empty()) return std::optional<Json>{};
    VEXA_ASSIGN_OR_RETURN(auto events,
                          store.session_events(in_root[0].provider, in_root[0].session_id, kSessionEvents));
    if (events.empty()) return std::optional<Json>{};
    auto v = build_session(events, git);
    // The item and the rows must be changed before details_answer, which renders the handoff text
    // from them.
    v.item["type"] = "task";
    v.item["id"] = task_id;
    Json related = Json::array();
    for (std::size_t i = 1; i < in_root.size(); ++i)
        related.push_back(Json{{"title", "Session " + in_root[i].session_id.substr(0, 8)}});
    v.item["related"] = related;
    for (const auto& r : related)
        v.rows.push_back({"Possibly related tasks",
                          {"hook", r["title"].get<std::string>() + " (possibly the same task, not merged)"}});
    return std::optional<Json>(details_answer(v.item, v));
}

}  // namespace vexa::agent_activity
