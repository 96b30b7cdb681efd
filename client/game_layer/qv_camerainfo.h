#pragma once
// The map's camera file ("<map>_cameraInfo.binary"), read at every level start
// and written at the level's end when the camera editor changed it. Until the
// camera editor lands, nothing reads or edits cameras, so no file is read or written.
class QVCameraInfo
{
public:
	static void LoadForMap(const char* mapName) {}
	static void SaveIfEdited() {}
};
