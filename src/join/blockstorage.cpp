/*
 * Puts ServedArrays in place of a libjpeg object's virtual block arrays. serve saves the memory
 * manager's methods and installs two hooks that find the ServedArrays through client_data.
 * Requests take the arrays in order and must match their sizes. Accesses to served arrays go
 * through access with a range check, and other handles go to the saved libjpeg method.
 */
#include "blockstorage.h"

// libjpeg
#include <jerror.h>

namespace tessaline {

namespace {
ServedArrays& ServedOf(j_common_ptr object)
{
    return *static_cast<ServedArrays*>(object->client_data);
}

jvirt_barray_ptr RequestServed(j_common_ptr object, int, boolean, JDIMENSION across, JDIMENSION rows, JDIMENSION)
{
    ServedArrays& served = ServedOf(object);
    if (served.handedOut >= served.arrays.size())
        ERREXIT(object, JERR_BAD_VIRTUAL_ACCESS);
    ServedArrays::Array& array = served.arrays[served.handedOut++];
    if (across != array.across || rows != array.rows)
        ERREXIT(object, JERR_BAD_VIRTUAL_ACCESS);
    return reinterpret_cast<jvirt_barray_ptr>(&array);
}

JBLOCKARRAY AccessServed(j_common_ptr object, jvirt_barray_ptr handle, JDIMENSION first, JDIMENSION count, boolean writable)
{
    ServedArrays& served = ServedOf(object);
    for (size_t i = 0; i < served.arrays.size(); ++i) {
        if (handle != reinterpret_cast<jvirt_barray_ptr>(&served.arrays[i]))
            continue;
        // Written as count <= rows - first so that first + count cannot overflow; with 10 rows,
        // first 8 and count 3, this fails and libjpeg exits with an error.
        JBLOCKARRAY rows = first <= served.arrays[i].rows && count <= served.arrays[i].rows - first ? served.access(i, first, count) : nullptr;
        if (!rows)
            ERREXIT(object, JERR_BAD_VIRTUAL_ACCESS);
        return rows;
    }
    return (*served.libjpegMethods.access_virt_barray)(object, handle, first, count, writable);
}
}

void ServedArrays::serve(j_common_ptr object)
{
    // Copied before the hooks replace them, so AccessServed can forward handles it did not hand
    // out.
    libjpegMethods = *object->mem;
    object->mem->request_virt_barray = RequestServed;
    object->mem->access_virt_barray = AccessServed;
    object->client_data = this;
}

} // namespace tessaline
