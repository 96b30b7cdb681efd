#pragma once
// Point messages draw their text each server frame, after the other debug overlays.
void DrawMessageEntities();
