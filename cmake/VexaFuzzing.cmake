# vexa_add_fuzzer(NAME name SOURCES a.cpp ... [INCLUDES dir ...] [LINK -lfoo ...]
#                 [DEPENDS file ...] SEEDS dir [MAX_LEN bytes])
# A libFuzzer target. libFuzzer comes with clang, so the sources are compiled
# with clang outside the project's own compiler, one object per source, with
# ASan and UBSan; the fuzzer runs for a bounded time as a unit test. Nothing
# is built where clang's fuzzer runtime is missing.
find_program(VEXA_FUZZ_CXX NAMES clang++ clang++-14)
if(VEXA_FUZZ_CXX)
  execute_process(COMMAND ${VEXA_FUZZ_CXX} -print-file-name=libclang_rt.fuzzer-x86_64.a
                  OUTPUT_VARIABLE vexa_fuzz_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

function(vexa_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;SEEDS;MAX_LEN" "SOURCES;INCLUDES;LINK;DEPENDS" ${ARGN})
  if(NOT VEXA_FUZZ_CXX OR NOT EXISTS "${vexa_fuzz_runtime}")
    return()
  endif()
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 8192)
  endif()
  set(flags -std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  foreach(dir ${F_INCLUDES})
    list(APPEND flags -I${dir})
  endforeach()
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME})
  set(objects)
  foreach(src ${F_SOURCES})
    get_filename_component(stem ${src} NAME_WE)
    set(obj ${work}/objects/${stem}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${VEXA_FUZZ_CXX} ${flags} -MD -MF ${obj}.d -c ${src} -o ${obj}
      DEPENDS ${src} ${F_DEPENDS}
      DEPFILE ${obj}.d
      COMMENT "Compiling ${stem} for ${F_NAME}"
      VERBATIM)
    list(APPEND objects ${obj})
  endforeach()
  set(binary ${work}/${F_NAME})
  add_custom_command(OUTPUT ${binary}
    COMMAND ${VEXA_FUZZ_CXX} -fsanitize=fuzzer,address,undefined ${objects} ${F_LINK} -o ${binary}
    DEPENDS ${objects}
    COMMENT "Linking ${F_NAME}"
    VERBATIM)
  add_custom_target(${F_NAME} ALL DEPENDS ${binary})
  if(VEXA_BUILD_TESTS)
    file(MAKE_DIRECTORY ${work}/corpus ${work}/artifacts)
    add_test(NAME ${F_NAME}
      COMMAND ${binary} -max_total_time=20 -timeout=10 -rss_limit_mb=2048 -max_len=${F_MAX_LEN}
              -artifact_prefix=${work}/artifacts/ ${work}/corpus ${F_SEEDS})
    set_tests_properties(${F_NAME} PROPERTIES LABELS unit TIMEOUT 120
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
  endif()
endfunction()
