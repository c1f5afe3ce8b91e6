// Still pictures of the show: screenshots of one or several moments and the
// contact sheet, each drawn in one pass over the frame grid of headless runs.
// Depends on the headless driver and the contact sheet's composition.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"

// The moments in runs of one pass each: a pass goes on through its moments as
// long as the frame drawn for one is the grid frame a later moment's warm-up
// would run anyway (on the grid, with the grid's frame time). A moment between
// grid frames changes what comes after, so it ends its pass and the next pass
// starts afresh: a new show in this process. Moments ascending.
std::vector<std::vector<int>> screenshotPasses(const FrameRate& rate, const std::vector<int>& moments);

// The file of one moment among several: <folder>/008000.png.
std::string momentFileName(const std::string& folder, int ms);

int runScreenshot(const LaunchOptions& options, const std::string& archive);
int runContactSheet(const LaunchOptions& options, const std::string& archive);
