#pragma once
// Sentences are numbered voice lines in the engine's sentence list; groups
// gather those whose names differ only in their trailing digits ("FACE_0",
// "FACE_1": the group "FACE_"). Groups played in turn are not kept: the
// next sentence of a group always answers -1.
// Stand-in: waits for PickRandomSentence, PlaySuitSentenceGroup.
class CBaseEntity;

// The engine's index of a sentence name given with its one prefix character ("!NAME"), -1 when unknown.
int SentenceIdFromName(const char* name);
// Plays a sentence by index from the entity on its voice channel to the players within reach of the
// sound level; nothing for a negative index.
void PlaySentenceById(CBaseEntity* entity, int index, float volume, int soundLevel, int flags, int pitch);
// A random sentence of the group, -1 (with a warning) for a group the list lacks.
int PickRandomSentence(const char* group);
// Plays a random sentence of the group and answers its index, -1 when nothing played.
int PlayRandomSentenceByGroupName(CBaseEntity* entity, const char* group, float volume, int soundLevel, int flags,
								  int pitch);
// Plays the sentence after index previous of the group (the first with reset)
// and answers its index, -1 when nothing played.
int PlayNextSentenceOfGroup(CBaseEntity* entity, const char* group, float volume, int soundLevel, int flags,
							int pitch, int previous, bool reset);
