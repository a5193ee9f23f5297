# Runs the resource generator into a scratch folder and fails unless every file it writes is
# identical to the one committed in resources/.
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${GENERATOR} ${SCRATCH} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${status}")
endif()
file(GLOB written RELATIVE ${SCRATCH} ${SCRATCH}/*)
if(NOT written)
  message(FATAL_ERROR "the generator wrote nothing")
endif()
set(stale "")
foreach(name IN LISTS written)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/${name} ${COMMITTED}/${name}
                  RESULT_VARIABLE differs)
  if(differs)
    list(APPEND stale ${name})
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "resources/ differs from the generators in: ${stale}\n"
                      "Rebuild them with the karolux_mkres_update target and commit them.")
endif()
