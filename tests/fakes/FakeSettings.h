/* How a test or the benchmark steers the fake maker libraries: the file
 * names they are built under, and the environment variables they read at
 * every call (see FakeHpqnt.c and FakeOemInfo.c for the forms). Shared by
 * the fakes (C) and by the programs that plant them (C++). */
#ifndef FAKE_SETTINGS_H
#define FAKE_SETTINGS_H

#define NUVOEM_FAKE_BRAND_VARIABLE "NUVOEM_FAKE_BRAND"
#define NUVOEM_FAKE_VENDOR_TAG_VARIABLE "NUVOEM_FAKE_VENDOR_TAG"
#define NUVOEM_FAKE_CALLS_VARIABLE "NUVOEM_FAKE_CALLS"
/* A number of bytes: each fake then writes that many 'X' from the start of
 * its answer, past the end of what it was given when larger. */
#define NUVOEM_FAKE_OVERRUN_VARIABLE "NUVOEM_FAKE_OVERRUN"

#define NUVOEM_FAKE_BRAND_LIBRARY L"fake-hpqnt.dll"
#define NUVOEM_FAKE_OEMINFO_LIBRARY L"fake-oeminfo.dll"

#endif
