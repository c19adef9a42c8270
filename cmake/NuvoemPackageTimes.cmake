# Run by CPack once it has written the ZIP: every entry gets one time, so
# that the same files give the same ZIP. The time is SOURCE_DATE_EPOCH when
# it is set, else the time of the source tree's last commit, else the
# earliest a ZIP holds (1980-01-01).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
    set(epoch "")
    find_package(Git QUIET)
    if(Git_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${CPACK_NUVOEM_SOURCE_DIR} log -1 --format=%ct
                        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(NOT epoch MATCHES "^[0-9]+$")
        set(epoch 315532800)
    endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${epoch}', not a count of seconds")
endif()

find_package(Python3 COMPONENTS Interpreter QUIET)
if(NOT Python3_Interpreter_FOUND)
    message(WARNING "No Python 3: the ZIP keeps its files' times and owners, and differs from build to build.")
    return()
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    execute_process(COMMAND ${Python3_EXECUTABLE} ${CPACK_NUVOEM_SOURCE_DIR}/cmake/nuvoem-zip-fixed-times.py
                            ${package} ${epoch}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Could not give ${package} fixed times")
    endif()
endforeach()
