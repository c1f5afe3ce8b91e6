// In a browser the page is the only screen, and it shows no system boxes:
// every engine line reaches the page through stderr instead
// (platform_box_web.cpp). So, for the boxes and for the desktop's entry, no
// display server is there; the show's canvas needs none.
#include "platform/platform.h"

bool platformHasDisplay() { return false; }
