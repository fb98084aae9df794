#pragma once

// The program's skin, a calm dark-blue studio look, for the whole application. It brings its own palette, so that
// what the platform style draws itself (radio and check marks, scroll bars, drop-down lists, headers) reads on its
// dark ground whatever the desktop theme, and a style sheet that takes its colours from that palette. Switched
// off, the desktop's palette comes back.
void setSkin(bool on);
