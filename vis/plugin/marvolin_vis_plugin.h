/* Marvolin visual plug-ins: the interface a plug-in is built against.
 *
 * A plug-in is a shared library (*.so) in one of the folders "SFX_SVPplugins" or "BBplugin" beside the
 * program; the program loads plug-ins from nowhere else. It exports one function, marvolin_vis_plugin, that
 * returns a description of the plug-in with its operations. The host calls them all on its GUI thread, one at
 * a time.
 *
 * A plug-in runs inside the program's process with the program's rights: a plug-in that crashes takes the
 * station off the air, and one that misbehaves can do anything the program can. Install plug-ins only from
 * sources you trust, as you would any program.
 *
 * Versions: MARVOLIN_VIS_PLUGIN_VERSION changes whenever this interface changes in any way; the host loads
 * only plug-ins built against its own version.
 */
#ifndef MARVOLIN_VIS_PLUGIN_H
#define MARVOLIN_VIS_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MARVOLIN_VIS_PLUGIN_VERSION 1
#define MARVOLIN_VIS_PLUGIN_ENTRY "marvolin_vis_plugin"

/* What the plug-in is given for one frame. Every pointer is valid during the call only. */
typedef struct MarvolinVisFrame {
    /* The newest sound on air: `frames` frames of interleaved stereo samples, -1 to 1, oldest first, at
       `sample_rate` frames per second. */
    const float* samples;
    int32_t frames;
    int32_t sample_rate;
    /* Magnitudes of a 512-point spectrum of that sound: `bins` values, bin i around i * sample_rate / 512 Hz;
       a full-scale sine gives about 1.0 in its bin. */
    const float* spectrum;
    int32_t bins;
    /* The surface to draw on: `height` rows of `width` pixels, 0xFFRRGGBB, rows `stride` pixels apart. It
       keeps what was drawn in the last frame. */
    uint32_t* pixels;
    int32_t width;
    int32_t height;
    int32_t stride;
} MarvolinVisFrame;

typedef struct MarvolinVisPlugin {
    int32_t version;  /* MARVOLIN_VIS_PLUGIN_VERSION */
    const char* name; /* shown to the operator, UTF-8 */
    /* A new instance for a surface of the given size; null when it cannot be made. */
    void* (*create)(int32_t width, int32_t height);
    /* Drawing starts and stops; frames arrive only between the two. An instance may be destroyed while it
       draws, without a stop first. */
    void (*start)(void* instance);
    void (*stop)(void* instance);
    void (*render)(void* instance, const MarvolinVisFrame* frame);
    void (*destroy)(void* instance);
} MarvolinVisPlugin;

/* The one function a plug-in exports. */
typedef const MarvolinVisPlugin* (*MarvolinVisPluginEntry)(void);

#ifdef __cplusplus
}
#endif

#endif
