// Scoped owners for what a COM client acquires: an interface pointer, a
// VARIANT, a BSTR and one COM initialisation of the thread. Each releases
// what it holds exactly once, when its scope ends (also while an exception
// passes) or earlier on Reset.
#pragma once

#include <windows.h>
#include <oleauto.h>

template <class TInterface>
class CComPtrT
{
public:
    CComPtrT() noexcept = default;
    ~CComPtrT() { Reset(); }
    CComPtrT(const CComPtrT&) = delete;
    CComPtrT& operator=(const CComPtrT&) = delete;

    TInterface* Get() const noexcept { return m_pointer; }
    TInterface* operator->() const noexcept { return m_pointer; }

    // For the out-parameter of a call that hands over a reference; releases
    // what was held before.
    TInterface** Put() noexcept
    {
        Reset();
        return &m_pointer;
    }

    void Reset() noexcept
    {
        TInterface* const pointer = m_pointer;
        m_pointer = nullptr;
        if (pointer != nullptr)
        {
            pointer->Release();
        }
    }

private:
    TInterface* m_pointer = nullptr;
};

class CVariantOwner
{
public:
    CVariantOwner() noexcept { VariantInit(&m_value); }
    ~CVariantOwner() { Reset(); }
    CVariantOwner(const CVariantOwner&) = delete;
    CVariantOwner& operator=(const CVariantOwner&) = delete;

    VARIANT* Get() noexcept { return &m_value; }

    // Clears the value; the owner then holds VT_EMPTY.
    void Reset() noexcept { VariantClear(&m_value); }

private:
    VARIANT m_value;
};

class CBstrOwner
{
public:
    // Copies text; holds null when the allocation fails.
    explicit CBstrOwner(const wchar_t* text) noexcept : m_string(SysAllocString(text)) {}
    ~CBstrOwner() { SysFreeString(m_string); }
    CBstrOwner(const CBstrOwner&) = delete;
    CBstrOwner& operator=(const CBstrOwner&) = delete;

    BSTR Get() const noexcept { return m_string; }
    explicit operator bool() const noexcept { return m_string != nullptr; }

private:
    BSTR m_string;
};

// Balances the CoInitialize whose result it is given: only S_OK and S_FALSE
// count as an initialisation of this thread; a failure, RPC_E_CHANGED_MODE
// among them, leaves nothing to undo.
class CCoUninitializeOwner
{
public:
    explicit CCoUninitializeOwner(HRESULT initializeResult) noexcept
        : m_initialized(initializeResult == S_OK || initializeResult == S_FALSE)
    {
    }
    ~CCoUninitializeOwner()
    {
        if (m_initialized)
        {
            CoUninitialize();
        }
    }
    CCoUninitializeOwner(const CCoUninitializeOwner&) = delete;
    CCoUninitializeOwner& operator=(const CCoUninitializeOwner&) = delete;

private:
    bool m_initialized;
};
