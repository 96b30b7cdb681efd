#include "client/player/input.h"

#include "client/game_layer/qv_camerainfo.h"

namespace
{
CKRInput g_Input;
} // namespace

CInput* input = &g_Input;

void CInput::LevelInit(const char* mapName) { QVCameraInfo::LoadForMap(mapName); }

void CInput::LevelShutdown() { QVCameraInfo::SaveIfEdited(); }

void CInput::CreateMove(int sequenceNumber, float inputSampleFrameTime, bool active)
{
	m_lastCommandNumber = sequenceNumber;
}
