/*
 * Checks the PIN first and, only on an Ok outcome, reads the requested live key in one read
 * transaction.
 */
#include "vault/key_reveal.hpp"

#include "storage/provider_keys.hpp"
#include "vault/credential_store.hpp"

namespace vexa::service {

Result<KeyReveal> reveal_live_key(PinGuard& pins, Database& db, const SecretBox& box, const KeyRevealAsk& ask) {
    KeyReveal reveal;
    reveal.pin = pins.verify(ask.pin);
    // A refusal is a normal return with key empty, not an error Result.
    if (reveal.pin.outcome != PinOutcome::Ok) return reveal;
    VEXA_ASSIGN_OR_RETURN(reveal.key, db.read([&](Tx& tx) -> Result<std::optional<std::string>> {
        if (!ask.project.empty()) return load_provider_key(tx, box, AppMode::Live, ask.project, ask.provider);
        return active_secret(tx, box, AppMode::Live, ask.provider);
    }));
    return reveal;
}

}  // namespace vexa::service
