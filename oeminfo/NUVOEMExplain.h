// The explanation object: for one vendor code, what GetOEMVendorTag gives
// and every step the maker's reader took to get there, for a support desk
// that asks why a PC reports no tag. A tear-off of the OEM information
// object, which hands it out for IID_INUVOEMExplain: every other identity is
// that object's.
#pragma once

#include "KroTearOffImpl.h"
#include "NUVOEMVendorTable.h"

class CNUVOEMExplain : public CKroTearOffImpl<CNUVOEMExplain, INUVOEMExplain>
{
public:
    // Its own interface; the owner answers every other identity.
    static bool AcceptsInterface(const GUID& iid) noexcept;

    HRESULT STDMETHODCALLTYPE ExplainVendorTag(const wchar_t* vendorCode, wchar_t* buffer, uint32_t bufferChars,
                                               NUVOEM_EXPLANATION* explanation,
                                               uint32_t explanationBytes) override;
};

// ExplainVendorTag over table: the explanation's own checks, then
// DispatchVendorTag with a sink that records each step in a working copy,
// which goes to *explanation whole once the dispatch has returned. Never
// throws.
HRESULT ExplainVendorTag(const CNUVOEMVendorRow* table, const wchar_t* vendorCode, wchar_t* buffer,
                         uint32_t bufferChars, NUVOEM_EXPLANATION* explanation, uint32_t explanationBytes) noexcept;
