# How the project's own targets are compiled and NUVOEM.dll is linked. The
# settings sit on the targets, not on the whole build: a consumer that adds
# this project with add_subdirectory, or a package build with a plain MinGW
# toolchain file, gets the same DLL, and GoogleTest is left alone.

set(NUVOEM_IS_CLANG FALSE)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(NUVOEM_IS_CLANG TRUE)
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
        message(WARNING "clang ${CMAKE_CXX_COMPILER_VERSION}: its PDBs name the build folder and its lld "
                        "leaves DWARF in the images. Use clang and lld 16 or later (tools/install-deps.sh "
                        "installs 19; -DNUVOEM_LLVM_SUFFIX=-19 picks it).")
    endif()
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

# Definitions and warnings of every target the project compiles, and in the
# checked configuration its run-time checks.
function(nuvoem_compile_settings target)
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(NUVOEM_CHECKED)
        # Run-time checks of the project's own code: the standard library's
        # assertions, undefined behaviour (trapping, with no run-time
        # library), stack canaries, and locals filled with a pattern so that
        # a read before a write shows.
        target_compile_definitions(${target} PRIVATE _GLIBCXX_ASSERTIONS)
        target_compile_options(${target} PRIVATE -fsanitize=undefined -fsanitize-undefined-trap-on-error
                                                 -fstack-protector-strong -ftrivial-auto-var-init=pattern)
        if(NUVOEM_IS_CLANG AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 17)
            # clang 17's undefined group checks each indirect call against a
            # type hash before the callee, which a function that GetProcAddress
            # finds in a library built without it, or a host's C function
            # table, lacks: the check would trap on every such call.
            target_compile_options(${target} PRIVATE -fno-sanitize=function)
        endif()
    endif()
endfunction()

# On x86, the project's programs take GCC's libstdc++, whose members that
# take an empty class by value clang calls with another argument layout;
# std::string's are forced inline in every C++ source of the programs
# (cmake/InlineStdString.h). The library's own code holds none
# (tests/check-empty-argument-abi.sh checks every object).
set(NUVOEM_CXX_ABI_OPTIONS)
if(NUVOEM_IS_CLANG AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(NUVOEM_CXX_ABI_OPTIONS
        "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/InlineStdString.h>")
endif()

# Test programs, fakes and tools: compiled as above. In the checked
# configuration they take the canary from libssp, linked in; the library's
# code has its own (runtime/KroStackGuard.cpp, nuvoem_library_settings).
function(nuvoem_project_settings target)
    nuvoem_compile_settings(${target})
    target_compile_options(${target} PRIVATE ${NUVOEM_CXX_ABI_OPTIONS})
    if(NUVOEM_CHECKED)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY")
            target_link_options(${target} PRIVATE -fstack-protector-strong -static)
        endif()
    endif()
endfunction()

# Where the debug information says the sources are: under one fixed root,
# by their paths in the checkout (C:\nuvoem\framework\KroExports.cpp), and
# C:\nuvoem\build\ for the build folder. A debugger's source path maps the
# root to wherever the checkout is; no build machine's folder is named.
set(NUVOEM_DEBUG_SOURCE_ROOT "C:/nuvoem")

# The folder a link runs in: Ninja runs every command from the top of the
# build tree, the Makefile generators from the target's own folder.
if(CMAKE_GENERATOR MATCHES "Ninja")
    set(NUVOEM_LINK_FOLDER_IS_TOP TRUE)
else()
    set(NUVOEM_LINK_FOLDER_IS_TOP FALSE)
endif()

# A path as the link of a target in the calling folder names it: relative,
# since the linker's record in the PDB keeps the paths it was given.
function(nuvoem_link_relative_path out path)
    if(NUVOEM_LINK_FOLDER_IS_TOP)
        set(${out} "$<PATH:RELATIVE_PATH,${path},${CMAKE_BINARY_DIR}>" PARENT_SCOPE)
    else()
        set(${out} "$<PATH:RELATIVE_PATH,${path},${CMAKE_CURRENT_BINARY_DIR}>" PARENT_SCOPE)
    endif()
endfunction()

# Debug information that names no folder of the machine that built it.
function(nuvoem_debug_info_settings target)
    # The last map that matches wins, and the build folder may lie inside
    # the checkout.
    target_compile_options(${target} PRIVATE
        -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=${NUVOEM_DEBUG_SOURCE_ROOT}/
        -ffile-prefix-map=${CMAKE_BINARY_DIR}=${NUVOEM_DEBUG_SOURCE_ROOT}/build)
    if(NUVOEM_IS_CLANG)
        # CodeView, which lld turns into a PDB. The compile folder set, the
        # object file names stay relative to it.
        # SHA-256 source checksums in the PDB, which binary analysers ask
        # for (MD5 otherwise).
        target_compile_options(${target} PRIVATE -gcodeview
            -fdebug-compilation-dir=${NUVOEM_DEBUG_SOURCE_ROOT}/build "SHELL:-Xclang -gsrc-hash=sha256")
        if(CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 16)
            # The compiler's command line names the build folder.
            target_compile_options(${target} PRIVATE -gno-codeview-command-line)
        endif()
    endif()
endfunction()

# How the code of a shipped image is compiled: each function and datum in a
# section of its own, so that the linker keeps only what is used; stack
# canaries on functions with arrays or address-taken locals, with the
# library's own canary and failure handler (runtime/KroStackGuard.cpp), not
# libssp's; with clang, Control Flow Guard checks before every indirect
# call, through the guard pointers of runtime/KroGuardPointers.cpp.
function(nuvoem_hardened_code_settings target)
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections -fstack-protector-strong)
    if(NUVOEM_IS_CLANG)
        target_compile_options(${target} PRIVATE -mguard=cf)
    endif()
endfunction()

# The library's code: NUVOEM.dll, the object libraries of its layers, and
# the DLLs built like it. No type information for its own classes: nothing
# asks an object its type, and the one exception type is still caught by
# type (the compiler emits the type information a throw and a catch need
# with or without it). No compiler version string in each object. Code
# made small rather than fast: the library's calls spend their time in the
# system's, and the benchmark's warm pairs stay within 1.02 of those of the
# tree built at -O2 (docs/performance.md). The tests' own code keeps the
# configuration's level. With clang, a C function is taken to throw no C++
# exception, as Visual C++'s /EHsc takes it: the system's and the C
# runtime's functions do not, so the library's calls to them need no
# unwind entries or terminate handlers (4 KB of the x86 image). Calls
# through a pointer, a maker's export among them, keep theirs.
function(nuvoem_library_settings target)
    nuvoem_compile_settings(${target})
    target_compile_features(${target} PRIVATE cxx_std_17)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti> -fno-ident -Os)
    if(NUVOEM_IS_CLANG)
        target_compile_options(${target} PRIVATE "SHELL:-Xclang -fexternc-nounwind")
    endif()
    nuvoem_hardened_code_settings(${target})
    nuvoem_debug_info_settings(${target})
endfunction()

# The PE header and the bytes of an image that ships (NUVOEM.dll and the
# sample host): Windows 7, ASLR and NX, the SEH statement on x86, the image
# version, a time stamp from the content, no symbols or DWARF in the image.
function(nuvoem_image_link_settings target)
    # The image version in the PE header is the project's major.minor.
    set(major ${PROJECT_VERSION_MAJOR})
    set(minor ${PROJECT_VERSION_MINOR})
    get_target_property(type ${target} TYPE)
    # GNU ld: CMake gives the VERSION property's numbers, 0.0 without it, after
    # the link options. On an executable that property would also give the
    # file a versioned name and a link to it; a link item comes later still.
    if(type STREQUAL "SHARED_LIBRARY")
        set_target_properties(${target} PROPERTIES VERSION ${major}.${minor})
    elseif(NOT NUVOEM_IS_CLANG)
        target_link_libraries(${target} PRIVATE -Wl,--major-image-version=${major},--minor-image-version=${minor})
    endif()
    target_link_options(${target} PRIVATE
        -Wl,--gc-sections
        # Windows 7 and later, as _WIN32_WINNT says.
        -Wl,--major-os-version=6 -Wl,--minor-os-version=1
        -Wl,--major-subsystem-version=6 -Wl,--minor-subsystem-version=1
        -Wl,--dynamicbase -Wl,--nxcompat)
    if(NUVOEM_ARCHITECTURE STREQUAL "x64")
        target_link_options(${target} PRIVATE -Wl,--high-entropy-va)
    else()
        # The image registers no SEH handlers: its C++ exceptions unwind
        # with DWARF tables.
        target_link_options(${target} PRIVATE -Wl,--no-seh)
    endif()
    if(NUVOEM_IS_CLANG)
        target_link_options(${target} PRIVATE
            # The time stamp is a hash of the image, as a symbol server's key
            # needs: the same for the same bytes, another for other bytes.
            -Wl,--Xlink=-Brepro
            # lld's MinGW driver takes --major-image-version and drops it.
            -Wl,--Xlink=-version:${major}.${minor}
            # The folder the linker records, in the PDB, for relative paths.
            -Wl,--Xlink=-pdbsourcepath:${NUVOEM_DEBUG_SOURCE_ROOT}/build
            # No symbol table and no DWARF (the static runtime brings DWARF).
            -Wl,-s
            # Functions of the same code kept once, where nothing takes their
            # address (the compiler's table of address-taken functions says).
            -Wl,--icf=safe)
    else()
        # GNU ld has no time stamp from the content: none at all, then.
        target_link_options(${target} PRIVATE -Wl,--no-insert-timestamp)
    endif()
endfunction()

# Symbols in <name>.pdb beside the image, whose debug record names the PDB
# by file name only (clang and lld; GNU ld makes no PDB).
function(nuvoem_pdb_settings target)
    if(NOT NUVOEM_IS_CLANG)
        return()
    endif()
    set(pdb "$<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.pdb")
    nuvoem_link_relative_path(pdb_at_link ${pdb})
    target_link_options(${target} PRIVATE "-Wl,--pdb=${pdb_at_link}"
                        "-Wl,--Xlink=-pdbaltpath:$<TARGET_FILE_BASE_NAME:${target}>.pdb")
    set_property(TARGET ${target} PROPERTY NUVOEM_PDB_FILE "${pdb}")
endfunction()

# What a shipped image (NUVOEM.dll, nuvoem-tag.exe) carries besides
# nuvoem_image_link_settings, with lld: the load configuration
# (runtime/KroLoadConfig.cpp), through which the loader seeds the stack
# canary and finds Control Flow Guard's table of the functions an indirect
# call may reach; the statement that the image is compatible with CET's
# shadow stack; the header's checksum; on x86, section names of 8
# characters at most, since lld cuts longer ones in an image (the unwind
# tables as .ehframe, the exception tables merged into .rdata). A
# program, with either linker, also gets the runtime layer (the library's
# canary) and an entry point that seeds the canary where the loader did not
# (runtime/KroProgramStart.cpp). In the checked configuration, the
# standard library's assertions end the process (runtime/KroAssertFail.cpp).
function(nuvoem_shipped_image_settings target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_link_libraries(${target} PRIVATE nuvoem_runtime nuvoem_program_start)
        if(NUVOEM_ARCHITECTURE STREQUAL "x86" AND NOT NUVOEM_IS_CLANG)
            # GNU ld takes the entry point by its symbol; lld's MinGW driver
            # adds x86's underscore itself.
            target_link_options(${target} PRIVATE -Wl,-e,_KroProgramStart)
        else()
            target_link_options(${target} PRIVATE -Wl,-e,KroProgramStart)
        endif()
    endif()
    if(NUVOEM_CHECKED)
        target_link_libraries(${target} PRIVATE nuvoem_checked_asserts)
    endif()
    if(NOT NUVOEM_IS_CLANG)
        return()
    endif()
    target_link_libraries(${target} PRIVATE nuvoem_load_config)
    target_link_options(${target} PRIVATE -Wl,--guard-cf -Wl,--Xlink=-cetcompat -Wl,--Xlink=-release)
    # The debug directory and the thread-local template need no section of
    # their own: the loader finds both through the header's directories.
    target_link_options(${target} PRIVATE -Wl,--Xlink=-merge:.buildid=.rdata -Wl,--Xlink=-merge:.tls=.data)
    if(NUVOEM_ARCHITECTURE STREQUAL "x86")
        target_link_options(${target} PRIVATE
            -Wl,--Xlink=-merge:.eh_frame=.ehframe -Wl,--Xlink=-merge:.gcc_except_table=.rdata)
    endif()
    nuvoem_lean_runtime(${target})
endfunction()

# The GCC runtime's archives as a shipped image links them, made once per
# build tree from the toolchain's: without the compiler's version string
# that each of their objects carries (the image keeps the one of the DLL
# start-up object, which is not among them), and with their exception
# tables read-only, as the compiler's own are, so that lld's merge puts all
# of them in .rdata (it merges only the first section of a name, and GCC
# marks its tables writable). lld takes each symbol from the first archive
# that defines it: these, named before the toolchain's libraries, which the
# compiler's driver adds last.
set(NUVOEM_LEAN_RUNTIME_ARCHIVES libstdc++.a libgcc_eh.a libgcc.a libmingw32.a libmingwex.a libmsvcrt.a)
function(nuvoem_lean_runtime target)
    get_property(archives GLOBAL PROPERTY NUVOEM_LEAN_RUNTIME)
    if(NOT archives)
        nuvoem_find_llvm_tool(NUVOEM_LLVM_OBJCOPY llvm-objcopy)
        if(NOT NUVOEM_LLVM_OBJCOPY)
            message(FATAL_ERROR "llvm-objcopy not found: it makes the shipped images' copy of the GCC runtime. "
                                "On Debian it is in package llvm-19 (tools/install-deps.sh installs it).")
        endif()
        set(folder ${CMAKE_BINARY_DIR}/lean-runtime)
        file(MAKE_DIRECTORY ${folder})
        foreach(archive IN LISTS NUVOEM_LEAN_RUNTIME_ARCHIVES)
            execute_process(COMMAND ${CMAKE_CXX_COMPILER} --target=${CMAKE_CXX_COMPILER_TARGET}
                                    -B${NUVOEM_GCC_RUNTIME_DIR}/ -L${NUVOEM_GCC_RUNTIME_DIR} -print-file-name=${archive}
                            OUTPUT_VARIABLE original OUTPUT_STRIP_TRAILING_WHITESPACE)
            if(NOT IS_ABSOLUTE "${original}" OR NOT EXISTS "${original}")
                message(FATAL_ERROR "${archive} of the toolchain not found (${CMAKE_CXX_COMPILER} -print-file-name=${archive})")
            endif()
            add_custom_command(OUTPUT ${folder}/${archive}
                COMMAND ${NUVOEM_LLVM_OBJCOPY} --remove-section=.rdata$zzz
                        --set-section-flags=.gcc_except_table=alloc,load,readonly,data ${original} ${folder}/${archive}
                DEPENDS ${original}
                VERBATIM)
            list(APPEND archives ${folder}/${archive})
        endforeach()
        add_custom_target(nuvoem_lean_runtime DEPENDS ${archives})
        set_property(GLOBAL PROPERTY NUVOEM_LEAN_RUNTIME ${archives})
    endif()
    add_dependencies(${target} nuvoem_lean_runtime)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${archives})
    foreach(archive IN LISTS archives)
        # After the image's objects, so that what they define is theirs; by
        # a relative path, since the PDB keeps the linker's command line.
        nuvoem_link_relative_path(archive_at_link ${archive})
        target_link_libraries(${target} PRIVATE "-Wl,${archive_at_link}")
    endforeach()
endfunction()

# How a DLL of the project links: everything it needs is on the target
# itself. NUVOEM.dll, and the test and benchmark DLLs built like it.
function(nuvoem_dll_link_settings target)
    nuvoem_image_link_settings(${target})
    # The GCC runtime goes into the DLL: it imports system DLLs only.
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
        # The exports carry their plain names (GetFactory, not GetFactory@8).
        -Wl,--enable-stdcall-fixup)
endfunction()

# nuvoem_find_llvm_tool(<variable> <name>): an LLVM tool, of the compiler's
# own LLVM first (NUVOEM_LLVM_BIN_DIR, from the toolchain file), else of the
# suffix NUVOEM_LLVM_SUFFIX names, else any version found.
function(nuvoem_find_llvm_tool variable name)
    set(names ${name})
    if(NUVOEM_LLVM_SUFFIX)
        list(PREPEND names ${name}${NUVOEM_LLVM_SUFFIX})
    endif()
    foreach(version RANGE 21 14 -1)
        list(APPEND names ${name}-${version})
    endforeach()
    find_program(${variable} NAMES ${names} HINTS ${NUVOEM_LLVM_BIN_DIR} ${ARGN})
endfunction()

# The pieces of the statically linked GCC runtime that a DLL of the project
# brings itself (runtime/KroRuntime.cpp says which and why): NUVOEM.dll and
# the tests' runtime probe. On x86 with lld such a DLL starts with
# MinGW-w64's DLL entry object alone, without GCC's crtbegin.o and
# crtend.o, and registers its unwind tables itself (runtime/KroFrameTables.cpp).
# GCC's driver with GNU ld keeps crtbegin.o: GNU ld does not place the
# tables' end marker last.
function(nuvoem_runtime_pieces target)
    target_sources(${target} PRIVATE
        ${PROJECT_SOURCE_DIR}/runtime/KroRuntime.cpp
        ${PROJECT_SOURCE_DIR}/runtime/KroRuntimeExceptionState.cpp
        ${PROJECT_SOURCE_DIR}/runtime/KroRuntimeLocks.cpp
        ${PROJECT_SOURCE_DIR}/runtime/KroRuntimeSemaphores.cpp
        ${PROJECT_SOURCE_DIR}/runtime/KroFrameTables.cpp)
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
    set(def ${PROJECT_SOURCE_DIR}/framework/NUVOEM.def)
    nuvoem_pdb_settings(${target})
    nuvoem_shipped_image_settings(${target})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${def} ${PROJECT_SOURCE_DIR}/framework/NUVOEM-stdcall.def)

    # Import libraries. With lld both are made by llvm-dlltool: the MinGW
    # one (libNUVOEM.dll.a) and NUVOEM.lib, in Microsoft's format, for hosts
    # that Visual Studio links. On x86 both map the decorated names 32-bit
    # __stdcall callers ask for (GetFactory@8) to the plain exports, and
    # NUVOEM.lib's members are marked safe for /SAFESEH (GNU dlltool's are
    # not, so GNU ld's route makes no NUVOEM.lib).
    # The .def by a relative path: the PDB keeps the linker's command line.
    nuvoem_link_relative_path(def_at_link ${def})
    target_link_options(${target} PRIVATE ${def_at_link})
    if(NOT NUVOEM_IS_CLANG)
        # GNU binutils alone. On x64 GNU ld's own import library. On x86
        # GNU ld names its imports after the plain exports, so binutils'
        # dlltool makes the one that maps the decorated names to them; its
        # temporary files, whose names become the members' names, by a
        # fixed relative prefix.
        if(NUVOEM_ARCHITECTURE STREQUAL "x86")
            if(NOT CMAKE_DLLTOOL)
                find_program(CMAKE_DLLTOOL NAMES ${CMAKE_C_LIBRARY_ARCHITECTURE}-dlltool i686-w64-mingw32-dlltool dlltool)
            endif()
            add_custom_command(TARGET ${target} POST_BUILD
                COMMAND ${CMAKE_DLLTOOL} -k --temp-prefix NUVOEM-implib
                        -d ${PROJECT_SOURCE_DIR}/framework/NUVOEM-stdcall.def -l $<TARGET_LINKER_FILE:${target}>
                WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                VERBATIM)
        endif()
        return()
    endif()
    # The linker's map beside the DLL: what each section holds, by input
    # file (tools/sections.sh reads it).
    nuvoem_link_relative_path(map_at_link "$<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.map")
    target_link_options(${target} PRIVATE "-Wl,-Map=${map_at_link}")
    nuvoem_find_llvm_tool(NUVOEM_LLVM_DLLTOOL llvm-dlltool)
    if(NOT NUVOEM_LLVM_DLLTOOL)
        message(FATAL_ERROR "llvm-dlltool not found: it makes the import libraries, NUVOEM.lib for "
                            "Visual Studio hosts among them. On Debian it is in package llvm-19 "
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
        set(import_options -m i386:x86-64 -d ${def})
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${NUVOEM_LLVM_DLLTOOL} ${import_options} -l ${msvc_import_library}
        BYPRODUCTS ${msvc_import_library}
        VERBATIM)
    set_property(TARGET ${target} PROPERTY NUVOEM_MSVC_IMPORT_LIBRARY ${msvc_import_library})
endfunction()
