/*
 * Works out a character's face: flex weights and eye target, handed to the renderer.
 * ComputeFlexWeights clears the global controllers, sets them from the entity's weights, puts the
 * blink in and adds the visemes of the voices that are playing. The model's rules then turn
 * controllers into one value per descriptor, and the eyes are aimed using two of the same
 * controllers. The controllers are shared by all faces, so these steps must run in this order and
 * finish for one entity before the next begins. OnNewModel sizes the value arrays that the rules
 * fill.
 */
#include "client/animation/c_baseflex.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/animation/bone_setup.h"
#include "client/animation/c_flexscenefile.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/mouthinfo.h"
#include "shared/sound/sentence.h"

ConVar phonemedelay("phonemedelay", "0", 0, "Phoneme delay to account for sound system latency.");
ConVar phonemefilter("phonemefilter", "0.08", 0, "Time duration of box filter to pass over phonemes.");
// At 0 the phoneme window may widen on every model; otherwise just on models whose header flag
// asks for it.
ConVar phonemesnap("phonemesnap", "1", 0,
				   "Don't force visemes to always consider two phonemes, regardless of duration.");
ConVar flex_rules("flex_rules", "1", 0, "Allow flex animation rules to run.");
// ComputeFlexWeights divides by this; at 0 or less no blink is shown.
ConVar blink_duration("blink_duration", "0.2", 0, "How many seconds an eye blink will last.");
ConVar flex_smooth("flex_smooth", "1", 0, "Applies smoothing/decay curve to flex animation controller changes.");

EXTERN_RECV_TABLE(DT_BaseAnimatingOverlay);

QV_CLIENT_CLASS_IMPL(C_BaseFlex, DT_BaseFlex, CBaseFlex);
RECV_TABLE_BEGIN(C_BaseFlex, DT_BaseFlex)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimatingOverlay)),
	RecvPropInternalArray("m_flexWeight", static_cast<int>(offsetof(C_BaseFlex, m_flexWeight)), sizeof(float),
						  C_BaseFlex::kMaxFlexWeights, RecvPropFloat(nullptr, 0, sizeof(float))),
	RecvPropInt(RECV_MEMBER(m_blinktoggle)), RecvPropVector(RECV_MEMBER(m_viewtarget)),
	RecvPropFloat("m_vecViewOffset[0]", static_cast<int>(offsetof(C_BaseFlex, m_vecViewOffset))),
	RecvPropFloat("m_vecViewOffset[1]", static_cast<int>(offsetof(C_BaseFlex, m_vecViewOffset) + sizeof(float))),
	RecvPropFloat("m_vecViewOffset[2]", static_cast<int>(offsetof(C_BaseFlex, m_vecViewOffset) + 2 * sizeof(float))),
	RECV_TABLE_END()

		namespace
{
	// A model's header flag: the viseme window always spans into the next phoneme.
	constexpr int kStudioForcePhonemeCrossfade = 0x1000;
	// A rule that needs more values than this at once gives 0.
	constexpr int kRuleStackDepth = 32;
	constexpr float kEyeConeCos = 0.866f;	   // 30 degrees around the eye axis
	// 1 - 0.866 * 0.866 = 0.250044. It must change together with kEyeConeCos, or the clamped
	// direction is no longer of unit length.
	constexpr float kEyeConeSinSquared = 0.250044f; // what is left of a unit vector at that cosine

	// Copies the bytes, so the record needs neither alignment nor a matching type.
	int32_t ReadInt(const void* record, int at)
	{
		int32_t value;
		memcpy(&value, static_cast<const unsigned char*>(record) + at, sizeof(value));
		return value;
	}
	float ReadFloat(const void* record, int at)
	{
		float value;
		memcpy(&value, static_cast<const unsigned char*>(record) + at, sizeof(value));
		return value;
	}

	// The rule index in the header is a byte offset from the header's start. There is no range
	// check: i must be below the rule count.
	const unsigned char* FlexRule(const StudioHdr* header, int i)
	{
		const auto* base = reinterpret_cast<const unsigned char*>(header);
		return base + ReadInt(base, studio::kHdrFlexRuleIndex) + i * studio::kFlexRuleSize;
	}

	// The phonemes of a sentence in order, as the run-time form holds them or
	// gathered from its words. Reused from frame to frame (faces are drawn on the main thread).
	const std::vector<PhonemeTiming_t>& SentencePhonemes(const CSentenceData* sentence)
	{
		// The returned reference is to this one vector: the next call overwrites it, so a caller
		// must be done with one sentence before asking for another.
		static std::vector<PhonemeTiming_t> phonemes;
		phonemes.clear();
		const int runTime = sentence->GetRunTimePhonemeCount();
		for (int i = 0; i < runTime; ++i)
			phonemes.push_back(*sentence->GetRunTimePhoneme(i));
		// The run-time form wins; reading the words as well would add phonemes twice.
		if (runTime > 0)
			return phonemes;
		for (int w = 0; w < sentence->GetWordCount(); ++w)
		{
			const CSentenceWord* word = sentence->GetWord(w);
			for (int p = 0; p < word->GetPhonemeCount(); ++p)
			{
				const CSentencePhoneme* phoneme = word->GetPhoneme(p);
				phonemes.push_back({phoneme->m_flStartTime, phoneme->m_flEndTime, phoneme->m_nPhonemeCode});
			}
		}
		return phonemes;
	}
} // namespace

C_BaseFlex::C_BaseFlex()
{
	// The eyes blend in straight lines: a spline through a jumping target overshoots.
	RegisterInterpVar(&m_viewtarget, &m_iv_viewtarget, LATCH_ANIMATION_VAR | INTERPOLATE_LINEAR_ONLY);
	RegisterInterpVar(m_flexWeight, &m_iv_flexWeight, LATCH_ANIMATION_VAR);
	static const char* const kClasses[NUM_PHONEME_CLASSES] = {"phonemes_weak", "phonemes", "phonemes_strong"};
	for (int i = 0; i < NUM_PHONEME_CLASSES; ++i)
	{
		snprintf(m_PhonemeClasses[i].classname, sizeof(m_PhonemeClasses[i].classname), "%s", kClasses[i]);
		// Without the normal class a phoneme is not shown at all; weak and strong are optional.
		m_PhonemeClasses[i].required = i == PHONEME_CLASS_NORMAL;
	}
}

void C_BaseFlex::OnNewModel()
{
	C_BaseAnimatingOverlay::OnNewModel();
	// -1 makes the next use look the controller up again.
	m_iBlink = m_iEyeUpdown = m_iEyeRightleft = -1;
	m_flexDelayedWeight.clear();
	m_flexValues.clear();
	// 0 stands for no mouth attachment. All of this is reset before the header test, so an entity
	// without a model keeps nothing of its last one.
	m_iMouthAttachment = 0;
	const StudioHdr* header = GetModelPtr();
	if (!header)
		return;
	// EvaluateFlexRules clamps the count in the same way and writes that many values, so the two
	// must agree.
	const int descriptors = std::clamp(StudioHeader_FlexDescCount(header), 0, kMaxFlexDescriptors);
	m_flexDelayedWeight.assign(static_cast<size_t>(descriptors), 0.0f);
	m_flexValues.assign(static_cast<size_t>(descriptors), 0.0f);
	m_iMouthAttachment = std::max(LookupAttachment("mouth"), 0);
}

void C_BaseFlex::ComputeFlexWeights()
{
	const StudioHdr* header = GetModelPtr();
	if (!header)
		return;
	ClearGlobalFlexWeights();
	const int controllers = StudioHeader_FlexControllerCount(header);
	// A model without controllers sends nothing to the renderer.
	if (controllers <= 0)
		return;

	// The model data is shared by every entity on it: the first to draw links it.
	if (ReadInt(StudioHeader_FlexController(header, 0), studio::kFlexControllerLink) == -1)
		for (int i = 0; i < controllers; ++i)
		{
			const StudioFlexController* controller = StudioHeader_FlexController(header, i);
			const int32_t link = FindOrAddGlobalFlexController(StudioFlexController_Name(controller));
			// The link goes into the model's own record, hence the cast. The test above looks at
			// the first controller alone, because this loop fills them all together.
			memcpy(reinterpret_cast<unsigned char*>(const_cast<StudioFlexController*>(controller)) +
					   studio::kFlexControllerLink,
				   &link, sizeof(link));
		}
	for (int i = 0; i < controllers; ++i)
	{
		const StudioFlexController* controller = StudioHeader_FlexController(header, i);
		const float low = ReadFloat(controller, studio::kFlexControllerMin);
		const float high = ReadFloat(controller, studio::kFlexControllerMax);
		// The entity's weight is a share of the controller's range: 0.25 on a range of -30 to 30
		// gives -15.
		SetGlobalFlexWeight(ReadInt(controller, studio::kFlexControllerLink), low + (high - low) * GetFlexWeight(i));
	}

	// A blink closes the lid and opens it again over the blink's duration.
	const float now = ClientCurTime();
	// The toggle's change is the signal, not its value, so two blinks in a row flip it there and
	// back.
	if (m_blinktoggle != m_prevblinktoggle)
	{
		m_prevblinktoggle = m_blinktoggle;
		// The time at which the blink ends; a change during a blink starts it afresh.
		m_blinktime = now + blink_duration.GetFloat();
	}
	if (m_iBlink == -1)
		m_iBlink = FindOrAddGlobalFlexController("blink");
	// Replaces what the loop above may have set for a controller of this name, so the lid is open
	// unless a blink is running.
	SetGlobalFlexWeight(m_iBlink, 0.0f);
	const float duration = blink_duration.GetFloat();
	if (duration > 0.0f)
	{
		// Falls from pi/2 at the start of the blink to 0 at its end, and is negative afterwards.
		const float t = (m_blinktime - now) / duration * static_cast<float>(M_PI) * 0.5f;
		if (t > 0.0f && std::cos(t) > 0.0f)
		{
			// Rises from 0 to 2 and is folded back at 1. The lid is shut when cos(t) is 0.25,
			// about 0.03 s into a blink of 0.2 s, so it closes much faster than it opens.
			float weight = 2.0f * std::sqrt(std::cos(t));
			if (weight > 1.0f)
				weight = 2.0f - weight;
			SetGlobalFlexWeight(m_iBlink, weight);
		}
	}

	ApplySpeechVisemes(m_PhonemeClasses);
	EvaluateFlexRules(m_flexValues.data());
	AimEyes();

	if (!modelrender)
		return;
	const int count = static_cast<int>(m_flexValues.size());
	if (!m_flexDelayedWeight.empty() && flex_smooth.GetInt() != 0)
	{
		const float frameTime = ClientFrameTime();
		// Scaling the exponent by the frame time makes the decay independent of the frame rate: a
		// frame of 0.033 s keeps 0.8 of the old value, two of half that length keep the same
		// together. With no time passed the delayed weights stand still.
		const float keep = frameTime != 0.0f ? std::pow(0.8f, frameTime * 30.30303f) : 1.0f;
		for (int i = 0; i < count; ++i)
			m_flexDelayedWeight[static_cast<size_t>(i)] =
				(1.0f - keep) * m_flexValues[static_cast<size_t>(i)] + keep * m_flexDelayedWeight[static_cast<size_t>(i)];
		modelrender->SetFlexWeights(count, m_flexValues.data(), m_flexDelayedWeight.data());
	}
	else
		modelrender->SetFlexWeights(count, m_flexValues.data(), nullptr);
}

// Runs each rule as a small stack program. Codes 1 to 3 push a constant, a controller or a
// descriptor's value; 4 to 7 add, subtract, multiply or divide the top two. Pushing 0.5, then a
// controller at 0.4, then code 6 leaves 0.2. values must have room for the clamped descriptor
// count; null, as an empty vector may give, returns at once.
void C_BaseFlex::EvaluateFlexRules(float* values)
{
	const StudioHdr* header = GetModelPtr();
	if (!header || !values || flex_rules.GetInt() == 0)
		return;
	const int descriptors = std::clamp(StudioHeader_FlexDescCount(header), 0, kMaxFlexDescriptors);
	const int controllers = StudioHeader_FlexControllerCount(header);
	// Rules run in the model's order, and code 3 reads what earlier ones wrote. A descriptor whose
	// rule has not run yet reads 0.
	std::fill(values, values + descriptors, 0.0f);
	const int rules = ReadInt(header, studio::kHdrFlexRuleCount);
	for (int r = 0; r < rules; ++r)
	{
		const unsigned char* rule = FlexRule(header, r);
		const int target = ReadInt(rule, studio::kFlexRuleTarget);
		const int opCount = ReadInt(rule, studio::kFlexRuleOpCount);
		const unsigned char* ops = rule + ReadInt(rule, studio::kFlexRuleOpIndex);
		float stack[kRuleStackDepth];
		int depth = 0;
		bool broken = false;
		for (int o = 0; o < opCount && !broken; ++o)
		{
			const unsigned char* op = ops + o * studio::kFlexOpSize;
			const int code = ReadInt(op, 0);
			if (code >= 1 && code <= 3)
			{
				// Model data names the index: one outside the model reads 0.
				float value = 0.0f;
				// The same four bytes hold a float for code 1 and an index for codes 2 and 3.
				const int index = ReadInt(op, 4);
				if (code == 1)
					value = ReadFloat(op, 4);
				else if (code == 2 && index >= 0 && index < controllers)
					value = GlobalFlexWeight(
						ReadInt(StudioHeader_FlexController(header, index), studio::kFlexControllerLink));
				else if (code == 3 && index >= 0 && index < descriptors)
					value = values[index];
				// A full stack ends the rule, and its target gets 0.
				if (depth >= kRuleStackDepth)
					broken = true;
				else
					stack[depth++] = value;
			}
			else if (code >= 4 && code <= 7)
			{
				// An operator needs two values; without them the rule ends and its target gets 0.
				if (depth < 2)
				{
					broken = true;
					break;
				}
				// The result takes the lower value's place, so the order counts: pushing 5 and
				// then 3 with code 5 gives 2.
				const float upper = stack[--depth];
				float& lower = stack[depth - 1];
				if (code == 4)
					lower += upper;
				else if (code == 5)
					lower -= upper;
				else if (code == 6)
					lower *= upper;
				else
					lower = upper > 0.0001f ? lower / upper : 0.0f;
			}
		}
		// The result is the bottom of the stack, even if a rule leaves more than one value. A
		// target outside the model is ignored.
		if (target >= 0 && target < descriptors)
			values[target] = !broken && depth > 0 ? stack[0] : 0.0f;
	}
}

// Works in the space of the eyes attachment, where x points straight ahead, and turns the result
// back into a world position for the renderer.
void C_BaseFlex::AimEyes()
{
	if (!GetModelPtr())
		return;
	// A copy: the networked target itself is not changed.
	Vector target = m_viewtarget;
	if (m_iEyeUpdown == -1)
		m_iEyeUpdown = FindOrAddGlobalFlexController("eyes_updown");
	if (m_iEyeRightleft == -1)
		m_iEyeRightleft = FindOrAddGlobalFlexController("eyes_rightleft");

	Matrix3x4 eyes;
	// Without an eyes attachment the renderer's view target is not set here.
	if (GetEyesAttachment() <= 0 || !GetAttachmentMatrix(GetEyesAttachment(), eyes))
		return;
	Vector local;
	MatrixInverseTransformPoint(target, eyes, local);
	float distance = local.Length();
	if (distance < 4.0f)
	{
		local = Vector(0, 0, 1);
		distance = 4.0f;
	}
	NormalizeVector(local);

	// The eyes' own controllers bend the direction, the more the straighter it looks ahead.
	Vector forward;
	AnglesToForward(QAngle(GlobalFlexWeight(m_iEyeUpdown), GlobalFlexWeight(m_iEyeRightleft), 0), forward);
	// Scaled by x squared: the full bend straight ahead, a quarter of it at x = 0.5. The sum is no
	// longer of unit length, so it is normalized again before the cone test.
	local += Vector(0, forward.y, forward.z) * (local.x * local.x);
	NormalizeVector(local);

	if (local.x < kEyeConeCos)
	{
		const float side = local.y * local.y + local.z * local.z;
		if (side > 0.0f)
		{
			// Shrinks the sideways part to fit the cone's edge and keeps its heading: (0.6, 0.8,
			// 0) gets a scale of 0.625 and becomes (0.866, 0.5, 0).
			const float scale = std::sqrt(kEyeConeSinSquared / side);
			local = Vector(kEyeConeCos, local.y * scale, local.z * scale);
		}
		else
			local = Vector(1, 0, 0);
	}
	// The direction is stretched to the distance found above, so that the eyes converge on a point
	// and not just along a line.
	MatrixTransformPoint(local * distance, eyes, target);
	if (modelrender)
		modelrender->SetViewTarget(target);
}

void C_BaseFlex::ApplySpeechVisemes(EmphasisClass* classes)
{
	CMouthInfo* mouth = GetMouth();
	if (!engine || !mouth)
		return;
	// The count is kept within the fixed array of sources.
	const int sources = std::clamp(mouth->m_nVoiceSources, 0, static_cast<int>(std::size(mouth->m_VoiceSources)));
	for (int i = 0; i < sources; ++i)
	{
		const CMouthInfo::VoiceSource& voice = mouth->m_VoiceSources[i];
		const CSentenceData* sentence = engine->GetSentence(voice.source);
		if (!sentence)
			continue;
		const float length = engine->GetSentenceLength(voice.source);
		// A voice two seconds or more past the end of its sentence no longer moves the mouth.
		if (voice.value >= length + 2.0f)
			continue;
		const float t = voice.value - phonemedelay.GetFloat();
		// A window of no width would divide by it.
		const float width = std::max(phonemefilter.GetFloat(), 0.001f);
		// The last argument is false: speech does not pick a new random setting on each frame.
		AddSentenceVisemes(classes, sentence->GetIntensity(t, length), sentence, t, width, false);
	}
}

void C_BaseFlex::AddSentenceVisemes(EmphasisClass* classes, float emphasis, const CSentenceData* sentence,
								   float t, float width, bool newExpression)
{
	if (!sentence || width <= 0.0f)
		return;
	const StudioHdr* header = GetModelPtr();
	const bool crossfade = phonemesnap.GetInt() == 0 ||
						   (header && (ReadInt(header, studio::kHdrFlags) & kStudioForcePhonemeCrossfade) != 0);
	const std::vector<PhonemeTiming_t>& phonemes = SentencePhonemes(sentence);
	for (size_t i = 0; i < phonemes.size(); ++i)
	{
		const PhonemeTiming_t& phoneme = phonemes[i];
		if (crossfade && t > phoneme.startTime && t < phoneme.endTime && i + 1 < phonemes.size())
		{
			// The window grows to the current phoneme's length, as far as the next one reaches. In
			// the example above it becomes 0.1, and the two phonemes get 0.5 each.
			const float span = std::min(phonemes[i + 1].endTime - t, phoneme.endTime - phoneme.startTime);
			// The wider window also holds for the phonemes after this one, so that their shares
			// are measured on the same scale.
			if (width <= span)
				width = span;
		}
		float a = (phoneme.startTime - t) / width;
		float b = (phoneme.endTime - t) / width;
		// Skips phonemes that begin after the window or have ended by t.
		if (a < 1.0f && b > 0.0f)
		{
			b = std::min(b, 1.0f);
			a = std::max(a, 0.0f);
			AddPhonemeViseme(classes, emphasis, phoneme.phonemeCode, b - a, newExpression);
		}
	}
}

void C_BaseFlex::AddPhonemeViseme(EmphasisClass* classes, float emphasis, int phoneme, float weight,
								  bool newExpression)
{
	// Must come before the split: it clears the amounts and marks which classes have this phoneme,
	// and the split relies on both.
	if (!PreparePhonemeClasses(classes, phoneme))
		return;
	SplitEmphasis(classes, emphasis);
	for (int k = 0; k < NUM_PHONEME_CLASSES; ++k)
	{
		const EmphasisClass& c = classes[k];
		if (!c.valid || c.amount == 0.0f)
			continue;
		CFlexSettingsImage* file = c.base;
		if (newExpression && file->IsRandom(c.setting))
			PickRandomFlexSetting(*file, c.setting, enginerandom);
		int setting = ResolveFlexSetting(*file, c.setting);
		if (setting < 0)
			continue;
		// The model's own file may say the same expression its own way.
		if (c.exp)
		{
			// The override is searched by the setting's name, as the two files may number their
			// settings differently.
			if (const int own = FindFlexSetting(*c.exp, file->SettingName(setting)); own >= 0)
			{
				file = c.exp;
				setting = own;
			}
		}
		int reached = -1;
		const int count = GetFlexSettingWeights(setting, *file, &reached);
		// The count belongs to the setting that was reached, which need not be the one asked for,
		// so the weights are read from there.
		setting = reached;
		for (int i = 0; i < count; ++i)
		{
			int key = -1;
			float value = 0.0f;
			file->Weight(setting, i, &key, &value);
			// A file's keys are its own; the mapping turns them into global controllers. Weights
			// add up, so overlapping phonemes and several voices blend.
			AddGlobalFlexWeight(file->ControllerMapping(key), weight * value * c.amount);
		}
	}
}

// Divides the emphasis between the classes, without a jump at the borders: the normal class gets
// 0.8 at 0.4 and 1.2 at 0.6 from either side. Where the weak or strong class is missing, the
// normal one stays at that border value.
void C_BaseFlex::SplitEmphasis(EmphasisClass* classes, float emphasis)
{
	EmphasisClass& normal = classes[PHONEME_CLASS_NORMAL];
	EmphasisClass& strong = classes[PHONEME_CLASS_STRONG];
	EmphasisClass& weak = classes[PHONEME_CLASS_WEAK];
	if (emphasis > 0.6f)
	{
		if (strong.valid)
		{
			// Falls from 1 at an emphasis of 0.6 to 0 at 1. At 0.8 it is 0.5: normal gets 0.6 and
			// strong 0.5.
			const float x = (1.0f - emphasis) * 2.5f;
			normal.amount = 1.2f * x;
			strong.amount = 1.0f - x;
		}
		else
			normal.amount = 1.2f;
	}
	else if (emphasis >= 0.4f)
		normal.amount = 2.0f * emphasis;
	else if (weak.valid)
	{
		// Rises from 0 at an emphasis of 0.4 to 1 at 0. At 0.2 it is 0.5: normal gets 0.4 and weak
		// 0.5.
		const float x = (0.4f - emphasis) * 2.5f;
		normal.amount = 0.8f * (1.0f - x);
		weak.amount = x;
	}
	else
		normal.amount = 0.8f;
}

// Finds the phoneme's setting in each class. False means that a required class lacks it; the
// classes after that one are then not updated, so the caller must not use them.
bool C_BaseFlex::PreparePhonemeClasses(EmphasisClass* classes, int phoneme)
{
	CFlexSceneFileManager& files = ClientFlexSceneFileManager();
	for (int k = 0; k < NUM_PHONEME_CLASSES; ++k)
	{
		EmphasisClass& c = classes[k];
		c.valid = false;
		c.amount = 0.0f;
		if (!c.basechecked)
		{
			// Marked before the search, so a missing file is looked for once and not again for
			// each phoneme.
			c.basechecked = true;
			c.base = files.FindExpressionFile(c.classname);
		}
		c.setting = c.base ? c.base->GetExpressionSettingByIndex(phoneme) : -1;
		if (c.required && c.setting < 0)
			return false;
		c.valid = c.setting >= 0;
		if (!c.overridechecked)
		{
			c.overridechecked = true;
			// "MODEL/CLASS": the model's base name, without folder or extension.
			const char* path = modelinfo && GetModel() ? modelinfo->GetModelName(GetModel()) : "";
			const char* base = path;
			for (const char* p = path; *p; ++p)
				if (*p == '/' || *p == '\\')
					base = p + 1;
			const char* dot = strrchr(base, '.');
			const int length = static_cast<int>(dot ? dot - base : static_cast<long>(strlen(base)));
			char name[192];
			// The name is cut to 127 characters, which leaves room in the buffer for the slash and
			// the class name.
			snprintf(name, sizeof(name), "%.*s/%s", std::min(length, 127), base, c.classname);
			c.exp = length > 0 ? files.FindExpressionFile(name) : nullptr;
		}
	}
	return true;
}

bool C_BaseFlex::GetSoundSpatialization(SoundSpatialization& info)
{
	if (!C_BaseAnimatingOverlay::GetSoundSpatialization(info))
		return false;
	// Only a voice comes from the mouth; other sounds, and models without that attachment, keep
	// the place the base gave them.
	if (info.kind != SoundSpatialization::KIND_VOICE || m_iMouthAttachment <= 0)
		return true;
	Vector origin;
	QAngle angles;
	// Reading an attachment may need the bones, so access is allowed just around the call. The pop
	// must follow whether or not the attachment was found.
	PushAllowBoneAccess(true, false);
	const bool found = GetAttachment(m_iMouthAttachment, origin, angles);
	PopBoneAccess();
	if (found)
	{
		// Either pointer may be null when the caller does not want that part.
		if (info.origin)
			*info.origin = origin;
		if (info.angles)
			*info.angles = angles;
	}
	return true;
}
