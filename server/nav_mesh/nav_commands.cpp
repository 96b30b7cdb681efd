// The "nav_" console variables and commands, the place-name table and the
// mesh's per-frame update.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/platform.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/ifilesystem.h"
#include "server/entity/baseentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/nav_mesh/nav_area.h"
#include "server/nav_mesh/nav_mesh.h"
#include "server/player/player.h"

// Gives the navigation mesh its console surface: settings, commands, the place-name table and the
// per-frame tick. A command handler first checks that the issuer is an admin and that the object
// it needs exists, then hands the work to the mesh and prints what there is to report. Place ids
// are one-based positions in m_placeNameTable, with 0 for no place, so lookup, listing, completion
// and replacement depend on the order of that table. Update runs either a slice of generation or
// the editor and debug drawing, and nav_mark_walkable in edit mode uses the cursor which that
// drawing last renewed.
ConVar nav_coplanar_slope_limit("nav_coplanar_slope_limit", "0.99", 0x4);
ConVar nav_slope_limit("nav_slope_limit", "0.7", 0x4,
					   "The ground unit normal's Z component must be greater than this for nav areas to be generated.");
ConVar nav_edit("nav_edit", "0", 0x4 | 0x4000,
				"Set to one to interactively edit the Navigation Mesh. Set to zero to leave edit mode.");
ConVar nav_quicksave("nav_quicksave", "0", 0x4 | 0x4000,
					 "Set to one to skip the time consuming phases of the analysis.  Useful for data collection and "
					 "testing.");
ConVar nav_show_danger("nav_show_danger", "0", 0x4 | 0x4000, "Show current 'danger' levels.");
ConVar nav_show_player_counts("nav_show_player_counts", "0", 0x4 | 0x4000, "Show current player counts in each area.");

float NavCoplanarSlopeLimit() { return nav_coplanar_slope_limit.GetFloat(); }
float NavSlopeLimit() { return nav_slope_limit.GetFloat(); }
bool NavQuickSave() { return nav_quicksave.GetBool(); }

namespace
{
constexpr int kFlagsCommand = 0x4004;

// Without an engine the count is 0 and Argv gives an empty string, so handlers act as if no
// argument was typed.
int Argc() { return engine ? engine->Cmd_Argc() : 0; }
const char* Argv(int i) { return engine ? engine->Cmd_Argv(i) : ""; }
bool FromOperator() { return UTIL_IsCommandIssuedByServerAdmin(); }
CNavMesh* Mesh() { return NavMeshInstance; }

void ReportLoadOrSave(bool saved)
{
	const std::string path = Mesh()->GetNavFilePath();
	if (saved)
		Msg("Navigation map '%s' saved.\n", path.c_str());
	else
		Msg("ERROR: Cannot save navigation map '%s'.\n", path.empty() ? "(null)" : path.c_str());
}
} // namespace

// --- places ---------------------------------------------------------------------------------------

void CNavMesh::LoadPlaceNames()
{
	// Cleared before anything can fail, so a missing file leaves an empty table and not the names
	// of an earlier load.
	m_placeNameTable.clear();
	if (!filesystem)
		return;
	FileRef file = filesystem->Open("NavPlace.db", "r");
	if (file == FILESYSTEM_INVALID_HANDLE)
		return;
	std::string text(filesystem->Size(file), '\0');
	// The address of text[0] is taken only for a non-empty buffer. A negative count from a failed
	// read is clamped to 0 below, and a short read cuts the buffer to what arrived, which keeps
	// the padding zeros out of the last name.
	const int read = text.empty() ? 0 : filesystem->Read(&text[0], static_cast<int>(text.size()), file);
	filesystem->Close(file);
	text.resize(static_cast<size_t>(std::max(read, 0)));
	SetPlaceNamesFromText(text.data(), text.size());
}

// Blank lines stay in the table as empty entries, because dropping one would shift the id of each
// name after it, and areas store such ids in m_placeIndex.
void CNavMesh::SetPlaceNamesFromText(const char* data, size_t size)
{
	m_placeNameTable.clear();
	const std::string text(data, size);
	// Read as a 128-byte line reader reads: up to 127 characters or through the line feed, so the rest of a
	// longer line comes as entries of its own.
	constexpr size_t kReadLength = 127;
	size_t start = 0;
	while (start < text.size())
	{
		size_t end = text.find('\n', start);
		end = end == std::string::npos ? text.size() : end + 1;
		// A 200-character line gives an entry of 127 characters and one of 73. A line of exactly
		// 127 characters is taken without its line feed, which then forms an empty entry by
		// itself. The end is at least start + 1, so the loop advances on each pass.
		end = std::min(end, start + kReadLength);
		std::string line = text.substr(start, end - start);
		if (!line.empty() && line.back() == '\n')
		{
			// A carriage return is dropped only when a line feed followed it in the same piece.
			line.pop_back();
			if (!line.empty() && line.back() == '\r')
				line.pop_back();
		}
		m_placeNameTable.push_back(line);
		start = end;
	}
}

// Returns null for 0 and for ids past the table. The pointer refers to the stored string and is no
// longer valid once the table is filled again.
const char* CNavMesh::GetPlaceName(uint32_t place) const
{
	if (place == 0 || place > m_placeNameTable.size())
		return nullptr;
	return m_placeNameTable[place - 1].c_str();
}

uint32_t CNavMesh::FindPlace(const char* name) const
{
	for (size_t i = 0; i < m_placeNameTable.size(); ++i)
		if (strcasecmp(m_placeNameTable[i].c_str(), name) == 0)
			return static_cast<uint32_t>(i + 1);
	return 0;
}

// Resolves what a user typed to one place id. A whole-name match wins over prefix matches, even
// after several were seen, which is why the loop goes on once the result is ambiguous. With
// 'House' and 'HouseBack' in the table, 'house' gives the id of 'House', 'houseb' that of
// 'HouseBack', and 'hou' gives 0. Zero thus means either no match or several.
uint32_t CNavMesh::FindPlaceByPrefix(const char* prefix) const
{
	if (m_placeNameTable.empty())
		return 0;
	const size_t length = strlen(prefix);
	uint32_t found = 0;
	bool ambiguous = false;
	for (size_t i = 0; i < m_placeNameTable.size(); ++i)
	{
		const std::string& name = m_placeNameTable[i];
		if (strncasecmp(name.c_str(), prefix, length) != 0)
			continue;
		if (strcasecmp(name.c_str(), prefix) == 0)
			return static_cast<uint32_t>(i + 1);
		if (found == 0)
			found = static_cast<uint32_t>(i + 1);
		else
			ambiguous = true;
	}
	return ambiguous ? 0 : found;
}

int CNavMesh::CompletePlaceName(const char* line, std::vector<std::string>* out) const
{
	out->clear();
	const size_t prefixLength = strlen("nav_use_place ");
	// The command and its space take 14 characters, so 'nav_use_place Ho' leaves 'Ho'. A shorter
	// line leaves an empty partial, which matches each name until the list is full.
	const char* partial = strlen(line) > prefixLength ? line + prefixLength : "";
	const size_t length = strlen(partial);
	for (const std::string& name : m_placeNameTable)
	{
		// CompleteUsePlace relies on this cap, as it copies the entries into an array with that
		// many rows.
		if (out->size() >= COMMAND_COMPLETION_MAXITEMS)
			break;
		if (strncasecmp(name.c_str(), partial, length) != 0)
			continue;
		char entry[COMMAND_COMPLETION_ITEM_LENGTH];
		snprintf(entry, sizeof(entry), "nav_use_place %s", name.c_str());
		out->push_back(entry);
	}
	return static_cast<int>(out->size());
}

void CNavMesh::ListPlaces() const
{
	if (m_placeNameTable.empty())
	{
		Msg("There are no entries in the Place database.\n");
		return;
	}
	// Sorting works on a copy, since reordering the table itself would change what each place id
	// means.
	std::vector<std::string> names = m_placeNameTable;
	std::sort(names.begin(), names.end());
	int column = 0;
	for (const std::string& name : names)
	{
		// The arrow takes four columns and the name 26, which adds up to the 30 of an unmarked
		// name, so the columns stay aligned.
		if (m_editPlace != 0 && FindPlace(name.c_str()) == m_editPlace)
			Msg("--> %-26s", name.c_str());
		else
			Msg("%-30s", name.c_str());
		if (++column == 3)
		{
			Msg("\n");
			column = 0;
		}
	}
	Msg("\n");
}

// --- update and displays ------------------------------------------------------------------------

void CNavMesh::Update()
{
	QV_PROFILE("CNavMesh::Update");
	// While a mesh is being generated the frame does that work alone: no cursor update, editing
	// display or debug drawing until m_generating is cleared.
	if (m_generating)
	{
		AdvanceGeneration(0.005);
		return;
	}
	if (nav_edit.GetBool())
	{
		m_editMode = true;
		DrawEditMode();
	}
	else if (m_editMode)
		m_editMode = false;
	if (nav_show_danger.GetBool())
		DrawDangerLevels();
	if (nav_show_player_counts.GetBool())
		DrawAreaPlayerCounts();
	DrawWalkableMarks();
}

// Draws each mark as a 50-unit spike along the ground normal, with four legs from points 25 units
// away in x and y. The lines last 0.1 seconds and are renewed by the next Update.
void CNavMesh::DrawWalkableMarks() const
{
	for (const WalkableMark& mark : m_walkableMarks)
	{
		const Vector& p = mark.position;
		const Vector apex = p + mark.normal * 50.0f;
		DebugOverlay_Line(p, apex, 255, 0, 255, true, 0.1f);
		const Vector feet[4] = {Vector(p.x + 25, p.y, p.z), Vector(p.x - 25, p.y, p.z), Vector(p.x, p.y + 25, p.z),
								Vector(p.x, p.y - 25, p.z)};
		for (const Vector& foot : feet)
			DebugOverlay_Line(foot, apex, 255, 0, 255, true, 0.1f);
	}
}

void CNavMesh::DrawDangerLevels() const
{
	for (CNavArea* area : AllNavAreas())
	{
		const float h = area->HeightAt(area->m_midpoint);
		for (int team = 0; team < 2; ++team)
		{
			// Values up to 0.1 are skipped. Above that the bar is ten units high per unit of
			// danger, so 3.0 gives 30 units, red for team 0 and blue for team 1.
			const float danger = area->DangerOf(team);
			if (danger <= 0.1f)
				continue;
			const Vector base(area->m_midpoint.x, area->m_midpoint.y, h);
			DebugOverlay_Line(base, base + Vector(0, 0, danger * 10.0f), team == 0 ? 255 : 0, 0, team == 0 ? 0 : 255,
							  true, 0.1f);
		}
	}
}

void CNavMesh::DrawAreaPlayerCounts() const
{
	for (const CNavArea* area : AllNavAreas())
	{
		const int total = area->m_occupantCount[0] + area->m_occupantCount[1];
		if (total <= 0)
			continue;
		char text[48];
		// Team 1 is printed before team 0: two occupants of team 0 and one of team 1 give '3
		// (1/2)'.
		snprintf(text, sizeof(text), "%d (%d/%d)", total, area->m_occupantCount[1], area->m_occupantCount[0]);
		DebugOverlay_Text(area->m_midpoint, text, 0.1f);
	}
}

// --- progress panel -----------------------------------------------------------------------------

namespace
{
struct PanelKey
{
	const char* name;
	std::string value;
};

// Writes one panel message to all clients: panel name, shown flag, number of pairs, then the name
// and value of each pair. The count must agree with the pairs that follow, and as it goes out in
// one byte, a call must stay at 255 keys or fewer.
void SendPanelMessage(const char* panel, bool shown, const std::vector<PanelKey>& keys)
{
	CReliableBroadcastRecipientFilter everyone;
	UserMessageBegin(everyone, "PANEXMenu");
	WriteString(panel);
	WRITE_BYTE(shown ? 1 : 0);
	WRITE_BYTE(static_cast<int>(keys.size()));
	for (const PanelKey& key : keys)
	{
		WriteString(key.name);
		WriteString(key.value.c_str());
	}
	MessageEnd();
}

double g_lastProgressLine = -1.0e9;
} // namespace

// Reports progress at two rates. The console gets a line when more than ten seconds have passed
// since the last one, while the panel message goes out on each call. After a line at time 100, a
// call at 109 updates the panel alone and one at 111 prints again.
void ShowGenerationProgress(const char* message, int total, int current, bool showPercent)
{
	const double now = Plat_FloatTime();
	if (now - g_lastProgressLine > 10.0)
	{
		// The total is tested before the division; 30 of 120 prints as 25%, and a total of 0
		// prints the bare message.
		if (showPercent && total != 0)
			Msg("%s %.0f%%\n", message, static_cast<double>(current) * 100.0 / total);
		else
			Msg("%s\n", message);
		g_lastProgressLine = now;
	}
	SendPanelMessage("nav_progress", true,
					 {{"msg", message}, {"total", std::to_string(total)}, {"current", std::to_string(current)}});
}

void HideGenerationProgress()
{
	SendPanelMessage("nav_progress", false, {});
}

// --- commands -----------------------------------------------------------------------------------

namespace
{
void CC_NavSave()
{
	if (!FromOperator() || !Mesh())
		return;
	ReportLoadOrSave(Mesh()->Save());
}
ConCommand nav_save("nav_save", CC_NavSave, "Saves the current Navigation Mesh to disk.", kFlagsCommand);

void CC_NavLoad()
{
	if (!FromOperator() || !Mesh())
		return;
	if (Mesh()->Load() != NAV_OK)
		Msg("ERROR: Navigation Mesh load failed.\n");
}
ConCommand nav_load("nav_load", CC_NavLoad, "Loads the Navigation Mesh for the current map.", kFlagsCommand);

int CompleteUsePlace(const char* partial, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	if (!Mesh())
		return 0;
	std::vector<std::string> entries;
	const int count = Mesh()->CompletePlaceName(partial, &entries);
	for (int i = 0; i < count; ++i)
		snprintf(commands[i], COMMAND_COMPLETION_ITEM_LENGTH, "%s", entries[static_cast<size_t>(i)].c_str());
	return count;
}

void CC_NavUsePlace()
{
	if (!FromOperator() || !Mesh())
		return;
	if (Argc() < 2)
	{
		Mesh()->ListPlaces();
		return;
	}
	// A prefix is enough. Zero covers both no match and several, so one message serves both; past
	// that check the id lies within the table and GetPlaceName cannot return null for it.
	const uint32_t place = Mesh()->FindPlaceByPrefix(Argv(1));
	if (place == 0)
	{
		Msg("Ambiguous\n");
		return;
	}
	Msg("Current place set to '%s'\n", Mesh()->GetPlaceName(place));
	Mesh()->SetEditPlace(place);
}
ConCommand
	nav_use_place("nav_use_place", CC_NavUsePlace,
				  "If used without arguments, all available Places will be listed. If a Place argument is given, "
				  "the current Place is set.",
				  kFlagsCommand, CompleteUsePlace);

void CC_NavPlaceReplace()
{
	if (!FromOperator() || !Mesh())
		return;
	if (Argc() != 3)
	{
		Msg("Usage: nav_place_replace <OldPlace> <NewPlace>\n");
		return;
	}
	// Both names are resolved before an area is touched, so a mistyped second name leaves the mesh
	// unchanged.
	const uint32_t oldPlace = Mesh()->FindPlaceByPrefix(Argv(1));
	const uint32_t newPlace = Mesh()->FindPlaceByPrefix(Argv(2));
	if (oldPlace == 0 || newPlace == 0)
	{
		Msg("Ambiguous\n");
		return;
	}
	for (CNavArea* area : AllNavAreas())
		if (area->m_placeIndex == oldPlace)
			area->m_placeIndex = newPlace;
}
ConCommand nav_place_replace("nav_place_replace", CC_NavPlaceReplace,
							 "Replaces all instances of the first place with the second place.", kFlagsCommand);

void CC_NavPlaceList()
{
	if (!FromOperator() || !Mesh())
		return;
	// Collects distinct ids in the order the areas first use them, leaving unnamed areas out.
	std::vector<uint32_t> used;
	for (const CNavArea* area : AllNavAreas())
		if (area->m_placeIndex != 0 && std::find(used.begin(), used.end(), area->m_placeIndex) == used.end())
			used.push_back(area->m_placeIndex);
	Msg("Map uses %d place names:\n", static_cast<int>(used.size()));
	for (uint32_t place : used)
	{
		const char* name = Mesh()->GetPlaceName(place);
		Msg("    %s\n", name ? name : "ERROR");
	}
}
ConCommand nav_place_list("nav_place_list", CC_NavPlaceList, "Lists all place names used in the map.", kFlagsCommand);

void CC_NavStrip()
{
	if (!FromOperator() || !Mesh())
		return;
	Mesh()->StripAllAreas();
}
ConCommand nav_strip("nav_strip", CC_NavStrip,
					 "Strips all Hiding Spots, Approach Points, and Encounter Spots from the current Area.",
					 kFlagsCommand);

void CC_NavGenerate()
{
	if (!FromOperator() || !Mesh())
		return;
	Mesh()->StartGeneration();
}
ConCommand nav_generate("nav_generate", CC_NavGenerate,
						"Generate a Navigation Mesh for the current map and save it to disk.", kFlagsCommand);

void CC_NavAnalyze()
{
	if (!FromOperator() || !Mesh())
		return;
	Mesh()->StartAnalysis();
}
ConCommand nav_analyze("nav_analyze", CC_NavAnalyze, "Re-analyze the current Navigation Mesh and save it to disk.",
					   kFlagsCommand);

void CC_NavMarkWalkable()
{
	if (!FromOperator() || !Mesh())
		return;
	Vector position;
	if (nav_edit.GetBool())
		position = Mesh()->EditCursorPoint(); // as the edit drawing last renewed it
	else
	{
		CBasePlayer* host = UTIL_GetListenServerHost();
		if (!host)
		{
			Msg("ERROR: No local player!\n");
			return;
		}
		position = host->GetAbsOrigin();
	}
	// Rounding is towards zero, so with a step of 25 both 60 and -60 move inwards, to 50 and -50.
	// The height is looked up afterwards, because the ground at the snapped point can differ from
	// that under the player or cursor.
	position.x = std::trunc(position.x / kNavGenerationStep) * kNavGenerationStep;
	position.y = std::trunc(position.y / kNavGenerationStep) * kNavGenerationStep;
	float height;
	Vector normal;
	if (!Mesh()->FindGroundHeight(position, &height, &normal))
	{
		Msg("ERROR: Invalid ground position.\n");
		return;
	}
	position.z = height;
	Mesh()->AddWalkableMark(position, normal);
	Msg("Walkable position marked.\n");
}
ConCommand nav_mark_walkable("nav_mark_walkable", CC_NavMarkWalkable,
							 "Mark the current location as a walkable position. These positions are used as seed "
							 "locations when sampling the map to generate a Navigation Mesh.",
							 kFlagsCommand);

void CC_NavClearWalkableMarks()
{
	if (!FromOperator() || !Mesh())
		return;
	Mesh()->ClearWalkableMarks();
}
ConCommand nav_clear_walkable_marks("nav_clear_walkable_marks", CC_NavClearWalkableMarks,
									"Erase any previously placed walkable positions.", kFlagsCommand);

void CC_NavCompressId()
{
	if (!FromOperator() || !Mesh())
		return;
	CNavArea::RenumberAreas();
	Mesh()->RenumberLadders();
}
ConCommand nav_compress_id("nav_compress_id", CC_NavCompressId,
						   "Re-orders area and ladder ID's so they are continuous.", kFlagsCommand);

void CC_NavCheckFileConsistency()
{
	if (!FromOperator() || !filesystem)
		return;
	// The names are copied first, so the search handle is closed before the first nav file is
	// checked.
	std::vector<std::string> maps;
	int handle = 0;
	for (const char* name = filesystem->FindFirst("maps/*.ent", &handle, "MOD"); name;
		 name = filesystem->FindNext(handle))
		maps.push_back(name);
	filesystem->FindClose(handle);
	for (const std::string& map : maps)
	{
		switch (CheckMapNavFile(map.c_str()))
		{
		case NAV_OK:
			Msg("The nav file for %s is up-to-date\n", map.c_str());
			break;
		case NAV_CANT_ACCESS_FILE:
			Warning("Missing nav file for %s\n", map.c_str());
			break;
		case NAV_INVALID_FILE:
			Warning("Invalid nav file for %s\n", map.c_str());
			break;
		case NAV_BAD_FILE_VERSION:
			Warning("Old nav file for %s\n", map.c_str());
			break;
		default:
			Warning("The nav file for %s is built from an old version of the map\n", map.c_str());
			break;
		}
	}
}
ConCommand nav_check_file_consistency("nav_check_file_consistency", CC_NavCheckFileConsistency,
									  "Scans the maps directory and reports any missing/out-of-date navigation files.",
									  kFlagsCommand);

// Shared body of nav_update_blocked and nav_check_floor; the floor argument picks the test that
// runs before m_blocked is read. With a marked area the test covers that one and returns without a
// timing line, otherwise it covers the whole mesh.
void RunBlockingCheck(bool floor, const char* label)
{
	if (!FromOperator() || !Mesh())
		return;
	const double start = Plat_FloatTime();
	auto check = [floor](CNavArea* area)
	{
		if (floor)
			area->TestFloorBelow(nullptr);
		else
			area->RecheckBlocked();
		if (area->m_blocked)
		{
			const Vector c = area->m_midpoint + Vector(0, 0, kNavHalfHumanHeight);
			char where[96];
			snprintf(where, sizeof(where), "(%f, %f, %f)", static_cast<double>(c.x), static_cast<double>(c.y),
					 static_cast<double>(c.z));
			DevMsg("Area #%d %s is blocked\n", static_cast<int>(area->m_areaId), where);
		}
	};
	if (CNavArea* marked = Mesh()->MarkedArea())
	{
		check(marked);
		return;
	}
	// Walks a copy of the list, so a change to the live list during a test cannot upset the
	// iteration.
	const std::vector<CNavArea*> areas = AllNavAreas();
	for (CNavArea* area : areas)
		check(area);
	DevMsg("%s took %2.2f ms\n", label, (Plat_FloatTime() - start) * 1000.0);
}

void CC_NavUpdateBlocked() { RunBlockingCheck(false, "nav_update_blocked"); }
ConCommand nav_update_blocked("nav_update_blocked", CC_NavUpdateBlocked,
							  "Updates the blocked/unblocked status for every nav area.", 0x4);
void CC_NavCheckFloor() { RunBlockingCheck(true, "nav_check_floor"); }
ConCommand nav_check_floor("nav_check_floor", CC_NavCheckFloor,
						   "Updates the blocked/unblocked status for every nav area.", 0x4);
} // namespace
