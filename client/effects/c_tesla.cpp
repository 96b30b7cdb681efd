/*
 * Queues bursts from the network and draws them later: ReceiveMessage parses one, plays its sound
 * and wakes the think, and ClientThink draws the queue, empties it and goes back to sleep.
 */
#include "client/effects/c_tesla.h"

#include "brodel1/bitbuf/bitbuf.h"
#include "client/entry/dt_recv.h"
#include "client/view/clientthinklist.h"

QV_CLIENT_CLASS_IMPL(C_Tesla, DT_Tesla, CTesla);

EXTERN_RECV_TABLE(DT_BaseEntity);
RECV_TABLE_BEGIN(C_Tesla, DT_Tesla)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropString(RECV_MEMBER_TABLE(m_SoundName), static_cast<int>(sizeof(C_Tesla::m_SoundName))),
	RecvPropString(RECV_MEMBER_TABLE(m_iszSpriteName), static_cast<int>(sizeof(C_Tesla::m_iszSpriteName))),
RECV_TABLE_END()

bool ReadTeslaMessage(CBitBufferReader& message, TeslaInfo& info)
{
	// Filled apart from the caller's record, which is assigned only after the last check and so
	// stays as it was on failure.
	TeslaInfo read;
	message.ReadBitVec3Coord(read.m_vPos);
	read.m_nEntIndex = message.ReadShort();
	// A size or time that is not a number orders no zap.
	bool finite = message.ReadFiniteFloat(read.m_flRadius, "radius");
	const int r = message.ReadByte();
	const int g = message.ReadByte();
	const int b = message.ReadByte();
	message.ReadByte(); // the alpha changes nothing
	// Bytes become fractions: 51 gives 0.2 and 255 gives 1.
	read.m_vColor = Vector(r / 255.0f, g / 255.0f, b / 255.0f);
	// Up to 255: the beam pool refuses what it cannot hold.
	read.m_nBeams = message.ReadByte();
	// The read stands left of && so that it still runs after an earlier bad value; the other way
	// round it would be skipped.
	finite = message.ReadFiniteFloat(read.m_flBeamWidth, "beam width") && finite;
	finite = message.ReadFiniteFloat(read.m_flTimeVisible, "time visible") && finite;
	if (message.IsOverflowed() || !finite)
		return false;
	info = read;
	return true;
}

void C_Tesla::ReceiveMessage(int, CBitBufferReader& message)
{
	TeslaInfo info;
	if (!ReadTeslaMessage(message, info))
		return;
	info.m_vAngles = QAngle(0.0f, 0.0f, 0.0f);
	info.m_pszSpriteName = m_iszSpriteName;
	EmitSound(m_SoundName);
	m_QueuedCommands.push_back(info);
	SetNextClientThink(CLIENT_THINK_ALWAYS);
}

void C_Tesla::ClientThink()
{
	for (const TeslaInfo& info : m_QueuedCommands)
		FX_Tesla(info);
	// Swapping with an empty vector also gives back the storage, which clear() would keep.
	std::vector<TeslaInfo>().swap(m_QueuedCommands);
	SetNextClientThink(CLIENT_THINK_NEVER);
}
