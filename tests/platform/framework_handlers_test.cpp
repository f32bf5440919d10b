// The framework's handlers that need no running app: the path commands and
// the path text under them, driven the way the bridge drives them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/framework_handlers.hpp"
#include "platform/path_text.hpp"
#include "support/scoped_env.hpp"

namespace platform {
namespace {

using nlohmann::json;

const AppInfo kInfo{"Fixture App", "1.2.3", "org.example.fixture"};

CommandReply run(FrameworkHandler handler, const char* command, const json& args) {
    return handler({kInfo, nullptr, "main", command, args});
}

TEST(PathText, NormalisesJoinsAndSplits) {
    struct Case {
        const char* path;
        const char* normal;
        const char* parent;
        std::optional<std::string> name, extension;
    };
    const Case cases[] = {
        {"/a//b/../c/.", "/a/c", "/a", "c", std::nullopt},
        {"a/./b.tar.gz", "a/b.tar.gz", "a", "b.tar.gz", "gz"},
        {"../x/../../y", "../../y", "../..", "y", std::nullopt},
        {"/../..", "/", "/", std::nullopt, std::nullopt},
        {"", ".", ".", std::nullopt, std::nullopt},
        {"/home/u/.profile", "/home/u/.profile", "/home/u", ".profile", std::nullopt},
        {"notes.", "notes.", ".", "notes.", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalize_path(c.path), c.normal) << c.path;
        EXPECT_EQ(path_parent(c.path), c.parent) << c.path;
        EXPECT_EQ(path_file_name(c.path), c.name) << c.path;
        EXPECT_EQ(path_extension(c.path), c.extension) << c.path;
    }
    const std::vector<std::string> parts = {"/srv", "", "data/", "../logs", "today.log"};
    EXPECT_EQ(join_paths(parts), "/srv/logs/today.log");
    EXPECT_EQ(resolve_paths(std::vector<std::string>{"a", "/b", "c/../d"}, "/work"), "/b/d");
    EXPECT_EQ(resolve_paths(std::vector<std::string>{"a", ".."}, "/work"), "/work");
    EXPECT_EQ(resolve_paths(std::vector<std::string>{}, "/work"), "/work");
}

TEST(PathText, DroppedFileUrisBecomeLocalPathsOrNothing) {
    struct Case {
        const char* uri;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"file:///home/u/my%20site", "/home/u/my site"},
        {"FILE://localhost/srv/app/", "/srv/app"},
        {"file:///a/./b/../c", "/a/c"},
        {"file:///caf%C3%A9", "/caf\xC3\xA9"},
        {"file://server/share", std::nullopt},
        {"file:relative", std::nullopt},
        {"https://example.com/x", std::nullopt},
        {"file:///a%00b", std::nullopt},
        {"file:///a%2", std::nullopt},
        {"file:///a%zz", std::nullopt},
        {"file:///a?x=1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(local_path_of_file_uri(c.uri), c.path) << c.uri;
}

TEST(PathCommands, AnswerTheFoldersOfTheUserAndTheApp) {
    vexa::test::ScopedEnv home("HOME", "/home/tester");
    vexa::test::ScopedEnv data("XDG_DATA_HOME", "/xdg/data");
    vexa::test::ScopedEnv config("XDG_CONFIG_HOME", "relative/ignored");
    vexa::test::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    vexa::test::ScopedEnv bin("XDG_BIN_HOME", nullptr);
    struct Case {
        json args;
        bool ok;
        std::string text;
    };
    const Case cases[] = {
        {{{"directory", 14}}, true, "\"/xdg/data/org.example.fixture\""},
        {{{"directory", 13}, {"path", "a/../b.json"}}, true, "\"/home/tester/.config/org.example.fixture/b.json\""},
        {{{"directory", 17}}, true, "\"/xdg/data/org.example.fixture/logs\""},
        {{{"directory", 19}}, true, "\"/xdg/bin\""},
        {{{"directory", 21}}, true, "\"/home/tester\""},
        {{{"directory", 22}}, false, "plugin:path|resolve_directory: that base folder is not known on this system"},
        {{{"directory", 99}}, false, "plugin:path|resolve_directory: that base folder is not known on this system"},
        {{{"directory", "Home"}}, false, "plugin:path|resolve_directory: directory must be a base folder number"},
        {{{"directory", 21}, {"path", "/etc"}},
         false,
         "plugin:path|resolve_directory: path must be relative to the base folder"},
    };
    for (const Case& c : cases) {
        const CommandReply reply = run(framework::path_resolve_directory, "plugin:path|resolve_directory", c.args);
        EXPECT_EQ(reply.ok, c.ok) << c.args.dump();
        EXPECT_EQ(reply.text, c.text) << c.args.dump();
    }
}

TEST(PathCommands, WorkOnPathText) {
    struct Case {
        FrameworkHandler handler;
        const char* command;
        json args;
        bool ok;
        std::string text;
    };
    const Case cases[] = {
        {framework::path_normalize, "plugin:path|normalize", {{"path", "/a/./b/../c"}}, true, "\"/a/c\""},
        {framework::path_join, "plugin:path|join", {{"paths", {"/a", "b", "../c"}}}, true, "\"/a/c\""},
        {framework::path_join,
         "plugin:path|join",
         {{"paths", {"/a", 5}}},
         false,
         "plugin:path|join: paths must be a list of texts"},
        {framework::path_dirname, "plugin:path|dirname", {{"path", "/a/b.txt"}}, true, "\"/a\""},
        {framework::path_extname, "plugin:path|extname", {{"path", "/a/b.txt"}}, true, "\"txt\""},
        {framework::path_extname,
         "plugin:path|extname",
         {{"path", "/a/b"}},
         false,
         "plugin:path|extname: the path has no extension"},
        {framework::path_basename, "plugin:path|basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}, true, "\"b\""},
        {framework::path_basename,
         "plugin:path|basename",
         {{"path", "/"}},
         false,
         "plugin:path|basename: the path has no file name"},
        {framework::path_is_absolute, "plugin:path|is_absolute", {{"path", "a/b"}}, true, "false"},
        {framework::path_resolve, "plugin:path|resolve", {{"paths", {"/x", "y"}}}, true, "\"/x/y\""},
        {framework::path_normalize, "plugin:path|normalize", json::object(), false,
         "plugin:path|normalize: path must be a text"},
    };
    for (const Case& c : cases) {
        const CommandReply reply = run(c.handler, c.command, c.args);
        EXPECT_EQ(reply.ok, c.ok) << c.command << " " << c.args.dump();
        EXPECT_EQ(reply.text, c.text) << c.command << " " << c.args.dump();
    }
}

TEST(ApplicationCommands, AnswerTheAppInfoAndNeedAnAppForEvents) {
    EXPECT_EQ(run(framework::app_name, "plugin:app|name", json::object()).text, "\"Fixture App\"");
    EXPECT_EQ(run(framework::app_version, "plugin:app|version", json::object()).text, "\"1.2.3\"");
    EXPECT_EQ(run(framework::app_identifier, "plugin:app|identifier", json::object()).text, "\"org.example.fixture\"");
    const CommandReply version = run(framework::app_framework_version, "plugin:app|framework_version", json::object());
    EXPECT_TRUE(version.ok);
    EXPECT_EQ(version.text.front(), '"');
    const CommandReply emit = run(framework::event_emit, "plugin:event|emit", {{"event", ""}});
    EXPECT_EQ(emit.text, "plugin:event|emit: event must be a non-empty text");
}

}  // namespace
}  // namespace platform
