// Message boxes in a browser: none is drawn. The page shows every line the
// engine writes to stderr, the box's "caption: text" among them
// (web/page/lumivarre-page.js), and nothing waits for a click; no display
// server is reported there (platform_display_web.cpp), so platform_boxes.cpp
// never asks for a box.
#include "platform/platform_state.h"

void platformShowBox(void*, const char*, const char*, unsigned) {}

unsigned long platformBoxThread() { return 0; }

void platformCloseBox(unsigned long) {}
