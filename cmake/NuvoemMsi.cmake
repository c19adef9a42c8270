# Run by CPack once it has written the archives: the MSI of the runtime
# archive's files (cmake/nuvoem-msi.py writes it with msitools' wixl), beside
# the archives. Needs wixl and msibuild (Debian's wixl and msitools).
if(NOT CPACK_NUVOEM_PYTHON)
    message(FATAL_ERROR "Python 3 not found at configure: it writes the MSI (tools/install-deps.sh installs it)")
endif()
find_program(NUVOEM_WIXL wixl)
find_program(NUVOEM_MSIBUILD msibuild)
if(NOT NUVOEM_WIXL OR NOT NUVOEM_MSIBUILD)
    message(FATAL_ERROR "wixl and msibuild not found: they make the MSI (packages wixl and msitools; "
                        "tools/install-deps.sh installs them)")
endif()
set(runtime_zip "")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "-runtime\\.zip$")
        set(runtime_zip "${package}")
    endif()
endforeach()
if(NOT runtime_zip)
    message(FATAL_ERROR "No runtime archive among ${CPACK_PACKAGE_FILES}")
endif()
# The archives are still in CPack's staging folder; the MSI goes where
# CPack copies them.
set(package_dir "${CPACK_PACKAGE_DIRECTORY}")
set(staging "${CPACK_TOPLEVEL_DIRECTORY}/_msi")
file(REMOVE_RECURSE "${staging}")
file(MAKE_DIRECTORY "${staging}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${runtime_zip}" WORKING_DIRECTORY "${staging}"
                RESULT_VARIABLE unpacked)
# Every archive unpacks into the one folder of the package's name.
set(runtime_root "${CPACK_PACKAGE_FILE_NAME}")
if(NOT unpacked EQUAL 0 OR NOT IS_DIRECTORY "${staging}/${runtime_root}")
    message(FATAL_ERROR "Could not unpack ${runtime_zip}")
endif()
set(msi "${package_dir}/${CPACK_NUVOEM_BASE_NAME}.msi")
execute_process(COMMAND "${CPACK_NUVOEM_PYTHON}" "${CPACK_NUVOEM_SOURCE_DIR}/cmake/nuvoem-msi.py"
                        --wixl "${NUVOEM_WIXL}" --msibuild "${NUVOEM_MSIBUILD}"
                        --architecture ${CPACK_NUVOEM_ARCHITECTURE} "--flavour=${CPACK_NUVOEM_FLAVOUR_SUFFIX}"
                        --version ${CPACK_PACKAGE_VERSION} --msi-version ${CPACK_NUVOEM_MSI_VERSION}
                        --source "${staging}/${runtime_root}" --output "${msi}"
                RESULT_VARIABLE made OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE "${staging}")
if(NOT made EQUAL 0)
    file(REMOVE "${msi}")
    message(FATAL_ERROR "Could not make ${msi}:\n${output}")
endif()
message(STATUS "MSI: ${msi}")
# Signed as the images are, with the same settings.
set(NUVOEM_SIGN_SETTINGS ${CPACK_NUVOEM_SIGN_SETTINGS})
foreach(setting IN LISTS NUVOEM_SIGN_SETTINGS)
    set(NUVOEM_SIGN_CONFIGURED_${setting} "${CPACK_NUVOEM_SIGN_CONFIGURED_${setting}}")
endforeach()
set(NUVOEM_SIGN_FILES "${msi}")
include("${CPACK_NUVOEM_SOURCE_DIR}/cmake/NuvoemSign.cmake")
