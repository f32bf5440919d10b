// Lives with the generated table (target vexa_asset_table), so code that only
// needs the lookup logic can link vexa_context without the bundle.
#include "context/embedded_assets.hpp"

namespace vexa::context {

EmbeddedAssets EmbeddedAssets::compiled() {
    std::vector<std::string> digests;
    for (auto d : compiled_script_digests()) digests.emplace_back(d);
    return EmbeddedAssets(compiled_asset_table(), std::move(digests));
}

}  // namespace vexa::context
