# Helpers that make every folder one static library, with a test program under tests/ that
# mirrors the folder. Sources are picked up by glob so that adding a file needs no CMake edit.

set(BR_PCH_HEADERS <QtCore/QString> <QtCore/QByteArray> <QtCore/QList> <QtCore/QHash>
    <memory> <vector> <string> <functional> <optional> <cstdint>)

function(br_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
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
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${_deps})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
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
      add_executable(${_test} ${_tests} ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp
                     ${CMAKE_SOURCE_DIR}/tests/support/TestSupport.cpp)
      target_include_directories(${_test} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
      target_link_libraries(${_test} PRIVATE ${name} GTest::gtest GTest::gmock Qt6::Core)
      target_compile_definitions(${_test} PRIVATE
          BR_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
          BR_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
      # Libraries that draw get a QGuiApplication (offscreen) instead of a QCoreApplication, and
      # those that host widgets a QApplication.
      get_target_property(_links ${name} INTERFACE_LINK_LIBRARIES)
      if(_links MATCHES "Qt6::Widgets|platform_layerhost|platform_appkit")
        target_link_libraries(${_test} PRIVATE Qt6::Widgets)
        target_compile_definitions(${_test} PRIVATE BR_TEST_GUI=1 BR_TEST_WIDGETS=1)
      elseif(_links MATCHES "Qt6::Gui|platform_graphics|platform_layers")
        target_link_libraries(${_test} PRIVATE Qt6::Gui)
        target_compile_definitions(${_test} PRIVATE BR_TEST_GUI=1)
      endif()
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
      gtest_discover_tests(${_test} DISCOVERY_TIMEOUT 60
          PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
  endif()
endfunction()

# A benchmark program per file in bench/, linked against the named libraries.
function(br_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${CMAKE_SOURCE_DIR}/bench/${name}.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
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
