// The makers the library knows, by vendor code. Rows are matched in order.
// This table is the one place that names the readers.
#include "NUVOEMVendorTable.h"

#include "vendors/CDELLNUVOEMTag.h"
#include "vendors/CGTWYNUVOEMTag.h"
#include "vendors/CHPQNUVOEMTag.h"
#include "vendors/CINTELNUVOEMTag.h"

const CNUVOEMVendorRow g_NUVOEMVendorTable[] = {
    {L"001", &CreateNUVOEMVendorTag<CDELLNUVOEMTag>},   // Dell
    {L"002", &CreateNUVOEMVendorTag<CHPQNUVOEMTag>},    // HP
    {L"016", &CreateNUVOEMVendorTag<CGTWYNUVOEMTag>},   // Gateway
    {L"006", &CreateNUVOEMVendorTag<CINTELNUVOEMTag>},  // Intel
    {nullptr, nullptr},
};
