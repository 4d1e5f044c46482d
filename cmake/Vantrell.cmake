# One static library per source folder: every .cpp directly in the folder belongs to it, so adding
# a class never means editing a build file.
function(vantrell_folder_library name)
  cmake_parse_arguments(ARG "SHARED" "" "LINK;SUBDIRS" ${ARGN})
  set(sources "")
  foreach(dir . ${ARG_SUBDIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  # A folder's main.cpp is its program's, not its library's.
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources AND ARG_SHARED)
    add_library(${name} SHARED ${sources})
  elseif(sources)
    add_library(${name} STATIC ${sources})
  else()
    add_library(${name} INTERFACE)
  endif()
  get_target_property(kind ${name} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  else()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
endfunction()

# Every sub-folder of the current folder that has a CMakeLists.txt.
function(vantrell_add_child_folders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Test files that keep a translation unit of their own (see vantrell_test_folder).
set(VANTRELL_TEST_FILES_ALONE
  tests/common/modFileFolderTest.cpp
  tests/engine/platform/ThreadOlePumpTest.cpp
  tests/engine/protect/RemoveEngineTest.cpp
  tests/engine/protect/ShieldRefreshLocationTest.cpp
  tests/engine/protect/ShieldSnapshotsTest.cpp
  tests/engine/scan/ScanEngineFolderWalkTest.cpp
  tests/engine/scan/ScanEngineMemoryTest.cpp
  tests/engine/scan/ScanEngineRegistryTest.cpp
  tests/engine/scan/ScanEngineSignatureTest.cpp
  tests/engine/scan/ScanEngineTest.cpp
  tests/engine/scan/ScanSessionLogTest.cpp
  tests/engine/scan/WalkAheadTest.cpp
  tests/os/files/ChangeNotifyTest.cpp
  tests/os/processes/ToolHelpTest.cpp
  tests/os/registry/RegistryNotifyTest.cpp
  tests/os/windows/MessagesTest.cpp
  tests/program/alerts/BlockAlertTest.cpp
  tests/program/alerts/ExtractAlertTest.cpp
  tests/program/e2e/ListsJourneyTest.cpp
  tests/program/e2e/ScreenHandJourneyTest.cpp
  tests/program/settings/modListsTest.cpp)

# One GoogleTest executable per tests/ folder.
# QT: the tests run Qt (tests/support/QtTestApp.h).
# SUBDIRS: sub-folders whose tests join this executable, so mirroring a folder's rooms adds no link.
function(vantrell_test_folder name)
  cmake_parse_arguments(ARG "QT" "" "LINK;SUBDIRS" ${ARGN})
  set(sources "")
  foreach(dir . ${ARG_SUBDIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE vantrell_testsupport ${ARG_LINK} GTest::gtest GTest::gtest_main)
  # Test files compile in batches of eight over one precompiled header a folder: each file alone
  # would load GoogleTest and instantiate its templates anew. A file whose helpers share a name
  # with another's, or that defines what another must not see, keeps a unit of its own.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${CMAKE_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 8)
  foreach(source ${sources})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    if(relative IN_LIST VANTRELL_TEST_FILES_ALONE)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <chrono> <filesystem> <fstream> <functional>
                            <map> <string> <thread> <vector>)
  # The code under test keeps the build's optimisation; the tests' own bodies gain nothing from
  # it and cost most of the build (instrumented, least at -O0).
  # Over a precompiled header GCC 12 no longer treats the standard headers as system headers and
  # reports std::string's own inlined copies as out of bounds; the sanitizer run checks bounds.
  set(quiet -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow)
  if(VANTRELL_SANITIZE)
    target_compile_options(${name} PRIVATE -O0 ${quiet})
  else()
    target_compile_options(${name} PRIVATE -O1 ${quiet})
  endif()
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE vantrell_qttestsupport)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "VANTRELL_BUILD=${PROJECT_BINARY_DIR}")
endfunction()

# A library of a folder whose classes use Qt: moc runs on its headers.
function(vantrell_qt_library name)
  vantrell_folder_library(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()
