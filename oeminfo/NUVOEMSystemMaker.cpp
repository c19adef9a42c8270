/*
 * Names the computer's maker from the firmware's SMBIOS data and maps that name to a vendor code.
 * The object's method checks the buffers, reads the table and passes the raw bytes to
 * DescribeSystemMaker, which finds the manufacturer string, looks it up without its outer blanks
 * and copies both texts out. A maker that matches no row still counts as success: its name is
 * written, with an empty code and a result of its own.
 */
#include "NUVOEMSystemMaker.h"

#include "BlankText.h"
#include "FirmwareSmbiosTable.h"
#include "HResultError.h"
#include "SmbiosTable.h"
#include "TagCopy.h"

#include <cwchar>

namespace
{
HRESULT CheckSystemMakerBuffers(const wchar_t* vendorCode, uint32_t vendorCodeChars,
                                const wchar_t* manufacturer, uint32_t manufacturerChars) noexcept
{
    if (vendorCode == nullptr || manufacturer == nullptr)
    {
        return E_POINTER;
    }
    if (vendorCodeChars < NUVOEM_VENDOR_CODE_CHARS || manufacturerChars < NUVOEM_MIN_MANUFACTURER_CHARS)
    {
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    }
    return S_OK;
}

char FoldAscii(unsigned char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
}

// The firmware's bytes are counted, not NUL-terminated, so length bounds the loop and the test for
// the name's NUL stops a longer string from reading past it. "Dell Inc." against "Dell" fails at i
// = 4; "Dell" against "Dell Inc." passes the loop but fails the final test.
bool IsSameName(const uint8_t* bytes, size_t length, const char* name) noexcept
{
    for (size_t i = 0; i < length; ++i)
    {
        if (name[i] == '\0' || FoldAscii(bytes[i]) != FoldAscii(static_cast<unsigned char>(name[i])))
        {
            return false;
        }
    }
    return name[length] == '\0';
}

const wchar_t* FindMakerCode(const CNUVOEMMakerNameRow* names, CSmbiosText text) noexcept
{
    // Only these two pointers move: text keeps its blanks, so the caller still gets the
    // manufacturer as the firmware spells it.
    const uint8_t* first = text.bytes;
    const uint8_t* end = text.bytes + text.length;
    while (first != end && IsBlank(*first))
    {
        ++first;
    }
    while (end != first && IsBlank(end[-1]))
    {
        --end;
    }
    for (const CNUVOEMMakerNameRow* row = names; row->name != nullptr; ++row)
    {
        if (IsSameName(first, static_cast<size_t>(end - first), row->name))
        {
            return row->code;
        }
    }
    return nullptr;
}
} // namespace

HRESULT DescribeSystemMaker(const void* rawData, size_t rawBytes, const CNUVOEMMakerNameRow* names,
                            wchar_t* vendorCode, uint32_t vendorCodeChars, wchar_t* manufacturer,
                            uint32_t manufacturerChars) noexcept
{
    const HRESULT checked =
        CheckSystemMakerBuffers(vendorCode, vendorCodeChars, manufacturer, manufacturerChars);
    if (FAILED(checked))
    {
        return checked;
    }
    CSmbiosText text = {};
    const HRESULT found = FindSmbiosManufacturer(rawData, rawBytes, &text);
    if (FAILED(found))
    {
        return found;
    }
    const wchar_t* const code = FindMakerCode(names, text);

    // Written only now that nothing can fail. SMBIOS strings are bytes;
    // each becomes the UTF-16 character of the same value (Latin-1), so
    // the result does not depend on the host's code page.
    const size_t count = text.length < manufacturerChars - 1 ? text.length : manufacturerChars - 1;
    // One place stays free for the terminator, so a name of exactly manufacturerChars bytes loses
    // its last one.
    for (size_t i = 0; i < count; ++i)
    {
        manufacturer[i] = static_cast<wchar_t>(text.bytes[i]);
    }
    manufacturer[count] = L'\0';
    const wchar_t* const written = code != nullptr ? code : L"";
    // The limit is the constant that the buffer check guaranteed, however much larger the caller's
    // buffer is.
    CopyTagTruncated(written, std::wcslen(written), vendorCode, NUVOEM_VENDOR_CODE_CHARS);
    return code != nullptr ? S_OK : NUVOEM_S_UNKNOWN_MAKER;
}

bool CNUVOEMSystemMaker::AcceptsInterface(const GUID& iid) noexcept
{
    return Kro::IsEqualId(iid, IID_INUVOEMSystemMaker);
}

HRESULT STDMETHODCALLTYPE CNUVOEMSystemMaker::GetSystemMaker(wchar_t* vendorCode,
                                                             uint32_t vendorCodeChars,
                                                             wchar_t* manufacturer,
                                                             uint32_t manufacturerChars)
{
    // Only an allocation failure is thrown; every other outcome returns.
    return GuardHResult([&]() -> HRESULT {
        // Checked before the firmware is read, so that a bad buffer is reported ahead of any read
        // failure. DescribeSystemMaker checks again because it can be called on its own.
        const HRESULT checked =
            CheckSystemMakerBuffers(vendorCode, vendorCodeChars, manufacturer, manufacturerChars);
        if (FAILED(checked))
        {
            return checked;
        }
        CFirmwareSmbiosTable table;
        const HRESULT read = table.Read();
        if (FAILED(read))
        {
            return read;
        }
        // The manufacturer found points into table's bytes, so the copying has to finish while
        // table is alive.
        return DescribeSystemMaker(table.Data(), table.Size(), g_NUVOEMMakerNames, vendorCode,
                                   vendorCodeChars, manufacturer, manufacturerChars);
    });
}
