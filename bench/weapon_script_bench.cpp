// A weapon script's first read: the file found, parsed into a tree and read
// into a record, as a weapon's precache does once per class.
#include <string>

#include "bench/bench_target.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/keyvalues/kv_test_util.h"
#include "platform/engine/convar_registry.h"
#include "shared/gameplay/weapon_parse_test_util.h"

IConVarRegistry* cvar = nullptr;

namespace
{
// Sixty keys: the record's own and a "SoundData" block of all fourteen slots.
std::string SixtyKeyScript()
{
	std::string text = "WeaponData\n{\n"
					   "\tprintname \"#KR_Pulse_Rifle\"\n\tviewmodel \"models/weapons/v_pulse.mdl\"\n"
					   "\tplayermodel \"models/weapons/w_pulse.mdl\"\n\tanim_prefix ar2\n\tbucket 2\n"
					   "\tbucket_position 1\n\tclip_size 30\n\tclip2_size -1\n\tdefault_clip 60\n\tdefault_clip2 2\n"
					   "\tweight 5\n\titem_flags 3\n\tITEM_FLAG_NOAUTORELOAD 1\n\tITEM_FLAG_EXHAUSTIBLE 0\n"
					   "\tshowusagehint 0\n\tautoswitchto 1\n\tautoswitchfrom 1\n\tBuiltRightHanded 1\n"
					   "\tAllowFlipping 1\n\tMeleeWeapon 0\n\tprimary_ammo AR2\n\tsecondary_ammo None\n";
	for (int i = 0; i < 24; ++i)
		text += "\tcustom_key_" + std::to_string(i) + " \"value " + std::to_string(i) + "\"\n";
	// Every slot the record reads, by the key the script gives it.
	static const char* const kSoundKeys[] = {"empty",		"single_shot", "single_shot_npc", "double_shot",
											 "double_shot_npc", "burst",	  "reload",			 "reload_npc",
											 "melee_miss",		"melee_hit",   "melee_hit_world", "special1",
											 "special2",		"special3"};
	static_assert(sizeof(kSoundKeys) / sizeof(kSoundKeys[0]) == NUM_SHOOT_SOUND_TYPES, "one key a slot");
	text += "\tSoundData\n\t{\n";
	for (const char* key : kSoundKeys)
		text += std::string("\t\t") + key + " \"Weapon_Pulse." + key + "\"\n";
	return text + "\t}\n}\n";
}

void BM_ReadWeaponScriptFirstRead(benchmark::State& state)
{
	CMemoryFileSystem files;
	files.Add("scripts/weapon_pulse_bench.txt", SixtyKeyScript());
	for (auto _ : state)
	{
		FileWeaponInfo_t record;
		KeyValues* tree = ReadWeaponDataFile(&files, "scripts/weapon_pulse_bench", nullptr);
		record.Parse(tree, "weapon_pulse_bench");
		tree->deleteThis();
		benchmark::DoNotOptimize(record.m_iMaxClip1);
	}
	BenchTarget(state, "time < 50 us");
}
BENCHMARK(BM_ReadWeaponScriptFirstRead)->Unit(benchmark::kMicrosecond);

// Every later precache of the class: a name lookup, no file.
void BM_ReadWeaponScriptAgain(benchmark::State& state)
{
	CMemoryFileSystem files;
	files.Add("scripts/weapon_pulse_again.txt", SixtyKeyScript());
	WEAPON_FILE_INFO_HANDLE handle = GetInvalidWeaponInfoHandle();
	ReadWeaponScript(&files, "weapon_pulse_again", &handle, nullptr);
	for (auto _ : state)
		benchmark::DoNotOptimize(ReadWeaponScript(&files, "weapon_pulse_again", &handle, nullptr));
	// Every weapon spawned asks again: a name lookup, far under the first read's 50 us.
	BenchTarget(state, "time < 200 ns");
}
BENCHMARK(BM_ReadWeaponScriptAgain);
} // namespace
