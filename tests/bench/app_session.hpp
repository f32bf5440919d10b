// The real desktop app under a benchmark: the test shell (the production
// shell's code with an isolated identity of its own and the automation
// channel) installed beside the real backend in a fresh home, started, and
// read through the automation channel. Times are wall-clock milliseconds
// since the epoch, the clock the pages' own performance.timeOrigin uses.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/child.hpp"
#include "support/result.hpp"

namespace bench {

// The six surfaces, main first.
inline const std::vector<std::string> kSurfaceLabels = {"main", "cockpit", "cockpit-mini",
                                                        "halo", "ghost",   "assistant"};

// Whether the desktop asks for reduced motion: GTK's animation setting, which
// the pages read as prefers-reduced-motion.
enum class DesktopMotion { Allowed, Reduced };

struct AppLaunch {
    std::string shell;                   // the built test shell (its job keeper program beside it)
    std::string backend;                 // the built backend, placed in binaries/ beside the shell
    std::vector<std::string> extra_env;  // "NAME=value", added to the bench's own environment
    DesktopMotion motion = DesktopMotion::Allowed;
};

// GTK's own settings file in a fresh XDG config folder; Reduced turns the
// desktop's animations off. Shared with the bare program's runs.
void write_gtk_motion_setting(const std::string& config_home, DesktopMotion motion);

double epoch_ms();

class AppSession {
public:
    // Installs into a fresh temporary home and starts the shell; `exec_ms()`
    // is taken right before the spawn.
    static vexa::Result<AppSession> start(const AppLaunch& launch);
    AppSession(AppSession&& other) noexcept;
    AppSession& operator=(AppSession&&) = delete;
    ~AppSession();

    double exec_ms() const { return exec_ms_; }
    pid_t pid() const { return child_.pid(); }
    const std::string& data_dir() const { return data_dir_; }

    // The value's JSON text of an async function body run in a window.
    vexa::Result<std::string> eval(const std::string& label, const std::string& script,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Label -> shown, from the automation channel.
    vexa::Result<std::map<std::string, bool>> windows();

    // When the main page first showed text that needs the backend's first
    // answer (the Master PIN gate past its "Checking" state), taken at the
    // animation frame after the change.
    vexa::Result<double> main_first_data_ms(std::chrono::milliseconds limit);
    // When each surface's document finished loading (its load event's end).
    vexa::Result<std::map<std::string, double>> surfaces_loaded_ms(std::chrono::milliseconds limit);

    // Creates a Master PIN on the first-run gate as a user does (each digit
    // typed into its field, then again to confirm) and waits until the main
    // window's views show behind it.
    vexa::Result<void> create_pin_and_unlock();
    // Picks the app mode ("live", "showcase", "sandbox") in the top bar's
    // menu, then the view in the side bar, each once the page shows it.
    vexa::Result<void> choose_mode(const std::string& mode);
    vexa::Result<void> show_view(const std::string& view);
    // The main page's window size, "WIDTHxHEIGHT" in CSS pixels.
    vexa::Result<std::string> main_inner_size();

    // Asks for the main window's close with background monitoring on, so it
    // hides to the background as a user's close does; true once it is hidden.
    bool hide_main_window();

    // The shell's process tree (the backend is its child) and its detached
    // helper (the job keeper, which init adopted); the backend's id from the
    // launcher log.
    std::vector<pid_t> process_tree() const;
    std::optional<pid_t> backend_pid() const;
    std::string launcher_log() const;

private:
    AppSession(std::string home, std::string data_dir, std::string socket, Child child, double exec_ms)
        : home_(std::move(home)),
          data_dir_(std::move(data_dir)),
          socket_(std::move(socket)),
          child_(std::move(child)),
          exec_ms_(exec_ms) {}
    std::string home_;
    std::string data_dir_;
    std::string socket_;
    Child child_;
    double exec_ms_ = 0;
};

}  // namespace bench
