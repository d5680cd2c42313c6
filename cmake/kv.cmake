# Shared build rules: warnings, sanitizers and the helpers every directory uses.

include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

set(KV_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers)
# gcc 12 at -O3 reports overlapping copies inside std::string's own assignment (GCC bug 105651),
# which no code of ours can avoid.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND KV_WARNINGS -Wno-restrict)
endif()
# Warnings are errors in the presets and in CI; a build of one's own (cmake -S . -B build) only
# reports them, so a newer compiler's new warning never stops it.
if(KV_WERROR)
  list(APPEND KV_WARNINGS -Werror)
endif()

if(KV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz targets are thin drivers: what they fuzz is the libraries' readers, so every library is
# built with libFuzzer's coverage and comparison hooks, or the fuzzer mutates blind. The hooks'
# default definitions come with the sanitizer runtime, so the programs and tests built from the
# same libraries still link without libFuzzer.
if(KV_LIBFUZZER)
  if(NOT KV_SANITIZE)
    message(FATAL_ERROR "KV_LIBFUZZER needs KV_SANITIZE: its coverage hooks come with the sanitizer runtime")
  endif()
  set(KV_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
endif()

# Where the build lays out the program-data directory (drive D:).
set(KV_PROGDATA_DIR ${CMAKE_BINARY_DIR}/progdata)
file(MAKE_DIRECTORY ${KV_PROGDATA_DIR})

# kv_library(name SOURCES ... [DEPS ...])
function(kv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KV_WARNINGS} ${KV_FUZZ_COVERAGE})
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_PUBLIC_DEPS})
  # Noted for the layer check of the link graph (cmake/layers.cmake).
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY KV_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY KV_LIBRARY_DIR_${name} ${dir})
endfunction()

# kv_test(name SOURCES ... [DEPS ...]): one GoogleTest executable, its cases registered with ctest
# one by one, and the executable once more as a whole (whole.<name>), so that no test passes only
# because it runs in a process of its own.
function(kv_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} platform_dos GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KV_BINARY_DIR="${CMAKE_BINARY_DIR}"
    KV_PROGDATA_DIR="${KV_PROGDATA_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KVDESK_DISPLAY=headless")
  add_test(NAME whole.${name} COMMAND ${name})
  set_tests_properties(whole.${name} PROPERTIES ENVIRONMENT "KVDESK_DISPLAY=headless")
endfunction()

# kv_fuzz(name SOURCES ... [DEPS ...] CORPUS dir): a fuzz target defining LLVMFuzzerTestOneInput.
# Without libFuzzer it is linked with a small driver that replays every file of the corpus, and
# ctest runs that replay; with KV_LIBFUZZER the same target is a real libFuzzer binary.
function(kv_fuzz name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  set(exe fuzz_${name})
  if(KV_LIBFUZZER)
    add_executable(${exe} ${A_SOURCES})
    target_compile_options(${exe} PRIVATE -fsanitize=fuzzer)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${exe} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
  endif()
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${exe} PRIVATE ${KV_WARNINGS})
  target_link_libraries(${exe} PRIVATE ${A_DEPS})
  set_property(GLOBAL APPEND PROPERTY KV_FUZZ_TARGETS "${exe}|${A_CORPUS}")
  if(NOT KV_LIBFUZZER)
    add_test(NAME fuzz_replay.${name} COMMAND ${exe} ${A_CORPUS})
  endif()
endfunction()

# kv_bench(name SOURCES ... [DEPS ...]): a Google Benchmark program.
function(kv_bench name)
  if(NOT KV_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} ${A_SOURCES})
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(bench_${name} PRIVATE ${KV_WARNINGS})
  target_link_libraries(bench_${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()
