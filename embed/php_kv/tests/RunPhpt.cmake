# Runs one .phpt case with PHP's run-tests.php in a fresh copy beside its
# fixture scripts, and fails unless run-tests.php reports it passed.
set(dir ${WORK}/${CASE})
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
file(COPY ${SOURCE}/phpt/${CASE}.phpt ${SOURCE}/scripts DESTINATION ${dir})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env NO_INTERACTION=1 TEST_PHP_EXECUTABLE=${PHP} KAVLA_EXTENSION=${EXTENSION}
          ${PHP} ${RUN_TESTS} -q --no-color -d extension=${EXTENSION} ${dir}/${CASE}.phpt
  WORKING_DIRECTORY ${dir}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCH "Tests passed *: *1 " passed "${out}")
if(NOT rc EQUAL 0 OR NOT passed)
  set(details "")
  foreach(kind diff out)
    if(EXISTS ${dir}/${CASE}.${kind})
      file(READ ${dir}/${CASE}.${kind} text)
      string(APPEND details "--- ${CASE}.${kind}\n${text}\n")
    endif()
  endforeach()
  message(FATAL_ERROR "run-tests.php (${rc}):\n${out}\n${err}\n${details}")
endif()
