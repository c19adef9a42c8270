# Run by CPack last: <base name>.sha256 beside the archives and the MSI,
# one line each as sha256sum writes them, so that `sha256sum -c` checks
# the folder.
set(artefacts "")
# The archives are still in CPack's staging folder, the MSI where CPack
# copies them.
set(package_dir "${CPACK_PACKAGE_DIRECTORY}")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    list(APPEND artefacts "${package}")
endforeach()
if(EXISTS "${package_dir}/${CPACK_NUVOEM_BASE_NAME}.msi")
    list(APPEND artefacts "${package_dir}/${CPACK_NUVOEM_BASE_NAME}.msi")
endif()
set(lines "")
foreach(artefact IN LISTS artefacts)
    file(SHA256 "${artefact}" hash)
    get_filename_component(name "${artefact}" NAME)
    string(APPEND lines "${hash}  ${name}\n")
endforeach()
file(WRITE "${package_dir}/${CPACK_NUVOEM_BASE_NAME}.sha256" "${lines}")
message(STATUS "Checksums: ${package_dir}/${CPACK_NUVOEM_BASE_NAME}.sha256")
