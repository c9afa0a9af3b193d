#pragma once

// Creates every program-wide variable in its initial state.
void initSharedState();
// Releases them all, in a fixed order; the start-up runs it once, after the window is gone.
void releaseSharedState();
// How often releaseSharedState has run in this process.
int sharedStateReleaseCount();
