/*
 * Runs the manhack's looping sounds and draws the rollermine's arcs and glows. The manhack keeps
 * three sound patches whose existence follows the received pitches: OnDataChanged starts missing
 * ones through SoundInit, slides the engine pitches, or destroys all three through SoundShutdown
 * when either pitch is below zero. The rollermine keeps no effect state of its own; each draw
 * picks new random ends and sizes, makes a short-lived beam and draws its glows directly.
 */
#include "client/gameplay/c_npc_manhack.h"

#include <algorithm>

#include "client/effects/beamdraw.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/particles_simple.h"
#include "client/effects/viewrenderbeams.h"
#include "client/entry/client_clock.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"
#include "shared/entity/datadesc.h"
#include "shared/sound/soundenvelope.h"


EXTERN_RECV_TABLE(DT_AI_BaseNPC);

QV_CLIENT_CLASS_IMPL(C_NPC_Manhack, DT_NPC_Manhack, CNPC_Manhack);
// The proxy takes one off each pitch, so 0 on the wire becomes -1 and switches the sounds off.
RECV_TABLE_BEGIN(C_NPC_Manhack, DT_NPC_Manhack)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_AI_BaseNPC)),
	RecvPropIntMinusOne(RECV_MEMBER(m_nEnginePitch1), RecvProxy_IntSubOne),
	RecvPropFloat(RECV_MEMBER(m_flEnginePitch1Time)),
	RecvPropIntMinusOne(RECV_MEMBER(m_nEnginePitch2), RecvProxy_IntSubOne),
	RecvPropFloat(RECV_MEMBER(m_flEnginePitch2Time)),
	RECV_TABLE_END()

		QV_CLIENT_CLASS_IMPL(C_RollerMine, DT_RollerMine, CNPC_RollerMine);
RECV_TABLE_BEGIN(C_RollerMine, DT_RollerMine)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_AI_BaseNPC)), RecvPropInt(RECV_MEMBER(m_bIsOpen)),
	RecvPropFloat(RECV_MEMBER(m_flActiveTime)),
	RECV_TABLE_END()

		CLIENTEFFECT_GROUP(PrecacheRollermine, "effects/rollerglow")

	// --- the manhack's sounds ------------------------------------------------------------------------

	C_NPC_Manhack::~C_NPC_Manhack()
{
	// May follow UpdateOnRemove; the pointers are null by then and nothing is destroyed twice.
	SoundShutdown();
}

datadesc_t* C_NPC_Manhack::GetDataDescMap()
{
	static datadesc_t map = {nullptr, 0, "C_NPC_Manhack", C_AI_BaseNPC::GetDataDescMap(), 0, 0, 0};
	return &map;
}

void C_NPC_Manhack::SoundInit()
{
	if (m_nEnginePitch1 < 0 || m_nEnginePitch2 < 0)
		return;
	// One filter, built from the first engine sound, serves all three patches.
	CPASAttenuationFilter filter(this, "NPC_Manhack.EngineSound1");
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	const struct
	{
		CSoundPatch** patch;
		const char* sound;
		int pitch;
	} patches[3] = {{&m_pEngineSound1, "NPC_Manhack.EngineSound1", m_nEnginePitch1},
					{&m_pEngineSound2, "NPC_Manhack.EngineSound2", m_nEnginePitch2},
					{&m_pBladeSound, "NPC_Manhack.BladeSound", m_nEnginePitch1}};
	for (const auto& p : patches)
	{
		// Lets SoundInit run on every update: a patch already playing keeps its volume and is not
		// faded in again.
		if (*p.patch)
			continue;
		*p.patch = controller.CreatePatch(filter, entindex(), p.sound);
		if (!*p.patch)
			continue;
		controller.Play(*p.patch, 0.0f, static_cast<float>(p.pitch));
		controller.ChangeVolume(*p.patch, 0.7f, 2.0f);
	}
}

void C_NPC_Manhack::SoundShutdown()
{
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	for (CSoundPatch** patch : {&m_pEngineSound1, &m_pEngineSound2, &m_pBladeSound})
	{
		// Clearing the pointer is what lets a later SoundInit create the patch anew.
		if (*patch)
			controller.DestroyPatch(*patch);
		*patch = nullptr;
	}
}

void C_NPC_Manhack::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseAnimating::OnDataChanged(updateType);
	// One pitch below zero is enough to silence both engines and the blades.
	if (m_nEnginePitch1 < 0 || m_nEnginePitch2 < 0)
	{
		SoundShutdown();
		return;
	}
	SoundInit();
	if (!m_pEngineSound1 || !m_pEngineSound2)
		return;
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	// The received time is the moment the pitch should be reached, so the slide lasts what is left
	// of it: 12.5 at a clock of 12 gives half a second, and a time already past changes the pitch
	// at once. The blade sound keeps the pitch it started with.
	controller.ChangePitch(m_pEngineSound1, static_cast<float>(m_nEnginePitch1),
						   std::max(0.0f, m_flEnginePitch1Time - ClientCurTime()));
	controller.ChangePitch(m_pEngineSound2, static_cast<float>(m_nEnginePitch2),
						   std::max(0.0f, m_flEnginePitch2Time - ClientCurTime()));
}

void C_NPC_Manhack::OnRestore()
{
	C_AI_BaseNPC::OnRestore();
	// Runs after the base has restored, and does nothing while either pitch is below zero.
	SoundInit();
}

void C_NPC_Manhack::UpdateOnRemove()
{
	C_AI_BaseNPC::UpdateOnRemove();
	SoundShutdown();
}

// --- the rollermine's arcs ------------------------------------------------------------------------

int RollerArcEnd(int a, int b, int side)
{
	if (b != a)
		return b;
	// Steps to a neighbour around a ring of eleven: from 10 the upper one is 0, and from 0 the
	// lower one is 10. An arc therefore never starts and ends at the same attachment.
	b = side ? a + 1 : a - 1;
	if (b > 10)
		b = 0;
	else if (b < 0)
		b = 10;
	return b;
}

int C_RollerMine::DrawModel(int flags)
{
	// The result is ignored, as the body is drawn with or without effects.
	DrawEffects();
	return C_BaseAnimating::DrawModel(flags);
}

bool C_RollerMine::DrawEffects()
{
	// A frame time of zero means the game is paused; drawing on would pile up new beams while no
	// time passes.
	if (!m_bIsOpen || m_flActiveTime > ClientCurTime() || !g_engineGlobals || g_engineGlobals->frametime == 0.0f)
		return false;
	// One scale for all the glows of this draw: at 5 the central glow is 30 to 32.5 and those at
	// the arc's ends 5 to 7.5.
	const float s = Helper_RandomFloat(4.0f, 6.0f);
	const int a = Helper_RandomInt(0, 10);
	int b = Helper_RandomInt(0, 10);
	// The side is drawn only when the two ends met.
	if (b == a)
		b = RollerArcEnd(a, b, Helper_RandomInt(0, 1));

	BeamInfo_t arc;
	// Both ends are on this entity, so the two attachments alone give the arc its length.
	arc.startEntity = this;
	arc.endEntity = this;
	arc.startAttachment = a;
	arc.endAttachment = b;
	arc.modelName = "sprites/lgtning.vmt";
	// Arcs between entities take the sprite by index only; a name alone would give a beam that
	// dies the frame it is made.
	arc.modelIndex = PrecacheModel(arc.modelName);
	arc.haloScale = 0.0f;
	// Longer than a usual frame, so arcs of successive draws overlap: at 0.05 s a frame about two
	// are alive together.
	arc.life = 0.1f;
	arc.width = Helper_RandomFloat(2.0f, 4.0f);
	arc.endWidth = Helper_RandomFloat(0.0f, 1.0f);
	arc.fadeLength = 0.0f;
	arc.amplitude = Helper_RandomFloat(16.0f, 32.0f);
	arc.brightness = 255.0f;
	arc.speed = 0.0f;
	arc.startFrame = 0;
	arc.frameRate = 1.0f;
	arc.red = arc.green = arc.blue = 255.0f;
	arc.segments = 4;
	arc.flags = 0;
	arc.renderable = true;
	// Without a beam system the glows are still drawn.
	if (beams)
		beams->CreateBeamEnts(arc);

	IMaterial* glow = materials ? materials->LookupMaterial("effects/rollerglow", nullptr) : nullptr;
	if (!glow)
		return true;
	materials->Bind(glow);
	const float dim[3] = {0.15f, 0.15f, 0.15f};
	// Each glow is a sprite: its size is the halo quad's half size.
	DrawHaloQuad(glow, GetAbsOrigin(), Helper_RandomFloat(6.0f * s, 6.5f * s), dim);
	const float g = Helper_RandomFloat(0.25f, 0.5f);
	const float grey[3] = {g, g, g};
	// The end glows use the arc's own two attachments, so the light sits where the arc touches the
	// body.
	for (int attachment : {b, a})
	{
		// A model without the attachment glows at its origin, where the lookup leaves the point.
		Vector at;
		QAngle unused;
		GetAttachment(attachment, at, unused);
		DrawHaloQuad(glow, at, Helper_RandomFloat(s, 1.5f * s), grey);
	}
	return true;
}
