/*
 * nuvoem.h - the binary interface of NUVOEM.dll.
 *
 * NUVOEM.dll tells a host which PC maker built the computer and what vendor
 * tag that maker left on it. A host loads the DLL, calls GetFactory with
 * CLSID_NUVOEMInfoAll, creates the OEM information object through the
 * factory and calls GetOEMVendorTag with a three-digit vendor code. To learn
 * which maker built the computer, it asks the same object for
 * INUVOEMSystemMaker and calls GetSystemMaker. To learn why a PC has no tag,
 * it asks for INUVOEMExplain and calls ExplainVendorTag.
 *
 * This header is the only declaration of the interface; the library itself
 * is built from it. It compiles as C++ (abstract classes, each with its
 * identity for __uuidof) and as C (structs whose first member points to a
 * table of function pointers, COM style, with MIDL's call macros when
 * COBJMACROS is defined). Define CINTERFACE to get the C form in C++ as well.
 */
#ifndef NUVOEM_H
#define NUVOEM_H

#include <windows.h>
#include <stdint.h>

/* The library's version. NUVOEM.dll's version resource carries the same four
 * numbers (FILEVERSION major,minor,patch,build), so an installer can compare
 * the file it has with the one it brings; the build number grows with every
 * release build. */
#define NUVOEM_VERSION_MAJOR 0
#define NUVOEM_VERSION_MINOR 2
#define NUVOEM_VERSION_PATCH 0
#define NUVOEM_VERSION_BUILD 1
#define NUVOEM_VERSION_STRING "0.2.0.1"

/* NUVOEM.dll runs on Windows 7 and later (its PE header says 6.1). */

#ifdef __cplusplus
extern "C" {
#endif

/* Framework result code: 32-bit signed, a failure exactly when negative.
 * Success is KRO_OK, which is not zero. */
typedef LONG KRORESULT;

#define KRO_OK             ((KRORESULT)0x00010000L)
#define KRO_E_NOINTERFACE  ((KRORESULT)0x80010200L)
#define KRO_E_OUTOFMEMORY  ((KRORESULT)0x80010201L)
#define KRO_E_INVALIDARG   ((KRORESULT)0x80010203L)

#define KRO_SUCCEEDED(r) ((KRORESULT)(r) >= 0)
#define KRO_FAILED(r)    ((KRORESULT)(r) < 0)

/* The smallest vendor tag buffer GetOEMVendorTag accepts, in UTF-16
 * characters, terminator included. */
#define NUVOEM_MIN_TAG_CHARS 34u

/* The smallest buffers GetSystemMaker accepts, in UTF-16 characters,
 * terminator included: a vendor code is three digits; firmware manufacturer
 * names are short, and a longer one is cut to the buffer. */
#define NUVOEM_VENDOR_CODE_CHARS      4u
#define NUVOEM_MIN_MANUFACTURER_CHARS 65u

/* The vendor codes the library knows, in the order it tries them, and the
 * name of each code's maker (ASCII; L"" NUVOEM_VENDOR_DELL_NAME is the
 * UTF-16 form). */
#define NUVOEM_VENDOR_DELL         L"001"
#define NUVOEM_VENDOR_DELL_NAME    "Dell"
#define NUVOEM_VENDOR_HP           L"002"
#define NUVOEM_VENDOR_HP_NAME      "HP"
#define NUVOEM_VENDOR_GATEWAY      L"016"
#define NUVOEM_VENDOR_GATEWAY_NAME "Gateway"
#define NUVOEM_VENDOR_INTEL        L"006"
#define NUVOEM_VENDOR_INTEL_NAME   "Intel"

/* Results of GetSystemMaker besides S_OK, E_POINTER,
 * HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) and E_UNEXPECTED.
 * NUVOEM_S_UNKNOWN_MAKER (a success): the firmware names a manufacturer the
 *   library has no vendor code for; the manufacturer is written and the
 *   vendor code is an empty string.
 * NUVOEM_E_NO_MAKER: there is no SMBIOS table, or none of its System,
 *   Baseboard and Chassis structures names a manufacturer.
 * NUVOEM_E_BAD_SMBIOS (HRESULT_FROM_WIN32(ERROR_INVALID_DATA)): the SMBIOS
 *   table is malformed before a manufacturer is found, or larger than the
 *   library reads (1 MiB). */
#define NUVOEM_S_UNKNOWN_MAKER ((HRESULT)0x00040200L)
#define NUVOEM_E_NO_MAKER      ((HRESULT)0x80040201L)
#define NUVOEM_E_BAD_SMBIOS    ((HRESULT)0x8007000DL)

/* An explanation of one vendor code (INUVOEMExplain): what GetOEMVendorTag
 * returns, and every step the maker's reader took, in order. A fixed record
 * the caller owns: no allocation crosses the interface. Every string is
 * NUL-terminated and cut to its array.
 *   result: what the step's source answered;
 *   reason: why, as one of the NUVOEM_REASON_ codes below;
 *   decided: 1 on exactly one step, the one whose outcome is the call's
 *     answer; 0 on every other;
 *   source: what was tried: a library's name or the full path it was
 *     loaded from, a file's full path, "path [section] key" for a profile
 *     value, a WMI namespace, class or "class.property";
 *   detail: why, in plain words.
 * The readers take fewer steps than NUVOEM_EXPLAIN_MAX_STEPS; should one
 * take more, the last record says so and the rest are left out. */
#define NUVOEM_EXPLAIN_MAX_STEPS    32u
#define NUVOEM_EXPLAIN_SOURCE_CHARS 300u
#define NUVOEM_EXPLAIN_DETAIL_CHARS 100u

/* A step's reason: one line per code, with the name nuvoem-tag gives it (the
 * step's "reason" in its JSON) and what it means. The NUVOEM_REASON_
 * constants are made from this list, so a code cannot come without its
 * name; a host may expand the list with its own X(code, value, name) to
 * get a table of its own. New codes may come; a host treats one it does
 * not know as NUVOEM_REASON_FAILED. */
#define NUVOEM_REASONS(X) \
    X(NUVOEM_REASON_DONE,          0, "done")         /* a step on the way: looked up, opened, loaded, created */ \
    X(NUVOEM_REASON_FOUND,         1, "found")        /* the source gave the tag, or a value of it */ \
    X(NUVOEM_REASON_NO_TAG,        2, "no-tag")       /* there and readable, but holds no tag: a key not set, \
                                                       * no tag line, no value */ \
    X(NUVOEM_REASON_MISSING,       3, "missing")      /* not there: no file, folder, library or object */ \
    X(NUVOEM_REASON_UNREADABLE,    4, "unreadable")   /* there, but cannot be opened or loaded: locked, access \
                                                       * denied, a folder, not a loadable image of this bitness */ \
    X(NUVOEM_REASON_EMPTY,         5, "empty")        /* there, but its value is empty */ \
    X(NUVOEM_REASON_NOT_A_NUMBER,  6, "not-a-number") /* a value that is not a number alone */ \
    X(NUVOEM_REASON_OUT_OF_RANGE,  7, "out-of-range") /* a number outside what the source allows */ \
    X(NUVOEM_REASON_ENCODING,      8, "encoding")     /* text in another encoding than the reader reads */ \
    X(NUVOEM_REASON_CHANGED,       9, "changed")      /* the source changed on every read */ \
    X(NUVOEM_REASON_NO_EXPORT,    10, "no-export")    /* a library without the function the reader calls */ \
    X(NUVOEM_REASON_MAKER_FAILED, 11, "maker-failed") /* the maker's library answered failure, or an answer \
                                                       * that is no tag */ \
    X(NUVOEM_REASON_OVERRUN,      12, "overrun")      /* the maker's library wrote past its buffer */ \
    X(NUVOEM_REASON_NOT_TRIED,    13, "not-tried")    /* not tried: an earlier source decided */ \
    X(NUVOEM_REASON_CUT,          14, "cut")          /* the tag was cut to the caller's buffer */ \
    X(NUVOEM_REASON_REFUSED,      15, "refused")      /* the call's own arguments: the buffer, the vendor code */ \
    X(NUVOEM_REASON_FAILED,       16, "failed")       /* any other failure: a system library or service */

/* The codes, as constants of the record's reason type (unsigned in C++, as
 * the record's member is). */
#if defined(__cplusplus)
#define NUVOEM_REASON_BASE_ : uint32_t
#else
#define NUVOEM_REASON_BASE_
#endif
#define NUVOEM_REASON_CONSTANT_(code, value, name) code = value,
enum NUVOEM_REASON_CODE NUVOEM_REASON_BASE_ { NUVOEM_REASONS(NUVOEM_REASON_CONSTANT_) };
#undef NUVOEM_REASON_CONSTANT_
#undef NUVOEM_REASON_BASE_

typedef struct NUVOEM_EXPLAIN_STEP
{
    HRESULT result;
    uint32_t reason;  /* NUVOEM_REASON_ */
    uint32_t decided; /* 1 on the deciding step */
    wchar_t source[NUVOEM_EXPLAIN_SOURCE_CHARS];
    wchar_t detail[NUVOEM_EXPLAIN_DETAIL_CHARS];
} NUVOEM_EXPLAIN_STEP;

typedef struct NUVOEM_EXPLANATION
{
    HRESULT result;     /* what GetOEMVendorTag returns for the same arguments */
    uint32_t stepCount; /* records used in steps, at least 1, at most NUVOEM_EXPLAIN_MAX_STEPS */
    NUVOEM_EXPLAIN_STEP steps[NUVOEM_EXPLAIN_MAX_STEPS];
} NUVOEM_EXPLANATION;

/* A condition every host's compiler checks as it reads this header (C99 has
 * no static_assert: there the array's size is -1 when it is false). */
#if defined(__cplusplus) && (__cplusplus >= 201103L || defined(_MSC_VER))
#define NUVOEM_STATIC_ASSERT(condition, name) static_assert(condition, #name)
#else
#define NUVOEM_STATIC_ASSERT(condition, name) typedef char name[(condition) ? 1 : -1]
#endif

/* The record's size is part of the binary interface, the same on x86 and
 * x64; it changes only with the explanation's identity. */
NUVOEM_STATIC_ASSERT(sizeof(NUVOEM_EXPLANATION) == 25992, NUVOEM_EXPLANATION_is_25992_bytes);

/* Identities, 16 bytes in the Windows GUID layout. They are defined here
 * (static, one copy per translation unit) because the DLL exports nothing
 * but its two functions. */
static const GUID IID_IKroBase =
    { 0x00000000, 0x0000, 0x0000, { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 } };
static const GUID IID_IKroFactory =
    { 0x00000001, 0x0000, 0x0000, { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 } };
static const GUID IID_IKroFactory2 =
    { 0xAE9A53F3, 0xAF14, 0x4C9D, { 0xA2, 0x6E, 0x77, 0xB5, 0xD2, 0x87, 0xA9, 0xCF } };
static const GUID IID_INUVOEMInfoAll =
    { 0x9EB30E4F, 0x4B7B, 0x4A0E, { 0xA3, 0x5F, 0x8F, 0x2B, 0xE8, 0x67, 0x6A, 0xA0 } };
/* Reached by QueryInterface from the OEM information object. */
static const GUID IID_INUVOEMSystemMaker =
    { 0xAF2A04FA, 0x4066, 0x4327, { 0xAB, 0x28, 0x54, 0x31, 0xD1, 0xA9, 0x8B, 0x2D } };
/* Reached by QueryInterface from the OEM information object. A new
 * identity for the record with reasons (the earlier one had none). */
static const GUID IID_INUVOEMExplain =
    { 0x2DC37FE3, 0xB056, 0x4B70, { 0xA9, 0x72, 0xA6, 0xE3, 0x48, 0x64, 0x39, 0xBF } };
/* The one class GetFactory serves; the same 16 bytes as IID_INUVOEMInfoAll. */
static const GUID CLSID_NUVOEMInfoAll =
    { 0x9EB30E4F, 0x4B7B, 0x4A0E, { 0xA3, 0x5F, 0x8F, 0x2B, 0xE8, 0x67, 0x6A, 0xA0 } };

#if defined(__cplusplus) && !defined(CINTERFACE)
} /* extern "C" */

/* Each interface carries its identity, so that __uuidof(INUVOEMInfoAll) is
 * IID_INUVOEMInfoAll: with Visual C++ (and clang in its mode) through
 * __declspec(uuid) on the type, with MinGW-w64 through __CRT_UUID_DECL
 * after the declarations. The IID constants above are the same 16 bytes. */
#if defined(_MSC_VER)
#define NUVOEM_UUID(text) __declspec(uuid(text))
#else
#define NUVOEM_UUID(text)
#endif
#if defined(_MSC_VER) || defined(__CRT_UUID_DECL)
#define NUVOEM_HAS_UUIDOF 1
#endif

/* Every operation is __stdcall (STDMETHODCALLTYPE); no interface declares a
 * destructor, so each table holds exactly the virtual operations below, in
 * order. */

struct NUVOEM_UUID("00000000-0000-0000-0000-000000000000") IKroBase
{
    virtual KRORESULT STDMETHODCALLTYPE QueryInterface(const GUID* iid, void** out) = 0;
    virtual LONG STDMETHODCALLTYPE AddRef() = 0;
    virtual LONG STDMETHODCALLTYPE Release() = 0;

    /* QueryInterface as COM's C++ callers write it, outside the table: by
     * reference, as Microsoft::WRL::ComPtr's As and CopyTo pass the
     * identity, and by the type of the pointer it fills, as IUnknown's
     * template does (info->QueryInterface(&maker) for an
     * INUVOEMSystemMaker* maker). */
    KRORESULT QueryInterface(const GUID& iid, void** out)
    {
        return QueryInterface(&iid, out);
    }
#ifdef NUVOEM_HAS_UUIDOF
    template <class Q>
    KRORESULT QueryInterface(Q** out)
    {
        return QueryInterface(&__uuidof(Q), reinterpret_cast<void**>(out));
    }
#endif
};

struct IKroLink;

struct NUVOEM_UUID("00000001-0000-0000-0000-000000000000") IKroFactory : public IKroBase
{
    virtual KRORESULT STDMETHODCALLTYPE CreateInstance(const GUID* iid, void** out) = 0;
};

struct NUVOEM_UUID("AE9A53F3-AF14-4C9D-A26E-77B5D287A9CF") IKroFactory2 : public IKroFactory
{
    virtual KRORESULT STDMETHODCALLTYPE CreateLinkedInstance(const GUID* iid, void** out,
                                                             IKroLink* link) = 0;
};

/* Implemented by the host, never by the library. The library calls AddRef,
 * Release, DetachModule and AttachModule only; slots 3 to 8 are the host's.
 * It has no identity: the library never asks a link for an interface. */
struct IKroLink : public IKroBase
{
    virtual KRORESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual KRORESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual KRORESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual KRORESULT STDMETHODCALLTYPE Reserved6() = 0;
    virtual KRORESULT STDMETHODCALLTYPE Reserved7() = 0;
    virtual KRORESULT STDMETHODCALLTYPE Reserved8() = 0;
    /* Called after the object holding the link has been destroyed; the
     * result is not looked at. */
    virtual KRORESULT STDMETHODCALLTYPE DetachModule(HMODULE module) = 0;
    /* A negative result refuses the link. */
    virtual KRORESULT STDMETHODCALLTYPE AttachModule(HMODULE module) = 0;
};

struct NUVOEM_UUID("9EB30E4F-4B7B-4A0E-A35F-8F2BE8676AA0") INUVOEMInfoAll : public IKroBase
{
    /* Writes the vendor tag of the maker named by vendorCode (one of the
     * NUVOEM_VENDOR_ codes) into buffer, which holds bufferChars UTF-16
     * characters (at least NUVOEM_MIN_TAG_CHARS).
     * Gateway and Intel: S_OK with the buffer untouched when the file is
     * missing or holds no tag; the open's error, such as
     * HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) or E_ACCESSDENIED, when
     * it is there but cannot be read; Gateway
     * HRESULT_FROM_WIN32(ERROR_RETRY) when the file changed on every read.
     * Every failure leaves the buffer untouched. */
    virtual HRESULT STDMETHODCALLTYPE GetOEMVendorTag(const wchar_t* vendorCode, wchar_t* buffer,
                                                      uint32_t bufferChars) = 0;
};

/* QueryInterface on the OEM information object for IID_INUVOEMSystemMaker
 * hands out a new object of its own, which answers IID_IKroBase and
 * IID_INUVOEMSystemMaker and keeps the OEM information object alive. */
struct NUVOEM_UUID("AF2A04FA-4066-4327-AB28-5431D1A98B2D") INUVOEMSystemMaker : public IKroBase
{
    /* Writes the vendor code of the maker that the firmware's SMBIOS table
     * names (System Information, else Baseboard, else Chassis structure)
     * into vendorCode (at least NUVOEM_VENDOR_CODE_CHARS), and that
     * manufacturer as the firmware wrote it, bytes as Latin-1, cut to
     * manufacturerChars - 1 characters, into manufacturer (at least
     * NUVOEM_MIN_MANUFACTURER_CHARS). Null buffers give E_POINTER, then
     * small ones HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER). S_OK or
     * NUVOEM_S_UNKNOWN_MAKER write both strings; every failure writes
     * nothing. */
    virtual HRESULT STDMETHODCALLTYPE GetSystemMaker(wchar_t* vendorCode, uint32_t vendorCodeChars,
                                                     wchar_t* manufacturer,
                                                     uint32_t manufacturerChars) = 0;
};

/* QueryInterface on the OEM information object for IID_INUVOEMExplain hands
 * out a tear-off of that object, with the same identity rules as
 * INUVOEMSystemMaker. */
struct NUVOEM_UUID("2DC37FE3-B056-4B70-A972-A6E3486439BF") INUVOEMExplain : public IKroBase
{
    /* Does what GetOEMVendorTag(vendorCode, buffer, bufferChars) does, with
     * the same buffer rules and the same writes to buffer, and records what
     * happened in *explanation: its result, and the steps the maker's reader
     * took. A null explanation gives E_POINTER; explanationBytes below
     * sizeof(NUVOEM_EXPLANATION) gives
     * HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER); E_OUTOFMEMORY when the
     * library has no memory for its working copy. Each of these reads no
     * source and writes neither buffer nor explanation. Otherwise S_OK,
     * whatever the tag's own result (explanation->result), and the whole
     * record is written at the end, in one piece. */
    virtual HRESULT STDMETHODCALLTYPE ExplainVendorTag(const wchar_t* vendorCode, wchar_t* buffer,
                                                       uint32_t bufferChars,
                                                       NUVOEM_EXPLANATION* explanation,
                                                       uint32_t explanationBytes) = 0;
};

#if !defined(_MSC_VER) && defined(__CRT_UUID_DECL)
__CRT_UUID_DECL(IKroBase, 0x00000000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00)
__CRT_UUID_DECL(IKroFactory, 0x00000001, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00)
__CRT_UUID_DECL(IKroFactory2, 0xAE9A53F3, 0xAF14, 0x4C9D, 0xA2, 0x6E, 0x77, 0xB5, 0xD2, 0x87, 0xA9, 0xCF)
__CRT_UUID_DECL(INUVOEMInfoAll, 0x9EB30E4F, 0x4B7B, 0x4A0E, 0xA3, 0x5F, 0x8F, 0x2B, 0xE8, 0x67, 0x6A, 0xA0)
__CRT_UUID_DECL(INUVOEMSystemMaker, 0xAF2A04FA, 0x4066, 0x4327, 0xAB, 0x28, 0x54, 0x31, 0xD1, 0xA9, 0x8B, 0x2D)
__CRT_UUID_DECL(INUVOEMExplain, 0x2DC37FE3, 0xB056, 0x4B70, 0xA9, 0x72, 0xA6, 0xE3, 0x48, 0x64, 0x39, 0xBF)
#endif

extern "C" {

#else /* C binding: each interface is a struct pointing to its table. */

typedef struct IKroBase IKroBase;
typedef struct IKroFactory IKroFactory;
typedef struct IKroFactory2 IKroFactory2;
typedef struct IKroLink IKroLink;
typedef struct INUVOEMInfoAll INUVOEMInfoAll;
typedef struct INUVOEMSystemMaker INUVOEMSystemMaker;
typedef struct INUVOEMExplain INUVOEMExplain;

typedef struct IKroBaseVtbl
{
    KRORESULT (STDMETHODCALLTYPE *QueryInterface)(IKroBase* self, const GUID* iid, void** out);
    LONG (STDMETHODCALLTYPE *AddRef)(IKroBase* self);
    LONG (STDMETHODCALLTYPE *Release)(IKroBase* self);
} IKroBaseVtbl;
struct IKroBase { const IKroBaseVtbl* lpVtbl; };

typedef struct IKroFactoryVtbl
{
    KRORESULT (STDMETHODCALLTYPE *QueryInterface)(IKroFactory* self, const GUID* iid, void** out);
    LONG (STDMETHODCALLTYPE *AddRef)(IKroFactory* self);
    LONG (STDMETHODCALLTYPE *Release)(IKroFactory* self);
    KRORESULT (STDMETHODCALLTYPE *CreateInstance)(IKroFactory* self, const GUID* iid, void** out);
} IKroFactoryVtbl;
struct IKroFactory { const IKroFactoryVtbl* lpVtbl; };

typedef struct IKroFactory2Vtbl
{
    KRORESULT (STDMETHODCALLTYPE *QueryInterface)(IKroFactory2* self, const GUID* iid, void** out);
    LONG (STDMETHODCALLTYPE *AddRef)(IKroFactory2* self);
    LONG (STDMETHODCALLTYPE *Release)(IKroFactory2* self);
    KRORESULT (STDMETHODCALLTYPE *CreateInstance)(IKroFactory2* self, const GUID* iid, void** out);
    KRORESULT (STDMETHODCALLTYPE *CreateLinkedInstance)(IKroFactory2* self, const GUID* iid,
                                                        void** out, IKroLink* link);
} IKroFactory2Vtbl;
struct IKroFactory2 { const IKroFactory2Vtbl* lpVtbl; };

typedef struct IKroLinkVtbl
{
    KRORESULT (STDMETHODCALLTYPE *QueryInterface)(IKroLink* self, const GUID* iid, void** out);
    LONG (STDMETHODCALLTYPE *AddRef)(IKroLink* self);
    LONG (STDMETHODCALLTYPE *Release)(IKroLink* self);
    KRORESULT (STDMETHODCALLTYPE *Reserved3)(IKroLink* self);
    KRORESULT (STDMETHODCALLTYPE *Reserved4)(IKroLink* self);
    KRORESULT (STDMETHODCALLTYPE *Reserved5)(IKroLink* self);
    KRORESULT (STDMETHODCALLTYPE *Reserved6)(IKroLink* self);
    KRORESULT (STDMETHODCALLTYPE *Reserved7)(IKroLink* self);
    KRORESULT (STDMETHODCALLTYPE *Reserved8)(IKroLink* self);
    KRORESULT (STDMETHODCALLTYPE *DetachModule)(IKroLink* self, HMODULE module);
    KRORESULT (STDMETHODCALLTYPE *AttachModule)(IKroLink* self, HMODULE module);
} IKroLinkVtbl;
struct IKroLink { const IKroLinkVtbl* lpVtbl; };

typedef struct INUVOEMInfoAllVtbl
{
    KRORESULT (STDMETHODCALLTYPE *QueryInterface)(INUVOEMInfoAll* self, const GUID* iid, void** out);
    LONG (STDMETHODCALLTYPE *AddRef)(INUVOEMInfoAll* self);
    LONG (STDMETHODCALLTYPE *Release)(INUVOEMInfoAll* self);
    HRESULT (STDMETHODCALLTYPE *GetOEMVendorTag)(INUVOEMInfoAll* self, const wchar_t* vendorCode,
                                                 wchar_t* buffer, uint32_t bufferChars);
} INUVOEMInfoAllVtbl;
struct INUVOEMInfoAll { const INUVOEMInfoAllVtbl* lpVtbl; };

typedef struct INUVOEMSystemMakerVtbl
{
    KRORESULT (STDMETHODCALLTYPE *QueryInterface)(INUVOEMSystemMaker* self, const GUID* iid, void** out);
    LONG (STDMETHODCALLTYPE *AddRef)(INUVOEMSystemMaker* self);
    LONG (STDMETHODCALLTYPE *Release)(INUVOEMSystemMaker* self);
    HRESULT (STDMETHODCALLTYPE *GetSystemMaker)(INUVOEMSystemMaker* self, wchar_t* vendorCode,
                                                uint32_t vendorCodeChars, wchar_t* manufacturer,
                                                uint32_t manufacturerChars);
} INUVOEMSystemMakerVtbl;
struct INUVOEMSystemMaker { const INUVOEMSystemMakerVtbl* lpVtbl; };

typedef struct INUVOEMExplainVtbl
{
    KRORESULT (STDMETHODCALLTYPE *QueryInterface)(INUVOEMExplain* self, const GUID* iid, void** out);
    LONG (STDMETHODCALLTYPE *AddRef)(INUVOEMExplain* self);
    LONG (STDMETHODCALLTYPE *Release)(INUVOEMExplain* self);
    HRESULT (STDMETHODCALLTYPE *ExplainVendorTag)(INUVOEMExplain* self, const wchar_t* vendorCode,
                                                  wchar_t* buffer, uint32_t bufferChars,
                                                  NUVOEM_EXPLANATION* explanation,
                                                  uint32_t explanationBytes);
} INUVOEMExplainVtbl;
struct INUVOEMExplain { const INUVOEMExplainVtbl* lpVtbl; };

/* The call macros, as MIDL writes them for COM's C hosts, under the same
 * switch: define COBJMACROS before including this header, then
 * INUVOEMInfoAll_GetOEMVendorTag(info, NUVOEM_VENDOR_DELL, tag, 64) calls
 * through the table. Each interface has a macro for every operation of its
 * table, the inherited ones included (INUVOEMInfoAll_Release). */
#ifdef COBJMACROS

#define IKroBase_QueryInterface(This, iid, out) \
    ((This)->lpVtbl->QueryInterface(This, iid, out))
#define IKroBase_AddRef(This) \
    ((This)->lpVtbl->AddRef(This))
#define IKroBase_Release(This) \
    ((This)->lpVtbl->Release(This))

#define IKroFactory_QueryInterface(This, iid, out) \
    ((This)->lpVtbl->QueryInterface(This, iid, out))
#define IKroFactory_AddRef(This) \
    ((This)->lpVtbl->AddRef(This))
#define IKroFactory_Release(This) \
    ((This)->lpVtbl->Release(This))
#define IKroFactory_CreateInstance(This, iid, out) \
    ((This)->lpVtbl->CreateInstance(This, iid, out))

#define IKroFactory2_QueryInterface(This, iid, out) \
    ((This)->lpVtbl->QueryInterface(This, iid, out))
#define IKroFactory2_AddRef(This) \
    ((This)->lpVtbl->AddRef(This))
#define IKroFactory2_Release(This) \
    ((This)->lpVtbl->Release(This))
#define IKroFactory2_CreateInstance(This, iid, out) \
    ((This)->lpVtbl->CreateInstance(This, iid, out))
#define IKroFactory2_CreateLinkedInstance(This, iid, out, link) \
    ((This)->lpVtbl->CreateLinkedInstance(This, iid, out, link))

#define IKroLink_QueryInterface(This, iid, out) \
    ((This)->lpVtbl->QueryInterface(This, iid, out))
#define IKroLink_AddRef(This) \
    ((This)->lpVtbl->AddRef(This))
#define IKroLink_Release(This) \
    ((This)->lpVtbl->Release(This))
#define IKroLink_Reserved3(This) \
    ((This)->lpVtbl->Reserved3(This))
#define IKroLink_Reserved4(This) \
    ((This)->lpVtbl->Reserved4(This))
#define IKroLink_Reserved5(This) \
    ((This)->lpVtbl->Reserved5(This))
#define IKroLink_Reserved6(This) \
    ((This)->lpVtbl->Reserved6(This))
#define IKroLink_Reserved7(This) \
    ((This)->lpVtbl->Reserved7(This))
#define IKroLink_Reserved8(This) \
    ((This)->lpVtbl->Reserved8(This))
#define IKroLink_DetachModule(This, module) \
    ((This)->lpVtbl->DetachModule(This, module))
#define IKroLink_AttachModule(This, module) \
    ((This)->lpVtbl->AttachModule(This, module))

#define INUVOEMInfoAll_QueryInterface(This, iid, out) \
    ((This)->lpVtbl->QueryInterface(This, iid, out))
#define INUVOEMInfoAll_AddRef(This) \
    ((This)->lpVtbl->AddRef(This))
#define INUVOEMInfoAll_Release(This) \
    ((This)->lpVtbl->Release(This))
#define INUVOEMInfoAll_GetOEMVendorTag(This, vendorCode, buffer, bufferChars) \
    ((This)->lpVtbl->GetOEMVendorTag(This, vendorCode, buffer, bufferChars))

#define INUVOEMSystemMaker_QueryInterface(This, iid, out) \
    ((This)->lpVtbl->QueryInterface(This, iid, out))
#define INUVOEMSystemMaker_AddRef(This) \
    ((This)->lpVtbl->AddRef(This))
#define INUVOEMSystemMaker_Release(This) \
    ((This)->lpVtbl->Release(This))
#define INUVOEMSystemMaker_GetSystemMaker(This, vendorCode, vendorCodeChars, manufacturer, manufacturerChars) \
    ((This)->lpVtbl->GetSystemMaker(This, vendorCode, vendorCodeChars, manufacturer, manufacturerChars))

#define INUVOEMExplain_QueryInterface(This, iid, out) \
    ((This)->lpVtbl->QueryInterface(This, iid, out))
#define INUVOEMExplain_AddRef(This) \
    ((This)->lpVtbl->AddRef(This))
#define INUVOEMExplain_Release(This) \
    ((This)->lpVtbl->Release(This))
#define INUVOEMExplain_ExplainVendorTag(This, vendorCode, buffer, bufferChars, explanation, explanationBytes) \
    ((This)->lpVtbl->ExplainVendorTag(This, vendorCode, buffer, bufferChars, explanation, explanationBytes))

#endif /* COBJMACROS */

#endif /* C binding */

/* The two exports, by these plain names. Hosts that load the DLL at run
 * time use the function-pointer types with GetProcAddress. */
#if defined(NUVOEM_BUILDING_LIBRARY) || defined(NUVOEM_NO_IMPORTS)
#define NUVOEM_API
#else
#define NUVOEM_API __declspec(dllimport)
#endif

/* Hands out a new class factory for classId, which must be
 * CLSID_NUVOEMInfoAll, holding one reference. */
NUVOEM_API KRORESULT WINAPI GetFactory(const GUID* classId, void** factory);
/* The number of framework objects of the library alive right now. */
NUVOEM_API LONG WINAPI GetObjectCount(void);

typedef KRORESULT (WINAPI *PFN_NUVOEM_GET_FACTORY)(const GUID* classId, void** factory);
typedef LONG (WINAPI *PFN_NUVOEM_GET_OBJECT_COUNT)(void);

#define NUVOEM_GET_FACTORY_NAME      "GetFactory"
#define NUVOEM_GET_OBJECT_COUNT_NAME "GetObjectCount"

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* NUVOEM_H */
