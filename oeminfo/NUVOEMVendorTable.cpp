// The makers the library knows, by vendor code. Rows are matched in order.
#include "NUVOEMVendorTable.h"

const CNUVOEMVendorRow g_NUVOEMVendorTable[] = {
    {nullptr, nullptr},
};
