# Runs one test program as an unprivileged user (cmake -P). Root is not bound
# by file permissions, so run as root a suite would miss a file replaced
# although read-only or created with mode 000, and tests that need permissions
# to bind skip. Run as root, this drops to the user "nobody" with setpriv; run
# by anyone else, the ordinary run already is unprivileged and this one skips.
#
#   -DTEST=<test program>  -DNAME=<a name for its scratch folder>
#   -DREACH=<folders the program reads, separated by "|">
#   -DMUST_RUN=<tests that must pass here and not skip, separated by "|">

foreach(var TEST NAME)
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

# The user's own home and temporary folder, in /tmp, which every user may reach:
# the build may lie in a folder closed to that user, and whatever the tests make
# must be reachable the ordinary way, since the program checks with access().
set(user 65534)
string(RANDOM LENGTH 12 suffix)
set(WORK "/tmp/tessellink-${NAME}-${suffix}")
file(MAKE_DIRECTORY "${WORK}/home" "${WORK}/tmp")
execute_process(COMMAND chown -R ${user}:${user} "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE "${WORK}")
  message(FATAL_ERROR "cannot hand ${WORK} to the user ${user}")
endif()
set(as_user ${CMAKE_COMMAND} -E env HOME=${WORK}/home TMPDIR=${WORK}/tmp
    ${SETPRIV} --reuid=${user} --regid=${user} --clear-groups --inh-caps=-all)

# The program, its folder and the test data must be reachable for that user. A
# build under a folder closed to others (a clone in /root, say) is reached with
# the one capability of reading and searching any folder: the run stays bound by
# every write permission, which is what it is here to check.
function(unreachable_path command result)
  # Tried for real: access(), and so "test -r", ignores capabilities.
  foreach(path "${TEST}" ${reach} "${WORK}/tmp")
    if(IS_DIRECTORY "${path}")
      execute_process(COMMAND ${command} stat "${path}/." RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    else()
      execute_process(COMMAND ${command} head -c 1 "${path}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(NOT rc EQUAL 0)
      set(${result} "${path}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} "" PARENT_SCOPE)
endfunction()
unreachable_path("${as_user}" closed)
if(closed)
  message(STATUS "${closed} is closed to the user ${user}: reading and searching folders is allowed to it")
  set(as_user ${CMAKE_COMMAND} -E env HOME=${WORK}/home TMPDIR=${WORK}/tmp
      ${SETPRIV} --reuid=${user} --regid=${user} --clear-groups
      --inh-caps=-all,+dac_read_search --ambient-caps=-all,+dac_read_search)
  unreachable_path("${as_user}" closed)
  if(closed)
    file(REMOVE_RECURSE "${WORK}")
    message(FATAL_ERROR "The user ${user} cannot reach ${closed}, so the tests cannot run unprivileged. "
                        "Let others read and search every folder on the way (chmod o+rx), "
                        "or run the tests as an ordinary user.")
  endif()
endif()

execute_process(COMMAND ${as_user} "${TEST}" --gtest_color=no
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
file(REMOVE_RECURSE "${WORK}")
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
