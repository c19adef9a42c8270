// A fake WMI provider reached through COM's own activation: registered as
// the class object of CLSID_WbemLocator in the calling thread's apartment,
// it hands the reader a locator, services (with IClientSecurity, which
// CoSetProxyBlanket calls), an enumerator, a class object and, for a
// value that cannot become text, an object held in the VARIANT. Each
// counts its references and records its final release, and the calls
// record what they were given. Whatever the reader does not use answers
// E_NOTIMPL.
#pragma once

#include <windows.h>
#include <wbemidl.h>

#include <memory>
#include <string>
#include <vector>

enum class WmiStep
{
    None,
    CreateLocator,  // the class object's CreateInstance
    Connect,
    SetBlanket,
    Query,
    Next,  // returns the failure with no object (WBEM_S_FALSE: simply none)
    Get,
};

struct FakeWmiBehaviour
{
    WmiStep failingStep;
    HRESULT failure;
    VARTYPE valueType;     // of SerialNumber; VT_UNKNOWN: an object
    const wchar_t* text;   // VT_BSTR; null gives a BSTR without a string
    LONG number;           // VT_I4
};

// The values the reader passed, as the fakes saw them.
struct FakeWmiCalls
{
    int createInstanceCalls = 0;
    int connectCalls = 0;
    std::wstring connectNamespace;
    bool connectRestNull = false;  // user, password, locale, authority, context
    LONG connectFlags = -1;
    int blanketCalls = 0;
    DWORD authenticationService = ~0u;
    DWORD authorizationService = ~0u;
    bool principalNull = false;
    DWORD authenticationLevel = ~0u;
    DWORD impersonationLevel = ~0u;
    bool identityNull = false;
    DWORD capabilities = ~0u;
    int queryCalls = 0;
    std::wstring queryLanguage;
    std::wstring queryText;
    LONG queryFlags = -1;
    bool queryContextNull = false;
    int nextCalls = 0;
    LONG nextTimeout = -1;
    ULONG nextCount = 0;
    int getCalls = 0;
    std::wstring getName;
    LONG getFlags = -1;
    bool getTypeAndFlavourNull = false;
};

class CFakeWmiProvider
{
public:
    explicit CFakeWmiProvider(const FakeWmiBehaviour& behaviour);
    ~CFakeWmiProvider();
    CFakeWmiProvider(const CFakeWmiProvider&) = delete;
    CFakeWmiProvider& operator=(const CFakeWmiProvider&) = delete;

    const FakeWmiCalls& Calls() const { return m_calls; }
    // Names of the objects whose last reference came back, in that order:
    // "class", "value", "enumerator", "services", "locator".
    std::string FinalReleases() const;
    // True when no object holds a reference the reader took, and none was
    // released once too often.
    bool AllReferencesBack() const;

    IClassFactory* Factory();

private:
    class CReferences;
    class CFactory;
    class CLocator;
    class CServices;
    class CEnumerator;
    class CClassObject;
    class CValue;
    struct CObjects;

    IWbemLocator* Locator();
    IWbemServices* Services();
    IEnumWbemClassObject* Enumerator();
    IWbemClassObject* ClassObject();
    IUnknown* Value();
    HRESULT FailureAt(WmiStep step) const
    {
        return m_behaviour.failingStep == step ? m_behaviour.failure : S_OK;
    }

    FakeWmiBehaviour m_behaviour;
    FakeWmiCalls m_calls;
    std::vector<std::string> m_finalReleases;
    std::unique_ptr<CObjects> m_objects;
};

// The provider as the class object of CLSID_WbemLocator in the calling
// thread's apartment (COM must be initialised there) until it goes out of
// scope, on the same thread.
class CFakeWmiRegistration
{
public:
    explicit CFakeWmiRegistration(CFakeWmiProvider& provider);
    ~CFakeWmiRegistration();
    CFakeWmiRegistration(const CFakeWmiRegistration&) = delete;
    CFakeWmiRegistration& operator=(const CFakeWmiRegistration&) = delete;

    HRESULT Result() const { return m_result; }

private:
    DWORD m_cookie = 0;
    HRESULT m_result;
};
