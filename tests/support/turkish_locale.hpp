// The process locale set to Turkish (tr_TR.UTF-8) for one scope, compiled
// into a temporary folder so no system locale is needed. Under it the C
// library's tolower('I') stays 'I', which is what locale-free code must not
// notice.
#pragma once

#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace vexa::test {

inline constexpr const char* kTurkishLocale = "tr_TR.UTF-8";

// The folder holding the compiled locale, made once per process.
inline const std::string& turkish_locale_folder() {
    static const TempDir folder("vexa-locale");
    static const bool compiled = [] {
        const std::string command = "localedef -i tr_TR -f UTF-8 '" + folder.file(kTurkishLocale) + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }();
    if (!compiled) throw std::runtime_error("localedef could not compile tr_TR.UTF-8");
    return folder.path();
}

class ScopedTurkishLocale {
public:
    ScopedTurkishLocale() : locpath_("LOCPATH", turkish_locale_folder()) {
        if (std::setlocale(LC_ALL, kTurkishLocale) == nullptr) throw std::runtime_error("tr_TR.UTF-8 did not load");
    }
    ~ScopedTurkishLocale() { std::setlocale(LC_ALL, "C"); }
    ScopedTurkishLocale(const ScopedTurkishLocale&) = delete;
    ScopedTurkishLocale& operator=(const ScopedTurkishLocale&) = delete;

private:
    ScopedEnv locpath_;
};

}  // namespace vexa::test
