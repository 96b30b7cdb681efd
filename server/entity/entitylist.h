#pragma once
// The global entity list. Entities are destroyed only through its delete list,
// which the frame empties at fixed points.
class CGlobalEntityList
{
public:
	// Destroys every entity queued for deletion.
	void CleanupDeleteList();
	// Drops the queue without destroying anything; answers how many it held.
	int ResetDeleteList();
	// Destroys every entity (level shutdown).
	void Clear();
};

extern CGlobalEntityList gEntList;
