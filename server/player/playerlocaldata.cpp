/*
 * Describes the record of per-player state twice, once as a field table with plain types and once
 * as a network table with a bit count and range for each value. Changes are reported through
 * MarkChanged, which counts them and passes the news to the owning player; the embedded fog has
 * its own change hook that finds its way back to the same method. A send proxy narrows the
 * recipients to the owning player's client. The two tables are kept by hand and do not list quite
 * the same fields, so a new field has to be considered for each.
 */
#include "server/player/playerlocaldata.h"

#include "server/entity/baseentity.h"

// Described ahead of CPlayerLocalData, whose own table embeds it as m_audio. Field types must
// follow the member declarations, since the table is what tells generic code how to read each one.
DATA_BEGIN_PLAIN(audioparams_t)
DATA_AUTO_ARRAY(localSound, FIELD_VECTOR)
DATA_FIELD(soundscapeIndex, FIELD_INTEGER)
DATA_FIELD(localBits, FIELD_INTEGER)
DATA_FIELD(ent, FIELD_EHANDLE)
DATA_END()

DATA_BEGIN_PLAIN(CPlayerLocalData)
DATA_AUTO_ARRAY(m_chAreaBits, FIELD_CHARACTER)
DATA_FIELD(m_iHideHUD, FIELD_INTEGER)
DATA_FIELD(m_iFOV, FIELD_INTEGER)
DATA_FIELD(m_flFOVRate, FIELD_FLOAT)
DATA_FIELD(m_iDefaultFOV, FIELD_INTEGER)
DATA_FIELD(m_vecOverViewpoint, FIELD_VECTOR)
DATA_FIELD(m_bDucked, FIELD_BOOLEAN)
DATA_FIELD(m_bDucking, FIELD_BOOLEAN)
DATA_FIELD(m_bInDuckJump, FIELD_BOOLEAN)
DATA_FIELD(m_flDucktime, FIELD_TIME)
DATA_FIELD(m_flDuckJumpTime, FIELD_TIME)
DATA_FIELD(m_flJumpTime, FIELD_TIME)
DATA_FIELD(m_nStepside, FIELD_INTEGER)
DATA_FIELD(m_flFallVelocity, FIELD_FLOAT)
DATA_FIELD(m_nOldButtons, FIELD_INTEGER)
DATA_FIELD(m_vecPunchAngle, FIELD_VECTOR)
DATA_FIELD(m_vecPunchAngleVel, FIELD_VECTOR)
DATA_FIELD(m_bDrawViewmodel, FIELD_BOOLEAN)
DATA_FIELD(m_bWearingSuit, FIELD_BOOLEAN)
DATA_FIELD(m_bPoisoned, FIELD_BOOLEAN)
DATA_FIELD(m_flStepSize, FIELD_FLOAT)
DATA_FIELD(m_bAllowAutoMovement, FIELD_BOOLEAN)
DATA_EMBEDDED(m_skybox3d)
DATA_EMBEDDED(m_fog)
DATA_EMBEDDED(m_audio)
DATA_FIELD(m_bSlowMovement, FIELD_BOOLEAN)
DATA_END()

void CPlayerLocalData::MarkChanged()
{
	// Counted even when the record has no owner, so the change still shows in m_nChanges although
	// nobody is notified.
	++m_nChanges;
	if (m_pOwner)
		m_pOwner->NetworkStateChanged();
}

void CPlayerLocalData::NetworkVar_m_fog::NetworkStateChanged()
{
	// The fog lives inside its local data; the record it belongs to is found from where it sits.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
	constexpr size_t kFogOffset = offsetof(CPlayerLocalData, m_fog);
#pragma GCC diagnostic pop
	// Steps back from the fog's own address to the start of the record: were m_fog at offset 200,
	// the record would begin 200 bytes before this. That holds only for the fog that is the m_fog
	// member of a CPlayerLocalData; a free-standing instance would give an address that is no
	// record.
	reinterpret_cast<CPlayerLocalData*>(reinterpret_cast<char*>(this) - kFogOffset)->MarkChanged();
}

// Expects structBase to point at the player entity itself, because the untyped pointer is cast
// straight to CBaseEntity. The data is passed through unchanged; only the recipients are altered.
void* SendProxy_LocalDataOwnerOnly(const SendProp*, const void* structBase, const void* data,
								   CSendProxyRecipients* recipients, int)
{
	recipients->ClearAllRecipients();
	// Recipients are numbered from 0 while player entities start at 1, as entity 0 is the world:
	// the player with index 1 is recipient 0. The list is emptied first, so no other client
	// remains in it.
	recipients->SetRecipient(static_cast<const CBaseEntity*>(structBase)->entindex() - 1);
	return const_cast<void*>(data);
}

// A nested field of the record under its dotted name.
#define SEND_MEMBER_NESTED(path)                                                                                       \
#path, static_cast < int>(offsetof(currentSendDTClass, path)),                                                     \
		static_cast < int>(sizeof(static_cast <currentSendDTClass*>(nullptr)->path))

// Bit counts limit what arrives. A signed 9-bit field of view covers -256 to 255, and 11 unsigned
// bits of m_iHideHUD carry flags up to 1024. Ranged floats are quantized: 12 bits over 0 to 2048
// give duck and jump times steps of about 0.5, and 17 bits over 8192 give the fall velocity steps
// of about 0.06. PROPF_NOSCALE sends the full float. The m_chAreaBits element must stay directly
// before the SendPropArray that repeats it 32 times.
SEND_TABLE_BEGIN(CPlayerLocalData, DT_Local)
SendPropInt(SEND_MEMBER_ARRAY(m_chAreaBits), 8, PROPF_UNSIGNED),
	SendPropArray(32, sizeof(uint8_t), "m_chAreaBits"),
	SendPropInt(SEND_MEMBER(m_iHideHUD), 11, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_iFOV), 9, 0),
	SendPropFloat(SEND_MEMBER(m_flFOVRate), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_iDefaultFOV), 9, 0),
	SendPropInt(SEND_MEMBER(m_bDucked), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_bDucking), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_bInDuckJump), 1, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flDucktime), 12, PROPF_ROUNDDOWN | PROPF_CHANGES_OFTEN, 0.0f, 2048.0f),
	SendPropFloat(SEND_MEMBER(m_flDuckJumpTime), 12, PROPF_ROUNDDOWN, 0.0f, 2048.0f),
	SendPropFloat(SEND_MEMBER(m_flJumpTime), 12, PROPF_ROUNDDOWN, 0.0f, 2048.0f),
	SendPropFloat(SEND_MEMBER(m_flFallVelocity), 17, PROPF_CHANGES_OFTEN, -4096.0f, 4096.0f),
	SendPropVector(SEND_MEMBER(m_vecPunchAngle), -1, PROPF_COORD | PROPF_CHANGES_OFTEN),
	SendPropVector(SEND_MEMBER(m_vecPunchAngleVel), -1, PROPF_COORD),
	SendPropInt(SEND_MEMBER(m_bDrawViewmodel), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_bWearingSuit), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_bPoisoned), 1, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flStepSize), 16, PROPF_ROUNDUP, 0.0f, 128.0f),
	SendPropInt(SEND_MEMBER(m_bAllowAutoMovement), 1, PROPF_UNSIGNED),
	// The 3D sky, its fog without the far clip.
	SendPropInt(SEND_MEMBER_NESTED(m_skybox3d.scale), 12, 0),
	SendPropVector(SEND_MEMBER_NESTED(m_skybox3d.origin), -1, PROPF_COORD),
	SendPropInt(SEND_MEMBER_NESTED(m_skybox3d.area), 8, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER_NESTED(m_skybox3d.fog.enable), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER_NESTED(m_skybox3d.fog.blend), 1, PROPF_UNSIGNED),
	SendPropVector(SEND_MEMBER_NESTED(m_skybox3d.fog.dirPrimary), -1, PROPF_COORD),
	SendPropInt(SEND_MEMBER_NESTED(m_skybox3d.fog.colorPrimary), 32, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER_NESTED(m_skybox3d.fog.colorSecondary), 32, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER_NESTED(m_skybox3d.fog.start), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER_NESTED(m_skybox3d.fog.end), 0, PROPF_NOSCALE),
	// The fog.
	SendPropInt(SEND_MEMBER_NESTED(m_fog.enable), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER_NESTED(m_fog.blend), 1, PROPF_UNSIGNED),
	SendPropVector(SEND_MEMBER_NESTED(m_fog.dirPrimary), -1, PROPF_COORD),
	SendPropInt(SEND_MEMBER_NESTED(m_fog.colorPrimary), 32, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER_NESTED(m_fog.colorSecondary), 32, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER_NESTED(m_fog.start), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER_NESTED(m_fog.end), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER_NESTED(m_fog.farz), 0, PROPF_NOSCALE),
	// The local audio.
	SendPropVector(SEND_MEMBER_NESTED(m_audio.localSound[0]), -1, PROPF_COORD),
	SendPropVector(SEND_MEMBER_NESTED(m_audio.localSound[1]), -1, PROPF_COORD),
	SendPropVector(SEND_MEMBER_NESTED(m_audio.localSound[2]), -1, PROPF_COORD),
	SendPropVector(SEND_MEMBER_NESTED(m_audio.localSound[3]), -1, PROPF_COORD),
	SendPropVector(SEND_MEMBER_NESTED(m_audio.localSound[4]), -1, PROPF_COORD),
	SendPropVector(SEND_MEMBER_NESTED(m_audio.localSound[5]), -1, PROPF_COORD),
	SendPropVector(SEND_MEMBER_NESTED(m_audio.localSound[6]), -1, PROPF_COORD),
	SendPropVector(SEND_MEMBER_NESTED(m_audio.localSound[7]), -1, PROPF_COORD),
	SendPropInt(SEND_MEMBER_NESTED(m_audio.soundscapeIndex), 17, 0),
	SendPropInt(SEND_MEMBER_NESTED(m_audio.localBits), 8, PROPF_UNSIGNED),
	SendPropEHandle(SEND_MEMBER_NESTED(m_audio.ent)),
	SEND_TABLE_END()
