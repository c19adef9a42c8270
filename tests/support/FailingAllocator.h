// A replacement global operator new for the test programs that link it:
// while a CFailAllocationAfter is alive, this thread's allocation number
// `allocations` (0: the next one) throws std::bad_alloc, once.
//
// A replacement only reaches code linked into the same program, so the
// programs that use it link the library's sources, not NUVOEM.dll.
#pragma once

class CFailAllocationAfter
{
public:
    explicit CFailAllocationAfter(int allocations);
    ~CFailAllocationAfter();
    CFailAllocationAfter(const CFailAllocationAfter&) = delete;
    CFailAllocationAfter& operator=(const CFailAllocationAfter&) = delete;

    // True once the armed allocation has failed.
    static bool Failed();
};
