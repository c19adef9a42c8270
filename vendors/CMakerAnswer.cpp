#include "CMakerAnswer.h"

#include <algorithm>
#include <new>

CMakerAnswer::CMakerAnswer(std::size_t bytes) noexcept
    : m_block(new (std::nothrow) unsigned char[bytes + kSlackBytes]), m_bytes(bytes)
{
    if (m_block == nullptr)
    {
        return;
    }
    std::fill_n(m_block.get(), bytes, 0);
    std::fill_n(m_block.get() + bytes, kSlackBytes, kSlackPattern);
}

bool CMakerAnswer::WasOverrun() const noexcept
{
    const unsigned char* const slack = m_block.get() + m_bytes;
    return std::any_of(slack, slack + kSlackBytes, [](unsigned char byte) { return byte != kSlackPattern; });
}
