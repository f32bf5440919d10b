// What git says about a folder, read with the git program itself (an
// argument vector, no shell, a short time-out, nothing from the user's
// configuration that would run programs). Every answer may be unknown: no git
// program, not a git project, or too slow.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vexa::agent_activity {

struct ProgramOutput {
    int exit_code = -1;  // -1: could not run, or killed at the time-out
    std::string out;     // stdout, at most 64 KiB
};

// Runs argv[0] (looked up on PATH) with stdin from /dev/null and stderr
// dropped; kills it at the time-out.
ProgramOutput run_program(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

struct GitFacts {
    std::optional<std::string> top;  // work-tree top folder
    std::optional<std::string> branch, head, head_subject;
};

// True for an absolute path naming an existing folder; git runs nowhere else.
bool is_absolute_folder(const std::string& dir);

// The first line git prints for these arguments in that folder; nothing for
// a folder that is not absolute and existing (git is then not run at all).
std::optional<std::string> git_line(const std::string& dir, const std::vector<std::string>& args);
GitFacts git_facts(const std::string& dir);

// Where a folder sits in git and its HEAD commit, from one git process (an
// event is placed with it as it is stored).
struct GitPlace {
    std::optional<std::string> top;   // work-tree top folder
    std::optional<std::string> head;  // empty for a project without commits
};
GitPlace git_place(const std::string& dir);
// The subject line of one commit.
std::optional<std::string> git_subject(const std::string& dir, const std::string& commit);

}  // namespace vexa::agent_activity
