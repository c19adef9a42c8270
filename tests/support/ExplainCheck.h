// The explanation of a vendor code against a plain call in the same machine
// state, for the readers' tables: the same result, the same buffer, at
// least one step, a reason of the documented set on every step, exactly
// one deciding step, which names its source, and no step after it but
// sources not tried. A failure is the deciding source's answer, so the
// deciding step carries it. A success may be decided by a failed step: no
// file, so no tag, is an answer too.
#pragma once

#include "NUVOEMExplain.h"
#include "NUVOEMVendorTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Writes the steps one a line, for a failure message.
inline std::string DescribeSteps(const NUVOEM_EXPLANATION& explanation)
{
    std::string text;
    for (uint32_t i = 0; i < explanation.stepCount && i < NUVOEM_EXPLAIN_MAX_STEPS; ++i)
    {
        const NUVOEM_EXPLAIN_STEP& step = explanation.steps[i];
        char result[64];
        wsprintfA(result, "0x%08lX | reason %lu%s", static_cast<unsigned long>(step.result),
                  static_cast<unsigned long>(step.reason), step.decided != 0 ? " | decided" : "");
        text += "  " + std::string(step.source, step.source + std::wcslen(step.source)) + " | " + result + " | "
              + std::string(step.detail, step.detail + std::wcslen(step.detail)) + "\n";
    }
    return text;
}

// Each step's source, then its detail, in order.
inline std::vector<std::wstring> StepTexts(const NUVOEM_EXPLANATION& explanation)
{
    std::vector<std::wstring> texts;
    for (uint32_t i = 0; i < explanation.stepCount && i < NUVOEM_EXPLAIN_MAX_STEPS; ++i)
    {
        texts.push_back(explanation.steps[i].source);
        texts.push_back(explanation.steps[i].detail);
    }
    return texts;
}

// The explanation of code, made the way ExplainVendorTag makes it, into
// *explanation; its own result, S_OK unless the record is refused.
inline HRESULT ExplainCode(const wchar_t* code, wchar_t* buffer, uint32_t bufferChars,
                           NUVOEM_EXPLANATION& explanation)
{
    return ExplainVendorTag(g_NUVOEMVendorTable, code, buffer, bufferChars, &explanation, sizeof explanation);
}

// Explains code into a buffer of 34 characters and checks the tag's result
// and every step's source and detail (StepTexts' order); with
// everyStepIsOk, also that each step answered S_OK.
inline ::testing::AssertionResult ExplainsWithSteps(const wchar_t* code, HRESULT expectedResult,
                                                    const std::vector<std::wstring>& expectedTexts,
                                                    bool everyStepIsOk = false)
{
    std::vector<wchar_t> buffer(NUVOEM_MIN_TAG_CHARS, L'#');
    const auto explanation = std::make_unique<NUVOEM_EXPLANATION>();
    const HRESULT hr = ExplainCode(code, buffer.data(), NUVOEM_MIN_TAG_CHARS, *explanation);
    if (hr != S_OK)
    {
        return ::testing::AssertionFailure() << "ExplainVendorTag gave " << std::hex << hr;
    }
    const std::string steps = DescribeSteps(*explanation);
    if (explanation->result != expectedResult)
    {
        return ::testing::AssertionFailure() << "result " << std::hex << explanation->result << ", steps:\n" << steps;
    }
    for (uint32_t i = 0; everyStepIsOk && i < explanation->stepCount; ++i)
    {
        if (explanation->steps[i].result != S_OK)
        {
            return ::testing::AssertionFailure() << "step " << i << " is not S_OK; steps:\n" << steps;
        }
    }
    if (StepTexts(*explanation) != expectedTexts)
    {
        return ::testing::AssertionFailure() << "other steps:\n" << steps;
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult ExplainsLikeThePlainCall(const wchar_t* code, uint32_t bufferChars,
                                                             bool nullBuffer = false, wchar_t fill = L'#')
{
    std::vector<wchar_t> plain(std::max<uint32_t>(bufferChars, 1), fill);
    std::vector<wchar_t> explained(plain);
    const HRESULT plainResult =
        DispatchVendorTag(g_NUVOEMVendorTable, code, nullBuffer ? nullptr : plain.data(), bufferChars);
    const auto explanation = std::make_unique<NUVOEM_EXPLANATION>();
    const HRESULT hr = ExplainCode(code, nullBuffer ? nullptr : explained.data(), bufferChars, *explanation);
    if (hr != S_OK)
    {
        return ::testing::AssertionFailure() << "ExplainVendorTag gave " << std::hex << hr;
    }
    const std::string steps = DescribeSteps(*explanation);
    if (explanation->result != plainResult)
    {
        return ::testing::AssertionFailure() << "result " << std::hex << explanation->result << ", plain call "
                                             << plainResult << ", steps:\n" << steps;
    }
    if (explained != plain)
    {
        return ::testing::AssertionFailure() << "the buffers differ; steps:\n" << steps;
    }
    if (explanation->stepCount == 0 || explanation->stepCount > NUVOEM_EXPLAIN_MAX_STEPS)
    {
        return ::testing::AssertionFailure() << explanation->stepCount << " steps";
    }
    uint32_t deciding = explanation->stepCount;
    for (uint32_t i = 0; i < explanation->stepCount; ++i)
    {
        const NUVOEM_EXPLAIN_STEP& step = explanation->steps[i];
        if (step.reason > NUVOEM_REASON_FAILED || step.decided > 1)
        {
            return ::testing::AssertionFailure() << "step " << i << " has no known reason; steps:\n" << steps;
        }
        if (step.decided == 1)
        {
            if (deciding != explanation->stepCount)
            {
                return ::testing::AssertionFailure() << "two steps decide; steps:\n" << steps;
            }
            deciding = i;
        }
        else if (deciding != explanation->stepCount && step.reason != NUVOEM_REASON_NOT_TRIED)
        {
            return ::testing::AssertionFailure() << "a step after the deciding one; steps:\n" << steps;
        }
    }
    if (deciding == explanation->stepCount)
    {
        return ::testing::AssertionFailure() << "no step decides; steps:\n" << steps;
    }
    const NUVOEM_EXPLAIN_STEP& decided = explanation->steps[deciding];
    if (decided.source[0] == L'\0' || decided.detail[0] == L'\0')
    {
        return ::testing::AssertionFailure() << "the deciding step names nothing; steps:\n" << steps;
    }
    if (FAILED(plainResult) && decided.result != plainResult)
    {
        return ::testing::AssertionFailure() << "the deciding step does not carry the result; steps:\n" << steps;
    }
    return ::testing::AssertionSuccess();
}

// Explains code into a buffer of bufferChars and checks the step that
// decided: its source, its reason, and a detail that starts with
// detailStart.
inline ::testing::AssertionResult DecidedBy(const wchar_t* code, uint32_t bufferChars, const std::wstring& source,
                                            uint32_t reason, const std::wstring& detailStart)
{
    std::vector<wchar_t> buffer(bufferChars, L'#');
    const auto explanation = std::make_unique<NUVOEM_EXPLANATION>();
    if (ExplainCode(code, buffer.data(), bufferChars, *explanation) != S_OK)
    {
        return ::testing::AssertionFailure() << "ExplainVendorTag failed";
    }
    const std::string steps = DescribeSteps(*explanation);
    for (uint32_t i = 0; i < explanation->stepCount && i < NUVOEM_EXPLAIN_MAX_STEPS; ++i)
    {
        const NUVOEM_EXPLAIN_STEP& step = explanation->steps[i];
        if (step.decided == 1)
        {
            if (source != step.source || reason != step.reason || std::wstring(step.detail).find(detailStart) != 0)
            {
                return ::testing::AssertionFailure() << "another deciding step; steps:\n" << steps;
            }
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure() << "no step decides; steps:\n" << steps;
}
