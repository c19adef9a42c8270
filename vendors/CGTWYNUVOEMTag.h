// Gateway (vendor code "016"): the tag is up to seven values of section
// [General] of partner.ini in the system folder, joined.
#pragma once

#include "NUVOEMVendorTag.h"

class CGTWYNUVOEMTag : public CNUVOEMVendorTag
{
public:
    using CNUVOEMVendorTag::CNUVOEMVendorTag;

    // S_OK with the buffer untouched when the file holds no tag.
    HRESULT GetTag(wchar_t* buffer, uint32_t bufferChars) override;

private:
    // One step a key read: its value, and what it means for the tag.
    void ReportKey(const wchar_t* key, const wchar_t* value, uint32_t position) const noexcept;
};
