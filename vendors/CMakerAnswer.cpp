/*
 * Lays a known byte pattern behind the answer's room, then finds overruns by looking for changed
 * bytes.
 */
#include "CMakerAnswer.h"

#include <algorithm>

CMakerAnswer::CMakerAnswer(std::size_t bytes) : m_block(new unsigned char[bytes + kSlackBytes]), m_bytes(bytes)
{
    // The array new leaves its bytes uninitialised, so both parts need filling.
    std::fill_n(m_block.get(), bytes, 0);
    std::fill_n(m_block.get() + bytes, kSlackBytes, kSlackPattern);
}

bool CMakerAnswer::WasOverrun() const noexcept
{
    const unsigned char* const slack = m_block.get() + m_bytes;
    return std::any_of(slack, slack + kSlackBytes, [](unsigned char byte) { return byte != kSlackPattern; });
}
