#pragma once

// The one-time set-up once the main window exists: exit area, tile grids, parse-service prefix,
// first category.
void onMainWindowCreated();
