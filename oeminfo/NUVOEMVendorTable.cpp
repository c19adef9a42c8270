// The makers the library knows, by vendor code. Rows are matched in order.
// This table is the one place that names the readers' creators.
#include "NUVOEMVendorTable.h"
#include "NUVOEMMakerNames.h"

const CNUVOEMVendorRow g_NUVOEMVendorTable[] = {
    {NUVOEM_VENDOR_DELL, &CreateDELLNUVOEMTag},
    {NUVOEM_VENDOR_HP, &CreateHPQNUVOEMTag},
    {NUVOEM_VENDOR_GATEWAY, &CreateGTWYNUVOEMTag},
    {NUVOEM_VENDOR_INTEL, &CreateINTELNUVOEMTag},
    {nullptr, nullptr},
};

// What each maker's firmware names as the manufacturer, old company names
// included.
const CNUVOEMMakerNameRow g_NUVOEMMakerNames[] = {
    {NUVOEM_VENDOR_DELL, "Dell Inc."},
    {NUVOEM_VENDOR_DELL, "Dell Computer Corporation"},
    {NUVOEM_VENDOR_DELL, "Dell"},
    {NUVOEM_VENDOR_HP, "HP"},
    {NUVOEM_VENDOR_HP, "HP Inc."},
    {NUVOEM_VENDOR_HP, "Hewlett-Packard"},
    {NUVOEM_VENDOR_HP, "Hewlett-Packard Company"},
    {NUVOEM_VENDOR_HP, "Hewlett Packard"},
    {NUVOEM_VENDOR_GATEWAY, "Gateway"},
    {NUVOEM_VENDOR_GATEWAY, "Gateway 2000"},
    {NUVOEM_VENDOR_GATEWAY, "Gateway, Inc."},
    {NUVOEM_VENDOR_GATEWAY, "Gateway Inc."},
    {NUVOEM_VENDOR_INTEL, "Intel Corporation"},
    {NUVOEM_VENDOR_INTEL, "Intel Corp."},
    {NUVOEM_VENDOR_INTEL, "Intel(R) Client Systems"},
    {NUVOEM_VENDOR_INTEL, "Intel"},
    {nullptr, nullptr},
};
