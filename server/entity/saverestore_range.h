#pragma once
// Fields whose values are a closed set (states, modes, kinds) come back from a
// saved game as whatever the file held. A damaged save must not carry a value
// the field's type cannot hold into the game: the restore that owns the field
// checks it here, and a value out of range becomes the field's spawn value.
#include <cstdint>
#include <cstring>

// "OWNER: restored FIELD VALUE is out of range (FIRST..LAST); it becomes NOW".
void RestoreRangeWarning(const char* owner, const char* fieldName, int value, int first, int last, int now);

// The raw value is copied out rather than read through the field, so an enum
// field holding a value outside its enumerators is never loaded as the enum.
// True when the value was in range; otherwise a developer warning names the
// entity and field, and the field takes spawnValue.
template <typename T>
bool RestoreInRange(const char* owner, const char* fieldName, T& field, int first, int last, T spawnValue)
{
	static_assert(sizeof(T) == sizeof(int32_t), "an int-sized field");
	int32_t raw;
	std::memcpy(&raw, &field, sizeof(raw));
	if (raw >= first && raw <= last)
		return true;
	RestoreRangeWarning(owner, fieldName, raw, first, last, static_cast<int>(spawnValue));
	field = spawnValue;
	return false;
}
