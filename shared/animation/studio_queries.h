#pragma once
// Questions about a studio model that need no entity: sequence names and
// activities, the choice of a sequence for an activity, the transition graph,
// animation events inside a cycle window, body groups, hitbox sets and boxes.
// Every function takes a header that may be null. The model caches each
// sequence's activity number and each named event's number, resolved lazily
// through the registries, and re-resolves when a registry's version changes.
// Each library builds it once, naming its own animated entity through its
// binding header, which also gives the few rules the two libraries' copies
// differ by. The functions keep the names the server's model queries give them.
#include "animation_binding.h"
#include "platform/engine/studio.h"

struct StudioHdr;
struct StudioSeqDesc;
struct StudioEvent;
struct Vector;
struct Matrix3x4;

// One animation event as it is handed to an entity's event handler.
struct animevent_t
{
	int event = 0;
	// A terminated copy: the model's field may fill all its bytes.
	char options[studio::kEventOptionsLength + 1] = {};
	float cycle = 0.0f;
	float eventtime = 0.0f;
	int type = 0;
	CAnimEventSource* pSource = nullptr;
};

const char* GetSequenceName(const StudioHdr* header, int sequence);
const char* GetSequenceActivityName(const StudioHdr* header, int sequence);
int StudioHdr_GetSequenceFlags(const StudioHdr* header, int sequence);
bool StudioHdr_SequenceHasEvent(const StudioHdr* header, int sequence, int event);
// Fills the first event from position 'index' on inside the window start..end
// (wrapped for a looping sequence whose end is below its start), stamped with
// currentTime; answers the position to continue from, 0 when there is none.
int NextAnimationEvent(const StudioHdr* header, int sequence, animevent_t* event, float start, float end, int index,
					   float currentTime);
int StudioHdr_FindTransitionSequence(const StudioHdr* header, int current, int goal, int* direction);

void StudioHdr_SetBodygroup(const StudioHdr* header, int& body, int group, int choice);
int StudioHdr_GetBodygroup(const StudioHdr* header, int body, int group);
const char* StudioHdr_GetBodygroupName(const StudioHdr* header, int group);
int StudioHdr_FindBodygroupByName(const StudioHdr* header, const char* name);
int StudioHdr_GetBodygroupCount(const StudioHdr* header, int group);
int StudioHdr_GetNumBodyGroups(const StudioHdr* header);

void StudioHdr_GetAttachmentLocalMatrix(const StudioHdr* header, int attachment, Matrix3x4& out);
int StudioHdr_FindHitboxSetByName(const StudioHdr* header, const char* name);
const char* StudioHdr_GetHitboxSetName(const StudioHdr* header, int set);
int StudioHdr_GetHitboxSetCount(const StudioHdr* header);
bool StudioHdr_ExtractBbox(const StudioHdr* header, int sequence, Vector& mins, Vector& maxs);
void GetEyePosition(const StudioHdr* header, Vector& out);
// The sequence's displacement from cycle 0 to 1 at the given pose-parameter values.
void GetSequenceLinearMotion(const StudioHdr* header, int sequence, const float poseParameters[], Vector* out);

int StudioHdr_GetSequenceActivity(const StudioHdr* header, int sequence, int* weight = nullptr);
int StudioHdr_LookupActivity(const StudioHdr* header, const char* name);
int SelectWeightedSequence(const StudioHdr* header, int activity, int current);
int StudioHdr_SelectHeaviestSequence(const StudioHdr* header, int activity);
int StudioHdr_LookupSequence(const StudioHdr* header, const char* label);
// The pose parameter of that name, ignoring case; -1 when none, 0 without a header.
int StudioHdr_LookupPoseParameter(const StudioHdr* header, const char* name);

void StudioHdr_IndexSequenceActivity(const StudioHdr* header, int sequence);
void StudioHdr_IndexActivities(const StudioHdr* header);
void StudioHdr_VerifyActivityIndex(const StudioHdr* header);
void StudioHdr_ResetActivityIndexes(const StudioHdr* header);

void StudioHdr_IndexSequenceEvents(const StudioSeqDesc* sequence);
// The sequence's first event record, its events resolved (null without events).
const StudioEvent* StudioHdr_GetSequenceEvents(const StudioSeqDesc* sequence);
void StudioHdr_VerifyEventIndex(const StudioHdr* header);
void StudioHdr_ResetEventIndexes(const StudioHdr* header);

// Supplied by each library: whether a player's user command is being run, and
// a draw from the random stream seeded by that command, the extra seed and the name.
bool IsCommandRunning();
int RandomIntSeededByCommand(const char* name, int low, int high, int extraSeed);
