# Shared by the two cross toolchains: clang and lld for the MinGW-w64 target,
# with the C++ runtime of MinGW-w64's GCC (win32 thread model). clang writes
# CodeView debug information and lld a PDB from it, which Windows debuggers
# read; GCC's runtime provides libstdc++, the unwinder and crtbegin/crtend,
# which register the unwinder's frame tables on x86 (except in the DLLs that
# register their own, cmake/NuvoemSettings.cmake's nuvoem_runtime_pieces).
#
# clang 16 or later, which can leave its command lines out of CodeView (they
# name the build folder): the newest found, or the one NUVOEM_LLVM_SUFFIX
# names (-19 for clang-19). The LLVM tools are taken from the same folder.
set(NUVOEM_LLVM_SUFFIX "" CACHE STRING "Suffix of the clang to build with (-19 for clang-19); empty: the newest")
if(NUVOEM_LLVM_SUFFIX)
    set(NUVOEM_CLANG_NAMES clang${NUVOEM_LLVM_SUFFIX})
else()
    set(NUVOEM_CLANG_NAMES clang-21 clang-20 clang-19 clang-18 clang-17 clang-16 clang)
endif()
find_program(NUVOEM_CLANG_DRIVER NAMES ${NUVOEM_CLANG_NAMES})
if(NOT NUVOEM_CLANG_DRIVER)
    message(FATAL_ERROR "${NUVOEM_CLANG_NAMES} not found: install clang-19 and lld-19 (tools/install-deps.sh)")
endif()
get_filename_component(NUVOEM_LLVM_BIN_DIR "${NUVOEM_CLANG_DRIVER}" REALPATH)
get_filename_component(NUVOEM_LLVM_BIN_DIR "${NUVOEM_LLVM_BIN_DIR}" DIRECTORY)
set(CMAKE_C_COMPILER ${NUVOEM_LLVM_BIN_DIR}/clang)
set(CMAKE_CXX_COMPILER ${NUVOEM_LLVM_BIN_DIR}/clang++)
set(CMAKE_C_COMPILER_TARGET ${NUVOEM_MINGW_TRIPLET})
set(CMAKE_CXX_COMPILER_TARGET ${NUVOEM_MINGW_TRIPLET})
set(CMAKE_RC_COMPILER ${NUVOEM_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${NUVOEM_MINGW_TRIPLET}-objdump)

# Where GCC keeps its runtime and C++ headers for this target.
execute_process(COMMAND ${NUVOEM_MINGW_TRIPLET}-gcc-win32 -print-file-name=libstdc++.a
                OUTPUT_VARIABLE NUVOEM_GCC_RUNTIME_LIBRARY OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE NUVOEM_GCC_FOUND)
if(NOT NUVOEM_GCC_FOUND EQUAL 0 OR NOT EXISTS "${NUVOEM_GCC_RUNTIME_LIBRARY}")
    message(FATAL_ERROR "${NUVOEM_MINGW_TRIPLET}-gcc-win32 not found: install g++-mingw-w64 (tools/install-deps.sh)")
endif()
get_filename_component(NUVOEM_GCC_RUNTIME_DIR "${NUVOEM_GCC_RUNTIME_LIBRARY}" DIRECTORY)
set(NUVOEM_GCC_CXX_INCLUDE "${NUVOEM_GCC_RUNTIME_DIR}/include/c++")

set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${NUVOEM_GCC_CXX_INCLUDE} -isystem ${NUVOEM_GCC_CXX_INCLUDE}/${NUVOEM_MINGW_TRIPLET} -isystem ${NUVOEM_GCC_CXX_INCLUDE}/backward")
# -B: GCC's own crtbegin.o and crtend.o, not MinGW-w64's.
# The C++ flags reach the link line too, where -nostdinc++ means nothing.
set(NUVOEM_LINK_INIT "-fuse-ld=lld -B${NUVOEM_GCC_RUNTIME_DIR}/ -L${NUVOEM_GCC_RUNTIME_DIR} -Wno-unused-command-line-argument")
# Test programs and tools carry the runtime too: they import system DLLs
# only. NUVOEM.dll sets its own (see the top-level CMakeLists.txt).
set(CMAKE_EXE_LINKER_FLAGS_INIT "${NUVOEM_LINK_INIT} -static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${NUVOEM_LINK_INIT}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${NUVOEM_LINK_INIT}")

# The roots given with -DCMAKE_FIND_ROOT_PATH stay roots, after MinGW-w64's.
# Each prefix given with CMAKE_PREFIX_PATH (an installed NUVOEM, say) is a
# root of its own: find_package finds it there although, as usual for a
# cross build, the search never leaves the roots.
list(PREPEND CMAKE_FIND_ROOT_PATH /usr/${NUVOEM_MINGW_TRIPLET})
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
# The toolchain file is read again for each language and check.
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
