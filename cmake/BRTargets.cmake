# Helpers that make every folder one static library, with a test program under tests/ that
# mirrors the folder. Sources are picked up by glob so that adding a file needs no CMake edit.

# The headers that most batches include, precompiled once for the libraries and once for the tests:
# without them a batch spent up to a second reading these again.
set(BR_PCH_HEADERS <QtCore/QString> <QtCore/QByteArray> <QtCore/QList> <QtCore/QHash> <QtCore/QStringList>
    <QtCore/QObject> <QtCore/QVariant> <QtCore/QDateTime>
    <memory> <vector> <string> <functional> <optional> <cstdint> <algorithm> <cmath> <array> <map>
    <mutex> <atomic> <span> <limits> <utility> <unordered_map>)

# Compiles a library's sources in batches of 32 (in glob order): out receives the batch files, and
# the sources themselves are left in the target for editors only. CMake's own UNITY_BUILD names each
# source by its absolute path inside the batch, which puts the clone's folder into every compile's
# ccache key, so a fresh clone (CI) would miss the cache the work trees filled; these batches name
# the sources relative to the source folder, an include folder of every library.
set(BR_UNITY_BATCH_SIZE 32)
# Writes the next batch of label, build/unity/<label>_<n>.cpp, and appends its path to the list
# named list_var (n: the list's length before). Rewritten only when its content changes, so a new
# configure rebuilds nothing.
function(br_write_batch list_var label text)
  set(_list ${${list_var}})
  list(LENGTH _list _index)
  set(_batch ${CMAKE_BINARY_DIR}/unity/${label}_${_index}.cpp)
  file(CONFIGURE OUTPUT ${_batch} CONTENT "${text}" @ONLY)
  list(APPEND _list ${_batch})
  set(${list_var} ${_list} PARENT_SCOPE)
endfunction()
function(br_unity_batches name out)
  set(_cpp ${ARGN})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  # A source with definitions of its own (SKIP_UNITY_BUILD_INCLUSION) compiles alone.
  set(_alone)
  foreach(_source IN LISTS _cpp)
    get_source_file_property(_skip ${_source} SKIP_UNITY_BUILD_INCLUSION)
    if(_skip)
      list(APPEND _alone ${_source})
    endif()
  endforeach()
  if(_alone)
    list(REMOVE_ITEM _cpp ${_alone})
  endif()
  set_source_files_properties(${_cpp} PROPERTIES HEADER_FILE_ONLY ON)
  set(_batches)
  set(_text "")
  set(_count 0)
  list(LENGTH _cpp _left)
  foreach(_source IN LISTS _cpp)
    file(RELATIVE_PATH _relative ${CMAKE_SOURCE_DIR} ${_source})
    string(APPEND _text "#include \"${_relative}\"\n")
    math(EXPR _count "${_count} + 1")
    math(EXPR _left "${_left} - 1")
    if(_count EQUAL BR_UNITY_BATCH_SIZE OR _left EQUAL 0)
      br_write_batch(_batches ${name} "${_text}")
      set(_text "")
      set(_count 0)
    endif()
  endforeach()
  set(${out} ${_batches} PARENT_SCOPE)
endfunction()

# The test programs' entry point of one kind (core, gui or widgets: the application object it
# makes), a library of its own so that it compiles once and not in every test program. A program
# links it whole: main() is what the linker looks for first.
function(br_test_main kind)
  if(TARGET br_test_main_${kind})
    return()
  endif()
  add_library(br_test_main_${kind} STATIC ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp
              ${CMAKE_SOURCE_DIR}/tests/support/SuiteResults.cpp)
  br_test_sources_unsanitized(br_test_main_${kind})
  target_include_directories(br_test_main_${kind} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(br_test_main_${kind} PUBLIC br_test_support br_stepped_clock GTest::gtest Qt6::Core)
  if(kind STREQUAL widgets)
    target_link_libraries(br_test_main_${kind} PUBLIC Qt6::Widgets)
    target_compile_definitions(br_test_main_${kind} PRIVATE BR_TEST_GUI=1 BR_TEST_WIDGETS=1)
  elseif(kind STREQUAL gui)
    target_link_libraries(br_test_main_${kind} PUBLIC Qt6::Gui)
    target_compile_definitions(br_test_main_${kind} PRIVATE BR_TEST_GUI=1)
  endif()
endfunction()

# The sanitizer build's checks in a test program's own sources (scripts/sanitize; CI turns them off).
# Without them the test sources compile in about a third of the time; the libraries under test keep
# every check, and the program still links the sanitizers' runtime, which watches every allocation.
# What is lost: mistakes in the test code itself, and in inline functions of the libraries' headers
# that a test also calls (the link keeps the test's uninstrumented copy).
# The sanitizer flags (BR_SANITIZE_FLAGS, set by scripts/sanitize) are given to every target but the
# ones marked here, which then compile exactly as in the normal build: with the same optimisation
# and warning flags on both passes (CI's), the compiler cache hands the sanitizer pass the normal
# pass's test objects instead of compiling them a second time.
option(BR_SANITIZE_TEST_SOURCES "In a sanitizer build, instrument the test programs' own sources too" ON)
set(BR_SANITIZE_FLAGS "" CACHE STRING "Compile flags of a sanitizer build (scripts/sanitize sets them)")
function(br_test_sources_unsanitized target)
  if(NOT BR_SANITIZE_TEST_SOURCES)
    set_target_properties(${target} PROPERTIES BR_UNSANITIZED ON)
  endif()
  # Qt Test would define each build's own folder in every compile, which alone would keep the two
  # passes' compiles apart; no test looks its data up there (the fixtures come from the support
  # library), so every build names the source folder.
  set_target_properties(${target} PROPERTIES QT_TESTCASE_BUILDDIR ${CMAKE_SOURCE_DIR})
endfunction()

# Turns moc on for a target whose files declare Qt classes or include their own moc output.
function(br_moc_if_needed target)
  foreach(_file IN LISTS ARGN)
    file(STRINGS ${_file} _qt REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|^#include \".*\\.moc\"")
    if(_qt)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      return()
    endif()
  endforeach()
endfunction()

function(br_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  # Every declared library, with or without sources yet, for the rooms guard.
  string(REPLACE ";" "," _declared_deps "${ARG_DEPS}")
  set_property(GLOBAL APPEND PROPERTY BR_ROOMS "${name}=${folder}=${_declared_deps}")
  file(GLOB _sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  # A declared folder with no sources yet is skipped, and so is any use of it.
  if(NOT _sources MATCHES "\\.cpp")
    return()
  endif()
  set(_deps)
  foreach(_dep IN LISTS ARG_DEPS)
    if(TARGET ${_dep} OR _dep MATCHES "::")
      list(APPEND _deps ${_dep})
    endif()
  endforeach()
  br_unity_batches(${name} _batches ${_sources})
  add_library(${name} STATIC ${_sources} ${_batches})
  br_moc_if_needed(${name} ${_sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${_deps})
  # One precompiled header for all libraries: one per library cost ~100 MB of build folder and a
  # compile each, for the same headers. gcc takes a precompiled header only where every macro
  # defined when it was made is defined alike, so it is made by a target of its own that defines
  # no more than every library does (Qt Core's macros).
  if(NOT TARGET br_shared_pch)
    add_library(br_shared_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/SharedPrecompiledHeader.cpp)
    target_link_libraries(br_shared_pch PRIVATE Qt6::Core)
    target_precompile_headers(br_shared_pch PRIVATE ${BR_PCH_HEADERS})
  endif()
  target_precompile_headers(${name} REUSE_FROM br_shared_pch)
  set_property(GLOBAL APPEND PROPERTY BR_LIBRARIES ${name})
  set_property(GLOBAL APPEND PROPERTY BR_LIBRARY_FOLDERS "${name}=${folder}")

  if(BR_BUILD_TESTS)
    file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
    if(_tests)
      set(_test ${name}_tests)
      # The source tree's folders are compiled into the one support library only: a path in a
      # test program's own definitions would put the clone's folder into each of its compiles'
      # ccache keys.
      if(NOT TARGET br_test_support)
        add_library(br_test_support STATIC ${CMAKE_SOURCE_DIR}/tests/support/TestSupport.cpp)
        br_test_sources_unsanitized(br_test_support)
        target_include_directories(br_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
        target_link_libraries(br_test_support PUBLIC Qt6::Core)
        target_compile_definitions(br_test_support PRIVATE
            BR_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
            BR_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
      endif()
      # Batched like the libraries: a test file's own code is small next to the headers and
      # test macros every one of them compiles again.
      # A file that includes its own moc output compiles alone: automoc makes that output only
      # for sources it compiles.
      foreach(_source IN LISTS _tests)
        file(STRINGS ${_source} _own_moc REGEX "^#include \".*\\.moc\"")
        if(_own_moc)
          set_source_files_properties(${_source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
      br_unity_batches(${_test} _test_batches ${_tests})
      add_executable(${_test} ${_tests} ${_test_batches})
      br_moc_if_needed(${_test} ${_tests})
      target_include_directories(${_test} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
      # The test programs' own sources are most of the build's compile time; they are compiled at
      # -O0 (a quarter less time than -O1, half under the sanitizers, which keep every check) and
      # without debug information, which the link would strip anyway. The libraries under test
      # keep the build type's flags. A program to be stepped through (BR_PROGRAM_DEBUG_INFO, also
      # the sanitizer build) keeps its debug information.
      target_compile_options(${_test} PRIVATE -O0)
      br_test_sources_unsanitized(${_test})
      # A test file's fixtures sit in an anonymous namespace, and TEST_F derives a class from one.
      # gcc warns of that when the file is not the main file, as in a batch, though each batch is
      # a translation unit of its own and the file is compiled nowhere else.
      target_compile_options(${_test} PRIVATE -Wno-subobject-linkage)
      if(NOT BR_PROGRAM_DEBUG_INFO)
        target_compile_options(${_test} PRIVATE -g0)
      endif()
      # The stepped clock of the tests, compiled once for every test program (it needs no
      # program's own definitions); the foundation library is the first one made.
      if(NOT TARGET br_stepped_clock)
        add_library(br_stepped_clock STATIC ${CMAKE_SOURCE_DIR}/tests/support/SteppedClock.cpp)
        br_test_sources_unsanitized(br_stepped_clock)
        target_include_directories(br_stepped_clock PRIVATE ${CMAKE_SOURCE_DIR}/tests)
        target_link_libraries(br_stepped_clock PUBLIC platform_foundation GTest::gtest Qt6::Core)
      endif()
      target_link_libraries(${_test} PRIVATE ${name} br_test_support br_stepped_clock GTest::gtest GTest::gmock Qt6::Core)
      # Libraries that draw get a QGuiApplication (offscreen) instead of a QCoreApplication, and
      # those that host widgets a QApplication: the test entry point of that kind, compiled once.
      get_target_property(_links ${name} INTERFACE_LINK_LIBRARIES)
      if(_links MATCHES "Qt6::Widgets|platform_layerhost|platform_appkit")
        set(_kind widgets)
        target_compile_definitions(${_test} PRIVATE BR_TEST_GUI=1 BR_TEST_WIDGETS=1)
      elseif(_links MATCHES "Qt6::Gui|platform_graphics|platform_layers")
        set(_kind gui)
        target_compile_definitions(${_test} PRIVATE BR_TEST_GUI=1)
      else()
        set(_kind core)
      endif()
      br_test_main(${_kind})
      target_link_libraries(${_test} PRIVATE br_test_main_${_kind})
      # Likewise one for all test programs, made by the first (its macros are those every test
      # program defines). It brings every test the printers of Qt's text and bytes for failure
      # messages.
      get_property(_pch_test GLOBAL PROPERTY BR_PCH_TEST)
      if(_pch_test)
        target_precompile_headers(${_test} REUSE_FROM ${_pch_test})
      else()
        target_precompile_headers(${_test} PRIVATE <gtest/gtest.h> ${BR_PCH_HEADERS}
                                  ${CMAKE_SOURCE_DIR}/tests/support/QtPrinters.h)
        set_property(GLOBAL PROPERTY BR_PCH_TEST ${_test})
      endif()
      br_test_suites(${_test})
    endif()
  endif()
endfunction()

# Registers a test program's suites with ctest, one test per suite (cmake/BRTestSuites.cmake,
# run when the program is linked). Until the program is built, ctest shows one failing
# "<program>_NOT_BUILT" test in their place.
# BR_TEST_SUITES_PER_PROCESS (scripts/sanitize: 4, CI: 4 in both passes) runs that many suites in one
# test process.
set(BR_TEST_SUITES_PER_PROCESS 1 CACHE STRING "Test suites a ctest test runs in one process")
function(br_test_suites program)
  set(_suites_file ${CMAKE_CURRENT_BINARY_DIR}/${program}_suites.cmake)
  set(_include_file ${CMAKE_CURRENT_BINARY_DIR}/${program}_include.cmake)
  add_custom_command(TARGET ${program} POST_BUILD
      BYPRODUCTS ${_suites_file}
      COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${program}>
              -D TEST_PROGRAM=${program} -D TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}
              -D CTEST_FILE=${_suites_file} -D SUITES_PER_PROCESS=${BR_TEST_SUITES_PER_PROCESS}
              -P ${CMAKE_SOURCE_DIR}/cmake/BRTestSuites.cmake
      VERBATIM)
  file(WRITE ${_include_file}
      "if(EXISTS \"${_suites_file}\")\n"
      "  include(\"${_suites_file}\")\n"
      "else()\n"
      "  add_test(${program}_NOT_BUILT ${program}_NOT_BUILT)\n"
      "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include_file})
endfunction()

# A benchmark program per file in bench/, linked against the named libraries. With
# BR_BENCH_CHECK_ONLY (CI) the benchmarks are only gathered here, for br_benchmark_check.
function(br_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(BR_BENCH_CHECK_ONLY)
    set_property(GLOBAL APPEND PROPERTY BR_BENCH_SOURCES ${CMAKE_SOURCE_DIR}/bench/${name}.cpp)
    set_property(GLOBAL APPEND PROPERTY BR_BENCH_LIBRARIES ${ARG_DEPS})
    return()
  endif()
  add_executable(${name} ${CMAKE_SOURCE_DIR}/bench/${name}.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# With BR_BENCH_CHECK_ONLY: every benchmark gathered by br_benchmark compiled in batches
# (cmake/BRProgramBatches.cmake) and linked into bench_check, which is never run (a benchmark
# program runs only its own file's benchmarks, and these are all registered at start-up). CI
# builds the benchmarks so: their code is held to the same warnings and must still compile and
# link, in a quarter of the time of seventy programs.
function(br_benchmark_check)
  if(NOT BR_BENCH_CHECK_ONLY)
    return()
  endif()
  get_property(_sources GLOBAL PROPERTY BR_BENCH_SOURCES)
  get_property(_libraries GLOBAL PROPERTY BR_BENCH_LIBRARIES)
  list(REMOVE_DUPLICATES _libraries)
  br_program_batches(bench_check _batches _names SOURCES ${_sources})
  set_source_files_properties(${_sources} PROPERTIES HEADER_FILE_ONLY ON)
  add_executable(bench_check ${CMAKE_SOURCE_DIR}/bench/BenchCheckMain.cpp ${_batches} ${_sources})
  target_include_directories(bench_check PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(bench_check PRIVATE ${_libraries} benchmark::benchmark)
endfunction()

# The layer guard: a test that fails when a library not named as hosting widgets includes a
# QtWidgets header (cmake/CheckHeadless.cmake). The link alone would not catch a header-only use,
# and <QtWidgets/...> resolves through the shared Qt include folder. A second test runs the check
# on a sample folder that must fail, so that the guard itself is known to work.
function(br_layer_guard)
  cmake_parse_arguments(ARG "" "" "WIDGET_LIBRARIES" ${ARGN})
  if(NOT BR_BUILD_TESTS)
    return()
  endif()
  get_property(_pairs GLOBAL PROPERTY BR_LIBRARY_FOLDERS)
  set(_headless)
  foreach(_pair IN LISTS _pairs)
    string(REPLACE "=" ";" _parts "${_pair}")
    list(GET _parts 0 _name)
    list(GET _parts 1 _folder)
    if(NOT _name IN_LIST ARG_WIDGET_LIBRARIES)
      list(APPEND _headless "${CMAKE_SOURCE_DIR}/${_folder}")
    endif()
  endforeach()
  get_target_property(_widgets_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  get_target_property(_gui_dirs Qt6::Gui INTERFACE_INCLUDE_DIRECTORIES)
  get_target_property(_core_dirs Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
  set(_widgets_dir)
  set(_others)
  foreach(_dir IN LISTS _widgets_dirs _gui_dirs _core_dirs)
    if(_dir MATCHES "QtWidgets$")
      set(_widgets_dir "${_dir}")
    elseif(_dir MATCHES "Qt(Gui|Core)$")
      list(APPEND _others "${_dir}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _others)
  string(REPLACE ";" "|" _headless "${_headless}")
  string(REPLACE ";" "|" _others "${_others}")
  add_test(NAME layers.headless_libraries_include_no_widgets
           COMMAND ${CMAKE_COMMAND} "-DFOLDERS=${_headless}" "-DWIDGETS_HEADERS=${_widgets_dir}"
                   "-DOTHER_HEADERS=${_others}" -P ${CMAKE_SOURCE_DIR}/cmake/CheckHeadless.cmake)
  add_test(NAME layers.guard_catches_every_spelling
           COMMAND ${CMAKE_COMMAND} "-DFOLDERS=${CMAKE_SOURCE_DIR}/tests/fixtures/layers" "-DWIDGETS_HEADERS=${_widgets_dir}"
                   "-DOTHER_HEADERS=${_others}" -P ${CMAKE_SOURCE_DIR}/cmake/CheckHeadless.cmake)
  set_tests_properties(layers.guard_catches_every_spelling PROPERTIES
      PASS_REGULAR_EXPRESSION "6 QtWidgets include\\(s\\)")
endfunction()

# The rooms guard (cmake/CheckRooms.cmake): a test that fails when a library includes a header of a
# library outside its DEPS closure, when a library's files include each other in a circle, or when
# docs/architecture.md names other DEPS for a library than CMakeLists.txt declares. A second test
# runs the check on planted rooms (an upward include and a cycle) that must fail, so that the guard
# itself is known to work.
function(br_rooms_guard)
  if(NOT BR_BUILD_TESTS)
    return()
  endif()
  get_property(_rooms GLOBAL PROPERTY BR_ROOMS)
  string(REPLACE ";" "|" _rooms "${_rooms}")
  add_test(NAME rooms.includes_inside_deps_without_cycles
           COMMAND ${CMAKE_COMMAND} "-DROOT=${CMAKE_SOURCE_DIR}" "-DLIBRARIES=${_rooms}"
                   "-DDOC=${CMAKE_SOURCE_DIR}/docs/architecture.md" -P ${CMAKE_SOURCE_DIR}/cmake/CheckRooms.cmake)
  add_test(NAME rooms.guard_catches_upward_include_and_cycle
           COMMAND ${CMAKE_COMMAND} "-DROOT=${CMAKE_SOURCE_DIR}/tests/fixtures/rooms"
                   "-DLIBRARIES=low=low=|high=high=low" "-DDOC=${CMAKE_SOURCE_DIR}/tests/fixtures/rooms/architecture.md"
                   -P ${CMAKE_SOURCE_DIR}/cmake/CheckRooms.cmake)
  set_tests_properties(rooms.guard_catches_upward_include_and_cycle PROPERTIES
      PASS_REGULAR_EXPRESSION "high's DEPS read \"low other\".*2 include\\(s\\) outside the DEPS closure, 1 include cycle\\(s\\).*1 DEPS[ \n]+entr")
endfunction()


# The link guard (cmake/CheckLinkClosures.cmake): the configure fails when a core_* library's DEPS
# closure holds an interface library, an engine or the web services' client (but for the sync
# manager's), or a presentation_* library's holds widgets. A test runs the same check on planted rooms
# that must fail, so that the guard itself is known to work: core_settings includes the web room (the
# DEPS its include needs past the rooms guard), and a library above core_sync links it through that one.
function(br_link_guard)
  get_property(_rooms GLOBAL PROPERTY BR_ROOMS)
  string(REPLACE ";" "|" BR_LINK_LIBRARIES "${_rooms}")
  include(${CMAKE_SOURCE_DIR}/cmake/CheckLinkClosures.cmake)
  if(NOT BR_BUILD_TESTS)
    return()
  endif()
  add_test(NAME rooms.link_guard_catches_core_engine_web_and_presentation_widgets
           COMMAND ${CMAKE_COMMAND}
                   "-DLIBRARIES=core_low=a=BRFramework_geo|core_high=b=core_low,BRFramework_map_tracks|BRFramework_map_tracks=c=BRFramework_geo|core_other=e=core_mid|core_mid=f=BRFramework_geo,BRFramework_map_tracks|presentation_x=d=core_high,Qt6::Widgets|core_settings=g=core_low,BRFramework_services,BRFramework_web|core_sync=h=core_low,BRFramework_web|core_above_sync=i=core_sync"
                   -P ${CMAKE_SOURCE_DIR}/cmake/CheckLinkClosures.cmake)
  set_tests_properties(rooms.link_guard_catches_core_engine_web_and_presentation_widgets PROPERTIES
      PASS_REGULAR_EXPRESSION "core_high links BRFramework_map_tracks \\(through core_high\\).*core_other links BRFramework_map_tracks \\(through core_mid\\).*presentation_x links Qt6::Widgets.*core_settings links BRFramework_web \\(through core_settings\\).*core_above_sync links BRFramework_web \\(through core_sync\\).*6 forbidden link"
      FAIL_REGULAR_EXPRESSION "core_sync links")
endfunction()
