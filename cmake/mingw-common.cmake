# Shared by the two cross toolchains: clang and lld for the MinGW-w64 target,
# with the C++ runtime of MinGW-w64's GCC (win32 thread model). clang writes
# CodeView debug information and lld a PDB from it, which Windows debuggers
# read; GCC's runtime provides libstdc++, the unwinder and crtbegin/crtend,
# which register the unwinder's frame tables on x86 (except in the DLLs that
# register their own, cmake/NuvoemSettings.cmake's nuvoem_runtime_pieces).
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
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

set(CMAKE_FIND_ROOT_PATH /usr/${NUVOEM_MINGW_TRIPLET})
# Each prefix given with CMAKE_PREFIX_PATH (an installed NUVOEM, say) is a
# root of its own: find_package finds it there although, as usual for a
# cross build, the search never leaves the roots.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
