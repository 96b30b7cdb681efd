// How a level designer tells an NPC whom to hate, fear or like: texts of
// "target disposition priority" groups, from the "Relationship" key or the
// "SetRelationship" input, and the small ally and enemy questions built on them.
#include <cstdlib>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/relationships.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/player.h"

namespace
{
// Longer texts are cut here.
constexpr size_t kRelationshipTextMax = 1000;
constexpr int kPlayerClass = 1;

// The next blank-separated word from *cursor, or null at the end of the text.
const char* NextWord(char*& cursor)
{
	while (*cursor == ' ')
		++cursor;
	if (!*cursor)
		return nullptr;
	const char* word = cursor;
	while (*cursor && *cursor != ' ')
		++cursor;
	if (*cursor)
		*cursor++ = '\0';
	return word;
}

// 0 for a word that names no disposition.
int DispositionFromWord(const char* word)
{
	static const struct
	{
		const char* word;
		int value;
	} kWords[] = {{"D_HT", D_HT}, {"D_FR", D_FR}, {"D_LI", D_LI}, {"D_NU", D_NU}};
	for (const auto& entry : kWords)
	{
		if (Q_strcasecmp(word, entry.word) == 0)
			return entry.value;
	}
	return 0;
}

// The class an entity of this class name answers, made and removed at once to
// ask it. The world is never made: a second one would tear down the running
// level's shared registries when it goes.
bool ClassOfClassName(const char* className, int* classOut)
{
	if (Q_strcasecmp(className, "worldspawn") == 0 || !EntityFactoryDictionary()->FindFactory(className))
		return false;
	CBaseEntity* probe = CreateEntityByName(className);
	if (!probe)
		return false;
	*classOut = probe->Classify();
	UTIL_RemoveImmediate(probe);
	return true;
}
} // namespace

void CAI_BaseNPC::AddRelationship(const char* text, CBaseEntity* /*caller*/)
{
	if (!text)
		text = "";
	char buffer[kRelationshipTextMax];
	Q_strncpy(buffer, text, sizeof(buffer));
	char* cursor = buffer;
	for (const char* target = NextWord(cursor); target; target = NextWord(cursor))
	{
		const char* dispositionWord = NextWord(cursor);
		if (!dispositionWord)
		{
			Warning("Can't parse relationship info (%s)\n", text);
			return;
		}
		const int disposition = DispositionFromWord(dispositionWord);
		if (!disposition)
		{
			Warning("***ERROR***\nBad relationship type (%s) to unknown entity (%s)!\n", dispositionWord, target);
			return;
		}
		const char* priorityWord = NextWord(cursor);
		const int priority = priorityWord ? std::atoi(priorityWord) : DEF_RELATIONSHIP_PRIORITY_KEEP;

		bool matched = false;
		for (CBaseEntity* named = gEntList.FindEntityByName(nullptr, target); named;
			 named = gEntList.FindEntityByName(named, target))
		{
			AddEntityRelationship(named, disposition, priority);
			matched = true;
		}
		if (matched)
			continue;
		int classType = 0;
		if (Q_strcasecmp(target, "player") == 0 || Q_strcasecmp(target, "!player") == 0)
			AddClassRelationship(kPlayerClass, disposition, priority);
		else if (ClassOfClassName(target, &classType))
			AddClassRelationship(classType, disposition, priority);
		else
			DevWarning("Couldn't set relationship to unknown entity or class (%s)!\n", target);
	}
}

void CAI_BaseNPC::ApplyRelationshipString() { AddRelationship(STRING(m_RelationshipString), nullptr); }

void CAI_BaseNPC::InputSetRelationship(InputData& data)
{
	variant_t value = data.value;
	if (value.FieldType() != FIELD_STRING)
		value.Convert(FIELD_STRING);
	AddRelationship(value.FieldType() == FIELD_STRING ? value.String() : "", data.pActivator);
}

bool CAI_BaseNPC::IsPlayerAlly(CBasePlayer* player)
{
	if (!player)
	{
		if (g_engineGlobals->maxClients > 1)
			return false;
		player = UTIL_GetLocalPlayer();
		if (!player)
			return true;
	}
	return GetRelationshipDisposition(player) == D_LI;
}

bool CAI_BaseNPC::IsValidEnemy(CBaseEntity* entity)
{
	CAI_BaseNPC* other = entity && entity->IsNPC() ? entity->MyNPCPointer() : nullptr;
	return !other || other->CanBeAnEnemyOf(this);
}
