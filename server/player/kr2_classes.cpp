// The two tables the base game's characters are written against: the class
// names and the default relationships between the classes (the ammunition
// types are shared/gameplay/kr2_ammodef.cpp).
#include <cctype>
#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "server/player/kr2_classes.h"
#include "server/player/kr2_gamerules.h"

namespace
{
// The text of each class; null where a class has none of its own.
const char* const kClassText[NUM_AI_CLASSES] = {
	"CLASS_NONE",            // 0
	"CLASS_PLAYER",          // 1
	nullptr,                 // 2 CLASS_CITIZEN_ALLY
	nullptr,                 // 3 CLASS_STORY_CHARACTER
	"CLASS_ANTLION",         // 4
	"CLASS_BARNACLE",        // 5
	"CLASS_BULLSEYE",        // 6
	"CLASS_CITIZEN_PASSIVE", // 7
	"CLASS_CITIZEN_REBEL",   // 8
	"CLASS_COMBINE",         // 9
	nullptr,                 // 10 CLASS_COMBINE_AIRCRAFT
	"CLASS_CONSCRIPT",       // 11
	"CLASS_HEADCRAB",        // 12
	"CLASS_MANHACK",         // 13
	"CLASS_METROPOLICE",     // 14
	"CLASS_MILITARY",        // 15
	"CLASS_SCANNER",         // 16
	"CLASS_STALKER",         // 17
	"CLASS_SKARNETH",        // 18
	"CLASS_ZOMBIE",          // 19
	"CLASS_PROTOSNIPER",     // 20
	"CLASS_MISSILE",         // 21
	"CLASS_FLARE",           // 22
	"CLASS_EARTH_FAUNA",     // 23
};

// Row: the asking class; column: the class asked about. H hate, F fear, L like,
// N neutral; a signed number after the letter is the priority (0 without one).
const char* const kDefaultRelationships[NUM_AI_CLASSES] = {
	/*  0 */ "N N N N N N N N N N N N N N N N N N N N N N N N",
	/*  1 */ "N N L L H H H L L H N N H H H H H H L H H N N N",
	/*  2 */ "N L L L H H N N N H N N F H H H H H N F+1 F N N N",
	/*  3 */ "N L L L H H N N N H N N H H H H H H N H H N N N",
	/*  4 */ "N H H H L H N H H H N H H H H H H H H H H N N N",
	/*  5 */ "N H H H H L N H H H N H H F H H N H H H N N N H",
	/*  6 */ "N N N N N N N N N N N N N N N N N N N N N N N N",
	/*  7 */ "N N N N H F N N N N N N F F N N N N N F N F N N",
	/*  8 */ "N N N N H F N N N H N N H H H H H H N H N F N N",
	/*  9 */ "N H H H H F N N H L L H H N N N N N H H N N N N",
	/* 10 */ "N H H H H N N N H L L H N N N N N N H H N F N N",
	/* 11 */ "N N N N H F N N N H N N H H H H H H N H N N N N",
	/* 12 */ "N H H H H N N H H H N H N N H N N N H N N N N N",
	/* 13 */ "N H H H H N N H H N N H H-1 N N N N N H H N N N N",
	/* 14 */ "N H H H H N N N H N N H H N N N N N H H N N N N",
	/* 15 */ "N H H H H N N N H N N H H N N N N N H H N N N N",
	/* 16 */ "N H H H H N N N H L L H N L L L L L H N L N N N",
	/* 17 */ "N H H H H N N N H N N H N N N N N N H N N N N N",
	/* 18 */ "N L N N H F N N N H N N H H H H H H N H N N N N",
	/* 19 */ "N H H H H N N H H H N H N F H F N N H N N N N N",
	/* 20 */ "N H H H H N N H H N N H H N N N N N H H N N+5 N N",
	/* 21 */ "N H H H H N N N H N N H H N N N N N H H N N N N",
	/* 22 */ "N N N N N N N N N N N N N N N N N N N N N N N N",
	/* 23 */ "H H H H H N N H H H H H H H H H H H H H H H H N",
};

int DispositionOf(char letter)
{
	switch (letter)
	{
	case 'H':
		return D_HT;
	case 'F':
		return D_FR;
	case 'L':
		return D_LI;
	default:
		return D_NU;
	}
}
} // namespace

const char* CKestrune2::AIClassText(int classType)
{
	const char* text = classType >= 0 && classType < NUM_AI_CLASSES ? kClassText[classType] : nullptr;
	return text ? text : "MISSING CLASS in ClassifyText()";
}

void CKestrune2::InitDefaultAIRelationships()
{
	AllocateDefaultRelationships();
	for (int subject = 0; subject < NUM_AI_CLASSES; ++subject)
	{
		const char* cell = kDefaultRelationships[subject];
		for (int target = 0; target < NUM_AI_CLASSES; ++target)
		{
			while (*cell == ' ')
				++cell;
			int disposition = DispositionOf(*cell++);
			char* end = nullptr;
			int priority = (*cell == '+' || *cell == '-') ? static_cast<int>(strtol(cell, &end, 10)) : 0;
			if (end)
				cell = end;
			SetDefaultRelationship(subject, target, disposition, priority);
		}
	}
}
