// The fault the empty-argument check looks for, made on purpose: an
// out-of-line copy, compiled by clang, of a member that GCC's libstdc++
// also instantiates and calls itself. On x86 clang passes no stack slot
// for an empty class argument (std::forward_iterator_tag here) and GCC
// passes four bytes; the linker keeps one of the two copies, and every
// call from the other compiler's code then moves the stack by four bytes.
// Never linked into a program: the check only reads its symbols.
#include <string>

template void std::__cxx11::basic_string<char>::_M_construct<const char*>(const char*, const char*,
                                                                          std::forward_iterator_tag);
