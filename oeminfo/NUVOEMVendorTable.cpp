// The makers the library knows, by vendor code. Rows are matched in order.
#include "NUVOEMVendorTable.h"

#include "vendors/CHPQNUVOEMTag.h"

const CNUVOEMVendorRow g_NUVOEMVendorTable[] = {
    {L"002", &CreateNUVOEMVendorTag<CHPQNUVOEMTag>},
    {nullptr, nullptr},
};
