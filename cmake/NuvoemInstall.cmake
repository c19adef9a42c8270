# What `cmake --install` lays out and what CPack packs, in three components:
# Runtime (the DLL, the sample host nuvoem-tag as a diagnostic tool, the
# licence, a short README and the notice for the statically linked GCC
# runtime), Development (the header, the import libraries for MinGW and
# for Visual Studio, the .def, the CMake package and the pkg-config file)
# and Symbols (the PDBs, in a symbol store's layout under symbols/).
include(CMakePackageConfigHelpers)

install(TARGETS NUVOEM EXPORT NUVOEMTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)

# A target's PDB where a symbol server and a debugger's symbol path look:
# symbols/<name>.pdb/<GUID><age>/<name>.pdb, the key read from the image's
# debug record at install. The images' PDBs only (clang and lld; GNU ld
# makes none).
set(NUVOEM_SYMBOLS_DIR symbols)
find_package(Python3 COMPONENTS Interpreter QUIET)
function(nuvoem_install_symbols target)
    get_target_property(pdb ${target} NUVOEM_PDB_FILE)
    if(NOT pdb)
        return()
    endif()
    if(NOT Python3_Interpreter_FOUND)
        message(FATAL_ERROR "Python 3 not found: it reads the PDB's key for the symbols' layout (tools/install-deps.sh installs it)")
    endif()
    set(name "$<TARGET_FILE_BASE_NAME:${target}>.pdb")
    install(CODE "execute_process(COMMAND \"${Python3_EXECUTABLE}\" \"${PROJECT_SOURCE_DIR}/cmake/nuvoem-pdb-key.py\"
                        \"$<TARGET_FILE:${target}>\" OUTPUT_VARIABLE key OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE read)
if(NOT read EQUAL 0 OR NOT key MATCHES \"^[0-9A-F]+$\")
    message(FATAL_ERROR \"No PDB key in $<TARGET_FILE:${target}>: \${key}\")
endif()
file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${NUVOEM_SYMBOLS_DIR}/${name}/\${key}\" TYPE FILE FILES \"${pdb}\")"
            COMPONENT Symbols)
endfunction()
nuvoem_install_symbols(NUVOEM)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/packaging/THIRD-PARTY-NOTICES.txt
        DESTINATION . COMPONENT Runtime)
configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt.in ${PROJECT_BINARY_DIR}/generated/README.txt @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/generated/README.txt DESTINATION . COMPONENT Runtime)
install(FILES ${NUVOEM_GENERATED_INCLUDE_DIR}/nuvoem.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)

# pkg-config: the prefix is the .pc file's own folder, two levels up, so
# that the file holds wherever the tree is unpacked or installed.
file(RELATIVE_PATH NUVOEM_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" NUVOEM_PC_TO_PREFIX "${NUVOEM_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/nuvoem.pc.in ${PROJECT_BINARY_DIR}/generated/nuvoem.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/generated/nuvoem.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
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
    include(${PROJECT_SOURCE_DIR}/cmake/NuvoemPackage.cmake)
endif()
