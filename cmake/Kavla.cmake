# Helpers shared by every deliverable's CMakeLists.

# kv_add_plugin(name sources...): an engine plug-in, loaded by `import name;`.
# It is written as lib/name.so beside libkvlib.so, where the engine looks.
function(kv_add_plugin name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
  target_link_libraries(${name} PRIVATE kvlib)
endfunction()

# kv_add_script_tests(DIR dir [PREFIX name] [FRESH_FOLDER [MKDIRS sub...]] [ENV var=value...]):
# every dir/*.kvs becomes a ctest case run by kvrun. It runs from inside dir,
# or with FRESH_FOLDER from an empty folder of its own under the build tree
# (holding the MKDIRS subfolders), for scripts that write files.
# case.out holds the exact expected standard output (the run must succeed);
# case.err holds text that the error message must contain (the run must fail).
# A case with neither must simply succeed.
function(kv_add_script_tests)
  cmake_parse_arguments(A "FRESH_FOLDER" "DIR;PREFIX" "ENV;MKDIRS" ${ARGN})
  if(NOT A_PREFIX)
    get_filename_component(A_PREFIX ${A_DIR} NAME)
  endif()
  file(GLOB cases RELATIVE ${A_DIR} CONFIGURE_DEPENDS ${A_DIR}/*.kvs)
  foreach(case IN LISTS cases)
    get_filename_component(stem ${case} NAME_WE)
    set(workdir "")
    if(A_FRESH_FOLDER)
      set(workdir ${CMAKE_CURRENT_BINARY_DIR}/script-work/${stem})
    endif()
    string(REPLACE ";" "," mkdirs "${A_MKDIRS}")
    add_test(NAME ${A_PREFIX}.${stem}
      COMMAND ${CMAKE_COMMAND} -DKVRUN=$<TARGET_FILE:kvrun> -DDIR=${A_DIR} -DCASE=${stem}
              -DWORKDIR=${workdir} -DMKDIRS=${mkdirs}
              -P ${CMAKE_SOURCE_DIR}/cmake/RunScriptTest.cmake)
    if(A_ENV)
      set_tests_properties(${A_PREFIX}.${stem} PROPERTIES ENVIRONMENT "${A_ENV}")
    endif()
  endforeach()
endfunction()

# kv_add_display_fixture(prefix state fixture): the cases prefix.display.start
# and prefix.display.stop, which start and stop a private X display (Xvfb and
# openbox, by the host tests' scripts) whose details go to the file `state`,
# as the setup and cleanup of the ctest fixture `fixture`. They and every case
# that opens a window carry the label `display`: the sanitizer stage gives
# those cases, and only those, a second try.
function(kv_add_display_fixture prefix state fixture)
  add_test(NAME ${prefix}.display.start
           COMMAND bash ${CMAKE_SOURCE_DIR}/host/tests/start_display.sh ${state})
  set_tests_properties(${prefix}.display.start PROPERTIES FIXTURES_SETUP ${fixture} LABELS display)
  add_test(NAME ${prefix}.display.stop
           COMMAND bash ${CMAKE_SOURCE_DIR}/host/tests/stop_display.sh ${state})
  set_tests_properties(${prefix}.display.stop PROPERTIES FIXTURES_CLEANUP ${fixture} LABELS display)
endfunction()
