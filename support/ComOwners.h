// COM and OLE Automation for one Dell call, and scoped owners
// for what a COM client acquires through them: a VARIANT, a BSTR and one
// COM initialisation of the thread. Interface pointers are held in
// Microsoft::WRL::ComPtr. Each owner releases what it holds exactly once,
// when its scope ends (also while an exception passes) or earlier on Reset.
#pragma once

#include "SystemLibrary.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

// ole32 and oleaut32 from the system folder, referenced for the length of
// one Dell call (and held by the module while its objects live), with the
// functions the reader uses.
class CComLibraries
{
public:
    CComLibraries() noexcept;
    CComLibraries(const CComLibraries&) = delete;
    CComLibraries& operator=(const CComLibraries&) = delete;

    // S_OK when both libraries and every function were found, else the
    // first failure.
    HRESULT LoadResult() const noexcept { return m_loadResult; }

    decltype(::CoInitialize)* coInitialize = nullptr;
    decltype(::CoUninitialize)* coUninitialize = nullptr;
    decltype(::CoCreateInstance)* coCreateInstance = nullptr;
    decltype(::CoSetProxyBlanket)* coSetProxyBlanket = nullptr;
    decltype(::SysAllocString)* sysAllocString = nullptr;
    decltype(::SysFreeString)* sysFreeString = nullptr;
    decltype(::VariantInit)* variantInit = nullptr;
    decltype(::VariantClear)* variantClear = nullptr;
    decltype(::VariantChangeType)* variantChangeType = nullptr;

private:
    const CSystemLibrary m_ole32;
    const CSystemLibrary m_oleaut32;
    HRESULT m_loadResult = S_OK;
};

class CVariantOwner
{
public:
    explicit CVariantOwner(const CComLibraries& com) noexcept : m_com(com) { m_com.variantInit(&m_value); }
    ~CVariantOwner() { Reset(); }
    CVariantOwner(const CVariantOwner&) = delete;
    CVariantOwner& operator=(const CVariantOwner&) = delete;

    VARIANT* Get() noexcept { return &m_value; }

    // Clears the value; the owner then holds VT_EMPTY.
    void Reset() noexcept { m_com.variantClear(&m_value); }

private:
    const CComLibraries& m_com;
    VARIANT m_value;
};

class CBstrOwner
{
public:
    // Copies text; holds null when the allocation fails.
    CBstrOwner(const CComLibraries& com, const wchar_t* text) noexcept
        : m_com(com), m_string(com.sysAllocString(text))
    {
    }
    ~CBstrOwner() { m_com.sysFreeString(m_string); }
    CBstrOwner(const CBstrOwner&) = delete;
    CBstrOwner& operator=(const CBstrOwner&) = delete;

    BSTR Get() const noexcept { return m_string; }
    explicit operator bool() const noexcept { return m_string != nullptr; }

private:
    const CComLibraries& m_com;
    BSTR m_string;
};

// Balances the CoInitialize whose result it is given: only S_OK and S_FALSE
// count as an initialisation of this thread; a failure, RPC_E_CHANGED_MODE
// among them, leaves nothing to undo.
class CCoUninitializeOwner
{
public:
    CCoUninitializeOwner(const CComLibraries& com, HRESULT initializeResult) noexcept
        : m_com(com), m_initialized(initializeResult == S_OK || initializeResult == S_FALSE)
    {
    }
    ~CCoUninitializeOwner()
    {
        if (m_initialized)
        {
            m_com.coUninitialize();
        }
    }
    CCoUninitializeOwner(const CCoUninitializeOwner&) = delete;
    CCoUninitializeOwner& operator=(const CCoUninitializeOwner&) = delete;

private:
    const CComLibraries& m_com;
    bool m_initialized;
};
