// "env_speaker": a loudspeaker that, at random pauses, dispatches a concept
// through a response system of its own rules file, never over a talking
// character; and "env_particlelight", the light particle systems read.
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai_behaviors/speech/ai_responsesystem.h"
#include "shared/entity/saverestore_ops.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/entity/pointentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/world/particlelight.h"
#include "shared/entity/saverestore.h"

namespace
{
constexpr float kAnnouncementHold = 5.0f;
const char kSystemBlock[] = "InstancedResponseSystem";

bool SemaphoreFree(const AI_TalkSemaphore& semaphore, CBaseEntity* speaker)
{
	return Now() > semaphore.m_flReleaseTime || semaphore.m_hOwner.Get() == speaker;
}
} // namespace

class CSpeaker : public CPointEntity
{
public:
	QV_CLASS(CSpeaker, CPointEntity);
	DATA_DECLARE();

	enum
	{
		SF_SPEAKER_START_SILENT = 0x1,
	};

	void Spawn() override
	{
		if (!m_iszRuleScriptFile || !STRING(m_iszRuleScriptFile)[0])
		{
			const Vector origin = GetAbsOrigin();
			Warning("'speaker' entity with no Level/Sentence! at: %f, %f, %f\n", origin.x, origin.y, origin.z);
			SetThink(&CBaseEntity::SUB_Remove);
			SetNextThink(Now() + 0.1f);
			return;
		}
		SetSolid(SHAPE_NONE);
		SetMoveType(MOVETYPE_NONE);
		SetThink(&CSpeaker::SpeakerThink);
		SetNextThink(-1.0f);
		Precache();
	}
	void Precache() override
	{
		if (!(m_spawnflags & SF_SPEAKER_START_SILENT))
			SetNextThink(Now() + EngineRandomFloat(5.0f, 15.0f));
		if (!m_pInstancedResponseSystem)
			m_pInstancedResponseSystem = GetInstancedResponseSystem(STRING(m_iszRuleScriptFile));
	}
	int ObjectCaps() override { return BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION; }
	IResponseSystem* GetResponseSystem() override { return m_pInstancedResponseSystem; }

	void SpeakerThink()
	{
		if (!SemaphoreFree(g_FriendlyTalkSemaphore, this) || !SemaphoreFree(g_HostileTalkSemaphore, this))
		{
			const float later = g_FriendlyTalkSemaphore.m_flReleaseTime > g_HostileTalkSemaphore.m_flReleaseTime
									? g_FriendlyTalkSemaphore.m_flReleaseTime
									: g_HostileTalkSemaphore.m_flReleaseTime;
			SetNextThink(later + EngineRandomFloat(0.0f, 1.0f));
			return;
		}
		DispatchResponse(m_iszConcept ? STRING(m_iszConcept) : "");
		SetNextThink(Now() + EngineRandomFloat(m_delayMin, m_delayMax));
		// Nobody talks over the announcement.
		for (AI_TalkSemaphore* semaphore : {&g_FriendlyTalkSemaphore, &g_HostileTalkSemaphore})
		{
			semaphore->m_flReleaseTime = Now() + kAnnouncementHold;
			semaphore->m_hOwner = this;
		}
	}

	void InputTurnOn(InputData&) { SetNextThink(Now() + 0.1f); }
	void InputTurnOff(InputData&) { SetNextThink(-1.0f); }
	void InputToggle(InputData&)
	{
		if (GetNextThinkTick() > 0)
			SetNextThink(-1.0f);
		else
			SetNextThink(Now() + 0.1f);
	}

	int Save(ISave& save) override
	{
		const int status = BaseClass::Save(save);
		const bool hasSystem = m_pInstancedResponseSystem && m_iszRuleScriptFile;
		save.WriteBool(&hasSystem);
		if (hasSystem)
		{
			save.StartBlock(kSystemBlock);
			const SaveRestoreFieldInfo_t field{&m_pInstancedResponseSystem, this, nullptr};
			GetResponseSystemSaveRestoreOps()->Save(field, &save);
			save.EndBlock();
		}
		return status;
	}
	int Restore(IRestore& restore) override
	{
		const int status = BaseClass::Restore(restore);
		bool hasSystem = false;
		restore.ReadBool(&hasSystem);
		if (hasSystem)
		{
			char name[32] = {};
			restore.StartBlock(name);
			if (strcmp(name, kSystemBlock) == 0 && !m_pInstancedResponseSystem && m_iszRuleScriptFile)
			{
				m_pInstancedResponseSystem = GetInstancedResponseSystem(STRING(m_iszRuleScriptFile));
				const SaveRestoreFieldInfo_t field{&m_pInstancedResponseSystem, this, nullptr};
				GetResponseSystemSaveRestoreOps()->Restore(field, &restore);
			}
			restore.EndBlock();
		}
		return status;
	}

	float m_delayMin = 0.0f;
	float m_delayMax = 0.0f;
	string_t m_iszRuleScriptFile;
	string_t m_iszConcept;
	CResponseSystem* m_pInstancedResponseSystem = nullptr;
};

DATA_BEGIN(CSpeaker)
DATA_KEYFIELD(m_delayMin, FIELD_FLOAT, "delaymin")
DATA_KEYFIELD(m_delayMax, FIELD_FLOAT, "delaymax")
DATA_KEYFIELD(m_iszRuleScriptFile, FIELD_STRING, "rulescript")
DATA_KEYFIELD(m_iszConcept, FIELD_STRING, "concept")
DATA_THINKFUNC(SpeakerThink)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_END()

QV_ENTITY_FACTORY(env_speaker, CSpeaker);

// --- env_particlelight -------------------------------------------------------------------------

DATA_BEGIN(CParticleLight)
DATA_KEYFIELD(m_flIntensity, FIELD_FLOAT, "Intensity")
DATA_KEYFIELD(m_vColor, FIELD_VECTOR, "Color")
DATA_KEYFIELD(m_PSName, FIELD_STRING, "PSName")
DATA_KEYFIELD(m_bDirectional, FIELD_BOOLEAN, "Directional")
DATA_END()

QV_ENTITY_FACTORY(env_particlelight, CParticleLight);
