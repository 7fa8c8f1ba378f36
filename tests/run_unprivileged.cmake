# Runs one test program as an unprivileged user (cmake -P). Root is not bound
# by file permissions, so run as root a suite would miss a file replaced
# although read-only or created with mode 000, and tests that need permissions
# to bind skip. Run as root, this drops to the user "nobody" with setpriv; run
# by anyone else, the ordinary run already is unprivileged and this one skips.
#
#   -DTEST=<test program>  -DWORK=<scratch folder>
#   -DREACH=<folders the program reads, separated by "|">
#   -DMUST_RUN=<tests that must pass here and not skip, separated by "|">

foreach(var TEST WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_unprivileged.cmake: ${var} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" reach "${REACH}")
string(REPLACE "|" ";" must_run "${MUST_RUN}")

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
  message(STATUS "unprivileged run skipped: the ordinary run is already unprivileged (uid ${uid})")
  return()
endif()
find_program(SETPRIV setpriv)
if(NOT SETPRIV)
  message(FATAL_ERROR "setpriv (util-linux) is needed to run the tests as an unprivileged user")
endif()

# The user's own home and temporary folder, inside the build folder.
set(user 65534)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home" "${WORK}/tmp")
execute_process(COMMAND chown -R ${user}:${user} "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot hand ${WORK} to the user ${user}")
endif()
set(as_user ${CMAKE_COMMAND} -E env HOME=${WORK}/home TMPDIR=${WORK}/tmp
    ${SETPRIV} --reuid=${user} --regid=${user} --clear-groups --inh-caps=-all)

# The program, its folder and the test data must be reachable for that user.
foreach(path "${TEST}" ${reach} "${WORK}/tmp")
  set(test_op -r)
  if(IS_DIRECTORY "${path}")
    set(test_op -x)
  endif()
  execute_process(COMMAND ${as_user} test ${test_op} "${path}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "The user ${user} cannot reach ${path}, so the tests cannot run unprivileged. "
                        "Let others read and search every folder on the way (chmod o+rx), "
                        "or run the tests as an ordinary user.")
  endif()
endforeach()

execute_process(COMMAND ${as_user} "${TEST}" --gtest_color=no
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TEST} failed as the user ${user}")
endif()
foreach(name ${must_run})
  string(FIND "${out}" "[       OK ] ${name} " ok)
  if(ok EQUAL -1)
    message(FATAL_ERROR "${name} did not run and pass as the user ${user}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
