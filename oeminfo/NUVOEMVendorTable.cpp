// The makers the library knows, by vendor code. Rows are matched in order.
#include "NUVOEMVendorTable.h"

#include "vendors/CGTWYNUVOEMTag.h"
#include "vendors/CINTELNUVOEMTag.h"

const CNUVOEMVendorRow g_NUVOEMVendorTable[] = {
    {L"016", &CreateNUVOEMVendorTag<CGTWYNUVOEMTag>},   // Gateway
    {L"006", &CreateNUVOEMVendorTag<CINTELNUVOEMTag>},  // Intel
    {nullptr, nullptr},
};
