# What `cmake --install` lays out and what CPack packs, in two components:
# Runtime (the DLL, its PDB, the licence) and Development (the header, the
# import libraries, the .def and the CMake package). The sample host
# nuvoem-tag goes with the runtime, as a diagnostic tool.
include(CMakePackageConfigHelpers)

install(TARGETS NUVOEM EXPORT NUVOEMTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
get_target_property(NUVOEM_PDB_FILE NUVOEM NUVOEM_PDB_FILE)
if(NUVOEM_PDB_FILE)
    install(FILES ${NUVOEM_PDB_FILE} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT Runtime)
install(FILES ${PROJECT_SOURCE_DIR}/include/nuvoem.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
install(FILES ${PROJECT_SOURCE_DIR}/framework/NUVOEM.def DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)

set(NUVOEM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/NUVOEM)
install(EXPORT NUVOEMTargets NAMESPACE NUVOEM:: DESTINATION ${NUVOEM_CMAKE_DIR} COMPONENT Development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/NUVOEMConfig.cmake.in
    ${PROJECT_BINARY_DIR}/generated/NUVOEMConfig.cmake
    INSTALL_DESTINATION ${NUVOEM_CMAKE_DIR}
    PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/generated/NUVOEMConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/generated/NUVOEMConfig.cmake
              ${PROJECT_BINARY_DIR}/generated/NUVOEMConfigVersion.cmake
        DESTINATION ${NUVOEM_CMAKE_DIR} COMPONENT Development)

if(PROJECT_IS_TOP_LEVEL)
    # One ZIP per architecture: NUVOEM-<version>-x86.zip.
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_NAME NUVOEM)
    set(CPACK_PACKAGE_VENDOR "NUVOEM developers")
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_PACKAGE_FILE_NAME NUVOEM-${PROJECT_VERSION}-${NUVOEM_ARCHITECTURE})
    set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
    set(CPACK_COMPONENTS_ALL Runtime Development)
    set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
    include(CPack)
endif()
