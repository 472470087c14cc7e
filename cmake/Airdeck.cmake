# Helpers shared by every area's CMakeLists.txt.

set(AIRDECK_SRC_ROOT ${CMAKE_SOURCE_DIR}/src)
set(AIRDECK_TESTS_SUPPORT ${CMAKE_SOURCE_DIR}/tests/support)
# Leaks that LeakSanitizer reports inside third-party libraries (never our own code).
set(AIRDECK_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/tests/support/lsan.supp)

# airdeck_test_warnings(<target>)
# GoogleTest's assertions guard their own if/else, yet g++ reports "if (c) EXPECT_...(...);" as an
# ambiguous else: that warning is off for test executables.
function(airdeck_test_warnings target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-dangling-else>)
endfunction()

# airdeck_test_environment(<variable> <test home>)
# The environment a test runs in: a private AIRDECK_ROOT, HOME and XDG folders below <test home>,
# Qt offscreen and the sanitizers' options; the build's own places for the tests to find.
function(airdeck_test_environment variable test_home)
  set(${variable}
    AIRDECK_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}
    AIRDECK_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}
    AIRDECK_ROOT=${test_home}/root
    HOME=${test_home}/home
    XDG_CONFIG_HOME=${test_home}/home/.config
    XDG_DATA_HOME=${test_home}/home/.local/share
    XDG_CACHE_HOME=${test_home}/home/.cache
    XDG_RUNTIME_DIR=${test_home}/run
    QT_QPA_PLATFORM=offscreen
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    LSAN_OPTIONS=suppressions=${AIRDECK_LSAN_SUPPRESSIONS}:print_suppressions=0
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    PARENT_SCOPE)
endfunction()

# Gives the tests that gtest_discover_tests finds in `target` the labels `labels` (a list). Discovery
# splits a list-valued property, so the labels are set by a script ctest reads once discovery has
# named the tests.
function(airdeck_discovered_test_labels target labels)
  set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${labels_script}
    "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
endfunction()

# airdeck_area_tests(<library> [LIBS <more libraries>...] [ENV <VAR=value>...] [LABELS <label>...])
# Builds one GoogleTest executable per tests/<name>_test.cpp of the calling area and registers each
# test case with CTest, and the whole executable once more as <target>.Whole_Shuffled (every test
# case in one process, in a shuffled order). Tests run with a private AIRDECK_ROOT, HOME and XDG folders below the build
# tree, so they never touch the real system.
function(airdeck_area_tests lib)
  cmake_parse_arguments(T "" "RESOURCE_LOCK" "LIBS;ENV;LABELS;SUPPORT" ${ARGN})
  if(NOT AIRDECK_BUILD_TESTS)
    return()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  get_filename_component(area ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  # Tests that hold a resource lock never run at the same time as others holding the same lock.
  set(lock_property)
  if(T_RESOURCE_LOCK)
    set(lock_property RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  foreach(src IN LISTS test_sources)
    get_filename_component(name ${src} NAME_WE)
    set(target ${area}_${name})
    add_executable(${target} ${src} ${support_sources} ${T_SUPPORT})
    target_link_libraries(${target} PRIVATE ${lib} ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    target_include_directories(${target} PRIVATE ${AIRDECK_SRC_ROOT} ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    airdeck_test_warnings(${target})
    # The single test cases share one home (each case names its own folders in it); the whole run
    # has a home of its own, since it repeats every case's folder names while those cases may be
    # running beside it.
    set(env)
    set(whole_env)
    foreach(home_kind IN ITEMS cases whole)
      if(home_kind STREQUAL "cases")
        set(test_home ${CMAKE_BINARY_DIR}/test-home/${target})
      else()
        set(test_home ${CMAKE_BINARY_DIR}/test-home/${target}.whole)
      endif()
      # Made here, open to others: a folder Qt makes on its own (for XDG_RUNTIME_DIR) gets mode 0700
      # with every missing parent, which shuts out the other users some tests run as.
      file(MAKE_DIRECTORY ${test_home})
      airdeck_test_environment(home_env ${test_home})
      list(APPEND home_env
        AIRDECK_TEST_SUPPORT=${AIRDECK_TESTS_SUPPORT}
        AIRDECK_TEST_AREA_DIR=${CMAKE_CURRENT_SOURCE_DIR}
        AIRDECK_BUNDLE_DIR=${AIRDECK_BUNDLE_DIR}
        ${T_ENV})
      if(home_kind STREQUAL "cases")
        set(env ${home_env})
      else()
        set(whole_env ${home_env})
      endif()
    endforeach()
    # gtest_discover_tests (PRE_TEST) splits list-valued test properties, so ENVIRONMENT would
    # keep only its first entry; the environment is therefore set by running every test (and the
    # discovery) through "cmake -E env".
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${env})
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${area}" TIMEOUT 300 ${lock_property})
    # A test program on a desktop of its own (Xvfb with a window manager, support/X_Desktop.h) asks
    # the X server itself (every test program may) and carries the label "window_manager" too:
    # `ctest -L window_manager`. The include is looked for when CMake configures; the discovered
    # tests' labels are set once discovery has named them.
    target_link_libraries(${target} PRIVATE PkgConfig::XCB PkgConfig::XCB_XTEST)
    file(STRINGS ${src} desktop_include REGEX "#include \"support/X_Desktop.h\"")
    if(desktop_include)
      airdeck_discovered_test_labels(${target} "${area};window_manager")
    endif()
    # The binary once more, whole and in a shuffled order (a new order each run; the output names
    # its seed): a test that passes only in a process of its own, or only after another, fails here.
    add_test(NAME ${target}.Whole_Shuffled
             COMMAND ${CMAKE_COMMAND} -E env ${whole_env} $<TARGET_FILE:${target}> --gtest_shuffle)
    # A whole run lasts as long as all its cases together: it starts before them (COST orders
    # ctest's start), so that it does not end the suite alone.
    set_tests_properties(${target}.Whole_Shuffled PROPERTIES LABELS "${area};whole" TIMEOUT 1500 COST 500 ${lock_property})
    if(T_LABELS)
      message(WARNING "airdeck_area_tests: extra LABELS (${T_LABELS}) cannot be attached to discovered tests")
    endif()
  endforeach()
endfunction()

# airdeck_bench(<name> <sources...> LIBS <libraries...>)
function(airdeck_bench name)
  cmake_parse_arguments(B "" "" "LIBS" ${ARGN})
  add_executable(bench_${name} ${B_UNPARSED_ARGUMENTS})
  target_link_libraries(bench_${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  # The tests' header-only support (a private temporary folder) serves the benchmarks too.
  target_include_directories(bench_${name} PRIVATE ${AIRDECK_SRC_ROOT} ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
