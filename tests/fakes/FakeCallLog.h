/* Shared by the fake maker libraries: the test steers each answer through an
 * environment variable read at every call, and reads back what the fakes
 * were called with from NUVOEM_FAKE_CALLS. */
#ifndef FAKE_CALL_LOG_H
#define FAKE_CALL_LOG_H

#include "FakeSettings.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The variable's value, or "" when it is not set or too long. */
static void FakeReadSetting(const char* name, char* value, DWORD size)
{
    DWORD length = GetEnvironmentVariableA(name, value, size);
    if (length == 0 || length >= size)
    {
        value[0] = '\0';
    }
}

/* Writes NUVOEM_FAKE_OVERRUN 'X' bytes from answer on, when it is set: a
 * maker library that writes past what it was given. */
static void FakeOverrun(void* answer)
{
    char setting[32];
    FakeReadSetting(NUVOEM_FAKE_OVERRUN_VARIABLE, setting, sizeof(setting));
    if (setting[0] != '\0')
    {
        memset(answer, 'X', (size_t)atoi(setting));
    }
}

/* Appends "entry;" to the call log. */
static void FakeLogCall(const char* entry)
{
    char log[1024];
    FakeReadSetting(NUVOEM_FAKE_CALLS_VARIABLE, log, sizeof(log));
    if (strlen(log) + strlen(entry) + 2 <= sizeof(log))
    {
        strcat(log, entry);
        strcat(log, ";");
    }
    SetEnvironmentVariableA(NUVOEM_FAKE_CALLS_VARIABLE, log);
}

#endif
