# The page bundle: Vite builds web/ into <build>/dist, the horizon art is
# rasterised from its vector drawings, and the whole folder becomes the asset
# table compiled into the shell (target vexa_asset_table).
find_program(VEXA_NPM npm REQUIRED)
pkg_check_modules(VEXA_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_check_modules(VEXA_BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
pkg_check_modules(VEXA_SODIUM REQUIRED IMPORTED_TARGET libsodium)

add_library(vexa_asset_pack STATIC tools/asset_pack.cpp)
target_include_directories(vexa_asset_pack PUBLIC ${PROJECT_SOURCE_DIR}/tools)
target_link_libraries(vexa_asset_pack PUBLIC PkgConfig::VEXA_BROTLI PkgConfig::VEXA_SODIUM)
vexa_own_code(vexa_asset_pack)
add_executable(vexa-embed-assets tools/embed_assets.cpp)
target_link_libraries(vexa-embed-assets PRIVATE vexa_asset_pack)
vexa_own_code(vexa-embed-assets)
add_executable(vexa-rasterize-svg tools/rasterize_svg.cpp)
target_link_libraries(vexa-rasterize-svg PRIVATE PkgConfig::VEXA_PIXBUF)
target_compile_options(vexa-rasterize-svg PRIVATE -Wno-old-style-cast)

set(VEXA_DIST_DIR ${PROJECT_BINARY_DIR}/dist)
set(VEXA_ASSETS_GEN ${PROJECT_BINARY_DIR}/generated/assets)
file(GLOB_RECURSE vexa_web_sources CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/web/*.ts ${PROJECT_SOURCE_DIR}/web/*.tsx ${PROJECT_SOURCE_DIR}/web/*.html
     ${PROJECT_SOURCE_DIR}/web/*.svg ${PROJECT_SOURCE_DIR}/web/*.json ${PROJECT_SOURCE_DIR}/web/*.css
     ${PROJECT_SOURCE_DIR}/web/*.js ${PROJECT_SOURCE_DIR}/web/public/*)
list(FILTER vexa_web_sources EXCLUDE REGEX "/node_modules/|\\.test\\.tsx?$|/tests/")
list(APPEND vexa_web_sources ${PROJECT_SOURCE_DIR}/web/package-lock.json)

set(vexa_scenes day night sunrise sunset)
set(vexa_rasters "")
foreach(scene ${vexa_scenes})
  list(APPEND vexa_rasters ${VEXA_DIST_DIR}/assets/full-horizon/raster/${scene}.png)
endforeach()

set(vexa_raster_cmds "")
foreach(scene ${vexa_scenes})
  list(APPEND vexa_raster_cmds COMMAND $<TARGET_FILE:vexa-rasterize-svg>
       ${VEXA_DIST_DIR}/assets/full-horizon/${scene}.svg
       ${VEXA_DIST_DIR}/assets/full-horizon/raster/${scene}.png 1672 941)
endforeach()

add_custom_command(
  OUTPUT ${VEXA_DIST_DIR}/.bundle-stamp
  COMMAND ${CMAKE_COMMAND} -E env VEXA_DIST_DIR=${VEXA_DIST_DIR} ${VEXA_NPM} run --silent build
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VEXA_DIST_DIR}/assets/full-horizon/raster
  ${vexa_raster_cmds}
  COMMAND ${CMAKE_COMMAND} -E touch ${VEXA_DIST_DIR}/.bundle-stamp
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/web
  DEPENDS ${vexa_web_sources} vexa-rasterize-svg
  COMMENT "Building the page bundle"
  VERBATIM)

add_custom_command(
  OUTPUT ${VEXA_ASSETS_GEN}/embedded_assets_table.cpp
  COMMAND $<TARGET_FILE:vexa-embed-assets> ${VEXA_DIST_DIR} ${VEXA_ASSETS_GEN}
  DEPENDS ${VEXA_DIST_DIR}/.bundle-stamp vexa-embed-assets
  COMMENT "Embedding the page bundle"
  VERBATIM)

add_custom_target(vexa_web_bundle DEPENDS ${VEXA_DIST_DIR}/.bundle-stamp)
add_library(vexa_asset_table STATIC ${VEXA_ASSETS_GEN}/embedded_assets_table.cpp ${PROJECT_SOURCE_DIR}/src/context/compiled_bundle.cpp)
target_link_libraries(vexa_asset_table PUBLIC vexa_context)
target_include_directories(vexa_asset_table PUBLIC ${PROJECT_SOURCE_DIR}/src)
