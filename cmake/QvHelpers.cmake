# Shared build helpers for the game code, the platform stand-ins and the tests.

include(QvPch)

# Every override in the game code says `override`, so a base whose signature changes
# breaks the build instead of leaving the old function uncalled; and no function hides
# a base's virtual of the same name with another signature, the way an intended
# override goes unreached without a sound. Test programs are not held to it.
set(QV_GAME_WARNINGS)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(QV_GAME_WARNINGS -Werror=overloaded-virtual -Werror=suggest-override)
endif()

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
  target_compile_options(${target} PRIVATE ${QV_GAME_WARNINGS})
  # Each function in a section of its own, so the library's link can drop and
  # name those nothing reaches; and each constant too, since a switch's jump table
  # would otherwise sit in the read-only data of the whole file (of the whole
  # batch), which keeps every function with a switch the moment any string of the
  # file is read.
  if(QV_UNREACHED)
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
  endif()
  if(NOT "NO_PCH" IN_LIST ARGN)
    qv_use_pch(${target} game)
  endif()
endfunction()

# A game library: links the given object targets and exports only what the
# version script names (CreateInterface and the few named extra exports).
function(qv_game_library target)
  cmake_parse_arguments(GL "" "EXPORTS" "OBJECTS" ${ARGN})
  add_library(${target} SHARED)
  set_target_properties(${target} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  foreach(obj IN LISTS GL_OBJECTS)
    qv_batch_target(${obj})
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
  # The linker keeps what the exports, the static registrations and the virtual
  # tables reach and lists the rest; scripts/link-unreached keeps that list as
  # unreached/TARGET.txt for scripts/unreached.
  if(QV_UNREACHED)
    target_link_options(${target} PRIVATE -Wl,--gc-sections -Wl,--print-gc-sections)
    set_target_properties(${target} PROPERTIES CXX_LINKER_LAUNCHER
      "${PROJECT_SOURCE_DIR}/scripts/link-unreached;${PROJECT_BINARY_DIR}/unreached/${target}.txt")
  endif()
endfunction()

# Test helpers that many test programs list (NAME_test_util.cpp, the fuzz
# targets' host) are compiled once, into an OBJECT target of their own that each
# program links, instead of once per program. Sets OUT_SOURCES to the other
# sources and OUT_HELPERS to the helper targets.
function(qv_split_helpers out_sources out_helpers)
  cmake_parse_arguments(H "" "" "SOURCES;LIBS" ${ARGN})
  set(sources)
  set(helpers)
  foreach(src IN LISTS H_SOURCES)
    if(NOT src MATCHES "(_test_util|/fuzz_host)\\.cpp$")
      list(APPEND sources ${src})
      continue()
    endif()
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
    string(MAKE_C_IDENTIFIER "qv_helper_${rel}" helper)
    if(NOT TARGET ${helper})
      add_library(${helper} OBJECT ${abs})
      target_include_directories(${helper} PRIVATE ${PROJECT_SOURCE_DIR})
      # A helper of one library's code compiles with that library's binding
      # headers, whichever folder's program first asks for it (a fuzz target's
      # folder has none of its own).
      if(rel MATCHES "^(server|client)/")
        target_include_directories(${helper} PRIVATE ${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1}/binding)
      endif()
      target_link_libraries(${helper} PRIVATE ${H_LIBS} brodel0 quenlib qvwindows)
      if(TARGET GTest::gtest)
        target_link_libraries(${helper} PRIVATE GTest::gtest)
      endif()
    endif()
    list(APPEND helpers ${helper})
  endforeach()
  set(${out_sources} ${sources} PARENT_SCOPE)
  set(${out_helpers} ${helpers} PARENT_SCOPE)
endfunction()

# Files whose file-local helpers share a name with another file's in the same
# batch; they compile on their own.
set(QV_UNITY_LONERS
  platform/host/host_writeroot.cpp
  client/game_layer/qv_dialogpanel_host_test.cpp
  client/game_layer/qv_minigames_host_test.cpp
  client/player/c_baseplayer_host_test.cpp
  client/game_layer/qv_dialoguetree_fuzz_test.cpp
  platform/host/qvhost_client_test.cpp
  server/animation/baseanimatingoverlay_test.cpp
  server/animation/basecombatcharacter_damage_test.cpp
  server/animation/baseflex_test.cpp
  server/animation/bone_cache_test.cpp
  server/animation/hitbox_trace_test.cpp
  server/animation/sequence_timing_test.cpp
  server/animation/studio_queries_test.cpp
  server/entity/baseentity_vphysics_test.cpp
  server/entity/collisionproperty_test.cpp
  server/physics/physics_movement_test.cpp
  server/scenes/choreoscene_fuzz_test.cpp
  server/world/breakable_test.cpp
  server/world/buttons_test.cpp
  server/world/glass_test.cpp
  server/world/ladders_test.cpp
  server/world/trigger_physics_test.cpp
  server/world/triggers_test.cpp
  # Game files whose tables and helpers repeat another file's of their folder
  # until the two share one body.
  server/npc/npc_combinecamera.cpp
  server/npc/npc_turret_floor.cpp
  server/npc/npc_turret_floor_tip.cpp)

# Files compile in batches, each batch one generated file that includes them by
# their path in the tree: the batch reads the heavy headers its files share once,
# and reads alike in every checkout, so the compiler cache serves another clone.
# A test program's batches hold up to eight files, a game library's
# QV_GAME_BATCH_SIZE; MAKER names the function asking in the batch's first line.
# Sets OUT to the files to compile.
# GCC takes an included file for a header and would warn of every type in an
# anonymous namespace that a type of its own holds (-Wsubobject-linkage); that
# warning is off for the batched targets (qv_batch_flags), since every file of
# theirs is now an included one.
function(qv_unity_batches out maker name size source_dir binary_dir)
  set(result)
  set(batch)
  set(count 0)
  foreach(src IN LISTS ARGN ITEMS QV_END)
    set(rel "")
    if(NOT src STREQUAL "QV_END")
      get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${source_dir})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
      if(rel IN_LIST QV_UNITY_LONERS OR NOT rel MATCHES "\\.cpp$")
        list(APPEND result ${abs})
        continue()
      endif()
      list(APPEND batch ${rel})
    endif()
    list(LENGTH batch length)
    if(length GREATER 0 AND (length EQUAL size OR src STREQUAL "QV_END"))
      if(length EQUAL 1)
        list(APPEND result ${PROJECT_SOURCE_DIR}/${batch})
      else()
        set(content "// Generated by ${maker}: one batch of ${name}'s files.\n")
        foreach(file IN LISTS batch)
          string(APPEND content "#include \"${file}\"\n")
        endforeach()
        set(batchfile ${binary_dir}/${name}_batch${count}.cpp)
        file(CONFIGURE OUTPUT ${batchfile} CONTENT "${content}" @ONLY)
        list(APPEND result ${batchfile})
        math(EXPR count "${count} + 1")
      endif()
      set(batch)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

set(QV_GAME_BATCH_SIZE 8 CACHE STRING
  "Files of a game library's object target compiled together as one (1: each on its own)")

# A game library's object targets compile in batches too, whichever folder added
# their files (target_sources). qv_batch_target(target [ONLY regex]): with ONLY, the
# files whose path in the tree does not match stay one object each.
function(qv_batch_target target)
  cmake_parse_arguments(B "" "ONLY" "" ${ARGN})
  get_target_property(done ${target} QV_BATCHED)
  if(done OR NOT QV_GAME_BATCH_SIZE GREATER 1)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(apart)
  if(B_ONLY)
    set(batched)
    foreach(src IN LISTS sources)
      get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${source_dir})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
      if(rel MATCHES "${B_ONLY}")
        list(APPEND batched ${abs})
      else()
        list(APPEND apart ${abs})
      endif()
    endforeach()
    set(sources ${batched})
  endif()
  qv_unity_batches(sources qv_game_library ${target} ${QV_GAME_BATCH_SIZE} ${source_dir} ${binary_dir} ${sources})
  set_target_properties(${target} PROPERTIES SOURCES "${sources};${apart}" QV_BATCHED ON)
  qv_batch_flags(${target})
endfunction()

function(qv_batch_flags target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Flags every test program compiles with.
function(qv_test_flags target)
  qv_batch_flags(${target})
endfunction()

# qv_test(name SOURCES a.cpp b.cpp LIBS x y [ALONE])
# A test program. Programs of one family (the same libraries, helpers and folder
# settings) share one executable, so the whole server or client is linked once for
# them all and their files share batches. The
# program keeps its name as a link to the shared executable, which started by that
# name runs the program's own tests only (platform/testing/qv_test_programs.h).
# ALONE: the program keeps an executable of its own (the build sets something on
# its target). So does a program whose own file sets the whole program up when it
# is linked, which would otherwise hold for every program of the family: a global
# test environment, a value set at start-up
# (`const bool g_twoSlots = (TestHostOptions().maxClients = 2, true);`), or a test
# class standing in for one of the game's own under its class name. A helper that
# does parts the families instead.
set(QV_TEST_PROGRAM_SETUP "AddGlobalTestEnvironment|^(static )?const bool g_|^QV_ENTITY_FACTORY\\((weapon|item|npc|prop)_")
option(QV_SHARED_TEST_EXECUTABLES "Test programs of one family share one executable" ON)
function(qv_test name)
  if(NOT QV_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "ALONE" "" "SOURCES;LIBS" ${ARGN})
  qv_split_helpers(sources helpers SOURCES ${T_SOURCES} LIBS ${T_LIBS} qv_testing)
  set(files)
  foreach(src IN LISTS sources)
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND files ${abs})
    if(NOT T_ALONE)
      file(STRINGS ${abs} environment REGEX "${QV_TEST_PROGRAM_SETUP}")
      if(environment)
        set(T_ALONE ON)
      endif()
    endif()
  endforeach()
  if(T_ALONE OR NOT QV_SHARED_TEST_EXECUTABLES)
    qv_unity_batches(sources qv_test ${name} 8 ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR} ${sources})
    add_executable(${name} ${sources})
    qv_test_executable(${name} "${helpers}" "${T_LIBS}")
    add_test(NAME ${name} COMMAND ${name})
  else()
    get_directory_property(includes INCLUDE_DIRECTORIES)
    get_directory_property(definitions COMPILE_DEFINITIONS)
    get_directory_property(options COMPILE_OPTIONS)
    # Helpers join the family's executable whichever program asked for them, all but
    # those that set a program up: they part the families.
    set(environments)
    set(helper_files)
    foreach(helper IN LISTS helpers)
      get_target_property(helper_sources ${helper} SOURCES)
      list(APPEND helper_files ${helper_sources})
      # Read once per helper, however many programs list it.
      get_target_property(setup ${helper} QV_SETS_PROGRAM_UP)
      if(setup STREQUAL "setup-NOTFOUND")
        file(STRINGS ${helper_sources} setup REGEX "${QV_TEST_PROGRAM_SETUP}")
        set_target_properties(${helper} PROPERTIES QV_SETS_PROGRAM_UP "${setup}")
      endif()
      if(setup)
        list(APPEND environments ${helper})
      endif()
    endforeach()
    string(MD5 family "${T_LIBS}|${environments}|${includes}|${definitions}|${options}")
    get_property(known GLOBAL PROPERTY QV_TEST_FAMILIES)
    if(NOT family IN_LIST known)
      set_property(GLOBAL APPEND PROPERTY QV_TEST_FAMILIES ${family})
      # Named after the top folder of its first program (qv_finish_test_families).
      file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
      string(REGEX REPLACE "/.*" "" folder "${folder}")
      set_property(GLOBAL PROPERTY QV_TEST_FAMILY_${family}_FOLDER ${folder})
      set_property(GLOBAL PROPERTY QV_TEST_FAMILY_${family}_LIBS ${T_LIBS})
      set_property(GLOBAL PROPERTY QV_TEST_FAMILY_${family}_INCLUDES ${includes})
      set_property(GLOBAL PROPERTY QV_TEST_FAMILY_${family}_DEFINITIONS ${definitions})
      set_property(GLOBAL PROPERTY QV_TEST_FAMILY_${family}_OPTIONS ${options})
    endif()
    set_property(GLOBAL APPEND PROPERTY QV_TEST_FAMILY_${family}_PROGRAMS ${name})
    set_property(GLOBAL APPEND PROPERTY QV_TEST_FAMILY_${family}_HELPERS ${helpers})
    set_property(GLOBAL APPEND PROPERTY QV_TEST_FAMILY_${family}_SOURCES ${files})
    # What the program's tests are told apart by: its own files and its helpers'.
    set(own)
    foreach(file IN LISTS files helper_files)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${file})
      list(APPEND own ${rel})
    endforeach()
    set_property(GLOBAL PROPERTY QV_TEST_PROGRAM_${name}_FILES ${own})
    # The program's name stays a target, so what it depends on (add_dependencies) is
    # built before the shared executable.
    add_custom_target(${name})
    add_test(NAME ${name} COMMAND ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name})
  endif()
  # A sample that runs this program takes the same lock (cmake/QvSamples.cmake), so the
  # two never write the program's pictures into build/bin/shots at the same time.
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 RESOURCE_LOCK ${name}
    ENVIRONMENT "QV_SOURCE_DIR=${PROJECT_SOURCE_DIR};QV_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

function(qv_test_executable target helpers libs)
  target_link_libraries(${target} PRIVATE ${helpers})
  qv_test_flags(${target})
  qv_use_pch(${target} test)
  target_link_libraries(${target} PRIVATE ${libs} qv_testing brodel0 quenlib qvwindows GTest::gtest ${CMAKE_DL_LIBS})
endfunction()

# Makes each family's shared executable, once every folder has added its programs:
# their files in batches, the table of which files are whose, and a link per program.
function(qv_finish_test_families)
  get_property(families GLOBAL PROPERTY QV_TEST_FAMILIES)
  # Names: tests_FOLDER for the family of a folder with the most programs, then
  # tests_FOLDER_2 and on, by size.
  set(sized)
  foreach(family IN LISTS families)
    get_property(programs GLOBAL PROPERTY QV_TEST_FAMILY_${family}_PROGRAMS)
    list(LENGTH programs count)
    math(EXPR order "1000 - ${count}")
    list(APPEND sized "${order}:${family}")
  endforeach()
  list(SORT sized COMPARE NATURAL)
  set(taken)
  foreach(entry IN LISTS sized)
    string(REGEX REPLACE "^[0-9]+:" "" family "${entry}")
    get_property(folder GLOBAL PROPERTY QV_TEST_FAMILY_${family}_FOLDER)
    string(MAKE_C_IDENTIFIER "tests_${folder}" executable)
    set(base ${executable})
    set(n 2)
    while(executable IN_LIST taken)
      set(executable ${base}_${n})
      math(EXPR n "${n} + 1")
    endwhile()
    list(APPEND taken ${executable})
    set_property(GLOBAL PROPERTY QV_TEST_FAMILY_${family}_EXECUTABLE ${executable})
  endforeach()
  foreach(family IN LISTS families)
    get_property(executable GLOBAL PROPERTY QV_TEST_FAMILY_${family}_EXECUTABLE)
    get_property(programs GLOBAL PROPERTY QV_TEST_FAMILY_${family}_PROGRAMS)
    get_property(sources GLOBAL PROPERTY QV_TEST_FAMILY_${family}_SOURCES)
    foreach(setting LIBS HELPERS INCLUDES DEFINITIONS OPTIONS)
      get_property(${setting} GLOBAL PROPERTY QV_TEST_FAMILY_${family}_${setting})
    endforeach()
    list(REMOVE_DUPLICATES sources)
    list(REMOVE_DUPLICATES HELPERS)
    set(binary_dir ${PROJECT_BINARY_DIR}/test_families)
    qv_unity_batches(sources qv_test ${executable} 8 ${PROJECT_SOURCE_DIR} ${binary_dir} ${sources})
    set(table "// Generated by qv_test: the test programs sharing ${executable}, and their files.\n")
    string(APPEND table "#include \"platform/testing/qv_test_programs.h\"\n\nnamespace\n{\n")
    set(entries)
    set(index 0)
    foreach(program IN LISTS programs)
      get_property(files GLOBAL PROPERTY QV_TEST_PROGRAM_${program}_FILES)
      string(APPEND table "const char* const kFiles${index}[] = {\n")
      foreach(file IN LISTS files)
        string(APPEND table "  \"${file}\",\n")
      endforeach()
      string(APPEND table "};\n")
      list(LENGTH files count)
      string(APPEND entries "  {\"${program}\", kFiles${index}, ${count}},\n")
      math(EXPR index "${index} + 1")
    endforeach()
    string(APPEND table "const qv::TestProgramFiles kPrograms[] = {\n${entries}};\n")
    string(APPEND table "const bool kRegistered = (qv::RegisterTestPrograms(kPrograms, ${index}), true);\n} // namespace\n")
    file(CONFIGURE OUTPUT ${binary_dir}/${executable}_programs.cpp CONTENT "${table}" @ONLY)
    add_executable(${executable} ${sources} ${binary_dir}/${executable}_programs.cpp)
    target_include_directories(${executable} PRIVATE ${INCLUDES})
    target_compile_definitions(${executable} PRIVATE ${DEFINITIONS})
    target_compile_options(${executable} PRIVATE ${OPTIONS})
    qv_test_executable(${executable} "${HELPERS}" "${LIBS}")
    add_dependencies(${executable} ${programs})
    foreach(program IN LISTS programs)
      add_custom_command(TARGET ${executable} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E create_symlink ${executable} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${program}
        VERBATIM)
    endforeach()
  endforeach()
endfunction()
if(QV_TESTS)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qv_finish_test_families)
endif()

# qv_bench(name SOURCES a.cpp LIBS x y [OWN_MAIN])
# A benchmark program; OWN_MAIN: its file has its own main(). With QV_BENCH_CHECK instead
# of QV_BENCH (a test build, CI's guard) the program's files are only compiled, with the
# test build's flags, into an object library of the same name: nothing is linked or run.
function(qv_bench name)
  if(NOT QV_BENCH AND NOT QV_BENCH_CHECK)
    return()
  endif()
  cmake_parse_arguments(B "OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  set(main benchmark::benchmark_main)
  if(B_OWN_MAIN)
    set(main benchmark::benchmark)
  endif()
  if(QV_BENCH)
    add_executable(${name} ${B_SOURCES})
  else()
    add_library(${name} OBJECT ${B_SOURCES})
    if(NOT B_OWN_MAIN)
      set_property(GLOBAL APPEND PROPERTY QV_BENCH_CHECK_TARGETS ${name})
    endif()
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # A program over one library's code sees that library's headers as its code does,
  # binding headers included (as the fuzz targets do).
  get_property(server_objects GLOBAL PROPERTY QV_SERVER_OBJECTS)
  get_property(client_objects GLOBAL PROPERTY QV_CLIENT_OBJECTS)
  foreach(lib IN LISTS B_LIBS)
    if(lib IN_LIST server_objects AND NOT lib IN_LIST client_objects)
      target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/server/binding)
      break()
    elseif(lib IN_LIST client_objects AND NOT lib IN_LIST server_objects)
      target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/client/binding)
      break()
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE ${B_LIBS} brodel0 quenlib qvwindows ${main} ${CMAKE_DL_LIBS})
endfunction()

# With QV_BENCH_CHECK, the benchmark programs' files compile in batches of eight, as a
# test program's do: programs whose files compile alike (the same libraries, include
# folders, definitions and options) are gathered into one object target of batches,
# and each program's own target, still there to be built by name, leaves the default
# build. Called once every program and its settings are declared.
function(qv_bench_check_batches)
  if(NOT QV_BENCH_CHECK OR QV_BENCH)
    return()
  endif()
  get_property(benches GLOBAL PROPERTY QV_BENCH_CHECK_TARGETS)
  set(properties LINK_LIBRARIES INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
  set(keys)
  foreach(bench IN LISTS benches)
    set(key)
    foreach(property IN LISTS properties)
      get_target_property(value ${bench} ${property})
      if(NOT value)
        set(value "")
      endif()
      string(APPEND key "${property}=${value};")
    endforeach()
    string(MD5 key "${key}")
    if(NOT key IN_LIST keys)
      list(APPEND keys ${key})
    endif()
    list(APPEND group_${key} ${bench})
  endforeach()
  set(index 0)
  foreach(key IN LISTS keys)
    set(group ${group_${key}})
    list(LENGTH group length)
    if(length LESS 2)
      continue()
    endif()
    set(sources)
    set(depends)
    foreach(bench IN LISTS group)
      get_target_property(source_dir ${bench} SOURCE_DIR)
      get_target_property(bench_sources ${bench} SOURCES)
      foreach(src IN LISTS bench_sources)
        get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${source_dir})
        list(APPEND sources ${abs})
      endforeach()
      get_target_property(bench_depends ${bench} MANUALLY_ADDED_DEPENDENCIES)
      if(bench_depends)
        list(APPEND depends ${bench_depends})
      endif()
      set_target_properties(${bench} PROPERTIES EXCLUDE_FROM_ALL ON)
    endforeach()
    list(REMOVE_DUPLICATES sources)
    set(target qv_bench_check${index})
    qv_unity_batches(sources qv_bench_check_batches ${target} 8 ${CMAKE_CURRENT_SOURCE_DIR}
      ${CMAKE_CURRENT_BINARY_DIR} ${sources})
    add_library(${target} OBJECT ${sources})
    list(GET group 0 first)
    foreach(property IN LISTS properties)
      get_target_property(value ${first} ${property})
      if(value)
        set_target_properties(${target} PROPERTIES ${property} "${value}")
      endif()
    endforeach()
    if(depends)
      list(REMOVE_DUPLICATES depends)
      add_dependencies(${target} ${depends})
    endif()
    qv_batch_flags(${target})
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()
