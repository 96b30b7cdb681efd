// "cycler_flex": a face on a stand for trying models. It plays its sequences,
// blinks, looks at the player or glances about, twitches random controllers,
// shows numbered or named expressions chosen from the console
// ("flex_expression") and speaks numbered sentences ("flex_talk"). Damage steps
// it to the next sequence. It drives its weights itself and ignores scenes.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/animation/flex_cycler.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "shared/entity/entity_consts.h"

// ReadExpression reads this at each think; the default "-" holds every target at zero, so the face
// rests until the console changes it.
ConVar flex_expression("flex_expression", "-", 0);
ConVar flex_talk("flex_talk", "0", 0);

namespace
{
const int kChannelVoice = 2;
const int kCapImpulseUse = 0x10;

// Column n holds the targets of "+n": "+3" asks for 0.7 of corner_depressor and 0.3 of jaw_drop.
const FlexPreset kPresets[] = {
	{"right_lid_raiser", {0.7f, 0.45f, 0.2f, 0, 0.45f, 0, 0}},
	{"left_lid_raiser", {0.56f, 0.45f, 0.2f, 0, 0.45f, 0, 0}},
	{"right_lid_tightener", {0.65f, 0.45f, 0.5f, 0, 0, 0.35f, 0.65f}},
	{"left_lid_tightener", {0.65f, 0.45f, 0.5f, 0, 0, 0.35f, 0.65f}},
	{"right_lid_droop", {0.65f, 0, 0.15f, 0, 0.45f, 0.15f, 0.75f}},
	{"left_lid_droop", {0.585f, 0, 0.15f, 0, 0.45f, 0.15f, 0.75f}},
	{"right_inner_raiser", {0, 0, 0.1f, 0.3f, 0, 0.3f, 0}},
	{"left_inner_raiser", {0, 0, 0.1f, 0.3f, 0, 0.3f, 0}},
	{"right_outer_raiser", {0.4f, 0.3f, 0.15f, 0, 0, 0.45f, 0}},
	{"left_outer_raiser", {0.04f, 0.3f, 0.15f, 0, 0, 0.45f, 0}},
	{"right_lowerer", {0, 0, 0, 0, 0.45f, 0, 0.3f}},
	{"left_lowerer", {0, 0, 0, 0, 0.45f, 0, 0.3f}},
	{"right_cheek_raiser", {0.45f, 0.25f, 0.7f, 0, 0, 0.2f, 0}},
	{"left_cheek_raiser", {0.45f, 0.25f, 0.7f, 0, 0, 0.2f, 0}},
	{"wrinkler", {0, 0, 0, 0.1f, 0, 0, 0}},
	{"right_upper_raiser", {0, 0, 0, 0, 0, 0, 0.25f}},
	{"left_upper_raiser", {0, 0, 0, 0, 0, 0, 0.25f}},
	{"right_corner_puller", {0.75f, 0.75f, 0.75f, 0, 0, 0, 0}},
	{"left_corner_puller", {0, 0.75f, 0.75f, 0, 0, 0, 0}},
	{"corner_depressor", {0, 0, 0, 0.7f, 0, 0, 0}},
	{"chin_raiser", {0, 0, 0.2f, 0.3f, 0, 0, 0}},
	{"right_puckerer", {0, 0, 0, 0, 0, 0.2f, 0}},
	{"left_puckerer", {0, 0, 0, 0, 0, 0.2f, 0}},
	{"right_funneler", {0, 0.4f, 0, 0.2f, 0, 0, 0}},
	{"left_funneler", {0, 0.4f, 0, 0.2f, 0, 0, 0}},
	{"tightener", {0.15f, 0, 0, 0, 0.3f, 0.3f, 0}},
	{"jaw_clencher", {1, 1, 0.85f, 0, 0, 0, 0}},
	{"jaw_drop", {0, 0, 0, 0.3f, 0, 0, 0}},
	{"right_mouth_drop", {0, 0.05f, 0, 0, 0, 0, 0}},
	{"left_mouth_drop", {0, 0.05f, 0, 0, 0, 0, 0}},
};
} // namespace

const FlexPreset* FlexPresets(int* count)
{
	*count = static_cast<int>(sizeof(kPresets) / sizeof(kPresets[0]));
	return kPresets;
}

QV_ENTITY_FACTORY(cycler_flex, CGenericFlexCycler);

DATA_BEGIN(CFlexCycler)
DATA_FIELD(m_flextime, FIELD_TIME)
DATA_FIELD(m_flexnum, FIELD_INTEGER)
DATA_ARRAY(m_flextarget, FIELD_FLOAT, 64)
DATA_FIELD(m_blinktime, FIELD_TIME)
DATA_FIELD(m_looktime, FIELD_TIME)
DATA_FIELD(m_lookTarget, FIELD_POSITION_VECTOR)
DATA_FIELD(m_speaktime, FIELD_TIME)
DATA_FIELD(m_istalking, FIELD_INTEGER)
DATA_FIELD(m_phoneme, FIELD_INTEGER)
DATA_KEYFIELD(m_iszSentence, FIELD_STRING, "Sentence")
DATA_FIELD(m_sentence, FIELD_INTEGER)
DATA_THINKFUNC(Think)
DATA_END()

DATA_BEGIN(CGenericFlexCycler)
DATA_END()

int CFlexCycler::ObjectCaps() { return BaseClass::ObjectCaps() | kCapImpulseUse; }

void CFlexCycler::Spawn()
{
	// Without a model the entity removes itself before a think is set, so the rest of Spawn can
	// rely on the name.
	if (GetModelName() == STRING_NONE || !STRING(GetModelName())[0])
	{
		const Vector& at = GetAbsOrigin();
		Warning("cycler at %.0f %.0f %0.f missing modelname\n", at.x, at.y, at.z);
		UTIL_Remove(this);
		return;
	}
	const char* model = STRING(GetModelName());
	PrecacheModel(model);
	SetModel(model);
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_NONE);
	SetTakeDamage(DAMAGEABLE_YES);
	SetHealth(80000);
	NetworkSet(m_flPlaybackRate, 1.0f);
	SetThink(&CFlexCycler::Think);
	SetNextThink(Now() + 1.0f);
	ResetSequenceInfo();
	NetworkSet(m_flCycle, EngineRandomFloat(0.0f, 1.0f));
	// The draw may return its upper end, and a cycle of 1 would already be the end of the
	// sequence.
	if (m_flCycle >= 1.0f)
		NetworkSet(m_flCycle, 0.0f);
	UTIL_SetSize(this, Vector(-16, -16, 0), Vector(16, 16, 72));
	if (const StudioHdr* header = GetStudioHeader())
		SetViewOffset(StudioHeader_EyePosition(header));
	InitBoneControllers();
	// Only a warning: Think still drives a face with three or four controllers.
	if (GetNumFlexControllers() < 5)
		Warning("cycler_flex used on model %s without enough flexes.\n", model);
}

// Health is left alone, so damage only changes the sequence. After the last one it wraps to 0:
// with four sequences, 3 is followed by 0.
int CFlexCycler::OnTakeDamage(const CTakeDamageInfo&)
{
	int next = GetSequence() + 1;
	ResetSequence(IsValidSequence(next) ? next : 0);
	NetworkSet(m_flCycle, 0.0f);
	return 0;
}

int CFlexCycler::ControllerCount()
{
	int count = GetNumFlexControllers();
	return count < STUDIO_MAX_FLEX_CTRLS ? count : STUDIO_MAX_FLEX_CTRLS;
}

// The controller must lie below ControllerCount(). Others of its type are zeroed first and the
// stereo partner is set last; in the other order a partner of the same type would lose its value
// again.
void CFlexCycler::SetFlexTarget(int controller)
{
	m_flextarget[controller] = EngineRandomFloat(0.5f, 1.0f);
	const char* type = GetFlexControllerType(controller);
	int count = ControllerCount();
	for (int i = 0; i < count; ++i)
		if (i != controller && type && Q_strcasecmp(GetFlexControllerType(i), type) == 0)
			m_flextarget[i] = 0.0f;
	// A stereo controller's partner sits beside it: "right_" before, "left_" after.
	const char* name = GetFlexControllerName(controller);
	if (Q_strncmp(name, "right_", 6) == 0 && controller + 1 < count)
		m_flextarget[controller + 1] = m_flextarget[controller];
	else if (Q_strncmp(name, "left_", 5) == 0 && controller > 0)
		m_flextarget[controller - 1] = m_flextarget[controller];
}

// Three forms: "+" with more text is a preset, an empty text or a lone "+" twitches, and anything
// else is a list of words. Targets persist between thinks, so words add to what is already shown
// unless "-" clears it.
void CFlexCycler::ReadExpression()
{
	const char* text = flex_expression.GetString();
	int count = ControllerCount();
	if (text[0] == '+' && text[1])
	{
		// Clearing comes before the number is checked, so "+9" relaxes the face, and controllers
		// outside the table don't keep an older expression.
		for (int i = 0; i < count; ++i)
			m_flextarget[i] = 0.0f;
		// Text that doesn't start with a digit counts as preset 0, so "+smile" shows the same as
		// "+0".
		int preset = std::isdigit(static_cast<unsigned char>(text[1])) ? atoi(text + 1) : 0;
		// Seven presets; another number shows none.
		if (preset < 0 || preset >= 7)
			return;
		for (const FlexPreset& row : kPresets)
		{
			int controller = FindFlexController(row.controller);
			// The model may lack the controller, or hold it past the end of m_flextarget; both are
			// skipped.
			if (controller < 0 || controller >= count)
				continue;
			m_flexnum = controller;
			m_flextarget[controller] = row.row[preset];
		}
		return;
	}
	if (text[0] == 0 || (text[0] == '+' && !text[1]))
	{
		Twitch();
		return;
	}
	char words[256];
	Q_strncpy(words, text, sizeof(words));
	// A plus between words separates them like a space, so "jaw_drop+wrinkler" sets both. The loop
	// edits a copy, leaving the variable's own text as it was.
	for (char* p = words; *p; ++p)
		if (*p == '+')
			*p = ' ';
	for (char* p = words; *p;)
	{
		while (*p && std::isspace(static_cast<unsigned char>(*p)))
			++p;
		if (!*p)
			break;
		char word[32];
		int length = 0;
		while (*p && !std::isspace(static_cast<unsigned char>(*p)))
		{
			// Characters past the 31st are dropped but still consumed, so the tail of a long word
			// isn't read as another word.
			if (length < static_cast<int>(sizeof(word)) - 1)
				word[length++] = *p;
			++p;
		}
		word[length] = 0;
		if (strcmp(word, "-") == 0)
		{
			// Words act in order: "- jaw_drop" leaves only jaw_drop raised, while "jaw_drop -"
			// ends with everything at zero.
			for (int i = 0; i < count; ++i)
				m_flextarget[i] = 0.0f;
		}
		else if (strcmp(word, "?") == 0)
		{
			for (int i = 0; i < GetNumFlexControllers(); ++i)
				Msg("\"%s\" ", GetFlexControllerName(i));
			Msg("\n");
			// Emptying the variable prints the list once instead of at every think; from the next
			// think on, the face twitches.
			flex_expression.SetValueString("");
		}
		else
		{
			int controller = FindFlexController(word);
			if (controller >= 0 && controller < count)
			{
				m_flextarget[controller] = 1.0f;
				m_flexnum = controller;
			}
		}
	}
}

void CFlexCycler::Twitch()
{
	int count = ControllerCount();
	// The count check also keeps the division and the random range below from working with zero
	// controllers.
	if (m_flextime >= Now() || count <= 0)
		return;
	// The wait shrinks as controllers grow in number, so each one's turn comes about equally
	// often: 30 controllers give 0.3 to 0.5 seconds, 60 give half that.
	m_flextime = Now() + EngineRandomFloat(0.3f, 0.5f) * (30.0f / static_cast<float>(GetNumFlexControllers()));
	m_flexnum = EngineRandomInt(0, count - 1);
	// A controller fully raised, as a named expression leaves it, is released rather than given a
	// new value.
	if (m_flextarget[m_flexnum] == 1.0f)
	{
		m_flextarget[m_flexnum] = 0.0f;
		return;
	}
	const char* type = GetFlexControllerType(m_flexnum);
	const char* name = GetFlexControllerName(m_flexnum);
	// Phoneme and upper_raiser controllers are passed over. The timer has already been set, so
	// such a draw changes nothing until the next one.
	if (Q_strcasecmp(type, "phoneme") != 0 && !strstr(name, "upper_raiser"))
	{
		Msg("%s:%s\n", type, name);
		SetFlexTarget(m_flexnum);
	}
}

// Handles one request per value of flex_talk: "0" is idle, -1 speaks the next numbered sentence,
// and any other text is taken as a sentence name.
void CFlexCycler::Speak()
{
	const char* talk = flex_talk.GetString();
	if (strcmp(talk, "0") == 0)
		return;
	int index = -1;
	if (flex_talk.GetInt() == -1)
	{
		// Makes Look turn to the player whenever its timer runs out, instead of sometimes glancing
		// away.
		m_istalking = 1;
		char name[128];
		// With the key "HELLO" successive requests ask for HELLO0, HELLO1 and so on; the first
		// name the engine doesn't know restarts the count and says nothing.
		Q_snprintf(name, sizeof(name), "%s%d", m_iszSentence != STRING_NONE ? STRING(m_iszSentence) : "", m_sentence++);
		index = engine ? engine->SentenceIndexFromName(name) : -1;
		if (index < 0)
			m_sentence = 0;
		else
			Msg("%d : %s\n", index, name);
	}
	else
	{
		index = engine ? engine->SentenceIndexFromName(talk) : -1;
	}
	if (index >= 0 && enginesound)
	{
		CPASAttenuationFilter filter(this, 0.8f);
		enginesound->EmitSentenceByIndex(filter, entindex(), kChannelVoice, index, 1.0f, 80, 0, 100);
	}
	// Reset even when no sentence was found, or the same request would repeat at every think.
	flex_talk.SetValueString("0");
}

void CFlexCycler::Look()
{
	CBaseEntity* player = UTIL_PlayerByIndex(1);
	if (!player)
		return;
	Vector forward;
	AnglesToVectors(GetAbsAngles(), &forward, nullptr, nullptr);
	// Ahead: the forward direction against the unscaled way to the player's eyes, so
	// any player more than half a unit in front counts.
	const Vector toPlayer = player->EyePosition() - EyePosition();
	float now = Now();
	// A moving player ahead is followed at every think, and the timer is pushed on each time, so
	// the gaze lingers for 2 to 4 seconds after the player stops.
	if (player->IsMoving() && DotProduct(forward, toPlayer) > 0.5f)
	{
		m_lookTarget = player->EyePosition();
		m_looktime = now + EngineRandomFloat(2.0f, 4.0f);
	}
	else if (m_looktime < now)
	{
		if (m_istalking || EngineRandomInt(0, 1) == 0)
		{
			m_lookTarget = player->EyePosition();
			m_looktime = now + EngineRandomFloat(1.0f, 4.0f);
		}
		else
		{
			Vector right, up;
			AnglesToVectors(GetAbsAngles(), &forward, &right, &up);
			const float side = EngineRandomFloat(-64.0f, 64.0f);
			const float height = EngineRandomFloat(-32.0f, 32.0f);
			// A point 128 units ahead and at most 64 to the side keeps the glance within about 27
			// degrees of straight ahead; 32 units of height allow about 14.
			m_lookTarget = EyePosition() + forward * 128.0f + right * side + up * height;
			m_looktime = now + EngineRandomFloat(0.3f, 1.0f);
			// Blinks along with the glance if the next blink is under half a second away;
			// m_blinktime is unchanged, so that blink still comes.
			if (m_blinktime - 0.5f < now)
				ToggleBlink();
		}
	}
	SetViewtarget(m_lookTarget);
}

void CFlexCycler::ToggleBlink()
{
	// Written directly rather than through NetworkSet, so the change has to be reported by the
	// call below.
	m_blinktoggle = !m_blinktoggle;
	NetworkStateChanged();
}

void CFlexCycler::Think()
{
	SetNextThink(Now() + 0.1f);
	StudioFrameAdvance();
	// A sequence that doesn't loop is started over by hand, with its finished flag and event check
	// reset along with the cycle.
	if (IsSequenceFinished() && !m_bSequenceLoops)
	{
		NetworkSet(m_flAnimTime, Now());
		NetworkSet(m_flPlaybackRate, 1.0f);
		m_bSequenceFinished = false;
		m_flLastEventCheck = 0.0f;
		NetworkSet(m_flCycle, 0.0f);
	}

	// With two controllers or fewer there are no expressions, speech or timed blinks, but Look
	// still runs.
	if (GetNumFlexControllers() > 2)
	{
		ReadExpression();
		int count = ControllerCount();
		for (int i = 0; i < count; ++i)
		{
			// Each weight covers a half to a quarter of its remaining distance per think, the
			// divisor drawn anew each time. From 0 towards 1, a steady divisor of 2 would give
			// 0.5, 0.75, 0.875.
			float value = GetFlexWeight(i);
			if (value != m_flextarget[i])
				value += (m_flextarget[i] - value) / EngineRandomFloat(2.0f, 4.0f);
			value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
			SetFlexWeight(i, value);
		}
		Speak();
		if (m_blinktime < Now())
		{
			ToggleBlink();
			m_blinktime = Now() + EngineRandomFloat(1.5f, 4.5f);
		}
	}
	Look();
}
