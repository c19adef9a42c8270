/*
 * Plays the WMI side of a serial number query in process, with one static object per COM
 * interface, all owned by the provider. Control runs from the factory's CreateInstance to the
 * locator, then ConnectServer, ExecQuery, Next and Get, each of which hands out the next object
 * with one added reference. On the way the methods write their arguments into the provider's
 * shared m_calls and ask its behaviour whether this step is the one to fail. Reference counts are
 * bookkeeping only: reaching zero logs a name but frees nothing, so the provider must outlive
 * every pointer it gave out.
 */
#include "FakeWmiProvider.h"

// One fake object's reference count: references it handed out, less those
// given back. Reaching 0 is written to the provider's release log.
class CFakeWmiProvider::CReferences
{
public:
    // Keeps the name as a bare pointer, so it has to outlive the object; the callers here pass
    // string literals.
    CReferences(CFakeWmiProvider& provider, const char* name) : m_provider(provider), m_name(name) {}
    ULONG Add() { return static_cast<ULONG>(++m_count); }
    // Deletes nothing, since the counted objects are members of CObjects. One hand-out and one
    // release go 1, then 0, and log the name; a second release goes to -1, logs nothing, and
    // leaves a count that AllReferencesBack reports. An object handed out again after 0 is logged
    // again at its next 0.
    ULONG Drop()
    {
        if (--m_count == 0)
        {
            m_provider.m_finalReleases.push_back(m_name);
        }
        return static_cast<ULONG>(m_count);
    }
    // Signed, so that a surplus release shows as a negative count instead of wrapping round.
    LONG Count() const { return m_count; }

private:
    CFakeWmiProvider& m_provider;
    const char* m_name;
    // Starts at 0, not the usual 1 of a COM object: the fakes exist before anybody holds them, and
    // the first reference is the one HandOut adds.
    LONG m_count = 0;
};

namespace
{
// The pointer is stored as a void*, so TInterface must already be the interface the caller asked
// for; no adjustment can happen afterwards. The receiver owns the added reference and gives it
// back with Release.
template <class TInterface>
HRESULT HandOut(TInterface* object, void** out)
{
    object->AddRef();
    *out = object;
    return S_OK;
}
} // namespace

// Expects a member called m_references in the class that uses it. In a class with two COM bases
// the one pair overrides both, so references taken through either interface land in the same
// count.
#define FAKE_IUNKNOWN_REFERENCES                                                   \
    ULONG STDMETHODCALLTYPE AddRef() override { return m_references.Add(); }       \
    ULONG STDMETHODCALLTYPE Release() override { return m_references.Drop(); }

// Offers nothing but IUnknown, so a reader that gets it in a VARIANT can only release it, which
// VariantClear does for VT_UNKNOWN.
class CFakeWmiProvider::CValue : public IUnknown
{
public:
    explicit CValue(CFakeWmiProvider& provider) : m_references(provider, "value") {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        // The null stored beforehand is what the caller finds after E_NOINTERFACE; on a match
        // HandOut overwrites it.
        return iid == IID_IUnknown ? HandOut(this, out) : E_NOINTERFACE;
    }
    FAKE_IUNKNOWN_REFERENCES
    CReferences m_references;
};

// Stands for the one row of the query result. Only Get does any work, and its answer comes from
// the behaviour whatever property name is asked for.
class CFakeWmiProvider::CClassObject : public IWbemClassObject
{
public:
    explicit CClassObject(CFakeWmiProvider& provider) : m_references(provider, "class"), m_provider(provider) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        return iid == IID_IUnknown || iid == IID_IWbemClassObject ? HandOut(this, out) : E_NOINTERFACE;
    }
    FAKE_IUNKNOWN_REFERENCES

    HRESULT STDMETHODCALLTYPE Get(LPCWSTR name, LONG flags, VARIANT* value, CIMTYPE* type, LONG* flavour) override
    {
        // Recorded before the failure check, so a call that is told to fail still counts and shows
        // its arguments.
        FakeWmiCalls& calls = m_provider.m_calls;
        ++calls.getCalls;
        // A wstring cannot be built from a null pointer; the marker also keeps a null name apart
        // from an empty one.
        calls.getName = name != nullptr ? name : L"(null)";
        calls.getFlags = flags;
        calls.getTypeAndFlavourNull = type == nullptr && flavour == nullptr;
        // On failure the VARIANT is left untouched. Only failure codes take this path: a success
        // code configured for this step falls through and a value is delivered.
        if (FAILED(m_provider.FailureAt(WmiStep::Get)))
        {
            return m_provider.FailureAt(WmiStep::Get);
        }
        const FakeWmiBehaviour& behaviour = m_provider.m_behaviour;
        // The type tells the caller which union member is valid and what VariantClear has to free,
        // so it is set together with the matching member below.
        V_VT(value) = behaviour.valueType;
        switch (behaviour.valueType)
        {
        case VT_BSTR:
            // A null text yields a VARIANT of type VT_BSTR holding a null pointer, which is a
            // different case from an allocated string of length 0. The caller owns the allocated
            // string.
            V_BSTR(value) = behaviour.text != nullptr ? SysAllocString(behaviour.text) : nullptr;
            break;
        case VT_I4:
            V_I4(value) = behaviour.number;
            break;
        case VT_UNKNOWN:
            // The VARIANT holds a counted reference of its own, so "value" reaches the release log
            // only once the reader has cleared it.
            HandOut(m_provider.Value(), reinterpret_cast<void**>(&V_UNKNOWN(value)));
            break;
        // Other types, such as VT_NULL or VT_EMPTY, carry the type alone; the union keeps whatever
        // the caller had there.
        default:
            break;
        }
        return WBEM_S_NO_ERROR;
    }

    // From here to the end of the list the methods neither count nor record, and leave their out
    // parameters as they were; the caller sees only the result code.
    HRESULT STDMETHODCALLTYPE GetQualifierSet(IWbemQualifierSet**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Put(LPCWSTR, LONG, VARIANT*, CIMTYPE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Delete(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNames(LPCWSTR, LONG, VARIANT*, SAFEARRAY**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BeginEnumeration(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Next(LONG, BSTR*, VARIANT*, CIMTYPE*, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndEnumeration() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPropertyQualifierSet(LPCWSTR, IWbemQualifierSet**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IWbemClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetObjectText(LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SpawnDerivedClass(LONG, IWbemClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SpawnInstance(LONG, IWbemClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CompareTo(LONG, IWbemClassObject*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPropertyOrigin(LPCWSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InheritsFrom(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMethod(LPCWSTR, LONG, IWbemClassObject**, IWbemClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PutMethod(LPCWSTR, LONG, IWbemClassObject*, IWbemClassObject*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteMethod(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BeginMethodEnumeration(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NextMethod(LONG, BSTR*, IWbemClassObject**, IWbemClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndMethodEnumeration() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMethodQualifierSet(LPCWSTR, IWbemQualifierSet**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMethodOrigin(LPCWSTR, BSTR*) override { return E_NOTIMPL; }

    // Public because AllReferencesBack reads the count, and an enclosing class has no special
    // access to the private members of a nested one. The reverse does hold, which is how these
    // classes reach the provider's m_calls.
    CReferences m_references;

private:
    CFakeWmiProvider& m_provider;
};

// Has no position: each successful Next gives the same class object again, with one more
// reference, and the end of the rows comes only from a configured WBEM_S_FALSE.
class CFakeWmiProvider::CEnumerator : public IEnumWbemClassObject
{
public:
    explicit CEnumerator(CFakeWmiProvider& provider) : m_references(provider, "enumerator"), m_provider(provider) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        return iid == IID_IUnknown || iid == IID_IEnumWbemClassObject ? HandOut(this, out) : E_NOINTERFACE;
    }
    FAKE_IUNKNOWN_REFERENCES

    HRESULT STDMETHODCALLTYPE Next(LONG timeout, ULONG count, IWbemClassObject** objects, ULONG* returned) override
    {
        FakeWmiCalls& calls = m_provider.m_calls;
        ++calls.nextCalls;
        calls.nextTimeout = timeout;
        calls.nextCount = count;
        // Compares the step itself instead of using FAILED, because WBEM_S_FALSE is a success
        // code: with FAILED the "no rows" case would go on and hand out an object.
        if (m_provider.m_behaviour.failingStep == WmiStep::Next)
        {
            return m_provider.m_behaviour.failure;  // *returned left as the caller set it
        }
        // One object is delivered whatever count was asked for; the request is kept in nextCount.
        HandOut(m_provider.ClassObject(), reinterpret_cast<void**>(objects));
        *returned = 1;
        return WBEM_S_NO_ERROR;
    }

    HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NextAsync(ULONG, IWbemObjectSink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumWbemClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Skip(LONG, ULONG) override { return E_NOTIMPL; }

    CReferences m_references;

private:
    CFakeWmiProvider& m_provider;
};

// Two COM bases share one object here, because CoSetProxyBlanket asks the services pointer for
// IClientSecurity and calls SetBlanket on what it gets.
class CFakeWmiProvider::CServices : public IWbemServices, public IClientSecurity
{
public:
    explicit CServices(CFakeWmiProvider& provider) : m_references(provider, "services"), m_provider(provider) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IWbemServices)
        {
            // IUnknown is answered through the IWbemServices base, since a plain conversion would
            // be ambiguous with two IUnknown bases. Both requests give the same address, as COM
            // identity demands.
            return HandOut(static_cast<IWbemServices*>(this), out);
        }
        if (iid == IID_IClientSecurity)
        {
            // The cast moves the pointer to the second base. Passing this unchanged would store
            // the address of the object's start, and the caller would use the wrong vtable.
            return HandOut(static_cast<IClientSecurity*>(this), out);
        }
        return E_NOINTERFACE;
    }
    FAKE_IUNKNOWN_REFERENCES

    HRESULT STDMETHODCALLTYPE SetBlanket(IUnknown*, DWORD authenticationService, DWORD authorizationService,
                                         OLECHAR* principal, DWORD authenticationLevel,
                                         DWORD impersonationLevel, void* identity, DWORD capabilities) override
    {
        FakeWmiCalls& calls = m_provider.m_calls;
        ++calls.blanketCalls;
        calls.authenticationService = authenticationService;
        calls.authorizationService = authorizationService;
        // Of the principal and the identity only null or not null is kept; the numeric settings
        // are kept whole.
        calls.principalNull = principal == nullptr;
        calls.authenticationLevel = authenticationLevel;
        calls.impersonationLevel = impersonationLevel;
        calls.identityNull = identity == nullptr;
        calls.capabilities = capabilities;
        // Nothing is handed out here, so the configured code goes back as it is, success codes
        // included.
        return m_provider.FailureAt(WmiStep::SetBlanket);
    }

    HRESULT STDMETHODCALLTYPE ExecQuery(const BSTR language, const BSTR query, LONG flags, IWbemContext* context,
                                        IEnumWbemClassObject** enumerator) override
    {
        FakeWmiCalls& calls = m_provider.m_calls;
        ++calls.queryCalls;
        calls.queryLanguage = language != nullptr ? language : L"(null)";
        calls.queryText = query != nullptr ? query : L"(null)";
        calls.queryFlags = flags;
        calls.queryContextNull = context == nullptr;
        *enumerator = nullptr;
        // The enumerator pointer is already null here, so a failed query leaves the caller nothing
        // to release.
        if (FAILED(m_provider.FailureAt(WmiStep::Query)))
        {
            return m_provider.FailureAt(WmiStep::Query);
        }
        return HandOut(m_provider.Enumerator(), reinterpret_cast<void**>(enumerator));
    }

    HRESULT STDMETHODCALLTYPE QueryBlanket(IUnknown*, DWORD*, DWORD*, OLECHAR**, DWORD*, DWORD*, void**, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyProxy(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenNamespace(const BSTR, LONG, IWbemContext*, IWbemServices**, IWbemCallResult**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CancelAsyncCall(IWbemObjectSink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryObjectSink(LONG, IWbemObjectSink**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetObject(const BSTR, LONG, IWbemContext*, IWbemClassObject**, IWbemCallResult**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetObjectAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PutClass(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PutClassAsync(IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteClass(const BSTR, LONG, IWbemContext*, IWbemCallResult**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteClassAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateClassEnum(const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateClassEnumAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PutInstance(IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PutInstanceAsync(IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteInstance(const BSTR, LONG, IWbemContext*, IWbemCallResult**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteInstanceAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateInstanceEnum(const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateInstanceEnumAsync(const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ExecQueryAsync(const BSTR, const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ExecNotificationQuery(const BSTR, const BSTR, LONG, IWbemContext*, IEnumWbemClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ExecNotificationQueryAsync(const BSTR, const BSTR, LONG, IWbemContext*, IWbemObjectSink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ExecMethod(const BSTR, const BSTR, LONG, IWbemContext*, IWbemClassObject*, IWbemClassObject**, IWbemCallResult**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ExecMethodAsync(const BSTR, const BSTR, LONG, IWbemContext*, IWbemClassObject*, IWbemObjectSink*) override { return E_NOTIMPL; }

    CReferences m_references;

private:
    CFakeWmiProvider& m_provider;
};

// The first object the reader holds, and usually the last it releases if it lets go in reverse
// order. Repeated connections return the same services object: two ConnectServer calls give one
// address and a count of 2.
class CFakeWmiProvider::CLocator : public IWbemLocator
{
public:
    explicit CLocator(CFakeWmiProvider& provider) : m_references(provider, "locator"), m_provider(provider) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        return iid == IID_IUnknown || iid == IID_IWbemLocator ? HandOut(this, out) : E_NOINTERFACE;
    }
    FAKE_IUNKNOWN_REFERENCES

    HRESULT STDMETHODCALLTYPE ConnectServer(const BSTR path, const BSTR user, const BSTR password,
                                            const BSTR locale, LONG flags, const BSTR authority,
                                            IWbemContext* context, IWbemServices** services) override
    {
        FakeWmiCalls& calls = m_provider.m_calls;
        ++calls.connectCalls;
        calls.connectNamespace = path != nullptr ? path : L"(null)";
        // Five pointers folded into one flag: a single non-null argument makes it false, without
        // telling which one it was.
        calls.connectRestNull = user == nullptr && password == nullptr && locale == nullptr
                             && authority == nullptr && context == nullptr;
        calls.connectFlags = flags;
        *services = nullptr;
        if (FAILED(m_provider.FailureAt(WmiStep::Connect)))
        {
            return m_provider.FailureAt(WmiStep::Connect);
        }
        return HandOut(m_provider.Services(), reinterpret_cast<void**>(services));
    }

    CReferences m_references;

private:
    CFakeWmiProvider& m_provider;
};

// Held by COM from registration to revocation; not part of the release log.
class CFakeWmiProvider::CFactory : public IClassFactory
{
public:
    explicit CFactory(CFakeWmiProvider& provider) : m_provider(provider) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        return iid == IID_IUnknown || iid == IID_IClassFactory ? HandOut(this, out) : E_NOINTERFACE;
    }
    // Fixed numbers in place of a count: the factory is a member of CObjects, so its lifetime does
    // not depend on references, and Release never reports 0.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        ++m_provider.m_calls.createInstanceCalls;
        *out = nullptr;
        // Checked before the configured failure, so an aggregating caller gets
        // CLASS_E_NOAGGREGATION even when CreateLocator is the failing step. The call has been
        // counted by then.
        if (outer != nullptr)
        {
            return CLASS_E_NOAGGREGATION;
        }
        if (FAILED(m_provider.FailureAt(WmiStep::CreateLocator)))
        {
            return m_provider.FailureAt(WmiStep::CreateLocator);
        }
        // QueryInterface adds the only reference, so the caller ends up with exactly one; an
        // interface the locator lacks gives E_NOINTERFACE and a null pointer.
        return m_provider.Locator()->QueryInterface(iid, out);
    }
    // Accepted without effect, as the provider's own lifetime keeps the factory alive.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    CFakeWmiProvider& m_provider;
};

// One instance of each fake, held by value so that addresses stay fixed and everything goes at
// once with the provider. The fakes keep references back to it, which is why the provider cannot
// be copied.
struct CFakeWmiProvider::CObjects
{
    explicit CObjects(CFakeWmiProvider& provider)
        : factory(provider), locator(provider), services(provider), enumerator(provider),
          classObject(provider), value(provider)
    {
    }
    CFactory factory;
    CLocator locator;
    CServices services;
    CEnumerator enumerator;
    CClassObject classObject;
    CValue value;
};

// The fakes only store the reference to the provider while it is still being built; they call
// nothing on it yet.
CFakeWmiProvider::CFakeWmiProvider(const FakeWmiBehaviour& behaviour)
    : m_behaviour(behaviour), m_objects(new CObjects(*this))
{
}

// Defined here because unique_ptr needs the complete CObjects to delete it, and the header only
// declares that type.
CFakeWmiProvider::~CFakeWmiProvider() = default;

std::string CFakeWmiProvider::FinalReleases() const
{
    std::string joined;
    for (const std::string& name : m_finalReleases)
    {
        // An empty result marks the first name, which works because no name is empty: "class" and
        // "enumerator" become "class enumerator". With no releases the result is an empty string.
        joined += joined.empty() ? name : " " + name;
    }
    return joined;
}

bool CFakeWmiProvider::AllReferencesBack() const
{
    // Compares with 0 exactly, so a leaked reference (1) and a surplus release (-1) both give
    // false. It is also true before anything was handed out. The factory is left out because it
    // keeps no count.
    return m_objects->locator.m_references.Count() == 0 && m_objects->services.m_references.Count() == 0
        && m_objects->enumerator.m_references.Count() == 0
        && m_objects->classObject.m_references.Count() == 0 && m_objects->value.m_references.Count() == 0;
}

// These six lend a pointer without adding a reference; a caller that passes one on to the reader
// has to go through HandOut or QueryInterface, or the counts no longer balance.
IClassFactory* CFakeWmiProvider::Factory() { return &m_objects->factory; }
IWbemLocator* CFakeWmiProvider::Locator() { return &m_objects->locator; }
IWbemServices* CFakeWmiProvider::Services() { return &m_objects->services; }
IEnumWbemClassObject* CFakeWmiProvider::Enumerator() { return &m_objects->enumerator; }
IWbemClassObject* CFakeWmiProvider::ClassObject() { return &m_objects->classObject; }
IUnknown* CFakeWmiProvider::Value() { return &m_objects->value; }

// REGCLS_MULTIPLEUSE lets one registration serve repeated activations. The call writes m_cookie
// while m_result is being initialised, so m_cookie must stay declared before m_result: the other
// way round, its initialiser would reset the cookie to 0 afterwards. The provider has to outlive
// this object, since COM keeps the factory pointer until revocation.
CFakeWmiRegistration::CFakeWmiRegistration(CFakeWmiProvider& provider)
    : m_result(CoRegisterClassObject(CLSID_WbemLocator, provider.Factory(), CLSCTX_INPROC_SERVER,
                                     REGCLS_MULTIPLEUSE, &m_cookie))
{
}

CFakeWmiRegistration::~CFakeWmiRegistration()
{
    // A failed registration left no valid cookie, so there is nothing to revoke.
    if (SUCCEEDED(m_result))
    {
        CoRevokeClassObject(m_cookie);
    }
}
