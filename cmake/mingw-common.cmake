set(CMAKE_C_COMPILER ${NUVOEM_MINGW_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${NUVOEM_MINGW_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${NUVOEM_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${NUVOEM_MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${NUVOEM_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# BOTH: a host project finds an installed NUVOEM through CMAKE_PREFIX_PATH.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The GCC runtime goes into every binary: NUVOEM.dll and the test programs
# import system DLLs only, never libstdc++-6, libgcc_s or libwinpthread-1.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
