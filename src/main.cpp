// Process entry of the desktop shell.
#include <cstdio>

#include "context/app_context.hpp"
#include "context/identity.hpp"

int main() {
    const auto ctx = vexa::context::build_app_context(vexa::context::EmbeddedAssets::compiled(),
                                                      vexa::context::build_identifier());
    std::fprintf(stderr, "[vexa-desktop] %s %s (%s): %zu embedded files\n", ctx.config.product_name.c_str(),
                 ctx.config.version_text.c_str(), ctx.config.identifier.c_str(), ctx.assets.entries().size());
    return 0;
}
