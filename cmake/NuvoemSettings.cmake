# How the project's own targets are compiled and NUVOEM.dll is linked. The
# settings sit on the targets, not on the whole build: a consumer that adds
# this project with add_subdirectory, or a package build with a plain MinGW
# toolchain file, gets the same DLL, and GoogleTest is left alone.

set(NUVOEM_IS_CLANG FALSE)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(NUVOEM_IS_CLANG TRUE)
endif()

# NUVOEM.dll gives back at unload what GCC's runtime takes at load only with
# that runtime's win32 thread model; the posix one brings winpthreads,
# which keeps a TLS slot per load.
if(MINGW AND NOT NUVOEM_IS_CLANG)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -v ERROR_VARIABLE NUVOEM_COMPILER_VERBOSE OUTPUT_QUIET)
    if(NUVOEM_COMPILER_VERBOSE MATCHES "Thread model: posix")
        message(WARNING "${CMAKE_CXX_COMPILER} uses the posix thread model: NUVOEM.dll built with it "
                        "loses a TLS slot each time a host unloads it. Use the win32 thread model "
                        "(e.g. ${CMAKE_CXX_COMPILER}-win32 on Debian).")
    endif()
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
        # Test programs and fakes take the canary from libssp, linked in;
        # NUVOEM.dll has its own (framework/KroStackGuard.cpp).
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE" OR (type STREQUAL "SHARED_LIBRARY" AND NOT target STREQUAL "NUVOEM"))
            target_link_options(${target} PRIVATE -fstack-protector-strong -static)
        endif()
    endif()
endfunction()

# The library's code: NUVOEM.dll and the static library of its sources.
function(nuvoem_library_settings target)
    nuvoem_project_settings(${target})
    target_compile_features(${target} PRIVATE cxx_std_17)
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

# How a DLL of the project links: everything it needs is on the target
# itself. NUVOEM.dll, and the benchmark's reference DLL built like it.
function(nuvoem_dll_link_settings target)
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
        # No symbol table, and no DWARF either: the static runtime brings
        # DWARF along, which lld keeps.
        find_program(NUVOEM_OBJCOPY NAMES llvm-objcopy llvm-objcopy-14 REQUIRED)
        target_link_options(${target} PRIVATE -Wl,-s)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${NUVOEM_OBJCOPY} --strip-debug $<TARGET_FILE:${target}>
            VERBATIM)
    endif()
endfunction()

# The pieces of the statically linked GCC runtime that a DLL of the project
# brings itself (framework/KroRuntime.cpp says which and why): NUVOEM.dll and
# the tests' runtime probe. On x86 with lld such a DLL starts with
# MinGW-w64's DLL entry object alone, without GCC's crtbegin.o and
# crtend.o, and registers its unwind tables itself (framework/KroFrameTables.cpp).
# GCC's driver with GNU ld keeps crtbegin.o: GNU ld does not place the
# tables' end marker last.
function(nuvoem_runtime_pieces target)
    target_sources(${target} PRIVATE
        ${PROJECT_SOURCE_DIR}/framework/KroRuntime.cpp
        ${PROJECT_SOURCE_DIR}/framework/KroRuntimeExceptionState.cpp
        ${PROJECT_SOURCE_DIR}/framework/KroRuntimeLocks.cpp
        ${PROJECT_SOURCE_DIR}/framework/KroRuntimeSemaphores.cpp
        ${PROJECT_SOURCE_DIR}/framework/KroFrameTables.cpp)
    if(NUVOEM_ARCHITECTURE STREQUAL "x86" AND NUVOEM_IS_CLANG)
        execute_process(COMMAND ${CMAKE_C_COMPILER} --target=${CMAKE_C_COMPILER_TARGET} -print-file-name=dllcrt2.o
                        OUTPUT_VARIABLE dll_startup OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${dll_startup}" OR NOT EXISTS "${dll_startup}")
            message(FATAL_ERROR "MinGW-w64's dllcrt2.o not found (${CMAKE_C_COMPILER} -print-file-name=dllcrt2.o)")
        endif()
        target_compile_definitions(${target} PRIVATE NUVOEM_OWN_FRAME_TABLES)
        target_link_options(${target} PRIVATE -nostartfiles)
        target_link_libraries(${target} PRIVATE ${dll_startup})
    endif()
endfunction()

# NUVOEM.dll: linked as above, with its PDB and its import libraries.
function(nuvoem_dll_settings target)
    nuvoem_dll_link_settings(${target})
    if(MSVC)
        return()
    endif()
    # Its export directory as Microsoft's linker and GNU ld write it: two
    # functions from ordinal base 1 (lld 14 writes base 0 and an empty slot).
    find_package(Python3 COMPONENTS Interpreter REQUIRED)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/nuvoem-export-base.py $<TARGET_FILE:${target}>
        VERBATIM)
    if(NUVOEM_IS_CLANG)
        # Symbols in NUVOEM.pdb beside the DLL; the DLL's debug record names
        # the PDB by file name only. Stripped as it is, the DLL in the build
        # folder is the one that ships, and the tests run against it.
        target_link_options(${target} PRIVATE -Wl,--pdb=$<TARGET_FILE_DIR:${target}>/NUVOEM.pdb
                            -Wl,--Xlink=-pdbaltpath:NUVOEM.pdb)
        set_property(TARGET ${target} PROPERTY NUVOEM_PDB_FILE "$<TARGET_FILE_DIR:${target}>/NUVOEM.pdb")
    endif()

    # Import libraries, both made by llvm-dlltool: the MinGW one
    # (libNUVOEM.dll.a) and NUVOEM.lib, in Microsoft's format, for hosts
    # that Visual Studio links. On x86 both map the decorated names 32-bit
    # __stdcall callers ask for (GetFactory@8) to the plain exports, and
    # NUVOEM.lib's members are marked safe for /SAFESEH (GNU dlltool's are
    # not).
    find_program(NUVOEM_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
    if(NOT NUVOEM_LLVM_DLLTOOL)
        message(FATAL_ERROR "llvm-dlltool not found: it makes the import libraries, NUVOEM.lib for "
                            "Visual Studio hosts among them. On Debian it is in package llvm "
                            "(tools/install-deps.sh installs it); or set NUVOEM_LLVM_DLLTOOL.")
    endif()
    # Beside the MinGW import library.
    if(CMAKE_ARCHIVE_OUTPUT_DIRECTORY)
        set(msvc_import_library ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/NUVOEM.lib)
    else()
        set(msvc_import_library ${CMAKE_CURRENT_BINARY_DIR}/NUVOEM.lib)
    endif()
    if(NUVOEM_ARCHITECTURE STREQUAL "x86")
        set(import_options -m i386 -k -d ${PROJECT_SOURCE_DIR}/framework/NUVOEM-stdcall.def)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${NUVOEM_LLVM_DLLTOOL} ${import_options} -l $<TARGET_LINKER_FILE:${target}>
            VERBATIM)
    else()
        set(import_options -m i386:x86-64 -d ${PROJECT_SOURCE_DIR}/framework/NUVOEM.def)
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${NUVOEM_LLVM_DLLTOOL} ${import_options} -l ${msvc_import_library}
        BYPRODUCTS ${msvc_import_library}
        VERBATIM)
    set_property(TARGET ${target} PROPERTY NUVOEM_MSVC_IMPORT_LIBRARY ${msvc_import_library})
endfunction()
