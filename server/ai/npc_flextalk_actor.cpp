// "cycler_actor": a generic actor that exercises its face by itself, a test
// bench for facial animation. "flex_expression" picks what the face does: a
// preset ("+0" to "+6"), controllers by name, "-" to relax, "?" to list them,
// or nothing for random expressions; "flex_talk" speaks numbered sentences and
// steers the eyes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/random.h"
#include "server/ai/npc_generic.h"
#include "server/animation/flex_cycler.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"

// Drives the actor's face from console variables whenever no scene is playing on it. On each
// ProcessSceneEvents call, flex_expression is turned into target values in m_flextarget, by
// preset, by name or at random. The networked flex weights then move part of the way to those
// targets, so a change shows over several calls. Talk runs last and carries out the command in
// flex_talk. Targets stay as they are until something writes them again.
ConVar flex_looktime("flex_looktime", "5");

namespace
{
// Sizes both the target array and its saved field. A controller index can be higher than this on a
// large model, so writers check it against TargetCount first.
constexpr int kMaxFlexTargets = 64;
constexpr int kPresets = 7;
constexpr int kChannelVoice = 2;

float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
} // namespace

class CFlextalkActor : public CGenericActor
{
public:
	QV_CLASS(CFlextalkActor, CGenericActor);
	DATA_DECLARE();

	CFlextalkActor() { m_iszSentence = STRING_NONE; }
	void ProcessSceneEvents() override;
	void SetFlexTarget(int index, float value);
	int LookupFlex(const char* name);

private:
	// The controllers the targets cover: a model's controllers past the table are left alone.
	int TargetCount() { return GetNumFlexControllers() < kMaxFlexTargets ? GetNumFlexControllers() : kMaxFlexTargets; }
	void ApplyExpressionText(const char* text);
	void RandomFlex();
	void Talk();

	// RandomFlex does nothing until the clock has passed this time.
	float m_flextime = 0.0f;
	int m_flexnum = 0;
	float m_flextarget[kMaxFlexTargets] = {};
	float m_blinktime = 0.0f;
	float m_looktime = 0.0f;
	Vector m_lookTarget{0.0f, 0.0f, 0.0f};
	float m_speaktime = 0.0f;
	int m_istalking = 0;
	int m_phoneme = 0;
	// Start of the sentence names, from the map. Talk appends m_sentence to it, so "abc" gives
	// "abc0", then "abc1".
	string_t m_iszSentence;
	int m_sentence = 0;
};
QV_ENTITY_FACTORY(cycler_actor, CFlextalkActor);

DATA_BEGIN(CFlextalkActor)
DATA_FIELD(m_flextime, FIELD_TIME)
DATA_FIELD(m_flexnum, FIELD_INTEGER)
DATA_ARRAY(m_flextarget, FIELD_FLOAT, kMaxFlexTargets)
DATA_FIELD(m_blinktime, FIELD_TIME)
DATA_FIELD(m_looktime, FIELD_TIME)
DATA_FIELD(m_lookTarget, FIELD_POSITION_VECTOR)
DATA_FIELD(m_speaktime, FIELD_TIME)
DATA_FIELD(m_istalking, FIELD_INTEGER)
DATA_FIELD(m_phoneme, FIELD_INTEGER)
DATA_KEYFIELD(m_iszSentence, FIELD_STRING, "Sentence")
DATA_FIELD(m_sentence, FIELD_INTEGER)
DATA_END()

int CFlextalkActor::LookupFlex(const char* name)
{
	// Searches all the model's controllers, ignoring case, so the result can lie beyond the target
	// table.
	for (int i = 0; i < GetNumFlexControllers(); ++i)
		if (strcasecmp(GetFlexControllerName(i), name) == 0)
			return i;
	return -1;
}

void CFlextalkActor::SetFlexTarget(int index, float value)
{
	if (index < 0 || index >= TargetCount())
		return;
	m_flextarget[index] = value;
	const char* type = GetFlexControllerType(index);
	// One controller of a type is active at a time: the others of the same type go back to zero.
	// The partner is set after this loop, or it would be cleared again when it shares the type.
	for (int i = 0; i < TargetCount(); ++i)
		if (i != index && strcasecmp(GetFlexControllerType(i), type) == 0)
			m_flextarget[i] = 0.0f;
	// The other side of the face follows, a little differently.
	const char* name = GetFlexControllerName(index);
	int partner = -1;
	// Relies on the model listing each right side directly before its left: "right_" at 4 pairs
	// with 5, and "left_" at 5 with 4. A partner outside the table is dropped below.
	if (strncasecmp(name, "right_", 6) == 0)
		partner = index + 1;
	else if (strncasecmp(name, "left_", 5) == 0)
		partner = index - 1;
	// For a value of 0.9 the draw runs from 0.7 to 1.1, and anything above 1 is cut to 1.
	const float partnerValue = Clamp01(EngineRandomFloat(value - 0.2f, value + 0.2f));
	if (partner >= 0 && partner < TargetCount())
		m_flextarget[partner] = partnerValue;
}

void CFlextalkActor::RandomFlex()
{
	if (m_flextime >= Now())
		return;
	const int count = TargetCount();
	// More controllers mean shorter waits: with 40 of them the next change comes after 0.225 to
	// 0.375 seconds. The division needs at least one controller, which the check in
	// ProcessSceneEvents ensures.
	m_flextime = Now() + (30.0f / static_cast<float>(GetNumFlexControllers())) * EngineRandomFloat(0.3f, 0.5f);
	m_flexnum = EngineRandomInt(0, count - 1);
	// A target that is fully on is released, and that uses up this turn.
	if (m_flextarget[m_flexnum] == 1.0f)
	{
		m_flextarget[m_flexnum] = 0.0f;
		return;
	}
	const char* type = GetFlexControllerType(m_flexnum);
	const char* name = GetFlexControllerName(m_flexnum);
	// These are never raised at random. The turn is still spent, as the next time is already set.
	if (strcasecmp(type, "phoneme") == 0 || strstr(name, "upper_raiser"))
		return;
	Msg("%s:%s\n", type, name);
	SetFlexTarget(m_flexnum, EngineRandomFloat(0.5f, 1.0f));
}

void CFlextalkActor::ApplyExpressionText(const char* text)
{
	// strtok writes into its input, so it works on a copy, cut to 127 characters. With each plus
	// turned into a space, "a+b" reads as two names.
	char copy[128];
	snprintf(copy, sizeof(copy), "%s", text);
	for (char* p = copy; *p; ++p)
		if (*p == '+')
			*p = ' ';
	for (char* word = strtok(copy, " \t"); word; word = strtok(nullptr, " \t"))
	{
		// Words apply from left to right, so "- name" clears the face first and then raises one
		// controller.
		if (strcmp(word, "-") == 0)
		{
			for (float& target : m_flextarget)
				target = 0.0f;
		}
		else if (strcmp(word, "?") == 0)
		{
			for (int i = 0; i < GetNumFlexControllers(); ++i)
				Msg("\"%s\" ", GetFlexControllerName(i));
			Msg("\n");
			// Without this write the list would be printed again on the next call.
			flex_expression.SetValueString("");
		}
		else
		{
			char name[32];
			snprintf(name, sizeof(name), "%s", word);
			const int index = LookupFlex(name);
			// Writes the target directly, so that several controllers of one type can be on
			// together, which SetFlexTarget would prevent.
			if (index >= 0 && index < TargetCount())
				m_flextarget[index] = 1.0f;
		}
	}
}

void CFlextalkActor::Talk()
{
	const int talk = flex_talk.GetInt();
	switch (talk)
	{
	case -1:
	{
		m_istalking = 1;
		char name[128];
		snprintf(name, sizeof(name), "%s%d", m_iszSentence != STRING_NONE ? STRING(m_iszSentence) : "", m_sentence);
		++m_sentence;
		const int index = engine ? engine->SentenceIndexFromName(name) : -1;
		// A missing name ends the run: nothing is spoken and the next -1 starts again from number
		// 0.
		if (index < 0)
			m_sentence = 0;
		else
		{
			Msg("%d : %s\n", index, name);
			CPASAttenuationFilter filter(GetSoundEmissionOrigin(), 0.8f);
			EmitSentenceByIndex(filter, entindex(), kChannelVoice, index, 1.0f, 80, 0, 100);
		}
		break;
	}
	case -2:
		// This command stays in flex_talk, so each call pushes the next eye look another 1000
		// seconds ahead until the variable changes.
		m_flNextEyeLookTime = Now() + 1000.0f;
		break;
	case -3:
		m_flNextEyeLookTime = Now();
		break;
	case -4:
		AddLookTargetEntity(UTIL_PlayerByIndex(1), 0.5f, flex_looktime.GetFloat(), 0.0f);
		break;
	case -5:
		AddRandomLookTargetDefault(true, 1.5f, 2.5f);
		break;
	default:
		return;
	}
	// The other commands run once per setting. Zero and unknown values have already returned above
	// and are left in the variable.
	if (talk != -2)
		flex_talk.SetValueString("0");
}

void CFlextalkActor::ProcessSceneEvents()
{
	// A scene of its own drives the face instead.
	if (GetSceneEventCount() > 0)
	{
		BaseClass::ProcessSceneEvents();
		return;
	}
	// With fewer than three controllers the call ends here, so flex_talk is not handled either.
	if (GetNumFlexControllers() < 3)
		return;

	const char* expression = flex_expression.GetString();
	// Only a plus followed by a digit is a preset; "+name" goes on to ApplyExpressionText.
	if (expression[0] == '+' && expression[1] >= '0' && expression[1] <= '9')
	{
		// Clearing first drops whatever the preset does not set. A number with no preset, such as
		// "+7", therefore just relaxes the face.
		for (float& target : m_flextarget)
			target = 0.0f;
		const int row = atoi(expression + 1);
		if (row >= 0 && row < kPresets)
		{
			int count = 0;
			const FlexPreset* presets = FlexPresets(&count);
			for (int p = 0; p < count; ++p)
			{
				// Controllers that this model lacks are skipped.
				const int index = LookupFlex(presets[p].controller);
				if (index >= 0 && index < TargetCount())
					m_flextarget[index] = presets[p].row[row];
			}
		}
	}
	else if (!expression[0] || strcmp(expression, "+") == 0)
		RandomFlex();
	else
		ApplyExpressionText(expression);

	bool changed = false;
	for (int i = 0; i < TargetCount(); ++i)
	{
		if (m_flexWeight[i] == m_flextarget[i])
			continue;
		// Covers a quarter to a half of the remaining distance: from 0 towards 1, a divisor of 2
		// gives 0.5, and then a divisor of 4 gives 0.625.
		NetworkSet(m_flexWeight[i],
				   Clamp01(m_flexWeight[i] + (m_flextarget[i] - m_flexWeight[i]) / EngineRandomFloat(2.0f, 4.0f)));
		changed = true;
	}
	if (changed)
		NetworkStateChanged();
	Talk();
}
