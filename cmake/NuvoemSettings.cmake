# How the project's own targets are compiled and NUVOEM.dll is linked. The
# settings sit on the targets, not on the whole build: a consumer that adds
# this project with add_subdirectory, or a package build with a plain MinGW
# toolchain file, gets the same DLL, and GoogleTest is left alone.

set(NUVOEM_IS_CLANG FALSE)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(NUVOEM_IS_CLANG TRUE)
endif()

# A whole static library in a link, in the form both GNU ld and lld take
# (CMake's own uses --push-state, which lld's MinGW driver lacks).
if(MINGW)
    set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
    set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
endif()

# Definitions and warnings of every target the project builds.
function(nuvoem_project_settings target)
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /permissive-)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra)
    endif()
    if(NUVOEM_CHECKED AND NOT MSVC)
        # Run-time checks of the project's own code: the standard library's
        # assertions, undefined behaviour (trapping, with no run-time
        # library), stack canaries, and locals filled with a pattern so that
        # a read before a write shows.
        target_compile_definitions(${target} PRIVATE _GLIBCXX_ASSERTIONS)
        target_compile_options(${target} PRIVATE -fsanitize=undefined -fsanitize-undefined-trap-on-error
                                                 -fstack-protector-strong -ftrivial-auto-var-init=pattern)
    endif()
endfunction()

# The library's code: NUVOEM.dll and the static library of its sources.
function(nuvoem_library_settings target)
    nuvoem_project_settings(${target})
    if(MSVC)
        target_compile_options(${target} PRIVATE /GS /Gy)
        return()
    endif()
    # Each function and datum in a section of its own, so that the linker
    # keeps only what is used. Stack canaries on functions with arrays or
    # address-taken locals; the canary and its failure handler are the
    # library's own (framework/KroStackGuard.cpp), not libssp's.
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections -fstack-protector-strong
        # No build folder in what the compiler writes.
        -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
        -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
    if(NUVOEM_IS_CLANG)
        # CodeView, which lld turns into NUVOEM.pdb.
        target_compile_options(${target} PRIVATE -gcodeview)
    endif()
endfunction()

# The DLL's link: everything it needs is on the target itself.
function(nuvoem_dll_settings target)
    if(MSVC)
        target_link_options(${target} PRIVATE /DEBUG /OPT:REF /OPT:ICF /Brepro /DYNAMICBASE /NXCOMPAT
                            /SUBSYSTEM:WINDOWS,6.01)
        return()
    endif()
    # The GCC runtime goes into the DLL: it imports system DLLs only.
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
        # The exports carry their plain names (GetFactory, not GetFactory@8).
        -Wl,--enable-stdcall-fixup
        -Wl,--gc-sections
        # Windows 7 and later, as _WIN32_WINNT says.
        -Wl,--major-os-version=6 -Wl,--minor-os-version=1
        -Wl,--major-subsystem-version=6 -Wl,--minor-subsystem-version=1
        -Wl,--dynamicbase -Wl,--nxcompat
        # The same sources give the same bytes: no time stamp.
        -Wl,--no-insert-timestamp)
    if(NUVOEM_ARCHITECTURE STREQUAL "x64")
        target_link_options(${target} PRIVATE -Wl,--high-entropy-va)
    else()
        # The DLL registers no SEH handlers: its C++ exceptions unwind with
        # DWARF tables.
        target_link_options(${target} PRIVATE -Wl,--no-seh)
    endif()

    if(NUVOEM_IS_CLANG)
        # Symbols in NUVOEM.pdb beside the DLL; the DLL's debug record names
        # the PDB by file name only. The DWARF the static runtime brings
        # along is stripped, so the DLL in the build folder is the one that
        # ships, and the tests run against it.
        find_program(NUVOEM_OBJCOPY NAMES llvm-objcopy llvm-objcopy-14 REQUIRED)
        target_link_options(${target} PRIVATE -Wl,-s -Wl,--pdb=$<TARGET_FILE_DIR:${target}>/NUVOEM.pdb
                            -Wl,--Xlink=-pdbaltpath:NUVOEM.pdb)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${NUVOEM_OBJCOPY} --strip-debug $<TARGET_FILE:${target}>
            VERBATIM)
        set_property(TARGET ${target} PROPERTY NUVOEM_PDB_FILE "$<TARGET_FILE_DIR:${target}>/NUVOEM.pdb")
    endif()

    if(NUVOEM_ARCHITECTURE STREQUAL "x86")
        # The linker's own import library would name the plain symbols, but
        # 32-bit callers of a __stdcall function ask for GetFactory@8. This
        # one maps the decorated names to the plain exports.
        if(NOT CMAKE_DLLTOOL)
            find_program(CMAKE_DLLTOOL NAMES llvm-dlltool ${NUVOEM_MINGW_TRIPLET}-dlltool dlltool REQUIRED)
        endif()
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_DLLTOOL} -m i386 --kill-at -d ${PROJECT_SOURCE_DIR}/framework/NUVOEM-stdcall.def
                    -D NUVOEM.dll -l $<TARGET_LINKER_FILE:${target}>
            VERBATIM)
    endif()
endfunction()
