// Scoped owners for plain handles: one template, one policy per kind of
// handle. The HP reader holds each maker library it loads in one, the Intel
// reader its file, so that every way out frees what was acquired.
#pragma once

#include <windows.h>

#include <cstdio>

namespace Velloc
{
// Applies TPolicy to the handle that TDerived holds. TDerived's destructor
// calls DestroyHandle: by the time this base's own destructor runs, the
// derived object, and the handle in it, no longer exist.
template <class TDerived, class TPolicy>
class CSmartDestructorT
{
protected:
    CSmartDestructorT() noexcept = default;
    virtual ~CSmartDestructorT() = default;

    // Takes the handle, leaves null behind and releases it once.
    template <class THandle>
    static void DestroyHandle(THandle& stored) noexcept
    {
        const THandle handle = stored;
        stored = THandle();
        if (handle != THandle())
        {
            TPolicy::Destroy(handle);
        }
    }
};

// Owns one handle, null when empty. Neither copied nor moved: the owner
// stays where the handle was acquired.
template <class THandle, class TPolicy>
class CSmartHandleT : private CSmartDestructorT<CSmartHandleT<THandle, TPolicy>, TPolicy>
{
public:
    explicit CSmartHandleT(THandle handle = THandle()) noexcept : m_handle(handle) {}
    ~CSmartHandleT() override { this->DestroyHandle(m_handle); }
    CSmartHandleT(const CSmartHandleT&) = delete;
    CSmartHandleT& operator=(const CSmartHandleT&) = delete;

    THandle Get() const noexcept { return m_handle; }
    bool IsNull() const noexcept { return m_handle == THandle(); }

private:
    THandle m_handle;
};

struct CSmartModuleHandleDestructor
{
    static void Destroy(HINSTANCE module) noexcept { FreeLibrary(module); }
};

using CSmartModuleHandle = CSmartHandleT<HINSTANCE, CSmartModuleHandleDestructor>;

struct CSmartFileDestructor
{
    static void Destroy(FILE* file) noexcept { std::fclose(file); }
};

using CSmartFile = CSmartHandleT<FILE*, CSmartFileDestructor>;
} // namespace Velloc
