/* A backend that lacks most of the suite's entries: the engine must refuse
 * it without calling the one it has. */
#include <sane/sane.h>
#include <stdio.h>
#include <stdlib.h>

SANE_Status sane_vonu_m9t4_init(SANE_Int* version, SANE_Auth_Callback callback)
{
    const char* mark = getenv("VONU_INCOMPLETE_MARK");
    (void)callback;
    if (version)
        *version = 0;
    if (mark) {
        FILE* f = fopen(mark, "w");
        if (f)
            fclose(f);
    }
    return SANE_STATUS_GOOD;
}

SANE_Status sane_vonu_m9t4_get_devices(const SANE_Device*** list, SANE_Bool local)
{
    (void)local;
    static const SANE_Device* none[] = {NULL};
    *list = none;
    return SANE_STATUS_GOOD;
}
