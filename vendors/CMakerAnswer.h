// The block a maker's library writes its answer into. The library runs in
// the host's process with the host's rights, so nothing stops it writing
// more than it was promised; this block keeps such a write off the
// reader's stack and tells it apart.
#pragma once

#include <cstddef>
#include <memory>

class CMakerAnswer
{
public:
    // Room after the promised bytes, filled with kSlackPattern. A write
    // past it, or a fault inside the library, still ends the host, as
    // with any library in the process (docs/security.md).
    static constexpr std::size_t kSlackBytes = 4096;
    static constexpr unsigned char kSlackPattern = 0xA5;

    // bytes zeroed, then the slack; no block (Data() null) when the heap
    // has no room, so that the source can still tell its step.
    explicit CMakerAnswer(std::size_t bytes) noexcept;

    unsigned char* Data() const noexcept { return m_block.get(); }
    std::size_t Bytes() const noexcept { return m_bytes; }

    // True when the library wrote into the slack: the answer is not used.
    bool WasOverrun() const noexcept;

private:
    const std::unique_ptr<unsigned char[]> m_block;
    const std::size_t m_bytes;
};
