/*
 * Connects a project to the hook program by merging entries into its local Claude Code settings,
 * and takes them out again. Preview and install share one path: check the folder, open and
 * snapshot the settings, parse them, plan the merge; install then writes, adds an exclude line and
 * stores a row that remove and list work from. The snapshot's digest goes along with each write,
 * tying it to the contents the plan was made from. Refusals carry a short code as their message,
 * and remove_integration branches on one of them.
 */
#include "agent_activity/integrations.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>

#include "agent_activity/git_probe.hpp"
#include "agent_activity/inbox.hpp"
#include "agent_activity/safe_files.hpp"
#include "agent_activity/text_rules.hpp"
#include "support/atomic_file.hpp"

namespace vexa::agent_activity {

namespace {

constexpr const char* kSettingsFolder = ".claude";
constexpr const char* kSettingsName = "settings.local.json";

Unexpected refuse(const std::string& code) { return fail(ErrorKind::InvalidInput, code); }

// Resolves links and dots; the path must exist, or there is no answer.
std::optional<std::string> real_path(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

// "/a/b" gives "b". For "/" nothing follows the slash, so the path itself serves as the name.
std::string last_name(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? path : name;
}

Result<void> check_provider(const std::string& provider) {
    if (provider != "claude_code") return refuse("unknown_provider");
    return ok();
}

Result<Preset> check_preset(const std::string& word) {
    auto p = parse_preset(word.empty() ? "recommended" : word);
    if (!p) return refuse("unknown_preset");
    return *p;
}

// The state of a project's settings at one moment. The folders stay open, so later writes land in
// the folders that were examined even if a path is changed meanwhile.
struct OpenSettings {
    UniqueFd root;
    std::optional<UniqueFd> folder;  // .claude, when it exists
    FileSnapshot file;
};

Result<OpenSettings> open_settings(const std::string& root) {
    OpenSettings s;
    VEXA_ASSIGN_OR_RETURN(s.root, open_owned_folder(root));
    VEXA_ASSIGN_OR_RETURN(s.folder, open_child_folder(s.root.get(), kSettingsFolder));
    if (s.folder) {
        VEXA_ASSIGN_OR_RETURN(s.file, read_child_file(s.folder->get(), kSettingsName));
    } else {
        // Without the folder there is no file to read, yet the snapshot still gets a digest, so
        // that a preview of a fresh project has one to hand to install.
        s.file.digest = content_digest(s.file);
    }
    return s;
}

// A missing file counts as an empty object, while one that does not parse is refused; merging into
// a guess would lose what the user wrote.
Result<SettingsJson> parse_settings(const FileSnapshot& file) {
    if (!file.exists) return SettingsJson::object();
    SettingsJson j = SettingsJson::parse(file.bytes, nullptr, false);
    if (j.is_discarded() || !editable_settings(j)) return refuse("invalid_settings_json");
    return j;
}

// A gitignore pattern for exactly this path.
std::string ignore_pattern(const std::string& relative) {
    // The leading slash ties the pattern to the top of the work tree, and characters with a
    // meaning in patterns are escaped: "a*b/c" becomes "/a\*b/c".
    std::string out = "/";
    for (char c : relative) {
        if (c == '*' || c == '?' || c == '[' || c == '\\' || c == '!' || c == '#') out += '\\';
        out += c;
    }
    return out;
}

// Adds the settings file to the project's local exclude list once. The
// answer is the skipped reason, empty when the line is in place.
std::string add_exclude_line(const ProjectFolder& project) {
    // The common directory, and not the work tree's own, because linked work trees share one
    // info/exclude.
    auto common = git_line(project.root, {"rev-parse", "--git-common-dir"});
    if (!common) return "exclude_unavailable";
    // git may answer relative to the folder it ran in: ".git" for "/w/p" becomes "/w/p/.git".
    std::string dir = (*common)[0] == '/' ? *common : project.root + "/" + *common;
    auto real = real_path(dir);
    if (!real) return "exclude_unavailable";
    auto git_dir = open_owned_folder(*real);
    if (!git_dir) return "unsafe_exclude_file";
    auto info = open_or_make_child_folder(git_dir->get(), "info");
    if (!info) return "unsafe_exclude_file";
    auto file = read_child_file(info->get(), "exclude");
    if (!file) return "unsafe_exclude_file";

    // The project may lie below the top folder, and patterns count from the top: root "/w/p/sub"
    // with top "/w/p" gives "sub", so the line starts with "/sub/.claude/". When both are equal,
    // rel is empty.
    std::string rel =
        project.root.size() > project.git_top.size() ? project.root.substr(project.git_top.size() + 1) : "";
    const std::string line = ignore_pattern((rel.empty() ? "" : rel + "/") + kSettingsFolder + "/" + kSettingsName);
    std::size_t at = 0;
    // Whole lines are compared, with a closing carriage return ignored. The last piece may lack a
    // newline; it is compared too before the loop ends.
    while (at <= file->bytes.size()) {
        auto end = file->bytes.find('\n', at);
        std::string l = file->bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l == line) return {};
        if (end == std::string::npos) break;
        at = end + 1;
    }
    std::string bytes = file->bytes;
    // Without this the new pattern would be glued to an unfinished last line and change that one.
    if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
    bytes += line + "\n";
    auto w = replace_child_file(info->get(), "exclude", bytes, file->exists ? file->mode : 0644, file->digest);
    if (!w) {
        // Codes that start with "unsafe_" are folded into one reason; other failures, such as a
        // file changed meanwhile, count as a failed update.
        const std::string code = failure_code(w.error());
        return code.rfind("unsafe_", 0) == 0 ? "unsafe_exclude_file" : "exclude_update_failed";
    }
    return {};
}

// A statusLine set anywhere Claude Code reads for this project: the local
// settings file (its parsed form), the project's shared settings, the
// user's own settings. The answer is where one was found.
std::optional<std::string> other_status_line(const IntegrationSetup& setup, const ProjectFolder& project,
                                             const OpenSettings& open, const SettingsJson& local) {
    // The places are tried in a fixed order and the first hit is reported. The local settings come
    // in parsed, before our own entries are merged.
    if (has_other_status_line(local)) return project.root + "/" + kSettingsFolder + "/" + kSettingsName;
    auto has = [](const std::string& bytes) {
        SettingsJson j = SettingsJson::parse(bytes, nullptr, false);
        // A file that does not parse counts as having no status line; it is only looked at here,
        // so it does not stop the plan.
        return !j.is_discarded() && has_other_status_line(j);
    };
    if (open.folder) {
        if (auto shared = read_child_file(open.folder->get(), "settings.json");
            shared && shared->exists && has(shared->bytes))
            return project.root + "/" + kSettingsFolder + "/settings.json";
    }
    if (!setup.user_settings_file.empty()) {
        if (auto user = read_file(setup.user_settings_file, kSettingsFileBytes); user && has(*user))
            return setup.user_settings_file;
    }
    return std::nullopt;
}

struct StatusLinePlan {
    SettingsJson merged;
    Json answer;
};

// Builds the settings to write and the report on the status line together, so preview and install
// cannot disagree. The hooks go in for each choice; the status line goes in only when it is
// offered and none was found.
StatusLinePlan plan_with_status_line(const IntegrationSetup& setup, const ProjectFolder& project,
                                     const OpenSettings& open, SettingsJson local, Preset preset,
                                     StatusLineChoice choice) {
    // Must come before the merge, which moves local away.
    auto found = other_status_line(setup, project, open, local);
    SettingsJson merged = with_our_hooks(std::move(local), setup.hooks, preset);
    const char* state = "not_requested";
    if (choice == StatusLineChoice::Offer) {
        if (found) {
            state = "kept_yours";
        } else {
            merged = with_our_status_line(std::move(merged), setup.hooks);
            state = "added";
        }
    }
    return {std::move(merged), Json{{"state", state},
                                    {"found_in", found ? Json(*found) : Json(nullptr)},
                                    {"command", status_line_command(setup.hooks)}}};
}

Json answer_base(const ProjectFolder& project) {
    return Json{{"ok", true},
                {"available", true},
                {"provider", "claude_code"},
                {"project_root", project.root},
                {"project_name", project.name},
                {"settings_path", project.root + "/" + kSettingsFolder + "/" + kSettingsName}};
}

}  // namespace

// Accepts a folder inside a git work tree and answers its resolved path. The root may be a
// subfolder of the project; git_top then names the folder above it.
Result<ProjectFolder> check_project_folder(const std::string& path) {
    if (path.empty() || path[0] != '/') return refuse("not_absolute");
    struct stat st {};
    auto real = real_path(path);
    if (!real || ::stat(real->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return refuse("not_a_directory");
    ProjectFolder p{*real, {}, last_name(*real)};
    if (auto top = git_line(p.root, {"rev-parse", "--show-toplevel"})) {
        // The top is resolved like the root, so that add_exclude_line can cut one from the front
        // of the other by length.
        auto real_top = real_path(*top);
        p.git_top = real_top ? *real_top : *top;
        return p;
    }
    // Without a usable git program, a .git entry in the folder itself still
    // marks a project.
    if (run_program({"git", "--version"}, std::chrono::milliseconds(2000)).exit_code != 0) {
        struct stat g {};
        if (::lstat((p.root + "/.git").c_str(), &g) == 0) {
            p.git_top = p.root;
            return p;
        }
    }
    return refuse("not_a_git_repo");
}

// Stops at the plan and writes no settings. The digest in the answer is the one to give to
// install_integration as expected_digest, so that what was shown is what gets installed.
Result<Json> preview_integration(const IntegrationSetup& setup, const std::string& provider, const std::string& path,
                                 const std::string& preset_word_in, StatusLineChoice status_line) {
    VEXA_TRY(check_provider(provider));
    VEXA_ASSIGN_OR_RETURN(Preset preset, check_preset(preset_word_in));
    if (!setup.hook_available) return refuse("ingest_disabled");
    VEXA_ASSIGN_OR_RETURN(auto project, check_project_folder(path));
    VEXA_ASSIGN_OR_RETURN(auto open, open_settings(project.root));
    VEXA_ASSIGN_OR_RETURN(auto settings, parse_settings(open.file));
    auto plan = plan_with_status_line(setup, project, open, std::move(settings), preset, status_line);
    Json a = answer_base(project);
    a["preset"] = preset_word(preset);
    // Taken from the snapshot, so it is true both when the folder is missing and when only the
    // file is.
    a["will_create"] = !open.file.exists;
    a["merged_json_text"] = settings_text(plan.merged);
    a["digest"] = open.file.digest;
    a["status_line"] = std::move(plan.answer);
    return a;
}

Result<Json> install_integration(const IntegrationSetup& setup, AgentStore& store, const std::string& provider,
                                 const std::string& path, const std::string& preset_word_in,
                                 StatusLineChoice status_line, const std::optional<std::string>& expected_digest) {
    VEXA_TRY(check_provider(provider));
    VEXA_ASSIGN_OR_RETURN(Preset preset, check_preset(preset_word_in));
    if (!setup.hook_available) return refuse("ingest_disabled");
    // The hooks will write into the inbox, so it is made ready before the project is touched.
    if (auto inbox = ensure_private_folder(setup.hooks.inbox); !inbox) return refuse("ingest_disabled");
    VEXA_ASSIGN_OR_RETURN(auto project, check_project_folder(path));
    VEXA_ASSIGN_OR_RETURN(auto open, open_settings(project.root));
    // Compared before anything is parsed or written. A caller that passes no digest skips this
    // check and installs over the current contents.
    if (expected_digest && *expected_digest != open.file.digest) return refuse("concurrent_modification");
    VEXA_ASSIGN_OR_RETURN(auto settings, parse_settings(open.file));
    auto plan = plan_with_status_line(setup, project, open, std::move(settings), preset, status_line);
    const std::string text = settings_text(plan.merged);
    // Noted before the folder is made, as open.folder is filled right after and could no longer
    // tell.
    const bool made_folder = !open.folder;
    if (!open.folder) {
        VEXA_ASSIGN_OR_RETURN(auto made, open_or_make_child_folder(open.root.get(), kSettingsFolder));
        open.folder = std::move(made);
    }
    // Installing again with the same result leaves the file alone. An existing file keeps its
    // mode; a new one is readable by its owner only.
    if (!open.file.exists || open.file.bytes != text)
        VEXA_TRY(replace_child_file(open.folder->get(), kSettingsName, text, open.file.exists ? open.file.mode : 0600,
                                    open.file.digest));
    // A failure here does not undo the install; the hooks work without the exclude line, and the
    // reason is passed on in the answer.
    const std::string skipped = add_exclude_line(project);
    const std::int64_t now = now_ms();
    // The snapshot is not read again after the write, so !open.file.exists still says whether this
    // call created the file. remove_integration uses both flags to decide what it may delete.
    VEXA_TRY(store.save_integration(
        Integration{provider, project.root, preset_word(preset), now, !open.file.exists, made_folder}));
    Json a = answer_base(project);
    a["preset"] = preset_word(preset);
    a["state"] = "connected";
    a["status_line"] = std::move(plan.answer);
    a["installed_at"] = iso_utc(now);
    a["exclude_skipped_reason"] = skipped.empty() ? Json(nullptr) : Json(skipped);
    return a;
}

// Takes out our entries and leaves the rest of the settings, then forgets the row. The row goes
// last: if the file cannot be changed, the error returns first and the project stays listed for
// another try.
Result<Json> remove_integration(AgentStore& store, const std::string& provider, const std::string& path) {
    VEXA_TRY(check_provider(provider));
    if (path.empty() || path[0] != '/') return refuse("not_absolute");
    auto project = check_project_folder(path);
    if (!project) {
        // A folder that is gone has no hooks left to remove; forget it.
        if (project.error().message == "not_a_directory") {
            VEXA_TRY(store.remove_integration(provider, path));
            return Json{{"ok", true}, {"available", true}, {"removed", false}};
        }
        return fail(project.take_error());
    }
    VEXA_ASSIGN_OR_RETURN(auto open, open_settings(project->root));
    // Read before the row is deleted further down; it may be empty, and then nothing is known
    // about who made the file, so the file is never deleted.
    VEXA_ASSIGN_OR_RETURN(auto made, store.integration(provider, project->root));
    bool removed = false;
    if (open.file.exists) {
        VEXA_ASSIGN_OR_RETURN(auto settings, parse_settings(open.file));
        SettingsJson kept = without_our_hooks(settings);
        // The file is deleted only if connecting created it and nothing is left in it. If the user
        // added a key since, the other branch writes the file back without our entries.
        if (made && made->created_settings && kept.is_object() && kept.empty()) {
            // Connecting made this file and only our entries were in it.
            VEXA_TRY(remove_child_file(open.folder->get(), kSettingsName, open.file.digest));
            // Only an empty folder goes; anything else the user put there stays.
            if (made->created_folder) (void)::unlinkat(open.root.get(), kSettingsFolder, AT_REMOVEDIR);
            removed = true;
        } else if (kept != settings) {
            VEXA_TRY(replace_child_file(open.folder->get(), kSettingsName, settings_text(kept), open.file.mode,
                                        open.file.digest));
            removed = true;
        }
    }
    VEXA_TRY(store.remove_integration(provider, project->root));
    return Json{{"ok", true}, {"available", true}, {"project_root", project->root}, {"removed", removed}};
}

// Looks at each project's settings as they are now instead of trusting the stored row, so hooks
// edited by hand show up in the state. A project that cannot be read gets a state of its own and
// does not fail the list.
Result<Json> list_integrations(const IntegrationSetup& setup, AgentStore& store) {
    VEXA_ASSIGN_OR_RETURN(auto rows, store.integrations());
    Json list = Json::array();
    for (const auto& row : rows) {
        // Stays when the folder is refused for a reason other than a system error, or when the
        // settings do not parse.
        std::string state = "unreadable";
        // An unknown stored word falls back for the comparison only; the answer repeats the word
        // as stored.
        auto preset = parse_preset(row.preset).value_or(Preset::Recommended);
        if (auto open = open_settings(row.project_root)) {
            if (auto settings = parse_settings(open->file)) {
                // A missing file parses as an empty object, so existence is asked first to tell
                // "missing" from settings without hooks.
                state = open->file.exists ? hook_state(*settings, setup.hooks, preset) : "missing";
            }
        } else if (open.error().kind == ErrorKind::Os) {
            state = "missing";  // the folder is gone
        }
        list.push_back(Json{{"provider", row.provider},
                            {"project_root", row.project_root},
                            {"preset", row.preset},
                            {"state", state},
                            {"installed_at", iso_utc(row.installed_ms)}});
    }
    return Json{{"ok", true},
                {"available", true},
                {"platform_supported", true},
                {"ingest_enabled", setup.hook_available},
                {"integrations", list}};
}

// Gives a command that loads the hooks from a settings file of our own, so the project's files are
// not touched. The file is built from an empty object and named after the preset, so sessions with
// the same preset share it.
Result<Json> session_only_command(const IntegrationSetup& setup, const std::string& preset_word_in) {
    VEXA_ASSIGN_OR_RETURN(Preset preset, check_preset(preset_word_in));
    if (!setup.hook_available) return refuse("ingest_disabled");
    if (auto inbox = ensure_private_folder(setup.hooks.inbox); !inbox) return refuse("ingest_disabled");
    VEXA_TRY(ensure_private_folder(setup.sessions_dir));
    // Resolved only after the folder has been created, since realpath needs it to exist.
    auto sessions = real_path(setup.sessions_dir);
    if (!sessions) return refuse("ingest_disabled");
    VEXA_ASSIGN_OR_RETURN(auto dir, open_owned_folder(*sessions));
    const std::string name = std::string("claude-") + preset_word(preset) + ".json";
    VEXA_ASSIGN_OR_RETURN(auto current, read_child_file(dir.get(), name));
    const std::string text = settings_text(with_our_hooks(SettingsJson::object(), setup.hooks, preset));
    // An unchanged file is not written again, so asking repeatedly does not replace it under a
    // running session.
    if (!current.exists || current.bytes != text)
        VEXA_TRY(replace_child_file(dir.get(), name, text, 0600, current.digest));
    const std::string file = *sessions + "/" + name;
    return Json{{"ok", true},
                {"available", true},
                {"preset", preset_word(preset)},
                {"settings_path", file},
                {"command", "claude --settings " + shell_quote(file)}};
}

}  // namespace vexa::agent_activity
