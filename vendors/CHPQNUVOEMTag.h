// The HP vendor tag reader, vendor code "002".
#pragma once

#include "NUVOEMVendorTag.h"

#include <cstddef>

// Tries four sources in order until one writes a tag: HP's brand library
// (hpqnt.dll), the maker's OEM information library (OEMINFO.dll), then the
// brand file C:\System.SAV\Brand.ini in its form with brand type and in its
// form without. Each source checks the buffer itself, writes it only when it
// succeeds, and never throws.
class CHPQNUVOEMTag : public CNUVOEMVendorTag
{
public:
    using CNUVOEMVendorTag::CNUVOEMVendorTag;

    HRESULT GetTag(wchar_t* buffer, uint32_t bufferChars) override;

    HRESULT GetBrandLibraryTag(wchar_t* buffer, uint32_t bufferChars);
    HRESULT GetOEMInfoLibraryTag(wchar_t* buffer, uint32_t bufferChars);
    HRESULT GetBrandFileTagWithBrandType(wchar_t* buffer, uint32_t bufferChars);
    HRESULT GetBrandFileTag(wchar_t* buffer, uint32_t bufferChars);

private:
    // The sources after the one that gave the tag, as not tried; the one
    // that gave it has told its step, which decides.
    void ReportNotTried(size_t source) const noexcept;
    // Both brand file forms, in order, from one version of the file.
    HRESULT GetBrandFileForms(wchar_t* buffer, uint32_t bufferChars);
};
