# What `cmake --install` lays out and what CPack packs, in two components:
# Runtime (the DLL, its PDB, the licence) and Development (the header, the
# import libraries for MinGW and for Visual Studio, the .def and the CMake
# package). The sample host
# nuvoem-tag and its PDB go with the runtime, as a diagnostic tool.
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
get_target_property(NUVOEM_MSVC_IMPORT_LIBRARY NUVOEM NUVOEM_MSVC_IMPORT_LIBRARY)
if(NUVOEM_MSVC_IMPORT_LIBRARY)
    install(FILES ${NUVOEM_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
endif()

# The .def installed for MSVC's lib /def:. On x64 the plain one. On x86 lib
# reads a name with @ as a whole symbol (_GetFactory@8) and names the
# import after it, so the decorated symbols that 32-bit __stdcall callers
# ask for are declared aliases (==) of the plain exports.
if(NUVOEM_ARCHITECTURE STREQUAL "x86")
    file(STRINGS ${PROJECT_SOURCE_DIR}/framework/NUVOEM-stdcall.def decorated_exports
         REGEX "^[ \t]+[A-Za-z0-9_]+@[0-9]+[ \t]*$")
    set(plain_exports "")
    set(decorated_aliases "")
    foreach(line IN LISTS decorated_exports)
        string(STRIP "${line}" symbol)
        string(REGEX REPLACE "@[0-9]+$" "" name "${symbol}")
        string(APPEND plain_exports "    ${name}\n")
        string(APPEND decorated_aliases "    _${symbol} == ${name}\n")
    endforeach()
    set(NUVOEM_INSTALLED_DEF ${PROJECT_BINARY_DIR}/generated/NUVOEM.def)
    file(GENERATE OUTPUT ${NUVOEM_INSTALLED_DEF} CONTENT
"; For lib /def: on 32-bit x86. The DLL exports its __stdcall functions by
; their plain names; callers ask for the decorated symbols, aliases here.
LIBRARY NUVOEM.dll
EXPORTS
${plain_exports}${decorated_aliases}")
else()
    set(NUVOEM_INSTALLED_DEF ${PROJECT_SOURCE_DIR}/framework/NUVOEM.def)
endif()
install(FILES ${NUVOEM_INSTALLED_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)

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
    # The same files give the same ZIP: fixed times, in name order.
    set(CPACK_NUVOEM_SOURCE_DIR ${PROJECT_SOURCE_DIR})
    set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/NuvoemPackageTimes.cmake)
    include(CPack)
endif()
