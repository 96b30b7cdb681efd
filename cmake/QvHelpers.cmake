# Shared build helpers for the game code, the platform stand-ins and the tests.

# Game code is compiled into OBJECT libraries so that objects holding static
# registrations are always linked; a static archive would let the linker drop them.
function(qv_game_objects target)
  add_library(${target} OBJECT ${ARGN})
  qv_game_flags(${target})
endfunction()

function(qv_game_flags target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC brodel0 quenlib qvwindows qv_engine)
endfunction()

# A game library: links the given object targets and exports only what the
# version script names (CreateInterface and the few named extra exports).
function(qv_game_library target)
  cmake_parse_arguments(GL "" "EXPORTS" "OBJECTS" ${ARGN})
  add_library(${target} SHARED)
  set_target_properties(${target} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  foreach(obj IN LISTS GL_OBJECTS)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${obj}>)
  endforeach()
  target_link_libraries(${target} PRIVATE brodel0 quenlib qvwindows ${CMAKE_DL_LIBS})
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic -Wl,--version-script=${GL_EXPORTS})
  # clang leaves the sanitizer runtime to the program that loads the library, so
  # its symbols stay undefined here by design.
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (QV_SANITIZE OR QV_FUZZ)))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${GL_EXPORTS})
endfunction()

# qv_test(name SOURCES a.cpp b.cpp LIBS x y)
function(qv_test name)
  if(NOT QV_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qv_testing brodel0 quenlib qvwindows GTest::gtest ${CMAKE_DL_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300
    ENVIRONMENT "QV_SOURCE_DIR=${PROJECT_SOURCE_DIR};QV_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# qv_bench(name SOURCES a.cpp LIBS x y)
function(qv_bench name)
  if(NOT QV_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${B_LIBS} brodel0 quenlib qvwindows benchmark::benchmark_main ${CMAKE_DL_LIBS})
endfunction()
