/* Libraries that are not plug-ins of this version: with ODD_VERSION the entry describes another version of
 * the interface; with CRASH_ON_LOAD the library ends the program as it is loaded, as a broken one might;
 * without either the library has no entry at all. */
#include "vis/plugin/marvolin_vis_plugin.h"

#ifdef ODD_VERSION
static const MarvolinVisPlugin kPlugin = {MARVOLIN_VIS_PLUGIN_VERSION + 1, "odd", 0, 0, 0, 0, 0};

__attribute__((visibility("default"))) const MarvolinVisPlugin* marvolin_vis_plugin(void) {
    return &kPlugin;
}
#elif defined(CRASH_ON_LOAD)
#include <stdlib.h>

__attribute__((constructor)) static void crash(void) {
    abort();
}
#else
__attribute__((visibility("default"))) int some_other_entry(void) {
    return 1;
}
#endif
