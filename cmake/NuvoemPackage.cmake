# What `cpack` makes, per architecture, in the build's package/ folder:
#   NUVOEM-<version>-<arch>-runtime.zip      what a product ships
#   NUVOEM-<version>-<arch>-development.zip  what a host builds against
#   NUVOEM-<version>-<arch>-symbols.zip      the PDBs, a symbol store's layout
#   NUVOEM-<version>-<arch>.msi              the runtime, installed under Program Files
#   NUVOEM-<version>-<arch>.sha256           the SHA-256 of each, as sha256sum -c reads it
# (-checked after the architecture for the checked configuration). Signing
# (cmake/NuvoemSign.cmake) runs as CPack lays out the runtime, so the
# archive and the MSI carry the signed images.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME NUVOEM)
set(CPACK_PACKAGE_VENDOR "NUVOEM developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(NUVOEM_PACKAGE_BASE_NAME NUVOEM-${PROJECT_VERSION}-${NUVOEM_ARCHITECTURE}${NUVOEM_FLAVOUR_SUFFIX})
set(CPACK_PACKAGE_FILE_NAME ${NUVOEM_PACKAGE_BASE_NAME})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
# Each archive unpacks into a folder of its own name.
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENTS_ALL Runtime Development)
get_target_property(NUVOEM_PDB_FILE NUVOEM NUVOEM_PDB_FILE)
if(NUVOEM_PDB_FILE)
    list(APPEND CPACK_COMPONENTS_ALL Symbols)
endif()
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${component} upper)
    string(TOLOWER ${component} lower)
    set(CPACK_ARCHIVE_${upper}_FILE_NAME ${NUVOEM_PACKAGE_BASE_NAME}-${lower})
endforeach()
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

# For the scripts CPack runs once it has written the archives, in order:
# fixed times, the MSI, the checksums.
set(CPACK_NUVOEM_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_NUVOEM_BASE_NAME ${NUVOEM_PACKAGE_BASE_NAME})
set(CPACK_NUVOEM_ARCHITECTURE ${NUVOEM_ARCHITECTURE})
set(CPACK_NUVOEM_FLAVOUR_SUFFIX "${NUVOEM_FLAVOUR_SUFFIX}")
set(CPACK_NUVOEM_PYTHON "${Python3_EXECUTABLE}")
set(CPACK_NUVOEM_SIGN_SETTINGS ${NUVOEM_SIGN_SETTINGS})
foreach(setting IN LISTS NUVOEM_SIGN_SETTINGS)
    set(CPACK_NUVOEM_SIGN_CONFIGURED_${setting} "${NUVOEM_SIGN_${setting}}")
endforeach()
# Windows Installer compares major.minor.build of a version, the fourth
# field never: the MSI's third field is patch * NUVOEM_MSI_BUILDS_PER_PATCH
# + build, so that each build raises it (0.2.0.1 installs as 0.2.1).
math(EXPR NUVOEM_MSI_THIRD "${PROJECT_VERSION_PATCH} * ${NUVOEM_MSI_BUILDS_PER_PATCH} + ${PROJECT_VERSION_TWEAK}")
if(NUVOEM_MSI_THIRD GREATER 65535)
    message(FATAL_ERROR "Version ${PROJECT_VERSION}: the MSI's third field, ${NUVOEM_MSI_THIRD}, exceeds 65535: raise the minor version")
endif()
set(CPACK_NUVOEM_MSI_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${NUVOEM_MSI_THIRD})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/NuvoemPackageTimes.cmake
                             ${PROJECT_SOURCE_DIR}/cmake/NuvoemMsi.cmake
                             ${PROJECT_SOURCE_DIR}/cmake/NuvoemChecksums.cmake)
include(CPack)
