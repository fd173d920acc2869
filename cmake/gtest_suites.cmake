# cockpit_gtest_suites(<target> <prefix>)
#
# Registers one ctest test per test suite of the GoogleTest program <target>,
# named <prefix>/<Suite> and run as `<program> --gtest_filter=<Suite>.*`.
#
# Each test of a suite in its own process costs a start of a sanitizer-built
# program (about half a second, most of a short test's time); a suite in one
# process is also how a developer runs it. Suites stay apart from each other, so
# what one suite leaves in the records cannot reach another.
#
# The suites are listed when ctest runs (the program's own --gtest_list_tests),
# again only when the program is newer than the list, as gtest_discover_tests
# does in its PRE_TEST mode. The time-out is a backstop against a hang: a
# suite's tests each get the time one test had alone.
#
# The suites of the source files that take the process-test lock (the tests
# that run cockpit and its peers on their ports) run through <wrapper>, which
# gives each program a network namespace of its own, so that they need not take
# turns; they start first, being the longest and mostly waiting. Each takes one
# slot of the resource "displays": ./test.sh gives ctest as many as half its
# jobs (at least two), since a display drawing with Mesa keeps more than one
# core busy and one starved of time takes a press for a held key; ctest run
# without that file runs them as any other test.
function(cockpit_gtest_suites target prefix wrapper)
  set(process_suites "")
  get_target_property(srcs ${target} SOURCES)
  foreach(src IN LISTS srcs)
    if(NOT IS_ABSOLUTE "${src}" OR NOT src MATCHES "_test\\.cpp$")
      continue()
    endif()
    file(READ "${src}" text)
    if(NOT text MATCHES "ProcessTestLock")
      continue()
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${src}")
    string(REGEX MATCHALL "TEST(_F|_P)?\\([ \t\n]*[A-Za-z0-9_]+[ \t\n]*," heads "${text}")
    foreach(head IN LISTS heads)
      string(REGEX REPLACE "TEST(_F|_P)?\\([ \t\n]*([A-Za-z0-9_]+).*" "\\2" suite "${head}")
      list(APPEND process_suites "${suite}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES process_suites)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"set(exe \"$<TARGET_FILE:${target}>\")
set(process_suites \"${process_suites}\")
set(list_file \"${base}_tests.cmake\")
if(NOT EXISTS \"\${exe}\")
  add_test(\"${prefix}/NOT_BUILT\" \"\${exe}\")
  return()
endif()
if(NOT EXISTS \"\${list_file}\" OR \"\${exe}\" IS_NEWER_THAN \"\${list_file}\"
   OR \"${base}_include.cmake\" IS_NEWER_THAN \"\${list_file}\")
  execute_process(COMMAND \"\${exe}\" --gtest_list_tests
                  WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR \"listing the tests of \${exe} failed: \${rc}\\n\${listing}\")
  endif()
  string(REPLACE \";\" \"\" listing \"\${listing}\")
  string(REPLACE \"\\n\" \";\" lines \"\${listing}\")
  set(script \"\")
  set(suite \"\")
  set(count 0)
  foreach(line IN LISTS lines ITEMS \"<end>.\")
    if(line MATCHES \"^([^ #][^ ]*)\\\\.\")
      set(next \"\${CMAKE_MATCH_1}\")
      if(NOT suite STREQUAL \"\" AND count GREATER 0)
        math(EXPR limit \"900 + 120 * \${count}\")
        set(run \"[=[\${exe}]=]\")
        set(cost 0)
        set(slots \"\")
        string(REGEX REPLACE \".*/\" \"\" bare \"\${suite}\")
        list(FIND process_suites \"\${bare}\" at)
        if(at GREATER -1)
          set(run \"[=[${wrapper}]=] \${run}\")
          set(cost 1000)
          set(slots \" RESOURCE_GROUPS displays:1\")
        endif()
        string(APPEND script \"add_test([=[${prefix}/\${suite}]=] \${run} [=[--gtest_filter=\${suite}.*]=])\\n\"
          \"set_tests_properties([=[${prefix}/\${suite}]=] PROPERTIES TIMEOUT \${limit} COST \${cost}\${slots}\"
          \" WORKING_DIRECTORY [=[${CMAKE_CURRENT_BINARY_DIR}]=])\\n\")
      endif()
      set(suite \"\${next}\")
      set(count 0)
    elseif(line MATCHES \"^  [^ ]\")
      math(EXPR count \"\${count} + 1\")
    endif()
  endforeach()
  file(WRITE \"\${list_file}\" \"\${script}\")
endif()
include(\"\${list_file}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
               "${base}_include.cmake")
endfunction()
