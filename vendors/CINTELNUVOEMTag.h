// Vendor code "006": the joined VendorTag values of PSIP.INI in the folder
// intel under the common program files folder.
#pragma once

#include "NUVOEMVendorTag.h"

// S_OK also when there is no folder, no file or no tag line; the buffer is
// then left as the caller filled it.
class CINTELNUVOEMTag : public CNUVOEMVendorTag
{
public:
    using CNUVOEMVendorTag::CNUVOEMVendorTag;

    HRESULT GetTag(wchar_t* buffer, uint32_t bufferChars) override;
};
