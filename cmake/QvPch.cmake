# Precompiled headers: the standard headers nearly every game file reads, and
# GoogleTest with them for the test programs, parsed once for the whole build
# instead of once per file. Only headers that never change while one works are
# in them, so touching a game header rebuilds no more than it did without them.
#
# ccache serves files compiled with them once it is told to trust the header
# (sloppiness pch_defines,time_macros: it cannot see a macro the source defines
# before the header or a __DATE__ inside it; the precompiled headers hold
# neither), and not to pass over a header written the moment before the files
# that read it (include_file_mtime,include_file_ctime). The precompiled header
# itself comes from the cache too, the same bytes in every checkout, so a clone
# on the same machine reuses the objects another one compiled.
set(qv_pch_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(qv_pch_default ON)
endif()
option(QV_PCH "Precompile the standard headers for the game code and the tests (on by default with g++)"
  ${qv_pch_default})
if(QV_PCH AND QV_CCACHE)
  set(qv_ccache_launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${QV_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${qv_ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${qv_ccache_launcher})
endif()

set(QV_GAME_PCH_HEADERS
  <algorithm> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <memory> <string> <tuple>
  <unordered_map> <vector>)
set(QV_TEST_PCH_HEADERS <gtest/gtest.h> ${QV_GAME_PCH_HEADERS} <array> <functional> <map> <set> <sstream>)

# Each kind of target takes its header from a donor: an empty file compiled with
# that kind's own flags, so that GCC accepts the header for every one of them.
function(qv_pch_donor donor kind)
  if(TARGET ${donor})
    return()
  endif()
  set(stub ${PROJECT_BINARY_DIR}/${donor}.cpp)
  if(kind STREQUAL "test")
    file(CONFIGURE OUTPUT ${stub} CONTENT "int main() { return 0; }\n")
    add_executable(${donor} ${stub})
    qv_test_flags(${donor})
    target_link_libraries(${donor} PRIVATE GTest::gtest)
    target_precompile_headers(${donor} PRIVATE ${QV_TEST_PCH_HEADERS})
  else()
    file(CONFIGURE OUTPUT ${stub} CONTENT "// The game code's precompiled header is built with this file.\n")
    add_library(${donor} OBJECT ${stub})
    qv_game_flags(${donor} NO_PCH)
    target_precompile_headers(${donor} PRIVATE ${QV_GAME_PCH_HEADERS})
  endif()
endfunction()

# qv_use_pch(target game|test)
function(qv_use_pch target kind)
  if(NOT QV_PCH)
    return()
  endif()
  qv_pch_donor(qv_${kind}_pch ${kind})
  target_precompile_headers(${target} REUSE_FROM qv_${kind}_pch)
endfunction()
