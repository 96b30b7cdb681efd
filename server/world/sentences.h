#pragma once
// Sentences are numbered voice lines in the engine's sentence list; groups
// gather those whose names differ only in their trailing digits ("FACE_0",
// "FACE_1": the group "FACE_"). Nothing plays before the list is loaded.
// Suit speech plays at "suitvolume", ducked while another speaker holds the floor.
class CBaseEntity;
struct EdictSlot;

// Asks the engine for "scripts/sentences.txt", once per process.
void LoadSentenceList();
// The engine's group index of a group name, -1 when unknown.
int SentenceGroupIdFromName(const char* name);
// Plays a random sentence of the group by index; -1 when nothing played.
int PlayRandomSentenceOfGroup(CBaseEntity* entity, int groupIndex, float volume, int soundLevel, int flags, int pitch);
// Suit speech: -1 when too quiet to be heard (or nothing played).
int PlaySuitSentenceGroup(CBaseEntity* entity, int groupIndex);
int PlaySuitSentenceGroupByName(CBaseEntity* entity, const char* group);
void PlaySuitSound(CBaseEntity* entity, const char* soundName);
// A suit sentence ("!NAME") for the player of that edict, spoken as suit speech.
void UTIL_EmitSoundSuit(EdictSlot* edict, const char* sentence);
// The volume suit speech would play at now for the speaker; 0 when it would not play.
float SuitSpeechVolume(CBaseEntity* speaker);
// Past at most two leading sound-prefix characters.
const char* SkipSoundPrefix(const char* text);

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
// Plays the group's sentence numbered pick (0 the first) and answers the number of the next one to play:
// the same number once the last has played (the first again with reset); -1 when nothing played.
int PlayNextSentenceOfGroup(CBaseEntity* entity, const char* group, float volume, int soundLevel, int flags,
							int pitch, int previous, bool reset);
