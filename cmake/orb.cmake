# Shared helpers for the project's CMake files.

# Warnings that apply to the project's own code only; errors with ORB_WERROR, so that a
# packager's compiler, newer or older than ours, never stops a plain build.
function(orb_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # GCC 12 at -O3 finds overlapping copies in std::string's own inlined code whenever a string
  # is built from a literal and another string (GCC bug 105329, mended in GCC 13).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(ORB_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# orb_library(name [LAYERED] DEPS dep...): a static library from every .cpp of the calling
# folder (LAYERED: and of its subfolders, one a layer, as <name>/<layer>/). Its
# users see its include/ folder when it has one, else the folder itself as <name>/, and no
# other library's folder; the library's own sources see their folder as <name>/.
function(orb_library name)
  cmake_parse_arguments(ARG "LAYERED" "" "DEPS" ${ARGN})
  if(ARG_LAYERED)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT sources)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR} holds no .cpp: library ${name} would be empty")
  endif()
  add_library(${name} STATIC ${sources})
  # The folder reached as <name>/ through a link, so that no other library's folder comes along.
  set(own ${CMAKE_CURRENT_BINARY_DIR}/own)
  file(MAKE_DIRECTORY ${own})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${own}/${name} SYMBOLIC)
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include PRIVATE ${own})
  else()
    target_include_directories(${name} PUBLIC ${own})
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  orb_warnings(${name})
endfunction()

# orb_test(name SOURCES... DEPS... [DISPLAY]): one GoogleTest executable registered with ctest.
# DISPLAY marks suites that need the virtual X display (label "display").
function(orb_test name)
  cmake_parse_arguments(ARG "DISPLAY" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ORB_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             ORB_CORPUS_DIR="${ORB_CORPUS_DIR}")
  orb_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  if(ARG_DISPLAY)
    set_tests_properties(${name} PROPERTIES LABELS display)
  else()
    set_tests_properties(${name} PROPERTIES LABELS unit)
  endif()
endfunction()

# orb_test_folder(lib DEPS...): tests/<lib>/*.cpp become test_<lib>, tests/<lib>/display/*.cpp
# become test_<lib>_display (run under the virtual display).
function(orb_test_folder lib)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB unit CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${lib}/*.cpp)
  file(GLOB disp CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${lib}/display/*.cpp)
  if(unit)
    orb_test(test_${lib} SOURCES ${unit} DEPS ${ARG_DEPS})
  endif()
  if(disp)
    orb_test(test_${lib}_display SOURCES ${disp} DEPS ${ARG_DEPS} DISPLAY)
  endif()
endfunction()

# orb_shipped(target): a library whose objects also go into the installed configuration
# library. They hide every symbol the public header does not mark, and are position-independent
# when that library is built shared; in the static links of the tree neither changes anything.
function(orb_shipped target)
  set_target_properties(${target} PROPERTIES
                        C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                        VISIBILITY_INLINES_HIDDEN ON
                        POSITION_INDEPENDENT_CODE "${BUILD_SHARED_LIBS}")
endfunction()
