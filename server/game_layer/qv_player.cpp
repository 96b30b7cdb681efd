#include "server/game_layer/qv_player.h"

#include <cmath>
#include <strings.h>

#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/physics_engine.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/game_layer/qv_props.h"
#include "server/player/playerlocaldata.h"
#include "shared/entity/datadesc.h"
#include "shared/entry/usercmd.h"

CBaseEntity* g_pPlayerNPC = nullptr;

namespace
{
const char* const kPlayerModel = "models/characters/pelko_ardane.mdl";
const char* const kHandBone = "BrixelBiped.Anim_Attachment_RH";
// The custom animation that swings the sledgehammer.
constexpr int kHammerAnimation = 20;

bool IsFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

QVplayer::QVplayer()
{
	for (const char* model :
		 {kPlayerModel, "models/characters/boss.mdl", "models/characters/mongoose.mdl",
		  "models/characters/pelko_casual.mdl", "models/characters/office1.mdl", "models/characters/office2.mdl",
		  "models/characters/secretary.mdl", "models/characters/vusk.mdl"})
		PrecacheModel(model);
	if (ListenForEvent("QV_Animation", true))
		DevMsg("DIALOGUE:  Added Listener to QV_Animation for %s\n", STRING(GetEntityName()));
	else
		Warning("DIALOGUE:  Failed Adding Listener to QV_Animation for %s\n", STRING(GetEntityName()));
}

QVplayer::~QVplayer() { m_hCompanion = nullptr; }

void QVplayer::Spawn()
{
	BaseClass::Spawn();
	SetModel(kPlayerModel);
	SetModelNameWithCompanion(kPlayerModel);
	NetworkSet(m_nRenderMode, 0); // normal
	if (ListenForEvent("QV_PlayDialog", true))
		DevMsg("DIALOGUE:  Added Listener to QV_PlayDialog for %s\n", STRING(GetEntityName()));
	else
		Warning("DIALOGUE:  Failed Adding Listener to QV_PlayDialog for %s\n", STRING(GetEntityName()));

	m_iCompanionState = 0;
	if (CBaseEntity* companion = g_pPlayerNPC)
		LinkCompanion(companion);
	m_pGolfBall = nullptr;
	m_iHandBone = LookupBone(kHandBone);
}

// The hand bone is an index into this model's bones: a new model needs its own.
void QVplayer::SetModel(const char* modelName)
{
	BaseClass::SetModel(modelName);
	m_iHandBone = LookupBone(kHandBone);
	if (CBaseEntity* companion = GetCompanion())
		companion->SetModel(modelName);
}

void QVplayer::SetModelNameWithCompanion(const char* modelName)
{
	string_t name = AllocPooledString(modelName);
	m_ModelName = name;
	UpdateTransmitState();
	if (CBaseEntity* companion = GetCompanion())
	{
		companion->m_ModelName = name;
		companion->UpdateTransmitState();
	}
}

// The client looks from the camera it reports, wherever the player stands.
void QVplayer::SetupVisibility(CBaseEntity* viewEntity, unsigned char* pvs, int pvsSize)
{
	if (engine)
		engine->AddOriginToPVS(m_vecCameraPosition);
	BaseClass::SetupVisibility(viewEntity, pvs, pvsSize);
}

void QVplayer::LinkCompanion(CBaseEntity* companion)
{
	m_hCompanion = companion;
	m_iCompanionState = 0;
	companion->AddEffects(EFFECTF_NODRAW);
	companion->SetSolid(SHAPE_NONE);
	companion->SetModel(STRING(GetModelName()));
	companion->m_ModelName = GetModelName();
	companion->UpdateTransmitState();
}

void QVplayer::RequestCompanionTakeover(bool takeOver)
{
	if (takeOver && m_iCompanionState == 0)
		m_iCompanionState = 1;
	else if (m_iCompanionState == 2)
		m_iCompanionState = 3;
}

// A loaded game restores the double but not the player's link to it (not saved): the link starts over at the
// next pre-think, and a player saved while the double had his place is seen and solid again.
void QVplayer::OnRestore()
{
	BaseClass::OnRestore();
	m_bRelinkCompanion = true;
}

void QVplayer::PreThink()
{
	BaseClass::PreThink();
	const bool relink = m_bRelinkCompanion;
	m_bRelinkCompanion = false;
	if (relink && !GetCompanion() && g_pPlayerNPC)
	{
		LinkCompanion(g_pPlayerNPC);
		if ((GetEffects() & EFFECTF_NODRAW) && GetSolid() == SHAPE_NONE)
		{
			RemoveEffects(EFFECTF_NODRAW);
			SetSolid(SHAPE_BBOX);
		}
	}
	CBaseEntity* companion = GetCompanion();
	if (!companion)
		return;
	switch (m_iCompanionState)
	{
	case 0:
		companion->SetAbsOrigin(GetAbsOrigin());
		companion->SetAbsAngles(GetAbsAngles());
		break;
	case 1:
		AddEffects(EFFECTF_NODRAW);
		SetSolid(SHAPE_NONE);
		companion->RemoveEffects(EFFECTF_NODRAW);
		JumptoPosition(companion->GetAbsOrigin(), companion->GetAbsAngles());
		m_iCompanionState = 2;
		break;
	case 2:
		JumptoPosition(companion->GetAbsOrigin(), companion->GetAbsAngles());
		break;
	case 3:
		SetAbsAngles(companion->GetAbsAngles());
		RemoveEffects(EFFECTF_NODRAW);
		SetSolid(SHAPE_BBOX);
		companion->AddEffects(EFFECTF_NODRAW);
		m_iCompanionState = 0;
		break;
	default:
		break;
	}
}

// --- user commands --------------------------------------------------------------------

void QVplayer::PlayerRunCommand(CUserCmd* command, IMoveHelper* moveHelper)
{
	// The vectors come from the client: a command whose vector is not a number
	// does nothing with it.
	const int buttons = command->buttons;
	if (buttons & BUTTON_TRASH_THROW)
	{
		if (IsFinite(command->throwOrigin))
			Throw("QV_TrashProp", *command, true);
	}
	else if (buttons & BUTTON_DART_THROW)
	{
		if (IsFinite(command->throwOrigin))
			Throw("QV_DartProp", *command, false);
	}
	else if (buttons & BUTTON_GOLF_SWING)
	{
		if (IsFinite(command->throwOrigin))
			PlaceGolfBall(command->throwOrigin);
	}
	else if (buttons & BUTTON_GOLF_STROKE)
	{
		if (IsFinite(command->strikeVector))
			StrikeGolfBall(command->strikeVector);
	}
	if ((buttons & BUTTON_CAMERA) && IsFinite(command->cameraOrigin))
		m_vecCameraPosition = command->cameraOrigin;
	BaseClass::PlayerRunCommand(command, moveHelper);
}

void QVplayer::Throw(const char* className, const CUserCmd& command, bool spin)
{
	CBaseEntity* prop = QV_CreateMinigameProp(className, command.throwOrigin, GetAbsAngles(), this);
	if (prop)
	{
		Vector forward;
		AnglesToVectors(command.viewAngles, &forward, nullptr, nullptr);
		const Vector velocity = forward * command.throwStrength;
		prop->SetAbsVelocity(velocity);
		prop->ApplyAbsVelocityImpulse(velocity);
		if (spin)
			prop->ApplyLocalAngularVelocityImpulse(RandomVectorInRange(-450.0f, 450.0f));
	}
	if (static_cast<int>(m_MinigameProps.size()) >= kMaxMinigameProps)
	{
		if (CBaseEntity* oldest = m_MinigameProps.front().Get())
			UTIL_Remove(oldest);
		m_MinigameProps.erase(m_MinigameProps.begin());
	}
	m_MinigameProps.push_back(EHANDLE(prop));
}

void QVplayer::PlaceGolfBall(const Vector& where)
{
	CBaseEntity* ball = m_pGolfBall.Get();
	if (!ball)
	{
		ball = QV_CreateMinigameProp("QV_GolfBall", where, GetAbsAngles(), this);
		m_pGolfBall = ball;
		if (!ball)
			return;
	}
	else
	{
		ball->SetLocalOrigin(where);
		// A ball whose sphere could not be made has no physics object to place or wake.
		if (IPhysicsObject* physics = ball->VPhysicsGetObject())
			physics->SetPosition(where, GetAbsAngles(), false);
	}
	ball->SetMoveType(MOVETYPE_VPHYSICS);
	if (IPhysicsObject* physics = ball->VPhysicsGetObject())
		physics->Wake();
}

void QVplayer::StrikeGolfBall(const Vector& force)
{
	auto* ball = dynamic_cast<QVGolfBall*>(m_pGolfBall.Get());
	IPhysicsObject* physics = ball ? ball->VPhysicsGetObject() : nullptr;
	if (!physics)
		return;
	ball->Wake();
	physics->ApplyForceOffset(force, Vector(0, 5, 0));
	physics->ApplyTorqueCenter(RandomVectorInRange(-0.01f, 0.01f));
}

void QVplayer::ClearMinigameProps()
{
	for (const EHANDLE& handle : m_MinigameProps)
		if (CBaseEntity* prop = handle.Get())
			UTIL_Remove(prop);
	m_MinigameProps.clear();
	if (CBaseEntity* ball = m_pGolfBall.Get())
		ball->SetMoveType(MOVETYPE_NONE);
}

// --- custom animations and the hammer -------------------------------------------------

void QVplayer::FireGameEvent(IGameEvent* event)
{
	const char* name = event->GetName();
	// "QV_PlayDialog" is heard but asks nothing: no part of the game fires it.
	if (strcasecmp(name, "QV_Animation") == 0)
		PlayCustomAnimation(event->GetInt("animIndex", 0));
}

void QVplayer::PlayCustomAnimation(int index)
{
	m_bPendingAnimation = true;
	m_nPendingAnimation = index;
	if (index == kHammerAnimation && !m_bHammerActive)
	{
		if (CBaseEntity* hammer = QV_CreateMinigameProp("QV_HammerProp", GetLocalOrigin(), GetAbsAngles(), this))
		{
			m_pHammer = hammer;
			m_bHammerActive = true;
		}
	}
	SetAnimation(index);
}

bool QVplayer::HandTransform(Matrix3x4& out)
{
	const StudioHdr* header = GetStudioHeader();
	if (!header || m_iHandBone < 0 || m_iHandBone >= StudioHeader_BoneCount(header))
		return false;
	GetBoneTransform(m_iHandBone, out);
	return true;
}

// The hammer follows the hand, but never back against the way it last moved,
// and goes when the animation that carries it has finished.
void QVplayer::StudioFrameAdvance()
{
	BaseClass::StudioFrameAdvance();
	if (!m_bHammerActive)
		return;
	CBaseEntity* hammer = m_pHammer.Get();
	Matrix3x4 hand;
	if (hammer && HandTransform(hand))
	{
		Vector position;
		MatrixGetColumn(hand, 3, position);
		Vector direction = position - hammer->GetLocalOrigin();
		NormalizeVector(direction);
		if (DotProduct(direction, m_vecHammerMoveDir) >= 0.0f)
		{
			m_vecHammerMoveDir = direction;
			QAngle angles;
			MatrixToAngles(hand, angles);
			hammer->SetLocalOrigin(position);
			hammer->SetLocalAngles(angles);
		}
	}
	if (!m_bPendingAnimation)
	{
		m_bHammerActive = false;
		if (hammer)
			UTIL_Remove(hammer);
		m_pHammer = nullptr;
	}
}

// None of the player's own fields is saved: after a restore it forgets its
// placed ball and its thrown props. The base player's entries are not written a
// second time here: read twice, its sound patches would come back twice, one of
// them playing on with nothing left to stop it.
DATA_BEGIN(QVplayer)
DATA_END()

EXTERN_SEND_TABLE(DT_BasePlayer);

QV_SERVER_CLASS_IMPL(QVplayer, DT_KR2_Player)
SEND_TABLE_BEGIN(QVplayer, DT_KR2_Player)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BasePlayer)),
	SendPropDataTable("m_KR2Local", static_cast<int>(offsetof(QVplayer, m_KR2Local)), &REFERENCE_SEND_TABLE(DT_KR2Local),
					  SendProxy_LocalDataOwnerOnly),
	SendPropInt(SEND_MEMBER(m_fIsSprinting), 1, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_ENTITY_FACTORY(player, QVplayer);
QV_PRECACHE_AT_LEVEL_START(player);
