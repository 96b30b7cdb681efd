#pragma once
// Sentence groups ("NA", "EA", ...) are played by the speech system. Until it
// exists no group holds a sentence: playing the next one answers -1.
class CBaseEntity;

// Plays the sentence after index previous of the group (the first with reset)
// and answers its index, -1 when nothing played.
int PlayNextSentenceOfGroup(CBaseEntity* entity, const char* group, float volume, int soundLevel, int flags,
							int pitch, int previous, bool reset);
