// Vendor code "006": the joined VendorTag values of PSIP.INI in the folder
// intel under the common program files folder.
#pragma once

#include "NUVOEMVendorTag.h"
#include "TagString.h"

#include <cstddef>
#include <cstdio>

// S_OK also when there is no folder, no file or no tag line; the buffer is
// then left as the caller filled it. A file that is there but cannot be
// opened gives the open's error, and the buffer is not written either.
class CINTELNUVOEMTag : public CNUVOEMVendorTag
{
public:
    using CNUVOEMVendorTag::CNUVOEMVendorTag;

    HRESULT GetTag(wchar_t* buffer, uint32_t bufferChars) override;

private:
    // The file's full path under the common program files folder into
    // path (pathChars characters); empty when the folder lookup fails.
    HRESULT FindFilePath(wchar_t* path, std::size_t pathChars) const;
    // *file open for reading, or null with S_OK when there is no file;
    // a file that is there but cannot be opened is the open's error.
    HRESULT OpenFile(const wchar_t* path, std::FILE*& file) const;
    // The tag lines' values, joined into tag, kept only up to limit + 1
    // characters (one more tells a cut tag): reading stops once the tag
    // holds them. A read that fails is its error.
    HRESULT ReadTagLines(std::FILE* file, const wchar_t* path, std::size_t limit, CTagString& tag) const;
};
