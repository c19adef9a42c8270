// The makers the library knows, by vendor code. Rows are matched in order.
#include "NUVOEMVendorTable.h"

#include "vendors/CDELLNUVOEMTag.h"

const CNUVOEMVendorRow g_NUVOEMVendorTable[] = {
    {L"001", &CreateNUVOEMVendorTag<CDELLNUVOEMTag>},
    {nullptr, nullptr},
};
