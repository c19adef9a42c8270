// The makers the library knows, by vendor code. Rows are matched in order.
#include "NUVOEMVendorTable.h"

#include "vendors/CINTELNUVOEMTag.h"

const CNUVOEMVendorRow g_NUVOEMVendorTable[] = {
    {L"006", &CreateNUVOEMVendorTag<CINTELNUVOEMTag>},
    {nullptr, nullptr},
};
