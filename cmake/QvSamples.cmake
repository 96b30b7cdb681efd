# The samples the README and docs/samples.md show, each a test that runs the
# documented command and looks for the lines the docs promise (scripts/samples.txt).
set(QV_SAMPLES_TABLE ${PROJECT_SOURCE_DIR}/scripts/samples.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QV_SAMPLES_TABLE})
file(STRINGS ${QV_SAMPLES_TABLE} qv_sample_lines REGEX "^(\\[.+\\]|run .*)$")
foreach(line IN LISTS qv_sample_lines)
  if(line STREQUAL "[every]")
    # The checks every sample makes, not a sample.
    set(name "")
  elseif(line MATCHES "^\\[(.+)\\]$")
    set(name ${CMAKE_MATCH_1})
    add_test(NAME sample_${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/sample ${name})
    set_tests_properties(sample_${name} PROPERTIES ENVIRONMENT QV_BUILD_DIR=${PROJECT_BINARY_DIR}
      LABELS sample)
  elseif(line MATCHES "build/bin/([A-Za-z0-9_]+_test)")
    # A sample that runs a test program waits for that program's own test (qv_test).
    set_property(TEST sample_${name} APPEND PROPERTY RESOURCE_LOCK ${CMAKE_MATCH_1})
  endif()
endforeach()
# A command shown in the docs without its row would go unchecked.
add_test(NAME samples_cover_docs COMMAND ${PROJECT_SOURCE_DIR}/scripts/sample --docs
  ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/samples.md)
# The node samples and the node-graph tests write the same graph file.
foreach(sample sample_nodes_demo sample_nodes_editor)
  if(TEST ${sample})
    set_property(TEST ${sample} APPEND PROPERTY RESOURCE_LOCK nodes_demo_graph)
  endif()
endforeach()
# The ragdoll samples build and write the same node graph on a fresh build.
foreach(sample sample_ragdoll_demo sample_ragdoll_draws sample_ragdoll_save)
  if(TEST ${sample})
    set_property(TEST ${sample} APPEND PROPERTY RESOURCE_LOCK ragdoll_demo_graph)
  endif()
endforeach()
# The guard sample reads the graph file the save-game test may be writing.
if(TEST sample_antlion_guard)
  set_property(TEST sample_antlion_guard APPEND PROPERTY RESOURCE_LOCK guard_demo_graph)
endif()
# The navigation sample and the mesh tests write the same mesh file.
if(TEST sample_nav_demo)
  set_property(TEST sample_nav_demo APPEND PROPERTY RESOURCE_LOCK nav_demo_mesh)
endif()
