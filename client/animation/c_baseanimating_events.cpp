// The client-side events of the sequences an animated entity draws: a cursor
// over the cycle fires each event once as the cycle passes it, and each event
// number plays its sound, footstep or effect.
#include <cstdio>
#include <cstdlib>

#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/animation/c_baseanimating.h"
#include "client/effects/c_recipientfilter.h"
#include "client/entry/c_shot_effects.h"
#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/random.h"
#include "shared/sound/emitsound.h"

namespace
{
constexpr int kEventPlaySound = 14;
constexpr int kEventStopSound = 15;
constexpr int kEventEffectAttach = 18;
constexpr int kEventPlaySoundNoAttachment = 5004;
constexpr int kEventFootstepLeft = 6004;
constexpr int kEventFootstepRight = 6005;
constexpr int kEventNamedEffectFirst = 9001;
constexpr int kEventNamedEffectLast = 9091;
constexpr float kRunningSpeedSquared = 150.0f * 150.0f;

bool IsClientEvent(const StudioEvent* event)
{
	const int type = StudioEvent_Type(event);
	if (type & 0x400)
		return (type & 0x10) != 0;
	return StudioEvent_Number(event) >= 5000;
}
} // namespace

ConVar muzzleflash_light("muzzleflash_light", "1", 0x80);

void C_BaseAnimating::FireAnimationEvents()
{
	if (!g_engineGlobals || g_engineGlobals->frametime == 0.0f)
		return;
	const StudioHdr* header = GetModelPtr();
	if (!header || (!IsInLeafSystem() && !IsViewModel()))
		return;
	if (m_nMuzzleFlashParity != m_nLastMuzzleFlashParity)
	{
		m_nLastMuzzleFlashParity = m_nMuzzleFlashParity;
		CreateMuzzleFlashLight();
	}
	const StudioSeqDesc* sequence = StudioHeader_GetSequenceDesc(header, GetSequence());
	if (!sequence)
		return;
	const int count = StudioSeq_EventCount(sequence);
	if (count <= 0)
		return;
	float cycle = GetCycle();
	const bool reset = m_nResetEventsParity != m_nLastResetEventsParity;
	m_nLastResetEventsParity = m_nResetEventsParity;
	if (m_nEventsSequence != GetSequence() || reset)
	{
		// A new sequence fires its events at cycle 0 too, whatever cycle it arrived at.
		m_nEventsSequence = GetSequence();
		m_flLastEventCycle = -0.01f;
		cycle = 0.0f;
	}
	if (cycle == m_flLastEventCycle)
		return;
	auto fireBetween = [&](float after, float upTo) {
		for (int i = 0; i < count; ++i)
		{
			const StudioEvent* event = StudioSeq_Event(sequence, i);
			const float at = event ? StudioEvent_Cycle(event) : 0.0f;
			if (event && IsClientEvent(event) && at > after && at <= upTo)
				FireEvent(GetAbsOrigin(), GetAbsAngles(), StudioEvent_Number(event), StudioEvent_Options(event));
		}
	};
	if (cycle < m_flLastEventCycle)
	{
		// A small step back is interpolation settling, not a new loop.
		if (m_flLastEventCycle - cycle <= 0.5f)
			return;
		fireBetween(m_flLastEventCycle, 1.0f);
		m_flLastEventCycle = -0.01f;
	}
	fireBetween(m_flLastEventCycle, cycle);
	m_flLastEventCycle = cycle;
}

void C_BaseAnimating::CreateMuzzleFlashLight()
{
	if (!muzzleflash_light.GetInt() || !effects || StudioHeader_AttachmentCount(GetModelPtr()) < 1)
		return;
	Vector origin;
	QAngle angles;
	if (!GetAttachment(1, origin, angles))
		return;
	DynamicLight* light = effects->AllocDynamicLight(entindex() + 0x40000000);
	if (!light)
		return;
	light->origin = origin;
	light->radius = static_cast<float>(enginerandom ? enginerandom->RandomInt(32, 64) : 32);
	light->decay = light->radius * 20.0f;
	light->red = 255;
	light->green = 192;
	light->blue = 64;
	light->exponent = 5;
	light->dieTime = (g_engineGlobals ? g_engineGlobals->curtime : 0.0f) + 0.05f;
}

void C_BaseAnimating::FireEvent(const Vector&, const QAngle&, int event, const char* options)
{
	const char* text = options ? options : "";
	const int attachments = StudioHeader_AttachmentCount(GetModelPtr());
	switch (event)
	{
	case kEventPlaySound:
	case kEventPlaySoundNoAttachment:
	{
		CLocalPlayerFilter filter;
		Vector origin;
		QAngle angles;
		if (attachments >= 1 && GetAttachment(1, origin, angles))
			EmitSound(filter, entindex(), text, &origin);
		else if (event == kEventPlaySound)
			EmitSound(filter, entindex(), text, &GetAbsOrigin());
		else
			EmitSound(filter, entindex(), text);
		break;
	}
	case kEventStopSound:
		StopSound(entindex(), 0, text);
		break;
	case kEventEffectAttach:
	{
		char name[128] = "";
		int attachment = -1;
		float value = 0.0f;
		if (sscanf(text, "%127s %d %f", name, &attachment, &value) != 3)
			break;
		// Every negative index is no attachment, not only -1.
		if (attachment < 0 || attachment > attachments)
			break;
		Vector origin;
		QAngle angles;
		if (GetAttachment(attachment + 1, origin, angles))
			ShotEffect("effect %s ent=%d attachment=%d value=%g at %.1f %.1f %.1f", name, entindex(), attachment + 1,
					   value, origin.x, origin.y, origin.z);
		break;
	}
	case kEventFootstepLeft:
	case kEventFootstepRight:
	{
		const Vector& velocity = GetAbsVelocity();
		const bool running = velocity.x * velocity.x + velocity.y * velocity.y > kRunningSpeedSquared;
		const bool left = event == kEventFootstepLeft;
		char name[256];
		snprintf(name, sizeof(name), "%s.%s%s", text[0] ? text : "NPC_CombineS", running ? "RunFootstep" : "Footstep",
				 left ? "Left" : "Right");
		EmitSound(name);
		break;
	}
	default:
		if (event >= kEventNamedEffectFirst && event <= kEventNamedEffectLast && (event - kEventNamedEffectFirst) % 10 == 0)
		{
			const int attachment = (event - kEventNamedEffectFirst) / 10 + 1;
			Vector origin;
			QAngle angles;
			if (attachment <= attachments && GetAttachment(attachment, origin, angles))
				ShotEffect("effect %s ent=%d attachment=%d at %.1f %.1f %.1f", text, entindex(), attachment, origin.x,
						   origin.y, origin.z);
		}
		break;
	}
}
