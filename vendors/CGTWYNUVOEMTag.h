// Gateway (vendor code "016"): the tag is up to seven values of section
// [General] of partner.ini in the system folder, joined.
#pragma once

#include "NUVOEMVendorTag.h"

class CGTWYNUVOEMTag : public CNUVOEMVendorTag
{
public:
    using CNUVOEMVendorTag::CNUVOEMVendorTag;

    // S_OK with the buffer untouched when the file holds no tag or is not
    // there; a file that is there but cannot be read gives the open's
    // error, and one that kept changing while read HRESULT_FROM_WIN32
    // (ERROR_RETRY). The tag comes from one version of the file.
    HRESULT GetTag(wchar_t* buffer, uint32_t bufferChars) override;

};
