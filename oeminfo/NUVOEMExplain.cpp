#include "NUVOEMExplain.h"

#include "NUVOEMTagSteps.h"
#include "TagCopy.h"

#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

namespace
{
const wchar_t kCallSource[] = L"GetOEMVendorTag";
const wchar_t kEndedUnexpectedly[] = L"the reader ended with this result past its steps";
const wchar_t kStepsLeftOut[] = L"more steps than an explanation holds: the rest are left out";

// Copies text into a record's array, cut to its size and NUL-terminated.
template <std::size_t TChars>
void CopyStepText(const wchar_t* text, wchar_t (&target)[TChars]) noexcept
{
    const wchar_t* const copied = text != nullptr ? text : L"";
    CopyTagTruncated(copied, std::wcslen(copied), target, TChars);
}

// Hands out the record's steps in order, each written once by the reader
// that tells it. The last record is kept for saying that some were left
// out, should a reader ever take more than it holds.
class CExplanationLog final : public INUVOEMTagSteps
{
public:
    explicit CExplanationLog(NUVOEM_EXPLANATION& record) noexcept : m_record(record) {}

    NUVOEM_EXPLAIN_STEP* NextStep() noexcept override
    {
        if (m_record.stepCount == NUVOEM_EXPLAIN_MAX_STEPS)
        {
            NUVOEM_EXPLAIN_STEP& last = m_record.steps[NUVOEM_EXPLAIN_MAX_STEPS - 1];
            last.result = E_FAIL;
            last.reason = NUVOEM_REASON_FAILED;
            CopyStepText(L"", last.source);
            CopyStepText(kStepsLeftOut, last.detail);
            return nullptr;
        }
        return &m_record.steps[m_record.stepCount++];
    }

    // Once the call has returned result: a failure no step carries (one
    // raised past the reader's steps) gets a step of its own, and the last
    // step that was tried decides.
    void Finish(HRESULT result) noexcept
    {
        const uint32_t count = m_record.stepCount;
        if (count == 0 || (FAILED(result) && m_record.steps[count - 1].result != result))
        {
            CNUVOEMTagSteps(this).Report(kCallSource, result, NUVOEM_REASON_FAILED, kEndedUnexpectedly);
        }
        for (uint32_t step = m_record.stepCount; step-- > 0;)
        {
            if (m_record.steps[step].reason != NUVOEM_REASON_NOT_TRIED)
            {
                m_record.steps[step].decided = 1;
                return;
            }
        }
    }

private:
    NUVOEM_EXPLANATION& m_record;
};
} // namespace

bool CNUVOEMExplain::AcceptsInterface(const GUID& iid) noexcept
{
    return Kro::IsEqualId(iid, IID_INUVOEMExplain);
}

HRESULT STDMETHODCALLTYPE CNUVOEMExplain::ExplainVendorTag(const wchar_t* vendorCode, wchar_t* buffer,
                                                           uint32_t bufferChars, NUVOEM_EXPLANATION* explanation,
                                                           uint32_t explanationBytes)
{
    return ::ExplainVendorTag(g_NUVOEMVendorTable, vendorCode, buffer, bufferChars, explanation, explanationBytes);
}

HRESULT ExplainVendorTag(const CNUVOEMVendorRow* table, const wchar_t* vendorCode, wchar_t* buffer,
                         uint32_t bufferChars, NUVOEM_EXPLANATION* explanation, uint32_t explanationBytes) noexcept
{
    if (explanation == nullptr)
    {
        return E_POINTER;
    }
    if (explanationBytes < sizeof(NUVOEM_EXPLANATION))
    {
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    }
    // A working copy, so that the caller's record is written in one piece
    // at the end and never half. Value-initialised: every unused byte zero.
    const std::unique_ptr<NUVOEM_EXPLANATION> working(new (std::nothrow) NUVOEM_EXPLANATION());
    if (working == nullptr)
    {
        return E_OUTOFMEMORY;
    }
    CExplanationLog log(*working);
    working->result = DispatchVendorTag(table, vendorCode, buffer, bufferChars, CNUVOEMTagSteps(&log));
    log.Finish(working->result);
    std::memcpy(explanation, working.get(), sizeof(NUVOEM_EXPLANATION));
    return S_OK;
}
