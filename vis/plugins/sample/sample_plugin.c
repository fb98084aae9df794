/* The sample visual plug-in: spectrum bars rising from the bottom in a blue-to-white ramp, with the left
 * channel's waveform over them, on a background that fades so that movement leaves a short trail. */
#include <stdlib.h>

#include "vis/plugin/marvolin_vis_plugin.h"

typedef struct Instance {
    int32_t width;
    int32_t height;
} Instance;

static void* create(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0)
        return NULL;
    Instance* instance = malloc(sizeof(Instance));
    if (instance) {
        instance->width = width;
        instance->height = height;
    }
    return instance;
}

static void start(void* instance) {
    (void)instance;
}

static void stop(void* instance) {
    (void)instance;
}

static uint32_t fade(uint32_t pixel) {
    return 0xFF000000u | ((pixel >> 1) & 0x7F7F7Fu);
}

static void render(void* instance, const MarvolinVisFrame* frame) {
    (void)instance;
    for (int32_t y = 0; y < frame->height; ++y)
        for (int32_t x = 0; x < frame->width; ++x)
            frame->pixels[y * frame->stride + x] = fade(frame->pixels[y * frame->stride + x]);
    /* Bars: each column shows the loudest bin of its share of the lower half of the spectrum. */
    const int32_t shown = frame->bins / 2;
    for (int32_t x = 0; x < frame->width && shown > 0; ++x) {
        const int32_t from = x * shown / frame->width;
        const int32_t to = (x + 1) * shown / frame->width;
        float level = 0;
        for (int32_t b = from; b <= to && b < frame->bins; ++b)
            if (frame->spectrum[b] > level)
                level = frame->spectrum[b];
        int32_t top = frame->height - (int32_t)(level * 2.0f * (float)frame->height);
        if (top < 0)
            top = 0;
        for (int32_t y = top; y < frame->height; ++y) {
            const uint32_t lift = (uint32_t)(255 * (frame->height - y) / frame->height);
            frame->pixels[y * frame->stride + x] = 0xFF000000u | (lift << 16) | (lift << 8) | 0xFFu;
        }
    }
    /* The waveform: one sample per column, the newest at the right. */
    for (int32_t x = 0; x < frame->width && frame->frames > 0; ++x) {
        const int32_t i = frame->frames - frame->width + x;
        const float s = i >= 0 ? frame->samples[2 * i] : 0.0f;
        int32_t y = (int32_t)((1.0f - s) * (float)(frame->height - 1) / 2.0f);
        if (y < 0)
            y = 0;
        if (y >= frame->height)
            y = frame->height - 1;
        frame->pixels[y * frame->stride + x] = 0xFFFFD040u;
    }
}

static void destroy(void* instance) {
    free(instance);
}

static const MarvolinVisPlugin kPlugin = {MARVOLIN_VIS_PLUGIN_VERSION, "Образец", create, start, stop, render, destroy};

__attribute__((visibility("default"))) const MarvolinVisPlugin* marvolin_vis_plugin(void) {
    return &kPlugin;
}
