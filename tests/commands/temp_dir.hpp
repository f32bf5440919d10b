// A fresh folder under the system temp folder, removed with its content.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vexa::test {

class TempDir {
public:
    // mkdtemp replaces the X characters inside pattern's own buffer, so the string must be
    // writable. On failure it returns null and path_ stays empty.
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexa-commands-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        path_ = made ? made : "";
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // The temporary stream closes at the end of the statement, so the bytes can be read back at
    // once. Existing content is replaced.
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    // A missing file reads as "", the same as an empty one; use exists() to tell them apart.
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
    bool empty() const { return std::filesystem::is_empty(path_); }

private:
    std::string path_;
};

}  // namespace vexa::test
