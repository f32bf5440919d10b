/*
 * Loads and saves the provider state of one app mode. A save takes the process-wide lock, reads
 * the stored state, lets reconcile_provider_state decide, and then refuses, asks the backend
 * before writing, or writes straight away. The lock is held through all of this, the backend
 * exchange included, so no other save in the process can come between reading the old state and
 * replacing it. Loads go straight to the file.
 */
#include "provider_limits/provider_state_store.hpp"

#include <mutex>

#include "app_state/api_base_state.hpp"
#include "app_state/app_mode.hpp"
#include "provider_limits/policy_revision.hpp"
#include "provider_limits/provider_state_file.hpp"
#include "provider_limits/reconcile.hpp"

namespace vexa::provider_limits {

namespace {

// One lock for all modes serialises every save: read, decide, validate,
// write. A save that fails by an exception while holding it leaves it
// broken, and every later save is refused; loads never take it.
struct WriterLock {
    std::mutex mutex;
    bool broken = false;  // guarded by mutex
};

// Created on first use and shared by every save in the process. Nothing resets broken, so it lasts
// until the process ends.
WriterLock& writer_lock() {
    static WriterLock lock;
    return lock;
}

// The write comes after every check, so a missing address, a host that is not local or a refusal
// leaves the stored file as it was.
Result<std::string> validate_and_write(const std::string& path, std::string_view mode, const Json& stored,
                                       const Json& state, const ValidationTarget& target) {
    if (!target.api_base) return fail(ErrorKind::Other, target.api_base_error);
    const auto address = app_state::parse_api_base(*target.api_base);
    if (!address) return fail(ErrorKind::InvalidInput, std::string(kValidationUrlUnavailable));
    if (address->host != "127.0.0.1" && address->host != "localhost") {
        return fail(ErrorKind::InvalidInput, std::string(kValidationNeedsLocalBackend));
    }
    VEXA_TRY(validate_limits_with_backend(address->port, mode, target.local_token, stored, state,
                                          target.backend_still_running, target.timeouts));
    VEXA_TRY(write_json_atomic(path, state));
    return limits_revision(state);
}

Result<std::string> save_locked(const std::string& data_dir, std::string_view mode, const Json& state,
                                const std::optional<std::string>& base_revision, const ValidationTarget& target) {
    // The path is built from the normalized mode, so without this check a misspelt mode could end
    // up in the file of a mode the caller did not name.
    if (!app_state::is_exact_mode_word(mode)) return fail(ErrorKind::InvalidInput, std::string(kInvalidSaveMode));
    const std::string path = provider_state_path(data_dir, mode);
    // A file that exists but cannot be read or parsed ends the save here and is not overwritten.
    // An absent file counts as a null state, whose limit subset is empty.
    VEXA_ASSIGN_OR_RETURN(std::optional<Json> stored_file, read_provider_state_file(path));
    const Json stored = stored_file ? std::move(*stored_file) : Json();

    ReconcileOutcome outcome = reconcile_provider_state(stored, state, base_revision);
    switch (outcome.kind) {
        case ReconcileKind::Conflict: return fail(ErrorKind::Other, std::string(kLimitsConflict));
        case ReconcileKind::ValidateIncoming: return validate_and_write(path, mode, stored, state, target);
        case ReconcileKind::WriteWithoutValidation:
            VEXA_TRY(write_json_atomic(path, outcome.state));
            return limits_revision(state);
    }
    // Reached only if kind holds none of the values above; it is then treated as a conflict and
    // nothing is written.
    return fail(ErrorKind::Other, std::string(kLimitsConflict));
}

}  // namespace

Json to_json(const ProviderStateWithRevision& loaded) {
    // Each inner pair starts with a string, so the library builds an object from this list and not
    // an array of arrays.
    return Json{{"policy_revision", loaded.policy_revision}, {"state", loaded.state}};
}

Result<Json> load_provider_state(const std::string& data_dir, std::string_view mode_text) {
    VEXA_ASSIGN_OR_RETURN(std::optional<Json> stored,
                          read_provider_state_file(provider_state_path(data_dir, mode_text)));
    return stored ? std::move(*stored) : Json();
}

Result<ProviderStateWithRevision> load_provider_state_with_revision(const std::string& data_dir,
                                                                    std::string_view mode_text) {
    VEXA_ASSIGN_OR_RETURN(Json state, load_provider_state(data_dir, mode_text));
    // Must come before the move below, which empties state. Both results stem from one read, so
    // the revision belongs to the state returned with it.
    std::string revision = limits_revision(state);
    return ProviderStateWithRevision{std::move(revision), std::move(state)};
}

Result<std::string> save_provider_state(const std::string& data_dir, std::string_view mode, const Json& state,
                                        const std::optional<std::string>& base_revision,
                                        const ValidationTarget& target) {
    WriterLock& lock = writer_lock();
    std::lock_guard guard(lock.mutex);
    if (lock.broken) return fail(ErrorKind::Other, std::string(kWriterLockUnavailable));
    try {
        return save_locked(data_dir, mode, state, base_revision, target);
    } catch (...) {
        // Only exceptions arrive here. A conflict or a refused validation is an ordinary returned
        // error and leaves later saves possible.
        lock.broken = true;
        return fail(ErrorKind::Other, std::string(kWriterLockUnavailable));
    }
}

}  // namespace vexa::provider_limits
