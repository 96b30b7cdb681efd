#pragma once
// Small services used across the client.

// Asks the engine for the screen size and keeps it.
void CacheScreenSize();
int ScreenWidth();
int ScreenHeight();
