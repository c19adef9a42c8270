// Forced into every C++ source of the project's programs and of
// GoogleTest on x86 (NUVOEM_CXX_ABI_OPTIONS in NuvoemSettings.cmake):
// basic_string's members inline wherever they are used, so that no
// object holds its own out-of-line copy of one that GCC's libstdc++ also
// instantiates and calls. clang and GCC pass an empty class argument
// (std::forward_iterator_tag) differently on x86, and the linker keeps
// one copy for both compilers' calls (tests/check-empty-argument-abi.sh).
// At -O2 clang inlines most of them by itself; in the checked
// configuration and at -Os it does not.
#pragma once

#pragma clang attribute push(__attribute__((always_inline)), apply_to = function)
#include <string>
#pragma clang attribute pop
