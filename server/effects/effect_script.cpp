// Effect scripts: named trails and sprites that a model's animation events
// switch on and off, read from a small text file when the entity is precached.
#include "server/effects/effect_script.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/quenlib/qstrings.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/globalvars.h"
#include "server/effects/sprite.h"
#include "server/entity/sendprop.h"
#include "server/world/skycamera.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "shared/animation/studio_queries.h"

namespace
{
// Reads a small text script into effect records, then lets animation events switch the matching
// trails and sprites on and off. Precache calls LoadScript, which reads the file and has
// ParseScriptText fill m_effects. Think then advances the model and dispatches its events,
// HandleAnimEvent finds the record by name, and the start and stop methods work on that record's
// handle and active flag. Loading must come first, since an event finds only what m_effects holds.
// The second entity, at the end, has no script: it picks a sequence and sends the client a scale.
constexpr int kStartScriptedEffect = 16;
constexpr int kStopScriptedEffect = 17;
constexpr int kTokenLength = 1204;

} // namespace

// The script's tokens one by one, with one token that can be put back.
class CEnvEffectsScript::ScriptTokens
{
public:
	// Keeps only the pointer, so the text must outlive this reader.
	explicit ScriptTokens(const char* text) : m_text(text) {}
	// "" at the end of the text.
	const char* Next()
	{
		// The token put back is still in m_token, so it is handed out again without moving m_text.
		// Only one can be held.
		if (m_unget)
		{
			m_unget = false;
			return m_token;
		}
		// Cleared first, so that a null m_text leaves an empty token. Callers take any empty token
		// as the end of the text.
		m_token[0] = '\0';
		if (m_text)
			m_text = engine->ParseFile(m_text, m_token, kTokenLength);
		return m_token;
	}
	void Unget() { m_unget = true; }

private:
	const char* m_text;
	char m_token[kTokenLength] = {};
	bool m_unget = false;
};

namespace
{
void CopyName(char (&out)[128], const char* text) { Q_strncpy(out, text, sizeof(out)); }

// "%i %i %i %i" over one token: each number read stays, the rest are left as they were.
void ReadColour(const char* text, int* values[4])
{
	for (int i = 0; i < 4; ++i)
	{
		char* end = nullptr;
		errno = 0;
		// Base 0 also accepts 0x numbers and octal, so 010 reads as 8. A long can be wider than an
		// int, hence the clamp below: 99999999999 becomes 2147483647 instead of losing its high
		// bits.
		const long value = std::strtol(text, &end, 0);
		// strtol leaves end at the start when no number follows. Over the default 255 0 0 255, "1
		// 2" therefore gives 1 2 0 255.
		if (end == text)
			return;
		*values[i] = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
		text = end;
	}
}

// Text without a number gives 0, so a mistyped scale or fade time becomes 0 and does not keep its
// default.
float ReadFloat(const char* text) { return std::strtof(text, nullptr); }
} // namespace

// The first loop looks for the opening brace, the second reads keys up to the closing one. The
// record is a local, pushed only when its block ends properly, so a block cut short adds nothing.
bool CEnvEffectsScript::ReadEffectBlock(ScriptTokens& tokens, std::vector<EffectScriptRecord>& records,
										std::vector<std::string>* materials)
{
	EffectScriptRecord record;
	const char* token = tokens.Next();
	if (!*token)
		return false;
	// Copied at once, because token points into the reader's single buffer and the following Next
	// overwrites it.
	CopyName(record.name, token);
	for (;;)
	{
		token = tokens.Next();
		if (!*token)
			return false;
		if (!Q_strcasecmp(token, "{"))
			break;
		// A block without its brace: the next effect begins, and this one keeps its defaults.
		if (!Q_strcasecmp(token, "effect"))
		{
			// ParseScriptText expects to read the word "effect" itself. Without this the next
			// block's name would look like an unknown entry and end the parse.
			tokens.Unget();
			records.push_back(record);
			return true;
		}
	}
	for (;;)
	{
		token = tokens.Next();
		if (!*token)
			return false;
		if (!Q_strcasecmp(token, "}"))
		{
			records.push_back(record);
			return true;
		}
		// An unknown word is skipped alone: in "foo 3 scale 2" both foo and 3 are passed over and
		// the scale is still read. A new key must be added here and to the chain below, whose
		// final else treats whatever is left as stopfollowonkill.
		const bool knownKey = !Q_strcasecmp(token, "type") || !Q_strcasecmp(token, "material") ||
							  !Q_strcasecmp(token, "attachment") || !Q_strcasecmp(token, "color") ||
							  !Q_strcasecmp(token, "scale") || !Q_strcasecmp(token, "texturescale") ||
							  !Q_strcasecmp(token, "fadetime") || !Q_strcasecmp(token, "stopfollowonkill");
		if (!knownKey)
			continue;
		const std::string key = token;
		const char* value = tokens.Next();
		if (!*value)
			return false;
		if (!Q_strcasecmp(key.c_str(), "type"))
		{
			if (!Q_strcasecmp(value, "trail"))
				record.type = EffectScriptRecord::kTrail;
			else if (!Q_strcasecmp(value, "sprite"))
				record.type = EffectScriptRecord::kSprite;
		}
		else if (!Q_strcasecmp(key.c_str(), "material"))
		{
			// The list gets the name as stored, cut to 127 characters, so what is precached is
			// what the start methods use later. With two material keys both are listed, but the
			// record keeps the second.
			CopyName(record.material, value);
			if (materials)
				materials->push_back(record.material);
		}
		else if (!Q_strcasecmp(key.c_str(), "attachment"))
			CopyName(record.attachment, value);
		else if (!Q_strcasecmp(key.c_str(), "color"))
		{
			int* colour[4] = {&record.red, &record.green, &record.blue, &record.alpha};
			ReadColour(value, colour);
		}
		else if (!Q_strcasecmp(key.c_str(), "scale"))
			record.scale = ReadFloat(value);
		else if (!Q_strcasecmp(key.c_str(), "texturescale"))
		{
			// The inverse is stored: 0.5 becomes 2. Zero, negative numbers and words become 0,
			// because StartTrailEffect takes a negative value to mean that the key was not given.
			const float x = ReadFloat(value);
			record.textureScale = x > 0.0f ? 1.0f / x : 0.0f;
		}
		else if (!Q_strcasecmp(key.c_str(), "fadetime"))
			record.fadeTime = ReadFloat(value);
		else
			record.stopFollowOnKill = std::atoi(value) != 0;
	}
}

namespace
{
// Script names come from the map: a file inside the game folder, never a path out of it.
bool IsGameRelative(const char* name)
{
	if (!name || !name[0] || name[0] == '/' || name[0] == '\\' ||
		(std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':'))
		return false;
	// Checks the name part by part and refuses one that is exactly two dots: "a/../b" fails, while
	// "a/..b" passes because that part is three characters long.
	for (const char* part = name; *part;)
	{
		const size_t length = std::strcspn(part, "/\\");
		if (length == 2 && part[0] == '.' && part[1] == '.')
			return false;
		part += length;
		if (*part)
			++part;
	}
	return true;
}

bool ReadScriptFile(const char* name, std::string& text)
{
	text.clear();
	if (!filesystem || !IsGameRelative(name))
		return false;
	FileRef file = filesystem->Open(name, "rb");
	if (file == FILESYSTEM_INVALID_HANDLE)
		return false;
	const unsigned int size = filesystem->Size(file);
	text.resize(size);
	// An empty file counts as a failed load. The result is held in a variable so that the file is
	// closed on success and failure alike.
	const bool read = size > 0 && filesystem->Read(&text[0], static_cast<int>(size), file) == static_cast<int>(size);
	filesystem->Close(file);
	return read;
}
} // namespace

void CEnvEffectsScript::ParseScriptText(const char* text, std::vector<EffectScriptRecord>& records,
										std::vector<std::string>* materials)
{
	ScriptTokens tokens(text);
	for (;;)
	{
		const char* token = tokens.Next();
		if (!*token)
			return;
		if (Q_strcasecmp(token, "effect"))
		{
			// There is no search for a later block: "effect a { } bogus effect b { }" yields only
			// a.
			Warning("CEnvEffectsScript: Unknown entry type '%s'\n", token);
			return;
		}
		if (!ReadEffectBlock(tokens, records, materials))
			return;
	}
}

void CEnvEffectsScript::LoadScript()
{
	m_effects.clear();
	std::string text;
	if (!ReadScriptFile(STRING(m_iszScriptName), text))
	{
		DevMsg(1, "CEnvEffectsScript:  failed to load %s\n", STRING(m_iszScriptName));
		return;
	}
	// Each material is precached as it is read, whether or not its block is completed.
	std::vector<std::string> materials;
	ParseScriptText(text.c_str(), m_effects, &materials);
	for (const std::string& material : materials)
		PrecacheModel(material.c_str());
}

int CEnvEffectsScript::UpdateTransmitState() { return SetTransmitState(FL_EDICT_ALWAYS); }

void CEnvEffectsScript::Precache()
{
	BaseClass::Precache();
	PrecacheModel(STRING(GetModelName()));
	if (m_iszScriptName != STRING_NONE)
		LoadScript();
	else
		Warning("CEnvEffectsScript with no script!\n");
}

void CEnvEffectsScript::Spawn()
{
	// Precaching comes before SetModel, which needs a precached model, and it also loads the
	// script before the first think.
	Precache();
	BaseClass::Spawn();
	SetModel(STRING(GetModelName()));
	AddEffects(EFFECTF_NODRAW);
	SetNextThink(g_engineGlobals->curtime + 0.1f);
}

void CEnvEffectsScript::Think()
{
	// The cycle moves first, so the dispatch that follows covers the stretch just played.
	StudioFrameAdvance();
	DispatchAnimEvents(this);
	SetNextThink(g_engineGlobals->curtime + 0.1f);
}

void CEnvEffectsScript::InputSetSequence(InputData& data)
{
	if (data.value.FieldType() != FIELD_STRING)
		return;
	const char* name = data.value.String();
	if (!name || !name[0])
		return;
	const int sequence = LookupSequence(name);
	if (sequence == -1)
		return;
	SetSequence(sequence);
	ResetSequenceInfo();
	SetCycle(0.0f);
	SetPlaybackRate(1.0f);
}

// Case is ignored, and the first of two effects with the same name wins. The pointer leads into
// m_effects, so it must not be kept across a LoadScript.
EffectScriptRecord* CEnvEffectsScript::FindEffect(const char* name)
{
	for (EffectScriptRecord& effect : m_effects)
		if (!Q_strcasecmp(effect.name, name))
			return &effect;
	return nullptr;
}

void CEnvEffectsScript::HandleAnimEvent(animevent_t* event)
{
	if (!event || (event->event != kStartScriptedEffect && event->event != kStopScriptedEffect))
		return;
	EffectScriptRecord* effect = FindEffect(event->options);
	if (!effect)
		return;
	if (event->event == kStopScriptedEffect)
	{
		StopEffect(*effect);
		return;
	}
	if (effect->type == EffectScriptRecord::kTrail)
		StartTrailEffect(*effect);
	else if (effect->type == EffectScriptRecord::kSprite)
		StartSpriteEffect(*effect);
}

void CEnvEffectsScript::StartTrailEffect(EffectScriptRecord& effect)
{
	// A running effect is not started twice. If something else removed the trail, active is still
	// set, and a stop event is needed before the next start.
	if (effect.active || effect.trail.Get())
		return;
	CSpriteTrail* trail = CSpriteTrail::SpriteTrailCreate(effect.material, GetAbsOrigin(), false);
	if (!trail)
		return;
	trail->FollowEntity(this);
	trail->SetTransparency(effect.renderMode, effect.red, effect.green, effect.blue, effect.alpha, 0);
	trail->SetStartWidth(effect.scale);
	// Without a texturescale the resolution follows from the width: scale 2 gives 1 / (2 * 16) =
	// 0.03125.
	trail->SetTextureResolution(effect.textureScale < 0.0f ? 1.0f / (effect.scale * 16.0f) : effect.textureScale);
	trail->SetLifeTime(effect.fadeTime);
	trail->TurnOn();
	const int attachment = LookupAttachment(effect.attachment);
	trail->SetAttachment(this, attachment > 0 ? attachment : 0);
	effect.trail = trail;
	effect.active = true;
}

void CEnvEffectsScript::StartSpriteEffect(EffectScriptRecord& effect)
{
	if (effect.active || effect.sprite.Get())
		return;
	CSprite* sprite = CSprite::SpriteCreate(effect.material, GetAbsOrigin(), true);
	if (!sprite)
		return;
	sprite->FollowEntity(this);
	sprite->SetTransparency(effect.renderMode, effect.red, effect.green, effect.blue, effect.alpha, 0);
	sprite->SetScale(effect.scale, 0.0f);
	sprite->TurnOn();
	const int attachment = LookupAttachment(effect.attachment);
	sprite->SetAttachment(this, attachment > 0 ? attachment : 0);
	effect.sprite = sprite;
	effect.active = true;
}

void CEnvEffectsScript::StopEffect(EffectScriptRecord& effect)
{
	if (!effect.active)
		return;
	effect.active = false;
	// The type decided which handle the start filled, so it decides here too.
	EHANDLE& handle = effect.type == EffectScriptRecord::kTrail ? effect.trail : effect.sprite;
	// The effect may be gone already (removed by something else): then only the record is cleared.
	CSprite* sprite = dynamic_cast<CSprite*>(handle.Get());
	if (sprite)
	{
		if (effect.stopFollowOnKill)
		{
			// The place is worked out before the link to the model is cut: the attachment's
			// position if there is one, otherwise the sprite's own. SetAbsOrigin then holds the
			// sprite there while it fades.
			Vector origin = sprite->GetAbsOrigin();
			QAngle angles;
			const int attachment = LookupAttachment(effect.attachment);
			if (attachment > 0)
				GetAttachment(attachment, origin, angles);
			sprite->StopFollowingEntity();
			sprite->m_hAttachedToEntity = nullptr;
			sprite->NetworkStateChanged();
			sprite->m_nAttachment = 0;
			sprite->SetAbsOrigin(origin);
		}
		sprite->FadeAndDie(effect.fadeTime);
	}
	// Released while the sprite may still be fading, so a new start can create another beside it.
	handle = nullptr;
}

DATA_BEGIN(CEnvEffectsScript)
DATA_KEYFIELD(m_iszScriptName, FIELD_STRING, "scriptfile")
DATA_INPUTFUNC(FIELD_STRING, "SetSequence", InputSetSequence)
DATA_END()

QV_ENTITY_FACTORY(env_effectscript, CEnvEffectsScript);

// --- env_particlescript -----------------------------------------------------------------------------

EXTERN_SEND_TABLE(DT_BaseAnimating);

// A model whose sequence drives particles the client makes; the server only
// chooses the sequence and tells a sky box's copy its scale.
class CEnvParticleScript : public CBaseAnimating
{
public:
	QV_CLASS(CEnvParticleScript, CBaseAnimating);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CEnvParticleScript() { UseClientSideAnimation(); }

	int UpdateTransmitState() override
	{
		// Tested first, so a no-draw entity is held back even inside a sky box.
		if (IsEffectActive(EFFECTF_NODRAW))
			return SetTransmitState(FL_EDICT_DONTSEND);
		if (IsEFlagSet(EFLAG_IN_SKYBOX))
			return SetTransmitState(FL_EDICT_ALWAYS);
		return SetTransmitState(FL_EDICT_PVSCHECK);
	}

	void Precache() override
	{
		BaseClass::Precache();
		PrecacheModel(STRING(GetModelName()));
	}

	void Spawn() override
	{
		Precache();
		BaseClass::Spawn();
		AddEffects(0x10);
		SetModel(STRING(GetModelName()));
	}

	void Activate() override
	{
		BaseClass::Activate();
		// The sky-box test marks the entity and sends it accordingly; the camera it found gives the scale.
		CSkyCamera* camera = DetectInSkyArea() ? FindSkyCamera() : nullptr;
		// Stays 1 outside a sky box, when no camera is found, and when the camera's scale is 0, so
		// the client never receives 0.
		float scale = 1.0f;
		if (camera && camera->m_skyboxData.scale != 0)
			scale = static_cast<float>(camera->m_skyboxData.scale);
		NetworkSet(m_flSequenceScale, scale);
		SetPlaybackRate(1.0f);
	}

	void InputSetSequence(InputData& data)
	{
		if (data.value.FieldType() != FIELD_STRING)
			return;
		const char* name = data.value.String();
		if (!name || !name[0])
			return;
		const int sequence = LookupSequence(name);
		if (sequence != -1)
			SetSequence(sequence);
	}

	float m_flSequenceScale = 1.0f;
};

DATA_BEGIN(CEnvParticleScript)
DATA_FIELD(m_flSequenceScale, FIELD_FLOAT)
DATA_INPUTFUNC(FIELD_STRING, "SetSequence", InputSetSequence)
DATA_END()

QV_SERVER_CLASS_IMPL(CEnvParticleScript, DT_EnvParticleScript)
SEND_TABLE_BEGIN(CEnvParticleScript, DT_EnvParticleScript)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseAnimating)),
	SendPropFloat(SEND_MEMBER(m_flSequenceScale), 0, PROPF_NOSCALE),
SEND_TABLE_END()

QV_ENTITY_FACTORY(env_particlescript, CEnvParticleScript);
