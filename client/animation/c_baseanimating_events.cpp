// The client-side events of the sequences an animated entity draws: a cursor
// over the cycle fires each event once as the cycle passes it, and each event
// number plays its sound, footstep or effect.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/animation/c_baseanimating.h"
#include "brodel1/convar/convar.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/effects.h"
#include "client/effects/tempentsmgr.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/random.h"
#include "shared/effects/effect_data.h"
#include "shared/effects/ieffects.h"
#include "shared/sound/emitsound.h"

namespace
{
// The cursor hands on numbers below 5000, such as 14 to 20, only when the event's type marks it as
// a client event; from 5000 up an old-style event passes by its number alone.
constexpr int kEventPlaySound = 14;
constexpr int kEventStopSound = 15;
constexpr int kEventEffectAttach = 18;
constexpr int kEventMuzzleFlash = 19;
constexpr int kEventNpcMuzzleFlash = 20;
constexpr int kEventFirstPersonFlashFirst = 5001; // 5001, 5011, 5021, 5031: attachments 1 to 4
// Lies between the two flash families without clashing: 5002 - 5001 is 1, not a multiple of 10.
constexpr int kEventSparks = 5002;
constexpr int kEventThirdPersonFlashFirst = 5003; // 5003, 5013, 5023, 5033
constexpr int kEventPlaySoundNoAttachment = 5004;
constexpr int kEventEjectShell = 6001;
constexpr int kEventFootstepLeft = 6004;
constexpr int kEventFootstepRight = 6005;
constexpr int kEventNamedEffectFirst = 9001;
constexpr int kEventNamedEffectLast = 9091;
// Both limits are squared so they compare with squared lengths and need no square root: 150
// becomes 22500, 256 becomes 65536.
constexpr float kRunningSpeedSquared = 150.0f * 150.0f;
constexpr float kShellViewDistanceSquared = 256.0f * 256.0f;

// Which attachment (1 to 4) a flash event of the family starting at first names; 0 for none.
int FlashAttachment(int event, int first)
{
	// For the family at 5001, event 5021 gives step 20 and attachment 3; 5003 gives step 2 and so
	// 0. The lower bound matters because -20 is a multiple of 10 as well.
	const int step = event - first;
	return step >= 0 && step <= 30 && step % 10 == 0 ? step / 10 + 1 : 0;
}

// A named effect at an attachment: its place, its angles and the forward of those angles.
void DispatchAtAttachment(const char* name, int entityIndex, int attachment, const Vector& origin,
						  const QAngle& angles, int extra = 0)
{
	CEffectData data;
	data.m_vOrigin = origin;
	data.m_vAngles = angles;
	// The normal is derived from the angles: all zero gives (1, 0, 0).
	AnglesToVectors(angles, &data.m_vNormal, nullptr, nullptr);
	data.m_nEntIndex = entityIndex;
	data.m_nAttachmentIndex = attachment;
	data.m_nExtra = extra;
	DispatchEffect(name, data);
}

} // namespace

// When 0x400 is set in the type, bit 0x10 decides and the number is ignored. Otherwise the number
// decides: 5004 is the client's, 4999 is not.
bool C_BaseAnimating::IsClientEvent(const StudioEvent* event)
{
	const int type = StudioEvent_Type(event);
	if (type & 0x400)
		return (type & 0x10) != 0;
	return StudioEvent_Number(event) >= 5000;
}

ConVar muzzleflash_light("muzzleflash_light", "1", 0x80);

// Moves the cursor, m_flLastEventCycle, up to the current cycle and fires what lies between. The
// early returns at the top come before any state is written, so a flash or a restart that arrives
// while the entity is paused, undrawn or without a sequence waits for the first frame that gets
// through.
void C_BaseAnimating::FireAnimationEvents()
{
	if (!g_engineGlobals || g_engineGlobals->frametime == 0.0f)
		return;
	const StudioHdr* header = GetModelPtr();
	// A sequence the model does not have (-1 among them) is none.
	const bool hasSequence = header && GetSequence() >= 0 && GetSequence() < StudioHeader_SequenceCount(header);
	const StudioSeqDesc* sequence = hasSequence ? StudioHeader_GetSequenceDesc(header, GetSequence()) : nullptr;
	if (!sequence || (!IsInLeafSystem() && !IsViewModel()))
		return;
	if (m_nMuzzleFlashParity != m_nLastMuzzleFlashParity)
	{
		// Marked as seen before the light is tried, so a flash that makes no light is spent. This
		// stands ahead of the event count because a sequence without events can still flash.
		m_nLastMuzzleFlashParity = m_nMuzzleFlashParity;
		CreateMuzzleFlashLight();
	}
	const int count = StudioSeq_EventCount(sequence);
	if (count <= 0)
		return;
	float cycle = GetCycle();
	const bool reset = m_nResetEventsParity != m_nLastResetEventsParity;
	// Taken over even when the sequence changed as well, so one restart is not handled twice.
	m_nLastResetEventsParity = m_nResetEventsParity;
	if (m_nEventsSequence != GetSequence() || reset)
	{
		// A new sequence fires its events at cycle 0 too, whatever cycle it arrived at.
		m_nEventsSequence = GetSequence();
		// Just below 0 because the range fired excludes its lower end; starting from 0 would miss
		// the events at 0. With cycle set to 0, this frame fires only those, and the next goes on
		// from 0: arriving at 0.4 and then reaching 0.5 still fires an event at 0.25.
		m_flLastEventCycle = -0.01f;
		cycle = 0.0f;
	}
	if (cycle == m_flLastEventCycle)
		return;
	if (cycle < m_flLastEventCycle)
	{
		// A small step back is interpolation settling, not a new loop.
		if (m_flLastEventCycle - cycle <= 0.5f)
			return;
		// From 0.9 to 0.05 is a drop of 0.85, so a loop: first what lies after 0.9 up to 1, then
		// the head up to 0.05. A drop from 0.5 to 0.2 returned above with the cursor still at 0.5,
		// so nothing between fires again.
		FireClientEventsBetween(sequence, m_flLastEventCycle, 1.0f);
		m_flLastEventCycle = -0.01f;
	}
	FireClientEventsBetween(sequence, m_flLastEventCycle, cycle);
	m_flLastEventCycle = cycle;
}

void C_BaseAnimating::FireClientEventsBetween(const StudioSeqDesc* sequence, float after, float upTo)
{
	const int count = StudioSeq_EventCount(sequence);
	for (int i = 0; i < count; ++i)
	{
		const StudioEvent* event = StudioSeq_Event(sequence, i);
		const float at = event ? StudioEvent_Cycle(event) : 0.0f;
		// Open below, closed above: ranges that meet at a cycle fire an event there once, neither
		// twice nor not at all.
		if (event && IsClientEvent(event) && at > after && at <= upTo)
		{
			const Vector& origin = GetAbsOrigin();
			const QAngle& angles = GetAbsAngles();
			FireEvent(origin, angles, StudioEvent_Number(event), StudioEvent_Options(event));
		}
	}
}

void C_BaseAnimating::NotifyShouldTransmit(TransmitChange state)
{
	C_BaseEntity::NotifyShouldTransmit(state);
	if (state != TRANSMIT_CHANGE_START)
		return;
	// Takes the present state as already seen, so flashes, restarts and events from the time away
	// are not played on return. An entity that comes back at cycle 0.7 fires next for what lies
	// after 0.7.
	m_nLastMuzzleFlashParity = m_nMuzzleFlashParity;
	m_nLastResetEventsParity = m_nResetEventsParity;
	m_nEventsSequence = GetSequence();
	m_flLastEventCycle = GetCycle();
}

void C_BaseAnimating::CreateMuzzleFlashLight()
{
	if (!muzzleflash_light.GetInt() || !effects || StudioHeader_AttachmentCount(GetModelPtr()) < 1)
		return;
	Vector origin;
	QAngle angles;
	if (!GetAttachment(1, origin, angles))
		return;
	// The key comes from the entity's index with a high offset, so entity 5 asks under 0x40000005.
	DynamicLight* light = effects->AllocateDynamicLight(entindex() + 0x40000000);
	if (!light)
		return;
	light->origin = origin;
	light->radius = static_cast<float>(enginerandom ? enginerandom->RandomInt(32, 64) : 32);
	// Radius over decay is 1/20, or 0.05, the same span as the life given below, whichever radius
	// was drawn.
	light->decay = light->radius * 20.0f;
	light->red = 255;
	light->green = 192;
	light->blue = 64;
	light->exponent = 5;
	light->dieTime = (g_engineGlobals ? g_engineGlobals->curtime : 0.0f) + 0.05f;
}

void C_BaseAnimating::FireEvent(const Vector&, const QAngle&, int event, const char* options)
{
	// Null options become empty text, since the cases below parse it or read its first character.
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
		// The first attachment is the preferred place. Failing that, event 14 plays at the
		// entity's origin and 5004 passes no position.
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
		int value = 0;
		// All three words are required, and 127 leaves room for the terminator. The index in the
		// text counts from 0 but GetAttachment counts from 1: "spark_burst 1 7" plays at
		// attachment 2 with extra value 7.
		if (sscanf(text, "%127s %d %d", name, &attachment, &value) != 3)
			break;
		// Every negative index is no attachment, not only -1.
		if (attachment < 0 || attachment > attachments)
			break;
		Vector origin;
		QAngle angles;
		if (GetAttachment(attachment + 1, origin, angles))
			DispatchAtAttachment(name, entindex(), attachment + 1, origin, angles, value);
		break;
	}
	case kEventMuzzleFlash:
	case kEventNpcMuzzleFlash:
		ParseMuzzleFlashType(text, event == kEventMuzzleFlash);
		break;
	case kEventSparks:
	{
		Vector origin;
		QAngle angles;
		IEffects* sparks = g_pEffects;
		if (attachments < 1 || !sparks || !GetAttachment(1, origin, angles))
			break;
		Vector forward;
		AnglesToVectors(angles, &forward, nullptr, nullptr);
		// The options are the magnitude; text that is no number reads as 0.
		sparks->Sparks(origin, atoi(text), 1, &forward);
		break;
	}
	case kEventEjectShell:
	{
		// Shells only near the view: farther away nobody sees them land.
		if (attachments < 1 || (GetAbsOrigin() - MainViewOrigin()).LengthSqr() >= kShellViewDistanceSquared)
			break;
		// Without a second attachment GetAttachment answers the entity's own place.
		Vector origin;
		QAngle angles;
		GetAttachment(2, origin, angles);
		// The gun's angles come from the attachment, the shell's from the entity itself.
		g_pTempEnts->EjectBrass(origin, angles, GetAbsAngles(), atoi(text));
		break;
	}
	case kEventFootstepLeft:
	case kEventFootstepRight:
	{
		// The server sends no velocity for most entities: the origin's history tells the pace.
		Vector velocity(0, 0, 0);
		EstimateVelocityFromHistory(velocity);
		// Vertical speed is left out, so falling does not count as running. Exactly 150 is still a
		// walk.
		const bool running = velocity.x * velocity.x + velocity.y * velocity.y > kRunningSpeedSquared;
		const bool left = event == kEventFootstepLeft;
		char name[256];
		// "Walker" on the left foot gives "Walker.FootstepLeft", or "Walker.RunFootstepLeft" when
		// running; empty options fall back to the name given here.
		snprintf(name, sizeof(name), "%s.%s%s", text[0] ? text : "NPC_CombineS", running ? "RunFootstep" : "Footstep",
				 left ? "Left" : "Right");
		EmitSound(name);
		break;
	}
	default:
		if (const int flash = FlashAttachment(event, kEventFirstPersonFlashFirst))
			MuzzleFlashAtAttachment(flash, atoi(text), true);
		else if (const int flash3 = FlashAttachment(event, kEventThirdPersonFlashFirst))
			MuzzleFlashAtAttachment(flash3, atoi(text), false);
		else if (event >= kEventNamedEffectFirst && event <= kEventNamedEffectLast && (event - kEventNamedEffectFirst) % 10 == 0)
		{
			// 9001 is attachment 1, 9011 is 2 and 9091 is 10. Numbers in between, such as 9002,
			// match nothing and do nothing.
			const int attachment = (event - kEventNamedEffectFirst) / 10 + 1;
			Vector origin;
			QAngle angles;
			if (attachment <= attachments && GetAttachment(attachment, origin, angles))
				DispatchAtAttachment(text, entindex(), attachment, origin, angles);
		}
		break;
	}
}

void C_BaseAnimating::MuzzleFlashAtAttachment(int attachment, int type, bool firstPerson)
{
	Vector origin;
	QAngle angles;
	// The count is checked first, so a flash for attachment 3 on a model with two is dropped.
	if (attachment > StudioHeader_AttachmentCount(GetModelPtr()) || !GetAttachment(attachment, origin, angles))
		return;
	// The flash takes the render view's view entity, whose weapon it may belong to.
	g_pTempEnts->MuzzleFlash(origin, angles, type, render ? render->GetViewEntity() : 0, firstPerson);
}

bool C_BaseAnimating::ParseMuzzleFlashType(const char* options, bool firstPerson)
{
	// Two words, each up to the next space: the flash's kind and the attachment it leaves.
	char text[64] = "";
	// Works on a copy because the words are cut apart in place; options longer than 63 characters
	// are shortened.
	snprintf(text, sizeof(text), "%s", options ? options : "");
	char* attachmentName = strchr(text, ' ');
	if (attachmentName)
	{
		*attachmentName++ = '\0';
		if (char* end = strchr(attachmentName, ' '))
			*end = '\0';
	}
	const char* type = text;
	static const struct
	{
		const char* name;
		int type;
	} kTypes[] = {{"COMBINE", 5}, {"SMG1", 2}, {"PISTOL", 4}, {"SHOTGUN", 1}, {"357", 6}, {"RPG", 7}};
	// A kind not in the table stays 0 and is still flashed: "flare muzzle" gives type 0 at the
	// muzzle. Case does not matter.
	int flashType = 0;
	for (const auto& known : kTypes)
	{
		if (!strcasecmp(type, known.name))
			flashType = known.type;
	}
	// With no second word, or an empty one as after two spaces in "SMG1  muzzle", the lookup is
	// skipped and there is no flash. Attachments count from 1, so anything lower means none.
	const int attachment = attachmentName && attachmentName[0] ? LookupAttachment(attachmentName) : -1;
	if (attachment < 1)
		return false;
	g_pTempEnts->MuzzleFlashAttached(flashType, entindex(), attachment, firstPerson);
	return true;
}
