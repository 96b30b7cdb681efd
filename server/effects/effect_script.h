#pragma once
// "env_effectscript": an invisible animated model whose animation events start
// and stop the trails and sprites a small text script names.
#include <string>
#include <vector>

#include "server/animation/baseanimating.h"
#include "server/entity/ehandle.h"

struct EffectScriptRecord
{
	enum
	{
		kNone = 0,
		kTrail = 1,
		kSprite = 2,
	};
	char name[128] = {};
	EHANDLE trail;
	EHANDLE sprite;
	int type = kNone;
	int renderMode = 5;
	int red = 255, green = 0, blue = 0, alpha = 255;
	char attachment[128] = {};
	char material[128] = {};
	float scale = 1.0f;
	float fadeTime = 1.0f;
	// Texels per unit of the trail; negative: derived from the scale.
	float textureScale = -1.0f;
	bool stopFollowOnKill = false;
	bool active = false;
};

class CEnvEffectsScript : public CBaseAnimating
{
public:
	QV_CLASS(CEnvEffectsScript, CBaseAnimating);
	DATA_DECLARE();

	int UpdateTransmitState() override;
	void Spawn() override;
	void Precache() override;
	void Think() override;
	void HandleAnimEvent(animevent_t* event) override;

	// The effects of a script's text: "effect NAME { key value ... }" blocks.
	// Text cut short ends the block; records complete by then are kept. Every
	// "material" value read, in order, goes to materials when one is given.
	static void ParseScriptText(const char* text, std::vector<EffectScriptRecord>& records,
								std::vector<std::string>* materials = nullptr);

	void LoadScript();
	void InputSetSequence(InputData& data);
	const std::vector<EffectScriptRecord>& Effects() const { return m_effects; }

	string_t m_iszScriptName = STRING_NONE;

private:
	class ScriptTokens;
	// The block after "effect"; false when the text ended first.
	static bool ReadEffectBlock(ScriptTokens& tokens, std::vector<EffectScriptRecord>& records,
								std::vector<std::string>* materials);
	EffectScriptRecord* FindEffect(const char* name);
	void StartTrailEffect(EffectScriptRecord& effect);
	void StartSpriteEffect(EffectScriptRecord& effect);
	void StopEffect(EffectScriptRecord& effect);

	std::vector<EffectScriptRecord> m_effects;
};
