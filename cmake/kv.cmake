# Shared build rules: warnings, sanitizers and the helpers every directory uses.

set(KV_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers)
if(KV_WERROR)
  list(APPEND KV_WARNINGS -Werror)
endif()

if(KV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Where the build lays out the program-data directory (drive D:).
set(KV_PROGDATA_DIR ${CMAKE_BINARY_DIR}/progdata)
file(MAKE_DIRECTORY ${KV_PROGDATA_DIR})

# kv_library(name SOURCES ... [DEPS ...])
function(kv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_PUBLIC_DEPS})
endfunction()

# kv_test(name SOURCES ... [DEPS ...]): one GoogleTest executable, its cases registered with ctest.
function(kv_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KV_BINARY_DIR="${CMAKE_BINARY_DIR}"
    KV_PROGDATA_DIR="${KV_PROGDATA_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KVDESK_DISPLAY=headless")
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
