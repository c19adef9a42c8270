// The makers the library knows, by vendor code. Rows are matched in order.
// This table is the one place that names the readers' creators.
#include "NUVOEMVendorTable.h"
#include "NUVOEMMakerNames.h"

const CNUVOEMVendorRow g_NUVOEMVendorTable[] = {
    {L"001", &CreateDELLNUVOEMTag},   // Dell
    {L"002", &CreateHPQNUVOEMTag},    // HP
    {L"016", &CreateGTWYNUVOEMTag},   // Gateway
    {L"006", &CreateINTELNUVOEMTag},  // Intel
    {nullptr, nullptr},
};

// What each maker's firmware names as the manufacturer, old company names
// included.
const CNUVOEMMakerNameRow g_NUVOEMMakerNames[] = {
    {L"001", "Dell Inc."},
    {L"001", "Dell Computer Corporation"},
    {L"001", "Dell"},
    {L"002", "HP"},
    {L"002", "HP Inc."},
    {L"002", "Hewlett-Packard"},
    {L"002", "Hewlett-Packard Company"},
    {L"002", "Hewlett Packard"},
    {L"016", "Gateway"},
    {L"016", "Gateway 2000"},
    {L"016", "Gateway, Inc."},
    {L"016", "Gateway Inc."},
    {L"006", "Intel Corporation"},
    {L"006", "Intel Corp."},
    {L"006", "Intel(R) Client Systems"},
    {L"006", "Intel"},
    {nullptr, nullptr},
};
