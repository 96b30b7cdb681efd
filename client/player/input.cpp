#include "client/player/input.h"

#include "brodel1/bitbuf/bitbuf.h"
#include "client/entry/cdll_engine.h"
#include "platform/engine/cdll_int.h"

namespace
{
CKRInput g_Input;
} // namespace

CInput* input = &g_Input;

void CInput::LevelInit(const char* mapName) { LoadCameraFile(mapName); }

void CInput::LevelShutdown() { SaveCameraFile(); }

namespace
{
int Slot(int sequenceNumber)
{
	int slot = sequenceNumber % CInput::kCommandSlots;
	return slot < 0 ? slot + CInput::kCommandSlots : slot;
}
} // namespace

CInput::CInput()
{
	// Sequence numbers start at 0: an unused slot holds none.
	for (CUserCmd& command : m_commands)
		command.commandNumber = -1;
}

void CInput::CreateMove(int sequenceNumber, float inputSampleFrameTime, bool active)
{
	CUserCmd& command = m_commands[Slot(sequenceNumber)];
	command.Reset();
	command.commandNumber = sequenceNumber;
	command.tickCount = gpGlobals ? gpGlobals->tickcount : 0;
}

CUserCmd* CInput::GetUserCmd(int sequenceNumber)
{
	CUserCmd& command = m_commands[Slot(sequenceNumber)];
	return command.commandNumber == sequenceNumber ? &command : nullptr;
}

bool CInput::WriteUsercmdDeltaToBuffer(CBitBufferWriter* buffer, int from, int to, bool isNewCommand)
{
	CUserCmd empty;
	const CUserCmd* before = from == -1 ? &empty : GetUserCmd(from);
	CUserCmd* command = GetUserCmd(to);
	if (!buffer || !command)
		return false;
	WriteUsercmd(buffer, command, before ? before : &empty);
	return !buffer->IsOverflowed();
}

void CInput::EncodeUserCmdToBuffer(CBitBufferWriter& buffer, int slot)
{
	CUserCmd empty;
	WriteUsercmd(&buffer, &m_commands[Slot(slot)], &empty);
}

void CInput::DecodeUserCmdFromBuffer(CBitBufferReader& buffer, int slot)
{
	CUserCmd empty;
	ReadUsercmd(&buffer, &m_commands[Slot(slot)], &empty);
}
