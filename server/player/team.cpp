#include "server/player/team.h"

namespace
{
CUtlVector<CTeam*> g_Teams;
} // namespace

int GetNumberOfTeams() { return g_Teams.Count(); }

CTeam* GetGlobalTeam(int index) { return g_Teams.IsValidIndex(index) ? g_Teams[index] : nullptr; }
