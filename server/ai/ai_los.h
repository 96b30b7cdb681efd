#pragma once
// "ai_LOS_mode": non-zero makes sight tests trace with a plain filter that
// ignores only the looking entity instead of looking through see-through ones.
class ConVar;
extern ConVar ai_LOS_mode;
