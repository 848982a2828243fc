# Helpers shared by every unit, test program and benchmark.

set(QZ_WARNINGS -Wall -Wextra)

function(qz_apply_options target)
  target_compile_options(${target} PRIVATE ${QZ_WARNINGS})
  if(QZ_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(QZ_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
  if(QZ_BUILD_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  endif()
endfunction()

# qz_unit(<name> [DEPS <targets>...]): a static library made of every .cpp in
# the calling folder and its topic sub-folders; the folder's parent is on the
# include path, so code includes "<unit>/<file>.h" or "<unit>/<topic>/<file>.h".
function(qz_unit name)
  cmake_parse_arguments(U "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  get_filename_component(parent ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  target_include_directories(${name} PUBLIC ${parent})
  target_link_libraries(${name} PUBLIC ${U_DEPS})
  qz_apply_options(${name})
  if(QZ_SANITIZE)
    # Sanitizer link flags must reach every executable that links the unit.
    target_link_options(${name} INTERFACE -fsanitize=address,undefined)
  endif()
  if(QZ_TSAN)
    target_link_options(${name} INTERFACE -fsanitize=thread)
  endif()
endfunction()

# qz_test(<name> [DEPS <targets>...]): one GoogleTest program made of every
# .cpp in the calling folder and its sub-folders, registered with CTest.
function(qz_test name)
  cmake_parse_arguments(T "ONE_PROCESS" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name}_tests PRIVATE QZ_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  qz_apply_options(${name}_tests)
  if(QZ_SANITIZE)
    target_sources(${name}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/common/sanitizer_defaults.cpp)
  endif()
  set(env "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
  if(T_ONE_PROCESS)
    # Programs whose fixture is costly to start once per test (servers,
    # certificates) run as one CTest entry.
    add_test(NAME ${name}_tests COMMAND ${name}_tests)
    set_tests_properties(${name}_tests PROPERTIES ENVIRONMENT "${env}")
  else()
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()

# qz_bench(<name> <sources>... DEPS <targets>...): a Google Benchmark program.
function(qz_bench name)
  cmake_parse_arguments(B "" "" "DEPS" ${ARGN})
  add_executable(${name} ${B_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark)
  # The generated inputs that several benchmarks read.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench/common)
  qz_apply_options(${name})
endfunction()

# Adds every direct sub-folder of <root> that has a CMakeLists.txt; folders
# that only group units (editor, reports) recurse the same way.
function(qz_add_unit_dirs root)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${root}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    elseif(IS_DIRECTORY ${child})
      qz_add_unit_dirs(${child})
    endif()
  endforeach()
endfunction()

# qz_fuzz(<name> <sources>... DEPS <targets>...): a libFuzzer program.
function(qz_fuzz name)
  cmake_parse_arguments(F "" "" "DEPS" ${ARGN})
  add_executable(${name} ${F_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${F_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
