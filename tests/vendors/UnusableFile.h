// A source file that is there but cannot be read, for the readers' tables:
// the file held open by another program without sharing, or a folder in its
// place. Gone again when the object goes.
#pragma once

#include <windows.h>

#include <string>

enum class EUnusable
{
    Locked,
    Folder,
};

struct CUnusableShape
{
    const char* name;
    EUnusable shape;
};

// Every shape, for the readers' tables.
const CUnusableShape kUnusableShapes[] = {
    {"held open without sharing", EUnusable::Locked},
    {"a folder in its place", EUnusable::Folder},
};

class CUnusableFile
{
public:
    CUnusableFile(const std::wstring& path, EUnusable shape, const std::string& content) : m_path(path)
    {
        if (shape == EUnusable::Folder)
        {
            m_ready = CreateDirectoryW(path.c_str(), nullptr) != FALSE;
            m_folder = true;
            return;
        }
        // Written, then held open with no sharing at all.
        m_handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        m_ready = m_handle != INVALID_HANDLE_VALUE
               && WriteFile(m_handle, content.data(), static_cast<DWORD>(content.size()), &written, nullptr)
               && written == content.size();
    }
    ~CUnusableFile()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
        {
            CloseHandle(m_handle);
        }
        if (m_folder)
        {
            RemoveDirectoryW(m_path.c_str());
        }
        else
        {
            DeleteFileW(m_path.c_str());
        }
    }
    CUnusableFile(const CUnusableFile&) = delete;
    CUnusableFile& operator=(const CUnusableFile&) = delete;

    bool IsReady() const { return m_ready; }

private:
    std::wstring m_path;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    bool m_folder = false;
    bool m_ready = false;
};

// The open's error for each shape.
inline HRESULT UnusableResult(EUnusable shape)
{
    return shape == EUnusable::Locked ? HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) : E_ACCESSDENIED;
}
