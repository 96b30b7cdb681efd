/*
 * Collects the sounds a studio model's animation events play and keeps one list for each model
 * file. Rebuild fills a list from the model itself, Save writes it out as names, and Restore looks
 * those names up again in the running sound emitter. In memory a list holds the emitter's indices,
 * so it means something only together with the emitter that gave them. Both ways of filling a list
 * drop unknown sounds and repeats.
 */
#include "server/entity/modelsoundscache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/soundscripts.h"
#include "platform/engine/studio.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "shared/animation/studio_queries.h"

namespace
{
const int kModelTypeStudio = 3;
// The count is stored in two bytes, so Save cuts a longer list to its first 65535 sounds.
const int kMaxSoundsSaved = 0xFFFF;

unsigned int ComputeSoundScriptChecksum() { return soundemitterbase ? soundemitterbase->GetScriptsChecksum() : 0; }

void AddSound(std::vector<int32_t>& sounds, const char* name)
{
	// -1 covers both a missing emitter and an unknown name. A repeated sound keeps its first
	// position, which gives the list its discovery order.
	int32_t index = soundemitterbase ? soundemitterbase->GetSoundIndex(name) : -1;
	if (index == -1 || std::find(sounds.begin(), sounds.end(), index) != sounds.end())
		return;
	sounds.push_back(index);
}
} // namespace

// The checksum is passed as a function, so it can be asked for after the emitter interface is set
// and not during static initialisation.
CUtlCachedFileData<CModelSoundCache> g_ModelSoundsCache("modelsounds.cache", 2, ComputeSoundScriptChecksum);

void CModelSoundCache::Save(CByteBuffer& buffer)
{
	int count = std::min(static_cast<int>(sounds.size()), kMaxSoundsSaved);
	// Low byte first, matching Restore: 300 sounds are stored as 0x2C, 0x01.
	unsigned char countBytes[2] = {static_cast<unsigned char>(count & 0xFF),
								   static_cast<unsigned char>((count >> 8) & 0xFF)};
	buffer.Put(countBytes, 2);
	// Without an emitter an empty string is still put for each sound, so the stored count keeps
	// matching the strings behind it.
	for (int i = 0; i < count; ++i)
		buffer.PutString(soundemitterbase ? soundemitterbase->GetSoundName(sounds[i]) : "");
}

void CModelSoundCache::Restore(CByteBuffer& buffer)
{
	sounds.clear();
	unsigned char countBytes[2] = {0, 0};
	if (!buffer.Get(countBytes, 2))
		return;
	int count = countBytes[0] | (countBytes[1] << 8);
	char name[512];
	for (int i = 0; i < count && buffer.IsValid(); ++i)
	{
		buffer.GetString(name, sizeof(name));
		// A name from a failed read is never looked up; the sounds restored before it stay in the
		// list.
		if (!buffer.IsValid())
			break;
		// Scripts removed since the cache was written are dropped.
		int32_t index = soundemitterbase ? soundemitterbase->GetSoundIndex(name) : -1;
		if (index != -1 && std::find(sounds.begin(), sounds.end(), index) == sounds.end())
			sounds.push_back(index);
	}
}

void CModelSoundCache::Rebuild(const char* fileName)
{
	sounds.clear();
	if (!engine || !modelinfo || !fileName)
		return;
	// Precaching yields the index by which the model is found. A model that is absent or not a
	// studio model leaves the list empty.
	int index = engine->PrecacheModel(fileName, true);
	const model_t* model = modelinfo->GetModel(index);
	if (!model || modelinfo->GetModelType(model) != kModelTypeStudio)
		return;
	if (const StudioHdr* header = modelinfo->GetStudiomodel(model))
		BuildAnimationEventSoundList(header, sounds);
}

void CModelSoundCache::PrecacheSoundList() const
{
	if (!soundemitterbase)
		return;
	for (int32_t index : sounds)
		CBaseEntity::PrecacheScriptSound(soundemitterbase->GetSoundName(index));
}

void CModelSoundCache::BuildAnimationEventSoundList(const StudioHdr* header, std::vector<int32_t>& sounds)
{
	if (!header)
		return;
	StudioHdr_VerifyEventIndex(header);

	char modelName[studio::kHdrNameLength + 1];
	Q_strncpy(modelName, StudioHeader_ModelName(header), sizeof(modelName));
	// Sequences brought in by included models are counted too; the test with arms.mdl and body.mdl
	// relies on it.
	int sequenceCount = StudioHeader_SequenceCount(header);
	for (int s = 0; s < sequenceCount; ++s)
	{
		const StudioSeqDesc* sequence = StudioHeader_GetSequenceDesc(header, s);
		int eventCount = StudioSeq_EventCount(sequence);
		for (int e = 0; e < eventCount; ++e)
		{
			const StudioEvent* event = StudioSeq_Event(sequence, e);
			// The options field need not be terminated inside the model.
			char options[studio::kEventOptionsLength + 1];
			memcpy(options, StudioEvent_Options(event), studio::kEventOptionsLength);
			options[studio::kEventOptionsLength] = 0;

			switch (StudioEvent_Number(event))
			{
			case 14:
				// Event 14 plays a sound only when its type has the client flag; without it the
				// options are ignored.
				if (!(StudioEvent_Type(event) & studio::kEventClient))
					break;
				if (!options[0])
				{
					Warning("-- Error --:  empty soundname, .qc error on AE_CL_PLAYSOUND in model %s, sequence %s, "
							"animevent # %i\n",
							modelName, StudioSeq_Label(sequence), e);
					break;
				}
				AddSound(sounds, options);
				break;
			case 1004:
			case 1008:
			case 5004:
				AddSound(sounds, options);
				break;
			case 6004:
			case 6005:
			{
				// Both footstep events add all four variants: "Metro" gives Metro.RunFootstepLeft,
				// Metro.RunFootstepRight, Metro.FootstepLeft and Metro.FootstepRight. Names the
				// emitter does not know are dropped by AddSound.
				const char* base = options[0] ? options : "NPC_CombineS";
				static const char* const kFootsteps[] = {"%s.RunFootstepLeft", "%s.RunFootstepRight", "%s.FootstepLeft",
														 "%s.FootstepRight"};
				char sound[256];
				for (const char* format : kFootsteps)
				{
					snprintf(sound, sizeof(sound), format, base);
					AddSound(sounds, sound);
				}
				break;
			}
			default:
				break;
			}
		}
	}
}

bool ModelSoundsCacheInit()
{
	// The file system has to be set first, because Init reads the repository through it.
	g_ModelSoundsCache.SetFileSystem(filesystem);
	return g_ModelSoundsCache.Init();
}

void ModelSoundsCacheShutdown() { g_ModelSoundsCache.Shutdown(); }

void ModelSoundsCacheReload()
{
	g_ModelSoundsCache.SetFileSystem(filesystem);
	g_ModelSoundsCache.Reload();
}
